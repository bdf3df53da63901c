// mpsread_reader: the MPS file reader object zq_MpsFile01, its two-pass section
// loop, its record tokenizer and the readers of the NAME, OBJSENSE, OBJNAME,
// ROWS (with DELAYEDROWS/LAZYCONS and MODELCUTS/USERCUTS), COLUMNS, RHS, RANGES
// and BOUNDS sections.
//
// Entry points: zq_MpsFile01_Init, zq_MpsFile01_Read, zq_MpsFile01_Free; the
// record level (ReadLine, NextRecordLine, SplitRecord, ResplitFree,
// RestoreRecord, ParseValue) and the name services (AddName, FindName,
// GetName, NamesEqual, GenerateName, ScanFormula) for section readers.
// The reader knows MPS and nothing of problems: every item goes to its user
// through MpsReaderCallbacks (mpsread_callbacks.h). A read runs a scanning pass
// (counts dimensions, settles fixed or free format), calls
// Prob_SetMaxDimensions, then a read pass that hands the items over; the
// name hash tables of the read pass are sized once from the scanning counts,
// and no allocation happens per record.
// Callers: the problem-building client, the solution checker, the tests.
// Owns: its input buffer (per pass), name buffer, row work arrays, message
// text, name lists and hash tables, and the chosen vector and problem names.
// A reader is used by one thread at a time; no locks.
#pragma once
#include <cstdint>

#include "formats/mpsread_callbacks.h"

struct zq_StringStack;
struct zq_I1xStrHashTable;
struct TkText;

// Record fields; the field array is indexed by these (1..6).
enum MpsFieldEnum {
    MpsFieldEnum_code = 1,
    MpsFieldEnum_nam0 = 2,
    MpsFieldEnum_nam1 = 3,
    MpsFieldEnum_val1 = 4,
    MpsFieldEnum_nam2 = 5,
    MpsFieldEnum_val2 = 6
};

// Name kinds (1..6).
enum MpsNameKindEnum {
    MpsName_Rows = 1,
    MpsName_Cols = 2,
    MpsName_Sets = 3,
    MpsName_FormulaWords = 4,
    MpsName_FormulaIds = 5,
    MpsName_Cones = 6,
    MpsName_KindCount = 6
};

// Input state of one pass.
struct zq_MpsInput {
    char *buf;            // input buffer (owned during the pass)
    std::int64_t cap;     // its capacity in bytes
    std::int64_t next;    // next unread character
    std::int64_t end;     // end of valid data
    std::int64_t lineStart;  // start of the current line
    int eof;              // no line is left
    int exhausted;        // the last chunk has been read
    void *handle;         // from File_Open
    int compressed;
    int opened;
    void *ctx;
    MpsReaderCallbacks ci;
};

// Scanning-pass counters.
struct zq_MpsDimMax {
    int nRows;
    int nCols;
    std::int64_t nElems;
    int nSets;
    std::int64_t nSetMembers;
    std::int64_t nQtr;
    int nQconstraints;
    std::int64_t nQCtotalterms;
    int nMIPEnts;
    int nMPSNameLength;
    int nSLPVariables;
};

// Largest number of free-format tokens a split looks at.
constexpr int kMpsMaxTokens = 7;
// Reader message numbers 0..70 (repeat counters are kept per number).
constexpr int kMpsReaderMessageCount = 71;

struct zq_MpsFile01 {
    int fileKind;            // 0 problem file, 1 basis file, 2 solution file
    const char *fileName;    // not owned
    int usingExtensions;     // file begins with the extensions comment
    int fieldFirst[7];       // first column of each field (1-based, inclusive)
    int fieldLast[7];        // last column of each field
    int fieldWidth[7];       // fixed-format width of each field
    int nameLength;          // fixed-format name width n (multiple of 8)
    char *nameBuffer;        // n + 32 bytes: a name field cut short by the line end

    // Row work arrays (1-based): the row marks, the coefficient buffer of one column.
    int *rowMark;
    int *mrind;
    double *drmatval;
    int workRows;            // rows the work arrays hold (entries 1..workRows)
    int colCapacity;         // capacity of mrind/drmatval (entries 1..colCapacity)

    TkText *msgText;         // text of the message being raised

    zq_StringStack *nameList[MpsName_KindCount + 1];      // names by index, kinds 1..6
    zq_I1xStrHashTable *nameHash[MpsName_KindCount + 1];  // name -> index, kinds 1..6

    // Record level.
    char *f[7];              // field texts, or null when absent
    int flen[7];             // field lengths (fixed width or token length)
    char *rec;               // the current line (NUL-terminated in place)
    std::int64_t recLen;     // its length
    int haveRec;             // a current line is held
    int lineNumber;          // lines read in this pass
    int nTerm;               // fixed format: terminators written by the last split
    int termPos[7];          // their positions (0-based)
    char termChar[7];        // and the characters they replaced
    int splitFree;           // the last split was a free-format split
    char *tokStart[kMpsMaxTokens];  // free format: token starts (UnsplitData.SplitArr)
    int tokLen[kMpsMaxTokens];      // and their lengths
    int nTok;                // token count of the last free split

