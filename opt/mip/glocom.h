// glocom: the records of the MIP search that every problem object carries
// from its creation to its destruction: the search block GloCom (this problem
// object's search state; thread problems of a parallel search each have their
// own) and the parts of the shared block MipParCom (core/problem.h) that the
// search adds. Both are plain fixed-size records inside the zero-filled
// problem block; their objects hang off pointers and are freed by the search's
// end (mip/global) and by problem unload and destruction.
// Readers: the search set-up and end (mip/ginit, mip/global), node bookkeeping
// (mip/nodebasis), bound tightening, the tree store, MIP solutions
// (mip/mipsol). Owns nothing itself.
#pragma once
#include <cstdint>

struct zq_ThreadSync01_Mutex;
struct IntSolStats;
struct UserSolPool;
struct SearchSaved;
struct ProbHeap;

// Search state word (GloCom::phase).
constexpr int32_t kSearchNone = 0;        // no search set up
constexpr int32_t kSearchSettingUp = -1;  // set-up under way
constexpr int32_t kSearchInitialised = 1; // first set-up phase done
constexpr int32_t kSearchRootDone = 2;    // root processed (second phase done)

// The controls the search may tune for a problem, in their fixed order: the
// search reads the effective value (mip/tuning), the user's value stays in the
// control blocks.
struct TunedControls {
    int32_t varselection;
    int32_t mipfracreduce;
    int32_t covercuts;
    int32_t gomcuts;
    int32_t treecovercuts;
    int32_t treegomcuts;
    int32_t cutfreq;
    int32_t cutstrategy;
    int32_t heursearchfreq;
    int32_t rootpresolve;
    int32_t strongestimate;
    int32_t stronghistory;
    int32_t strongbest;
    int32_t strongiterlim;
    int32_t heursearchrootselect;
    int32_t cutselect;
    int32_t treecutselect;
    int32_t newzhcuts;
    int32_t branchchoice;
    double cutfactor;
    double strongeffort;
    double cutminortho;
    int32_t presolve_probing;
    int32_t lnpiterlimit;
};

// One entry of the thread-problem table of a search (index = MIPTHREADID).
constexpr int32_t kThreadIdle = 0;
constexpr int32_t kThreadBusy = 1;
constexpr int32_t kThreadUnusable = static_cast<int32_t>(0x80000002u);
struct ThreadProbEntry {
    int32_t iState;      // kThreadIdle, kThreadBusy or kThreadUnusable
    void *pNode;         // node the thread works on, or none
    double dBound;       // bound of that node; -1e40 * OBJSENSE when none
    void *pLocalNodes;   // the thread's local node set (kept by the parallel driver)
    uint32_t uThreadId;  // operating-system id of the thread
    void *pProb;         // the thread problem
};

// The thirteen locks of the shared block, in their order of creation.
#define QLVO_PARCOM_LOCKS(X)            \
    X(hSection, 0)                      \
    X(hSectionInc, 0)                   \
    X(hSectionLog, 0)                   \
    X(hSectionNode, 0)                  \
    X(hSectionCreate, 0)                \
    X(hSectionCuts, 0)                  \
    X(hSectionNodePool, 0)              \
    X(hSectionSolutions, 1)             \
    X(hSectionCallBack, 1)              \
    X(hSection_IfStop, 0)               \
    X(hSection_IfCutsStop, 0)           \
    X(hSection_PoolCut_cutid_Count, 0)  \
    X(hSectionNames, 1)

// The shared block of a search (p_parcom): every thread problem of one search
// points to its master's block. Shared attribute values live here while a
// search runs. Older names kept by the core: `users` is nUsers, `stopState`
// iStopCode, `lockSwitch` bLockStopCode, `sharedCutoff` dCutoff,
// `timeChecks` CHECKSONMAXTIME and CHECKSONMAXCUTTIME.
struct MipParCom {
    void *owner;                          // problem that owns the block
    int32_t users;                        // parallel runs using the block
    int32_t parallel;                     // non-zero while a parallel search uses it
    int32_t stopState;                    // StopType or any code of QLVOinterrupt
    int32_t lockSwitch;                   // copy of MUTEXIFSTOPACCESS
    int32_t timeChecks[2];                // zeroed by the clock start
    int32_t stopWords[2];                 // cleared with the stop state
    int64_t uniqueNameCounter;            // suffixes of derived problems' names
    int32_t nextSolutionNumber;           // restarts at 1 on unload
    double sharedCutoff;                  // cutoff shared by the threads of a search
    zq_ThreadSync01_Mutex *hSection;      // locks, created by the parallel search
    zq_ThreadSync01_Mutex *hSectionInc;
    zq_ThreadSync01_Mutex *hSection_IfStop;
    zq_ThreadSync01_Mutex *hSectionCallBack;  // shared callback mutex of a parallel search (null when none)

