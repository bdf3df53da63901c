// A collecting client of the MPS reader for the tests: implements every slot of
// MpsReaderCallbacks, keeps rows, columns, elements, bounds, integer marks and
// the reader's messages, and reads plain files, gzip files (through the
// library's gzip reader) or in-memory texts ("mem:" names).
#pragma once
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/mpsread_reader.h"
#include "io/compressiontools.h"

struct MpsTestMessage {
    int number;
    int kind;
    std::string text;
};

struct MpsTestClient {
    // Inputs of the test.
    std::string memText;            // text of "mem:" files
    std::string failSlot;           // a slot that returns 1 ("Col_SetCoeffs", ...)
    int stopOnMessage = -1;         // Msg_Report answers 1 to this reader number
    zq_MpsFile01 *reader = nullptr; // for the message numbers

    // What the reader handed over.
    int dims[10] = {};
    long long dimsElems = 0;
    int setMaxCalls = 0;
    int sense = -1;
    std::vector<int> rowType{0};
    std::vector<double> rowLo{0}, rowUp{0};
    std::vector<int> rowDelayed{0}, rowCut{0};
    std::vector<int> colType{0};
    std::vector<double> colLb{0}, colUb{0}, obj{0};
    std::vector<int> colDisc{0};
    std::vector<double> colDiscVal{0};
    struct Elem {
        int col, row;
        double val;
    };
    std::vector<Elem> elems;
    std::vector<MpsTestMessage> msgs;
    std::vector<std::string> unknownSections;
    int opens = 0, closes = 0;
    std::string trace;  // O open, C close, I<id>/P<id> section brackets, D dimensions

    // File state.
    FILE *fp = nullptr;
    GzipIO *gz = nullptr;
    size_t memPos = 0;

    int count(int number) const {
        int n = 0;
        for (auto &m : msgs) n += m.number == number;
        return n;
    }
    int nRows() const { return static_cast<int>(rowType.size()) - 1; }
    int nCols() const { return static_cast<int>(colType.size()) - 1; }
    int nIntegers() const {
        int n = 0;
        for (size_t j = 1; j < colDisc.size(); ++j) n += colDisc[j] != 0;
        return n;
    }
    // The client's end of load: marker integers without bounds of their own become binary.
    void finish() {
        for (size_t j = 1; j < colDisc.size(); ++j)
            if (colDisc[j] == MpsColumnTypesEnum_BV && colDiscVal[j] == 0.0 && colLb[j] == 0.0 && colUb[j] == DBL_MAX)
                colUb[j] = 1.0;
    }
    bool fails(const char *slot) const { return failSlot == slot; }

    static MpsTestClient *C(void *ctx) { return static_cast<MpsTestClient *>(ctx); }

