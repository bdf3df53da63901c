// names_problem: the names of a problem's rows, columns and sets, stored or
// generated, in the current (possibly presolved or dual) numbering or in the
// original one; the names interface behind QLVOaddnames, QLVOgetnames,
// QLVOgetnamelist, QLVOgetindex and friends; the report of names-manager codes.
// Callers: the generated name entries, the problem loaders, the
// file readers and writers, the name-list views, message texts.
// Owns nothing: the names live in the problem's three names managers.
#pragma once
#include <cstdint>

#include "qlvo.h"

struct NamesManager;

constexpr int kSeqNameBuffer = 16;  // bytes every generated name fits in ("pR-2147483648" and a NUL)

// Name kinds of the interface.
constexpr int kNamesRows = 1;
constexpr int kNamesCols = 2;
constexpr int kNamesSets = 3;

// ---- names of rows, columns and sets -------------------------------------------------
int prob_presolved_to_original_index(QLVOprob p, int seq);
// The name of sequence index seq: stored texts point into the names manager,
// generated ones into buffer (kSeqNameBuffer bytes); null for a generated name
// without buffer.
const char *prob_get_seq_name(QLVOprob p, int seq, int generateOnly, int current, char *buffer);
// 0 when the name fitted, 1 when it was cut or there was no buffer.
int prob_copy_seq_name(QLVOprob p, int seq, int generateOnly, int current, int terminate, char *buffer, int length,
                       int *needed);
int prob_max_name_length(QLVOprob p, int withSets);
int prob_name_length_units(QLVOprob p, int withSets);
// The value of NAMELENGTH: longest name or MPSNAMELENGTH in units of 8, at least 1.
int prob_namelength_attr(QLVOprob p);
const char *prob_get_set_name(QLVOprob p, int set, int generate, char *buffer);
int prob_copy_set_name(QLVOprob p, int set, int generate, int terminate, char *buffer, int length, int *needed);
int prob_fill_name_managers(NamesManager **rows, NamesManager **cols, QLVOprob p, int generateOnly, int current);

// Presolve maps (row map: original row per presolved row; column map: original
// column position per presolved column position; 1-based, 0 none). Until the
// presolve module provides them a source can be installed (null: no maps).
typedef const int32_t *(*NamesPresolveMapFn)(QLVOprob p, int kind, int *length);
void prob_names_set_presolve_map_source(NamesPresolveMapFn fn);
// The map of kind 1 (rows) or 2 (columns), or null.
const int32_t *prob_names_presolve_map(QLVOprob p, int kind, int *length);

// ---- names interface ---------------------------------------------------------------------
void names_report_error(QLVOprob p, int code, int kind);
int prob_find_name_index(QLVOprob p, int kind, const char *name, int *index, int quiet, int keepOriginal);
int QLVOaddnames_internal(QLVOprob p, int type, const char *names, int first, int last);
int QLVOaddsetnames_internal(QLVOprob p, const char *names, int first, int last);
int QLVOgetnames_internal(QLVOprob p, int type, char *buffer, int first, int last);
int QLVOgetnamelist_internal(QLVOprob p, int type, char *buffer, int length, int *needed, int first, int last);
int QLVOgetnamepointer_internal(QLVOprob p, int type, const char **name, int index);
int QLVOresetnames_internal(QLVOprob p, int type);
int QLVOgetindex_internal(QLVOprob p, int type, const char *name, int *seq);
int prob_copy_names_range(QLVOprob p, int kind, char *buffer, int size, int *needed, int width, int first, int last,
                          int original, const char *function);