    double dBestBound;         // published as BESTBOUND
    double dMipObj;            // objective of the incumbent, MIPOBJVAL
    double dBestObj;           // best objective found, MIPBESTOBJVAL
    int32_t nMipSols;          // MIPSOLS
    int32_t nMipSolNode;       // MIPSOLNODE
    int32_t iPoolCutIdCount;   // numbers new cuts
    int32_t mspValues[3];      // solution-pool attachment values
    int32_t nActiveNodes;      // active nodes
    double dBestActiveBound;   // best bound among the nodes added to the active list
    double dRootBound;         // bound at set-up, then the root LP objective
    int32_t nNodes;            // NODES
    int32_t nDives;            // DIVES
    int32_t bRestartRequest;   // asks the node loop to restart from the root
    int32_t bFlag;             // set by the first set-up phase
    void *pMasterProb;         // the master problem of the search
    ThreadProbEntry *pThreadProbs;
    int32_t nThreadProbs;
    int32_t nThreadProbsCap;
    // Objects of the other search Parts (cut lists, tree, snapshots, indexes).
    void *pCutPool;
    void *pDelayedRows;
    void *pIndicatorRows;
    void *pCutLists[2];
    void *pIndicatorData;
    void *pRootNodeProb;
    void *pTopNodeProb;
    void *pCutIdIndex;
    void *pTree;
    int32_t nColStep;
    double *pColStep;          // grid step per column, 1-based (0 none)
    // Shared values of the solution header.
    double dIncumbentMipObj;
    int32_t iSolutionSource;
    // The stored MIP solution, owned by the master problem: column values of
    // the presolved (working) problem and of the original problem, 1-based,
    // in internal (scaled) units.
    double *mipSolPres;
    int32_t nMipSolPres;
    double *mipSolOrig;
    int32_t nMipSolOrig;
    // The other nine of the thirteen locks (exist only while users > 0).
    zq_ThreadSync01_Mutex *hSectionLog, *hSectionNode, *hSectionCreate, *hSectionCuts, *hSectionNodePool,
        *hSectionSolutions, *hSection_IfCutsStop, *hSection_PoolCut_cutid_Count, *hSectionNames;
};

// The search block of one problem object.
// The fields that the core shares with the search keep the core's names:
// `phase` is the search state word, `currentCutoff` this object's copy of the
// cutoff, `heap` the private search heap, `copyMark` the thread-copy mark.
struct GloCom {
    ProbHeap *heap;            // private heap for search data; null until created
    int32_t copyMark;          // set on thread copies: the heap belongs to the source
    int32_t phase;             // search state word, kSearch*
    int32_t word;              // cleared by the defaults
    void *master;              // master problem of a parallel search thread
    double currentCutoff;      // this object's copy of the cutoff (problem's sense)
    double dMaxSolObj;         // limit on any solution's objective (minimisation form), 1e40 none
    int32_t iObjectiveKind;    // 0 normally, 4 without a linear objective column
    int32_t bQuadObjective;    // quadratic objective: wide packed bases
    double dObjStep;           // smallest objective difference of two integer solutions, 0 unknown
    int32_t iObjCol;           // the one integer objective column (from 1), else 0
    int32_t bRootLPSolved;
    double dRootLPObj;
    void *pCurrentNode;        // tree node being processed
    void *pCurrentNodeAux[2];  // the two node fields after it
    int32_t iBacktrack;        // BACKTRACK when the root was created
    void *pThreadSelf;         // the thread problem this block belongs to in a parallel run
    int32_t bNodeMatrix;       // working matrix carries node changes
    int32_t bPendingMipSol;    // a MIP solution given before the search waits
    int32_t bRestartRequest;
    int32_t bInitialNodeSelection;  // initial node-selection phase
    int32_t bKeepAncestorBases;
    void *pLockedSubtreeRoot;
    int32_t bSyncParity;
    void *heurPools[4];        // heuristic solution pools
    void *pCutsA, *pCutsB, *pModelCuts;
    void *pLocalCutIndex;
    int32_t bHasModelCut;
    void *pIndicatorRecs, *pIndicatorIndex;
    void *pKnownPoints;
    IntSolStats *pIntSolStats;
    void *pStatsGlobal;
    TunedControls tuned;
    uint8_t structFlags[3];    // set by row classification, read by the tuning
    int32_t bLogRootPhase;     // search log in its root phase
    UserSolPool *pUserSols;    // pending user solutions (QLVOaddmipsol)
    double *pStartSol;         // starting solution (QLVOloadmipsol), 1-based original columns
    int32_t nStartSol;
    SearchSaved *pSaved;       // the problem as it was before the set-up (restored at the end)
    int32_t nSetupSlots;       // per-column search arrays allocated by the set-up
};
