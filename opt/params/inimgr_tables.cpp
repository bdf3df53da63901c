// inimgr_tables: the 34 module parameter tables registered with every new
// problem, in registration order. Until each owning module registers its own
// table, the table is built here from the settings its module documents
// ("branch" with its first 8 of 70 settings); the tables of the branching
// modules cone, disj, dualpivot and interdiction, heuristic.diving, the ten
// local-search tables and ptsmgr carry only `OutputLevel` for now.
// Owns nothing: each built table belongs to the settings manager.
#include <cstdlib>

#include "params/ca_manager.h"
#include "params/inimgr.h"

namespace {
double from_feastol(CaProblem *p) { return p->dssv.feastol; }
double from_elimtol(CaProblem *p) { return p->dssv.elimtol; }
double from_tolelem(CaProblem *p) { return p->dssv.matrixtol * p->dssv.rpssv1; }
double from_respectglobals(CaProblem *p) { return (p->icom.probstatus & 0x10) ? 1 : 0; }
double from_iefill(CaProblem *p) { return p->issv.iefill; }
double from_preelimpass(CaProblem *p) { return p->issv.preelimpass; }
double from_elimdensecollimit(CaProblem *p) { return p->issv.elimdensecollimit; }

struct ModuleTable {
    const char *name;
    const ParamTableSpec *specs;
    int count;
};

const ParamTableSpec kSpec_branch[] = {
    {"MinBranchWeightMultiplier", 2, 1.0, nullptr, 0, 0, nullptr},
    {"BranchWeightMin", 2, 0.0, nullptr, 0, 0, nullptr},
    {"ConfStringRankInitStandard", 3, 0, "ProbeSimple", 32, 0, nullptr},
    {"ConfStringRankInitNoBasis", 3, 0, "ProbeSimple", 32, 0, nullptr},
    {"ConfStringRankInitNoSol", 3, 0, "SumRowAffect", 32, 0, nullptr},
    {"ConfStringRankSelectStandard", 3, 0, "DualPivot", 32, 0, nullptr},
    {"ConfStringRankSelectNoBasis", 3, 0, "Probe", 32, 0, nullptr},
    {"ConfStringRankSelectNoSol", 3, 0, "SumRowAffect", 32, 0, nullptr},
};
const ParamTableSpec kSpec_branch_cone[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_module_disj[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_dualpivot[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_module_fixing[] = {
    {"IfEnable", 1, 1.0, nullptr, 0, 0, nullptr},
    {"MaxDepth", 1, 5.0, nullptr, 0, 0, nullptr},
    {"IfFixOnCutChild", 1, 0.0, nullptr, 0, 0, nullptr},
    {"MaxFixRatio", 2, 0.5, nullptr, 0, 0, nullptr},
    {"MinFix", 1, 10.0, nullptr, 0, 0, nullptr},
    {"MinColumnsFree", 2, -2.0, nullptr, 0, 0, nullptr},
    {"MinDualRatio", 2, 0.0, nullptr, 0, 0, nullptr},
    {"IfProbeOnFixing", 1, 1.0, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, -1.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_historycost[] = {
    {"HistoryDegradation", 2, 0.995, nullptr, 0, 0, nullptr},
    {"HistoryValueStrategy", 1, -1.0, nullptr, 0, 0, nullptr},
    {"ReliableCountGlobalHistory", 1, 1.0, nullptr, 0, 0, nullptr},
    {"ReliableCountAncestralHistory", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfUpdateHistoryValues", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfSavePseudoCosts", 1, 0.0, nullptr, 0, 0, nullptr},
    {"InfeasWeight", 2, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_probe[] = {
    {"ProbeLimitBoundChanges", 1, 50.0, nullptr, 0, 0, nullptr},
    {"ProbeLimitRowChecks", 1, 100.0, nullptr, 0, 0, nullptr},
    {"ProbeLimitRounds", 1, 10.0, nullptr, 0, 0, nullptr},
    {"ProbeLightLimitRowSize", 1, 500.0, nullptr, 0, 0, nullptr},
    {"ProbeStrategy", 1, -1.0, nullptr, 0, 0, nullptr},
    {"IfProbeEstimateIncludeObjective", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfProbeEstimateViolationOnly", 1, 0.0, nullptr, 0, 0, nullptr},
    {"ProbeScalePseudoCost", 1, 0.0, nullptr, 0, 0, nullptr},
    {"ProbePseudoCostStrategy", 1, 1.0, nullptr, 0, 0, nullptr},
    {"ProbeCountStrategy", 1, 3.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_strongbranch[] = {
    {"SBRootIterLimit", 1, 50.0, nullptr, 0, 0, nullptr},
    {"SBTreeIterLimitMax", 1, 40.0, nullptr, 0, 0, nullptr},
    {"SBTreeIterLimitMin", 1, 20.0, nullptr, 0, 0, nullptr},
    {"SBTreeIterDepthMax", 2, 0.5, nullptr, 0, 0, nullptr},
    {"SBTreeIterLinearWeight", 2, 0.0, nullptr, 0, 0, nullptr},
    {"SBIfSetImpl", 1, 0.0, nullptr, 0, 0, nullptr},
    {"SBIfPerturb", 1, 1.0, nullptr, 0, 0, nullptr},
    {"SBIfShrinkEnable", 1, 1.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_module_ubr[] = {
    {"IfEnable", 1, 1.0, nullptr, 0, 0, nullptr},
    {"UBRSelectMaxUBRs", 1, 5.0, nullptr, 0, 0, nullptr},
    {"UBRSelectMinFracs", 1, 8.0, nullptr, 0, 0, nullptr},
    {"UBRSelectMinSOSRatio", 2, 2.0, nullptr, 0, 0, nullptr},
    {"UBRSelectMinFracRatio", 2, 0.25, nullptr, 0, 0, nullptr},
    {"UBRSelectMinFracBranchAll", 2, 0.5, nullptr, 0, 0, nullptr},
    {"UBRIfUniqueOnly", 1, 1.0, nullptr, 0, 0, nullptr},
    {"MinUBRSize", 1, 8.0, nullptr, 0, 0, nullptr},
    {"SelectUBRRank", 1, 2.0, nullptr, 0, 0, nullptr},
    {"IfEnableSetCovering", 1, 0.0, nullptr, 0, 0, nullptr},
    {"IfEnableNoSolution", 1, 1.0, nullptr, 0, 0, nullptr},
    {"RankAttribute", 3, 0, "ProbeSimple", 64, 0, nullptr},
    {"RankAttributeNoBasis", 3, 0, "ProbeSimple", 64, 0, nullptr},
    {"RankAttributeNoSolution", 3, 0, "SumRowAffect", 64, 0, nullptr},
    {"IfAllowResidualBranchFirst", 1, 0.0, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, -1.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_module_intcover[] = {
    {"IfEnable", 1, 0.0, nullptr, 0, 0, nullptr},
    {"IfRemoveCoveredIntegers", 1, 1.0, nullptr, 0, 0, nullptr},
    {"BranchPriority", 1, 500.0, nullptr, 0, 0, nullptr},
    {"MaxColumnSize", 1, 2.0, nullptr, 0, 0, nullptr},
    {"MinCoverSize", 1, 2.0, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, -1.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_branch_module_interdiction[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_cuts[] = {
    {"AutoCutFreqStrategy", 1, 1.0, nullptr, 0, 0, nullptr},
    {"CutOnRepeatBranches", 1, 1.0, nullptr, 0, 0, nullptr},
    {"AutoCutDepthMax", 2, 0.0, nullptr, 0, 0, nullptr},
    {"ThresholdBasisDiff", 2, 0.3, nullptr, 0, 0, nullptr},
    {"ThresholdCutBranchLnRatio", 2, 3.0, nullptr, 0, 0, nullptr},
    {"ObsoleteCutsWeight", 2, 0.3, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_cuts_probing[] = {
    {"EnableRoot", 1, 1.0, nullptr, 0, 0, nullptr},
    {"EnableTree", 1, 1.0, nullptr, 0, 0, nullptr},
    {"UseStoredProbes", 1, 1.0, nullptr, 0, 0, nullptr},
    {"ReturnCutsLimit", 2, -1.0, nullptr, 0, 0, nullptr},
    {"RowCoversEnable", 1, 0.0, nullptr, 0, 0, nullptr},
    {"RowCoversGUBOnly", 1, 0.0, nullptr, 0, 0, nullptr},
    {"CreateCliqueCuts", 1, 1.0, nullptr, 0, 0, nullptr},
    {"CreatePartialRowCuts", 1, 1.0, nullptr, 0, 0, nullptr},
    {"SingleImplicationCut", 1, 1.0, nullptr, 0, 0, nullptr},
    {"MaxWeightCliqueMethod", 1, 2.0, nullptr, 0, 0, nullptr},
    {"GreedyHeuristicWeightMethod", 1, 3.0, nullptr, 0, 0, nullptr},
    {"LiftCliques", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfCreateVBounds", 1, 1.0, nullptr, 0, 0, nullptr},
    {"DumpConflictGraphs", 1, 0.0, nullptr, 0, 0, nullptr},
    {"DumpConflictGraphsName", 3, 0, "graph_conflicts", 64, 0, nullptr},
    {"DumpConflictGraphsExt", 3, 0, "txt", 64, 0, nullptr},
    {"DumpFullConflictGraph", 1, 0.0, nullptr, 0, 0, nullptr},
    {"DumpFullConflictGraphName", 3, 0, "graph_full", 64, 0, nullptr},
    {"DumpFullConflictGraphExt", 3, 0, "txt", 64, 0, nullptr},
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_cuts_select[] = {
    {"AlwaysCheckGlobalPool", 1, 0.0, nullptr, 0, 0, nullptr},
    {"CoverFractionals", 1, 0.0, nullptr, 0, 0, nullptr},
    {"OrthoWeight", 2, 1.0, nullptr, 0, 0, nullptr},
    {"EstimWeight", 2, 1.0, nullptr, 0, 0, nullptr},
    {"DepthWeight", 2, 1.0, nullptr, 0, 0, nullptr},
    {"OrthoMixing", 1, 0.0, nullptr, 0, 0, nullptr},
    {"OrthoCalc", 1, 0.0, nullptr, 0, 0, nullptr},
    {"ViolMixing", 1, 0.0, nullptr, 0, 0, nullptr},
    {"DensMixing", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_presolve[] = {
    {"RowCommonSubstMinSize", 1, 32, nullptr, 0, 0, nullptr},
    {"RowCommonSubstMinReduction", 1, 32, nullptr, 0, 0, nullptr},
    {"RowCommonSubstMinRatio", 2, 0.5, nullptr, 0, 0, nullptr},
    {"RowCommonSubstAllowUBR", 1, 0, nullptr, 0, 0, nullptr},
    {"RowCommonSubstAllowCont", 1, 0, nullptr, 0, 0, nullptr},
    {"RowCommonSubstAllowSameSense", 1, 0, nullptr, 0, 0, nullptr},
    {"ObjCutoffboundDetect", 1, 0, nullptr, 0, 0, nullptr},
    {"ObjBestboundDetect", 1, 1, nullptr, 0, 0, nullptr},
    {"ObjPartialDetect", 1, 1, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_presolve_eliminator[] = {
    {"TolPivot", 2, 0, nullptr, 0, 1, from_elimtol},
    {"TolElem", 2, 0, nullptr, 0, 1, from_tolelem},
    {"IfRespectGlobals", 1, 0, nullptr, 0, 1, from_respectglobals},
    {"MaxFillIn", 1, 0, nullptr, 0, 1, from_iefill},
    {"MaxPass", 1, 0, nullptr, 0, 1, from_preelimpass},
    {"IfEliminateOnImpliedEquality", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfEliminateOnImplyingRowOnly", 1, 0.0, nullptr, 0, 0, nullptr},
    {"SizeWeight", 2, 0.01, nullptr, 0, 0, nullptr},
    {"RangeWeight", 2, 1.0, nullptr, 0, 0, nullptr},
    {"FixedCostWeight", 2, 0.0001, nullptr, 0, 0, nullptr},
    {"IndexWeight", 2, 1e-12, nullptr, 0, 0, nullptr},
    {"SingletonColumnWeight", 2, 1000.0, nullptr, 0, 0, nullptr},
    {"IfFillOnFreeOnly", 1, 0.0, nullptr, 0, 0, nullptr},
    {"IfAcceptUniformRow", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfAcceptUniformCol", 1, 1.0, nullptr, 0, 0, nullptr},
    {"GrowTol", 2, 2.0, nullptr, 0, 0, nullptr},
    {"RowRangeAllow", 2, 4.0, nullptr, 0, 0, nullptr},
    {"ColRangeAllow", 2, 4.0, nullptr, 0, 0, nullptr},
    {"TolObjRatio", 2, 1e-06, nullptr, 0, 0, nullptr},
    {"DoubletonColMaxRowRatio", 1, 10.0, nullptr, 0, 0, nullptr},
    {"DenseColLimit", 1, 0, nullptr, 0, 1, from_elimdensecollimit},
    {"SubSetEnable", 1, 1.0, nullptr, 0, 0, nullptr},
    {"SubSetMinRowSize", 1, 3.0, nullptr, 0, 0, nullptr},
    {"SubSetMinUniformRemoval", 2, -0.3, nullptr, 0, 0, nullptr},
    {"SubSetGenericEnable", 1, 1.0, nullptr, 0, 0, nullptr},
    {"SubSetMinGenericRemoval", 2, -0.3, nullptr, 0, 0, nullptr},
    {"SubSetMaxGenericMissing", 1, 1.0, nullptr, 0, 0, nullptr},
    {"SubSetTolRange", 2, 0, nullptr, 0, 0, from_elimtol},
    {"AllowDualInfeas", 1, 1.0, nullptr, 0, 0, nullptr},
    {"AllowDualInfeasMaxBound", 2, 100000000.0, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_feasibilitypump[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_global_dynamic[] = {
    {"IfEnable", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfApplyAlways", 1, 0.0, nullptr, 0, 0, nullptr},
    {"CreateStrategy", 1, 2.0, nullptr, 0, 0, nullptr},
    {"IfPresolveReduce", 1, 0.0, nullptr, 0, 0, nullptr},
    {"ReorderStrategy", 1, 0.0, nullptr, 0, 0, nullptr},
    {"ApplyStrategy", 1, 1.0, nullptr, 0, 0, nullptr},
    {"DivePathMinSize", 1, 2.0, nullptr, 0, 0, nullptr},
    {"StaticPathMaxSize", 2, 0.75, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_global_fracreduce[] = {
    {"MaxWorkProblemRatio", 2, 0.5, nullptr, 0, 0, nullptr},
    {"MaxRounds", 1, 4.0, nullptr, 0, 0, nullptr},
    {"MaxRoundsNoImprovement", 1, 2.0, nullptr, 0, 0, nullptr},
    {"RoundingStrategy", 1, 1.0, nullptr, 0, 0, nullptr},
    {"FracDirectionFixing", 1, 1.0, nullptr, 0, 0, nullptr},
    {"FracFixRatio", 2, 0.1, nullptr, 0, 0, nullptr},
    {"NonFracFixRatio", 2, 0.0, nullptr, 0, 0, nullptr},
    {"LPIterationLimitInit", 2, 1.0, nullptr, 0, 0, nullptr},
    {"LPIterationLimit", 2, 0.25, nullptr, 0, 0, nullptr},
    {"ReductionThreshold", 2, 0.9, nullptr, 0, 0, nullptr},
    {"TryDropObjective", 1, 1.0, nullptr, 0, 0, nullptr},
    {"LPIterationLimitNoObjective", 2, 0.05, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_diving[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristics[] = {
    {"CollectMIPSolutionsMax", 1, 10.0, nullptr, 0, 0, nullptr},
    {"CollectLPSolutionsMax", 1, 10.0, nullptr, 0, 0, nullptr},
    {"CollectInfeasSolutionsMax", 1, 10.0, nullptr, 0, 0, nullptr},
    {"RoundLPSolutionStrategy", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfTimeHeuristics", 1, 1.0, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_cuts_liftandproject[] = {
    {"TolFeas", 2, 0, nullptr, 0, 1, from_feastol},
    {"LimitCuts", 1, 200.0, nullptr, 0, 1, nullptr},
    {"LimitGomCuts", 1, 50.0, nullptr, 0, 0, nullptr},
    {"CutRootCuts", 1, 50.0, nullptr, 0, 1, nullptr},
    {"CutTreeCuts", 1, 50.0, nullptr, 0, 0, nullptr},
    {"RootRoundLimit", 1, 5.0, nullptr, 0, 0, nullptr},
    {"TreeRoundLimit", 1, 1.0, nullptr, 0, 0, nullptr},
    {"CutRootMaxCuts", 1, 1000.0, nullptr, 0, 0, nullptr},
    {"CutTreeMaxCuts", 1, 25.0, nullptr, 0, 0, nullptr},
    {"VarSelectStrategy", 1, 0.0, nullptr, 0, 0, nullptr},
    {"ColSpace", 1, 2.0, nullptr, 0, 0, nullptr},
    {"RowSpace", 1, 1.0, nullptr, 0, 0, nullptr},
    {"IfPivotOnCutsOnly", 1, 0.0, nullptr, 0, 0, nullptr},
    {"StoreGomoryCut", 1, 0.0, nullptr, 0, 0, nullptr},
    {"CutStoreFilter", 1, 2.0, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
    {"PivotNorm", 1, 4.0, nullptr, 0, 0, nullptr},
    {"PivotLimit", 1, 20.0, nullptr, 0, 0, nullptr},
    {"RootPivotLimit", 1, 20.0, nullptr, 0, 0, nullptr},
    {"TreePivotLimit", 1, 0.0, nullptr, 0, 0, nullptr},
    {"StrengthenDisjunction", 1, 0.0, nullptr, 0, 0, nullptr},
    {"CreatePivotLogFile", 1, 0.0, nullptr, 0, 0, nullptr},
    {"PivotLogFileName", 3, 0, "piv.log", 64, 0, nullptr},
    {"NegRCRows", 1, 2.0, nullptr, 0, 0, nullptr},
    {"NegRCRowsMax", 1, 5.0, nullptr, 0, 0, nullptr},
    {"CutObjective", 1, 0.0, nullptr, 0, 0, nullptr},
    {"IfHeapAllCandidates", 1, 0.0, nullptr, 0, 0, nullptr},
    {"GlobalSelect", 1, 127.0, nullptr, 0, 0, nullptr},
    {"ApplyPerturbation", 1, 1.0, nullptr, 0, 0, nullptr},
    {"MinObjImprovementRatio", 2, 0.9, nullptr, 0, 0, nullptr},
    {"EpsPerturb", 2, 1e-07, nullptr, 0, 0, nullptr},
    {"TolZero", 2, 1e-12, nullptr, 0, 0, nullptr},
    {"TolCut", 2, 1e-10, nullptr, 0, 0, nullptr},
    {"TolInt", 2, 0.0001, nullptr, 0, 0, nullptr},
    {"TolRC", 2, 1e-05, nullptr, 0, 0, nullptr},
    {"TolPiv", 2, 1e-06, nullptr, 0, 0, nullptr},
    {"TolError", 2, 1e-06, nullptr, 0, 0, nullptr},
    {"TolDist", 2, 1e-05, nullptr, 0, 0, nullptr},
    {"MinCutRatio", 2, 1e-06, nullptr, 0, 0, nullptr},
    {"MaxCutDensityGrowth", 2, -1.0, nullptr, 0, 0, nullptr},
    {"MaxCutNonzeros", 1, 500.0, nullptr, 0, 0, nullptr},
    {"MaxCutSlacks", 1, 10.0, nullptr, 0, 0, nullptr},
    {"MaxCutSlackCuts", 1, 10.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_bnb[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_bnb_tighten[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_lpfirst[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_lpfirst_tighten[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_mipfirst[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_mipfirst_tighten[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_usersol[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_usersol_tighten[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_combine[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_heuristic_localsearch_combine_tighten[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_nodeman[] = {
    {"PropagateMinReduction", 2, 0.1, nullptr, 0, 0, nullptr},
    {"PropagateMinContReduction", 2, 0.1, nullptr, 0, 0, nullptr},
    {"PropagateMaxRowChecks", 2, -1.0, nullptr, 0, 0, nullptr},
    {"PropagateMaxRounds", 1, 0, nullptr, 0, 0, nullptr},
    {"PropagateMinCoefReduction", 2, 0.01, nullptr, 0, 0, nullptr},
    {"PropagateAdjustBasisCoef", 1, -1, nullptr, 0, 0, nullptr},
    {"PropagateAdjustBasisRow", 1, 0, nullptr, 0, 0, nullptr},
    {"IfTightenWithGUBCovers", 1, 1, nullptr, 0, 0, nullptr},
    {"ConflictMaxSize", 1, 10, nullptr, 0, 0, nullptr},
    {"ConflictMaxDensity", 2, 0.75, nullptr, 0, 0, nullptr},
    {"ConflictMaxRootConflicts", 1, 100, nullptr, 0, 0, nullptr},
    {"ConflictMaxNodeConflicts", 1, 50, nullptr, 0, 0, nullptr},
    {"ConflictWriteDebug", 1, 0, nullptr, 0, 0, nullptr},
    {"OutputLevel", 1, 0, nullptr, 0, 0, nullptr},
};
const ParamTableSpec kSpec_ptsmgr[] = {
    {"OutputLevel", 1, 0.0, nullptr, 0, 0, nullptr},
};

const ModuleTable kModuleTables[] = {
    {"branch", kSpec_branch, static_cast<int>(sizeof kSpec_branch / sizeof kSpec_branch[0])},
    {"branch.cone", kSpec_branch_cone, static_cast<int>(sizeof kSpec_branch_cone / sizeof kSpec_branch_cone[0])},
    {"branch.module.disj", kSpec_branch_module_disj, static_cast<int>(sizeof kSpec_branch_module_disj / sizeof kSpec_branch_module_disj[0])},
    {"branch.dualpivot", kSpec_branch_dualpivot, static_cast<int>(sizeof kSpec_branch_dualpivot / sizeof kSpec_branch_dualpivot[0])},
    {"branch.module.fixing", kSpec_branch_module_fixing, static_cast<int>(sizeof kSpec_branch_module_fixing / sizeof kSpec_branch_module_fixing[0])},
    {"branch.historycost", kSpec_branch_historycost, static_cast<int>(sizeof kSpec_branch_historycost / sizeof kSpec_branch_historycost[0])},
    {"branch.probe", kSpec_branch_probe, static_cast<int>(sizeof kSpec_branch_probe / sizeof kSpec_branch_probe[0])},
    {"branch.strongbranch", kSpec_branch_strongbranch, static_cast<int>(sizeof kSpec_branch_strongbranch / sizeof kSpec_branch_strongbranch[0])},
    {"branch.module.ubr", kSpec_branch_module_ubr, static_cast<int>(sizeof kSpec_branch_module_ubr / sizeof kSpec_branch_module_ubr[0])},
    {"branch.module.intcover", kSpec_branch_module_intcover, static_cast<int>(sizeof kSpec_branch_module_intcover / sizeof kSpec_branch_module_intcover[0])},
    {"branch.module.interdiction", kSpec_branch_module_interdiction, static_cast<int>(sizeof kSpec_branch_module_interdiction / sizeof kSpec_branch_module_interdiction[0])},
    {"cuts", kSpec_cuts, static_cast<int>(sizeof kSpec_cuts / sizeof kSpec_cuts[0])},
    {"cuts.probing", kSpec_cuts_probing, static_cast<int>(sizeof kSpec_cuts_probing / sizeof kSpec_cuts_probing[0])},
    {"cuts.select", kSpec_cuts_select, static_cast<int>(sizeof kSpec_cuts_select / sizeof kSpec_cuts_select[0])},
    {"presolve", kSpec_presolve, static_cast<int>(sizeof kSpec_presolve / sizeof kSpec_presolve[0])},
    {"presolve.eliminator", kSpec_presolve_eliminator, static_cast<int>(sizeof kSpec_presolve_eliminator / sizeof kSpec_presolve_eliminator[0])},
    {"feasibilitypump", kSpec_feasibilitypump, static_cast<int>(sizeof kSpec_feasibilitypump / sizeof kSpec_feasibilitypump[0])},
    {"global.dynamic", kSpec_global_dynamic, static_cast<int>(sizeof kSpec_global_dynamic / sizeof kSpec_global_dynamic[0])},
    {"global.fracreduce", kSpec_global_fracreduce, static_cast<int>(sizeof kSpec_global_fracreduce / sizeof kSpec_global_fracreduce[0])},
    {"heuristic.diving", kSpec_heuristic_diving, static_cast<int>(sizeof kSpec_heuristic_diving / sizeof kSpec_heuristic_diving[0])},
    {"heuristics", kSpec_heuristics, static_cast<int>(sizeof kSpec_heuristics / sizeof kSpec_heuristics[0])},
    {"cuts.liftandproject", kSpec_cuts_liftandproject, static_cast<int>(sizeof kSpec_cuts_liftandproject / sizeof kSpec_cuts_liftandproject[0])},
    {"heuristic.localsearch.bnb", kSpec_heuristic_localsearch_bnb, static_cast<int>(sizeof kSpec_heuristic_localsearch_bnb / sizeof kSpec_heuristic_localsearch_bnb[0])},
    {"heuristic.localsearch.bnb.tighten", kSpec_heuristic_localsearch_bnb_tighten, static_cast<int>(sizeof kSpec_heuristic_localsearch_bnb_tighten / sizeof kSpec_heuristic_localsearch_bnb_tighten[0])},
    {"heuristic.localsearch.lpfirst", kSpec_heuristic_localsearch_lpfirst, static_cast<int>(sizeof kSpec_heuristic_localsearch_lpfirst / sizeof kSpec_heuristic_localsearch_lpfirst[0])},
    {"heuristic.localsearch.lpfirst.tighten", kSpec_heuristic_localsearch_lpfirst_tighten, static_cast<int>(sizeof kSpec_heuristic_localsearch_lpfirst_tighten / sizeof kSpec_heuristic_localsearch_lpfirst_tighten[0])},
    {"heuristic.localsearch.mipfirst", kSpec_heuristic_localsearch_mipfirst, static_cast<int>(sizeof kSpec_heuristic_localsearch_mipfirst / sizeof kSpec_heuristic_localsearch_mipfirst[0])},
    {"heuristic.localsearch.mipfirst.tighten", kSpec_heuristic_localsearch_mipfirst_tighten, static_cast<int>(sizeof kSpec_heuristic_localsearch_mipfirst_tighten / sizeof kSpec_heuristic_localsearch_mipfirst_tighten[0])},
    {"heuristic.localsearch.usersol", kSpec_heuristic_localsearch_usersol, static_cast<int>(sizeof kSpec_heuristic_localsearch_usersol / sizeof kSpec_heuristic_localsearch_usersol[0])},
    {"heuristic.localsearch.usersol.tighten", kSpec_heuristic_localsearch_usersol_tighten, static_cast<int>(sizeof kSpec_heuristic_localsearch_usersol_tighten / sizeof kSpec_heuristic_localsearch_usersol_tighten[0])},
    {"heuristic.localsearch.combine", kSpec_heuristic_localsearch_combine, static_cast<int>(sizeof kSpec_heuristic_localsearch_combine / sizeof kSpec_heuristic_localsearch_combine[0])},
    {"heuristic.localsearch.combine.tighten", kSpec_heuristic_localsearch_combine_tighten, static_cast<int>(sizeof kSpec_heuristic_localsearch_combine_tighten / sizeof kSpec_heuristic_localsearch_combine_tighten[0])},
    {"nodeman", kSpec_nodeman, static_cast<int>(sizeof kSpec_nodeman / sizeof kSpec_nodeman[0])},
    {"ptsmgr", kSpec_ptsmgr, static_cast<int>(sizeof kSpec_ptsmgr / sizeof kSpec_ptsmgr[0])},
};

int register_one(CaProblem *prob, const ModuleTable &m) {
    ParamTable *t = ParamsManager_BuildTable(prob, m.name, m.specs, m.count);
    if (t == nullptr) return kParamsNoMemory;
    int rc = ParamsManager_RegisterTable(prob, t);
    if (rc != 0) std::free(t);
    return rc;
}
}  // namespace

int ParamsManager_RegisterAll(CaProblem *prob) {
    for (const ModuleTable &m : kModuleTables) {
        int rc = register_one(prob, m);
        if (rc != 0) {
            ParamsManager_Release(prob);
            return rc;
        }
    }
    return 0;
}