    void *ctx;               // the user's context
    zq_MpsInput *input;      // input of the current pass
    int compressed;          // set by the client
    char *sProbName;         // problem name from NAME (owned)
    char *sObjName;          // chosen objective row name (owned)
    char *sRhsName;          // chosen right-hand side vector (owned)
    char *sRangeName;        // chosen range vector (owned)
    char *sBoundName;        // chosen bound vector (owned)
    const char *prefObjName;    // preferred names set by the client (not owned)
    const char *prefRhsName;
    const char *prefBoundName;
    const char *prefRangeName;
    int iObj;                // objective row (0: none)
    int bObjNameGiven;
    int bObjRowRhs;          // the RHS section gave the objective row a value
    double dObjRowRhs;       // that value
    int scanning;            // 1 in the scanning pass
    int genCounter[MpsName_KindCount + 1];  // generated-name counters
    int kindFlag[MpsName_KindCount + 1];    // rows-known (1), columns-known (2) flags
    int format;              // -1 free, 0 fixed not yet verified, 1 fixed verified
    int fixedOnly;           // a fixed-format violation is an error
    int keepObjInMatrix;     // from KEEPNROWS > 0
    int keepFreeRowCoeffs;   // from KEEPNROWS > 0
    MpsReaderCallbacks ci;   // copy of the user's record
    int nameCount[MpsName_KindCount + 1];   // names added in the read pass
    zq_MpsDimMax dim_max;
    int nCones;
    std::int64_t nSlpItems;
    int nFormulaWords;
    int lastWarning;         // kMpsReaderMessageCount: none
    int repeatCount[kMpsReaderMessageCount];
    int lastMsgNumber;
    int lastMsgArgCount;
    int sectionSeen[MpsSection_COUNT];
    int longestName;
    int stopRequested;       // Msg_Report asked to stop
    int switchedInScan;      // the scanning pass moved from fixed to free format
    char *scratch;           // a name copied to be terminated at its key length (owned)
    int scratchCap;
    char *prevCol;           // the current column's name (owned copy)
    int prevColCap;
    int prevColLen;
};

// Clears the reader, sets the name width n = 8 * units and the field columns,
// allocates the name buffer and the message text. 0, or 1 when out of memory.
int zq_MpsFile01_Init(zq_MpsFile01 *mr01, int units);
// Releases everything the reader owns (the name buffer too unless keepNameBuffer). Null is fine.
void zq_MpsFile01_Free(zq_MpsFile01 *mr01, int keepNameBuffer);
// Reads the file in two passes through the callbacks. 0 when read completely,
// 1 on failure (reported through Msg_Report). suffix: optional text for the
// "Reading" message.
int zq_MpsFile01_Read(zq_MpsFile01 *mr01, const char *fileName, void *ctx, const MpsReaderCallbacks *callbacks,
                      const char *suffix);

// Name services.
int zq_MpsFile01_AddName(zq_MpsFile01 *mr01, int kind, const char *name, int length, int *index, int *existed);
int zq_MpsFile01_FindName(zq_MpsFile01 *mr01, int kind, const char *name, int length, int *index);
const char *zq_MpsFile01_GetName(zq_MpsFile01 *mr01, int kind, int index);
int zq_MpsFile01_NamesEqual(const char *a, const char *b);
int zq_MpsFile01_GenerateName(zq_MpsFile01 *mr01, int kind, char letter, char *name);
int zq_MpsFile01_ScanFormula(zq_MpsFile01 *mr01, char *formula);

// Messages: 0 to go on, 1 when the user asked to stop or formatting failed.
int zq_MpsFile01_RaiseMessage(zq_MpsFile01 *mr01, int kind, int number, int argCount, int location,
                              const char *format, ...);

// Section ids and text tests.
int zq_MpsFile01_SectionId(const char *text);
int zq_MpsFile01_TextEquals(const char *a, const char *b);
int zq_MpsFile01_TextIsBlank(const char *text);

// Record level.
int zq_MpsFile01_ReadLine(zq_MpsFile01 *mr01, char **line, std::int64_t *length, int *endFlag);
int zq_MpsFile01_NextRecordLine(zq_MpsFile01 *mr01, int *endFlag, int skipComments);
int zq_MpsFile01_SplitRecord(zq_MpsFile01 *mr01, int section, int *blank, int *resplit, int keep, int keep2);
int zq_MpsFile01_ResplitFree(zq_MpsFile01 *mr01, int section, int *resplit, int keep, int keep2, int *blank);
void zq_MpsFile01_RestoreRecord(zq_MpsFile01 *mr01);
int zq_MpsFile01_ParseValue(zq_MpsFile01 *mr01, const char *field, double *value);

// Section services shared with later section readers.
// Applies range r to row i (read pass only; nothing in the scanning pass). 0, or 1 to stop.
int zq_MpsFile01_ApplyRange(zq_MpsFile01 *mr01, int i, double r, int scanning);
// Applies the BOUNDS record held in the fields. 0, or 1 to stop.
int zq_MpsFile01_ReadBoundRecord(zq_MpsFile01 *mr01);

// Reader options from the controls, until the client reads them from the
// problem: MPSFORMAT (0 fixed only, 1 free, other values detected) and
// KEEPNROWS (positive: objective and free-row coefficients stay in the matrix;
// the client drops free rows itself when it is negative).
void zq_MpsFile01_SetOptions(zq_MpsFile01 *mr01, int mpsformat, int keepNRows);
