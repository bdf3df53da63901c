// A problem for the scaling tests: owns the arrays a ScaleProblemView looks at,
// filled from an MPS file read by the test client of the MPS reader, or built
// by hand. Snapshots compare every array scaling touches bit for bit.
#pragma once
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The client's trace strings trip a false -Wrestrict of g++ 12 at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include "../formats/mpsread_testclient.h"
#pragma GCC diagnostic pop
#include "simplex/scaling.h"

struct ScaleTestModel {
    int rows = 0, cols = 0;
    std::vector<int64_t> mstart;
    std::vector<int32_t> mcount, mrow;
    std::vector<double> dmat;
    std::vector<uint32_t> mckey;
    std::vector<int32_t> mrkey;
    std::vector<double> dlbme, dbdme, dvlb, dvub, dcs, work_costs, nbv, rc, rhs, rhs_stored;
    ScaleProblemView v;

    // Columns as (row, value) lists, 1-based rows; row kinds: 'N', 'G', 'L', 'E', 'R'.
    void build(const std::string &rowKinds, const std::vector<std::vector<std::pair<int, double>>> &columns) {
        rows = static_cast<int>(rowKinds.size());
        cols = static_cast<int>(columns.size());
        const size_t ns = static_cast<size_t>(rows + cols) + 1;
        mstart.assign(ns, 0);
        mcount.assign(ns, 0);
        mckey.assign(ns, 0x40000000u);
        mrkey.assign(static_cast<size_t>(rows) + 1, 0);
        for (auto *a : {&dlbme, &dbdme, &dvlb, &dvub, &dcs, &work_costs, &nbv, &rc}) a->assign(ns, 0.0);
        rhs.assign(static_cast<size_t>(rows) + 1, 0.0);
        rhs_stored = rhs;
        mrow.clear();
        dmat.clear();
        for (int i = 1; i <= rows; ++i) {
            const char k = rowKinds[static_cast<size_t>(i - 1)];
            mrkey[i] = k == 'N' ? kRkFreeRow : k == 'G' ? 0x2 : k == 'L' ? 0x4 : k == 'R' ? 0x6 : 0;
            mckey[i] |= 0x2 | (k == 'E' ? kVsArtificial : 0) | (k == 'R' ? kVsHasUpper : 0) | (k == 'N' ? kVsFree : 0);
            dbdme[i] = dvub[i] = k == 'E' ? 0.0 : k == 'R' ? 1.0 : 1.0e20;
        }
        for (int c = 1; c <= cols; ++c) {
            const int j = rows + c;
            mstart[j] = static_cast<int64_t>(mrow.size());
            for (auto &e : columns[static_cast<size_t>(c - 1)]) {
                mrow.push_back(e.first);
                dmat.push_back(e.second);
            }
            mcount[j] = static_cast<int32_t>(columns[static_cast<size_t>(c - 1)].size());
            mckey[j] |= kVsHasLower;
            dlbme[j] = dvlb[j] = 0.0;
            dbdme[j] = dvub[j] = 1.0e20;
        }
        bind();
    }

    // Reads a model; 0 on success.
    int read(const std::string &path) {
        MpsTestClient c;
        if (MpsTestRead(c, path.c_str()) != 0) return 1;
        std::string kinds;
        for (int i = 1; i <= c.nRows(); ++i) {
            const int t = c.rowType[i];
            kinds += t == MpsVectorBoundsTypesEnum_FR ? 'N'
                     : t == MpsVectorBoundsTypesEnum_LO ? 'G'
                     : t == MpsVectorBoundsTypesEnum_UP ? 'L'
                     : t == MpsVectorBoundsTypesEnum_RG ? 'R'
                                                        : 'E';
        }
        std::vector<std::vector<std::pair<int, double>>> columns(static_cast<size_t>(c.nCols()));
        for (auto &e : c.elems) columns[static_cast<size_t>(e.col - 1)].push_back({e.row, e.val});
        build(kinds, columns);
        for (int i = 1; i <= rows; ++i) {
            double b = 0;
            MpsTestClient::Row_GetLb(&c, i, &b);
            rhs[i] = rhs_stored[i] = b;
            if (kinds[static_cast<size_t>(i - 1)] == 'R') dbdme[i] = dvub[i] = c.rowUp[i] - c.rowLo[i];
        }
        for (int k = 1; k <= cols; ++k) {
            const int j = rows + k;
            const double lb = c.colLb[k], ub = c.colUb[k];
            mckey[j] &= ~(kVsHasLower | kVsHasUpper);
            dlbme[j] = dvlb[j] = lb <= -1.0e20 ? -1.0e20 : lb;
            dbdme[j] = dvub[j] = ub >= 1.0e20 ? 1.0e20 : ub;
            if (lb > -1.0e20) mckey[j] |= kVsHasLower;
            if (ub < 1.0e20) mckey[j] |= kVsHasUpper;
            if (lb <= -1.0e20 && ub >= 1.0e20) mckey[j] |= kVsFree;
            if (c.colDisc[k]) mckey[j] |= 0x1000 | kVsGlobalEntity;
            dcs[j] = work_costs[j] = c.obj[k];
        }
        return 0;
    }

    void bind() {
        ScaleProblemView nv;
        nv.scaling = v.scaling;
        nv.maxscalefactor = v.maxscalefactor;
        nv.rows = rows;
        nv.cols = cols;
        nv.kscol = rows + 1;
        nv.mstart = mstart.data();
        nv.mcount = mcount.data();
        nv.mrow = mrow.data();
        nv.dmat = dmat.data();
        nv.mckey = mckey.data();
        nv.mrkey = mrkey.data();
        nv.dlbme = dlbme.data();
        nv.dbdme = dbdme.data();
        nv.dvlb = dvlb.data();
        nv.dvub = dvub.data();
        nv.dcs = dcs.data();
        nv.work_costs = work_costs.data();
        nv.nonbasic_values = nbv.data();
        nv.reduced_costs = rc.data();
        nv.rhs = rhs.data();
        nv.rhs_stored = rhs_stored.data();
        v = nv;
    }

    int nseq() const { return rows + cols; }
    int byte(int s) const { return vs_scale_byte(mckey[static_cast<size_t>(s)]); }

    // Every array that scaling changes, for bit-for-bit comparison.
    struct Snapshot {
        std::vector<double> d;
        std::vector<uint32_t> k;
        std::vector<int32_t> r;
        bool operator==(const Snapshot &o) const {
            return k == o.k && r == o.r && d.size() == o.d.size() &&
                   std::memcmp(d.data(), o.d.data(), d.size() * sizeof(double)) == 0;
        }
    };
    Snapshot snap() const {
        Snapshot s;
        for (auto *a : {&dmat, &dlbme, &dbdme, &dvlb, &dvub, &dcs, &work_costs, &nbv, &rc, &rhs, &rhs_stored})
            s.d.insert(s.d.end(), a->begin(), a->end());
        s.k = mckey;
        s.r = mrkey;
        return s;
    }
};