    static int File_Open(void *ctx, void **handle, const char *name, const char *) {
        MpsTestClient *c = C(ctx);
        ++c->opens;
        c->trace += "O ";
        c->memPos = 0;
        if (std::strncmp(name, "mem:", 4) == 0) {
            *handle = c;
            return 0;
        }
        const size_t l = std::strlen(name);
        if (l > 3 && std::strcmp(name + l - 3, ".gz") == 0) {
            c->gz = GzipIO_OpenRead(name);
            *handle = c->gz;
            return c->gz ? 0 : 1;
        }
        c->fp = std::fopen(name, "rb");
        *handle = c->fp;
        return c->fp ? 0 : 1;
    }
    static int File_Read(void *ctx, void *handle, char *buffer, int size) {
        MpsTestClient *c = C(ctx);
        if (!handle) return 0;
        if (handle == c) {
            const size_t n = std::min(static_cast<size_t>(size), c->memText.size() - c->memPos);
            std::memcpy(buffer, c->memText.data() + c->memPos, n);
            c->memPos += n;
            return static_cast<int>(n);
        }
        if (handle == c->gz) {
            uint64_t got = 0, total = 0;
            while (total < static_cast<uint64_t>(size)) {
                if (GzipIO_Read(c->gz, buffer + total, static_cast<uint64_t>(size) - total, &got) != 0 || got == 0) break;
                total += got;
            }
            return static_cast<int>(total);
        }
        return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), c->fp));
    }
    static int File_Close(void *ctx, void **handle) {
        MpsTestClient *c = C(ctx);
        if (!*handle) return 0;
        ++c->closes;
        c->trace += "C ";
        if (*handle == c->gz) {
            GzipIO_Close(c->gz);
            c->gz = nullptr;
        } else if (*handle == c->fp) {
            std::fclose(c->fp);
            c->fp = nullptr;
        }
        *handle = nullptr;
        return 0;
    }
    static int Section_Init(void *ctx, int id, int) {
        C(ctx)->trace.append(1, 'I').append(std::to_string(id)).append(1, ' ');
        return C(ctx)->fails("Section_Init");
    }
    static int Section_Post(void *ctx, int id, int) {
        C(ctx)->trace.append(1, 'P').append(std::to_string(id)).append(1, ' ');
        return 0;
    }
    static int Section_HandleUnknown(void *ctx, int scanning, const char *line, int *) {
        if (scanning) C(ctx)->unknownSections.push_back(line);
        return 0;
    }
    static int Prob_SetObjSense(void *ctx, int s) {
        C(ctx)->sense = s;
        return 0;
    }
    static int Prob_SetMaxDimensions(void *ctx, int nRows, int nCols, std::int64_t nElems, int nSets, std::int64_t,
                                     std::int64_t, int nMIPEnts, int nameLen, int, std::int64_t) {
        MpsTestClient *c = C(ctx);
        c->dims[0] = nRows;
        c->dims[1] = nCols;
        c->dims[2] = nSets;
        c->dims[3] = nMIPEnts;
        c->dims[4] = nameLen;
        c->dimsElems = nElems;
        ++c->setMaxCalls;
        c->trace += "D ";
        c->rowType.reserve(static_cast<size_t>(nRows) + 1);
        c->colType.reserve(static_cast<size_t>(nCols) + 1);
        c->elems.reserve(static_cast<size_t>(nElems));
        return c->fails("Prob_SetMaxDimensions");
    }
    static int Row_GetBoundType(void *ctx, int i, int *t) {
        *t = C(ctx)->rowType.at(i);
        return 0;
    }
    static int Row_SetBounds(void *ctx, int defining, int i, int type, double b1, double b2) {
        MpsTestClient *c = C(ctx);
        if (defining && i == c->nRows() + 1) {
            c->rowType.push_back(0);
            c->rowLo.push_back(0);
            c->rowUp.push_back(0);
            c->rowDelayed.push_back(0);
            c->rowCut.push_back(0);
        }
        c->rowType.at(i) = type;
        c->rowLo.at(i) = b1;
        c->rowUp.at(i) = b2;
        return 0;
    }
    static int Row_SetDelayed(void *ctx, int i) {
        C(ctx)->rowDelayed.at(i) = 1;
        return 0;
    }
    static int Row_SetModelCut(void *ctx, int i) {
        C(ctx)->rowCut.at(i) = 1;
        return 0;
    }
    static int Row_SetIndicator(void *, int, int, int, int) { return 0; }
    // The row's right-hand side.
    static int Row_GetLb(void *ctx, int i, double *b) {
        MpsTestClient *c = C(ctx);
        *b = c->rowType.at(i) == MpsVectorBoundsTypesEnum_UP ? c->rowUp.at(i) : c->rowLo.at(i);
        return 0;
    }
    static int Row_GetUb(void *ctx, int i, double *b) { return Row_GetLb(ctx, i, b); }
    static int Col_GetBoundType(void *ctx, int j, int *t) {
        *t = C(ctx)->colType.at(j);
        return 0;
    }
    static int Col_SetBounds(void *ctx, int defining, int j, int type, double lb, double ub) {
        MpsTestClient *c = C(ctx);
        if (defining && j == c->nCols() + 1) {
            c->colType.push_back(0);
            c->colLb.push_back(0);
            c->colUb.push_back(0);
            c->obj.push_back(0);
            c->colDisc.push_back(0);
            c->colDiscVal.push_back(0);
        }
        c->colType.at(j) = type;
        c->colLb.at(j) = (type == MpsVectorBoundsTypesEnum_FR || type == MpsVectorBoundsTypesEnum_UP) ? -DBL_MAX : lb;
        c->colUb.at(j) = (type == MpsVectorBoundsTypesEnum_FR || type == MpsVectorBoundsTypesEnum_LO) ? DBL_MAX : ub;
        return 0;
    }
    static int Col_GetLb(void *ctx, int j, double *v) {
        *v = C(ctx)->colLb.at(j);
        return 0;
    }
    static int Col_GetUb(void *ctx, int j, double *v) {
        *v = C(ctx)->colUb.at(j);
        return 0;
    }
    static int Col_SetDiscreteType(void *ctx, int j, int t, double v) {
        MpsTestClient *c = C(ctx);
        c->colDisc.at(j) = t;
        c->colDiscVal.at(j) = v;
        if (t == MpsColumnTypesEnum_BV && v == 1.0) {
            c->colType.at(j) = MpsVectorBoundsTypesEnum_RG;
            c->colLb.at(j) = 0.0;
            c->colUb.at(j) = 1.0;
        }
        return 0;
    }
    static int Col_SetObj(void *ctx, int j, double v) {
        C(ctx)->obj.at(j) = v;
        return 0;
    }
    static int Col_SetCoeffs(void *ctx, int j, int len, const int *rows, const double *vals) {
        MpsTestClient *c = C(ctx);
        if (c->fails("Col_SetCoeffs")) return 1;
        for (int k = 1; k <= len; ++k) c->elems.push_back({j, rows[k], vals[k]});
        return 0;
    }
    static int Set_Init(void *, int, int) { return 0; }
    static int Set_AddCols(void *, int, int, double) { return 0; }
    static int Set_AddRefRow(void *, int, int) { return 0; }
    static int Set_AddRefRowColumn(void *, int, int, int) { return 0; }
    static int Set_Post(void *, int) { return 0; }
    static int QObj_AddCoeffs(void *, int, int, double) { return 0; }
    static int QConstraint_AddCoeffs(void *, int, int, int, double) { return 0; }
    static int Msg_Report(void *ctx, const char *, int, const char *, int, int kind, int, const char *text) {
        MpsTestClient *c = C(ctx);
        const int number = c->reader ? c->reader->lastMsgNumber : -1;
        c->msgs.push_back({number, kind, text});
        return c->stopOnMessage >= 0 && number == c->stopOnMessage ? 1 : 0;
    }
    static int Bas_SetBasisStatus(void *, int, const char *, const char *, double, double) { return 0; }
    static int Sol_AddNewSolution(void *, const char *) { return 0; }
    static int Sol_SetSolutionValue(void *, const char *, double) { return 0; }
    static int Sol_PostSolution(void *) { return 0; }
    static int Row_IsQuadratic(void *, int, int *b) {
        *b = 0;
        return 0;
    }
    static int SLP_Formula(void *, int, int, const char *) { return 0; }
    static int SLP_HandleSLPData(void *, const char *, const char *, int, int, const char *) { return 0; }

    static const MpsReaderCallbacks &Callbacks() {
        static const MpsReaderCallbacks cb = {
            File_Open,        File_Read,          File_Close,          Section_Init,      Section_Post,
            Section_HandleUnknown, Prob_SetObjSense, Prob_SetMaxDimensions, Row_GetBoundType, Row_SetBounds,
            Row_SetDelayed,   Row_SetModelCut,    Row_SetIndicator,    Row_GetLb,         Row_GetUb,
            Col_GetBoundType, Col_SetBounds,      Col_GetLb,           Col_GetUb,         Col_SetDiscreteType,
            Col_SetObj,       Col_SetCoeffs,      Set_Init,            Set_AddCols,       Set_AddRefRow,
            Set_AddRefRowColumn, Set_Post,        QObj_AddCoeffs,      QConstraint_AddCoeffs, Msg_Report,
            Bas_SetBasisStatus, Sol_AddNewSolution, Sol_SetSolutionValue, Sol_PostSolution, Row_IsQuadratic,
            SLP_Formula,      SLP_HandleSLPData};
        return cb;
    }
};

// One fixed-format record: fields at columns 2, 5, 15, 25, 40, 50.
inline std::string MpsFixedRecord(const char *code, const char *n0, const char *n1 = "", const char *v1 = "",
                                  const char *n2 = "", const char *v2 = "") {
    std::string l(61, ' ');
    auto put = [&](int col, const char *t) { l.replace(static_cast<size_t>(col - 1), std::strlen(t), t); };
    put(2, code);
    put(5, n0);
    put(15, n1);
    put(25, v1);
    put(40, n2);
    put(50, v2);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    return l + "\n";
}

// Reader options of a test read.
struct MpsTestOptions {
    int mpsformat = 2;   // 0 fixed only, 1 free, other: detected
    int keepNRows = 0;   // > 0 keeps objective and free-row coefficients in the matrix
    const char *objName = nullptr;
    const char *rhsName = nullptr;
};

// Reads a file (or "mem:" text) into the client; returns the reader's result.
inline int MpsTestRead(MpsTestClient &c, const char *fileName, const MpsTestOptions &o = {},
                       double *objRowRhs = nullptr) {
    zq_MpsFile01 mr01;
    if (zq_MpsFile01_Init(&mr01, 1) != 0) return 2;
    c.reader = &mr01;
    zq_MpsFile01_SetOptions(&mr01, o.mpsformat, o.keepNRows);
    mr01.prefObjName = o.objName;
    mr01.prefRhsName = o.rhsName;
    const int rc = zq_MpsFile01_Read(&mr01, fileName, &c, &MpsTestClient::Callbacks(), nullptr);
    if (objRowRhs) *objRowRhs = mr01.bObjRowRhs ? mr01.dObjRowRhs : 0.0;
    zq_MpsFile01_Free(&mr01, 0);
    c.reader = nullptr;
    if (rc == 0) c.finish();
    return rc;
}
