// namelist: the name-list object QLVOnamelist, an ordered list of names
// addressed by 0-based index, in two kinds behind one table of operations: a
// stand-alone list that owns a names manager, and the three read-only views of
// a problem's row, column and set names.
// Entry points: the QLVO_nml_*_internal implementations of the exported
// name-list functions, QLVOgetnamelistobject_internal, nml_init_problem_view,
// nml_free_problem_views, nml_destroy_object (object manager).
// Callers: the generated name-list entries, the problem (frees its views), the object manager.
// Owns: a stand-alone list owns its record, names manager and messaging unit;
// a problem owns its three views (created on first request).
#pragma once
#include "core/objheader.h"
#include "qlvo.h"

struct NamesManager;
struct NameListOps;

constexpr int kNameListViews = 3;  // rows, columns, sets

struct qlvo_namelist_s {
    QLVOobjectheader header;   // kind 4, "QLVOnamelist"
    const NameListOps *ops;    // operation table of the list's kind
    NamesManager *names;       // stand-alone list: its own names manager
    int initialised;           // problem view: 1 once set up
    QLVOprob owner;            // problem view: the problem whose names it shows
    int kind;                  // problem view: 1 rows, 2 columns, 3 sets
};

// The views of one problem (hangs off the problem as nameViews).
struct NameListViews {
    qlvo_namelist_s view[kNameListViews];
};

int QLVO_nml_create_internal(QLVOnamelist *out);
int QLVO_nml_destroy_internal(QLVOnamelist list);
int QLVO_nml_getnamecount_internal(QLVOnamelist list, int *count);
int QLVO_nml_getmaxnamelen_internal(QLVOnamelist list, int *length);
int QLVO_nml_getnames_internal(QLVOnamelist list, int padlen, char *buf, int buflen, int *needed, int first,
                               int last);
int QLVO_nml_addnames_internal(QLVOnamelist list, const char *buf, int first, int last);
int QLVO_nml_removenames_internal(QLVOnamelist list, int first, int last);
int QLVO_nml_findname_internal(QLVOnamelist list, const char *name, int *index);
int QLVO_nml_copynames_internal(QLVOnamelist dst, QLVOnamelist src);
int QLVO_nml_getlasterror_internal(QLVOnamelist list, int *code, char *text, int size, int *length);
int QLVOgetnamelistobject_internal(QLVOprob p, int kind, QLVOnamelist *out);

int nml_init_problem_view(QLVOnamelist view, QLVOprob p, int kind);
int nml_free_problem_view(QLVOnamelist view);
// Frees the problem's views, if made.
void nml_free_problem_views(QLVOprob p);
// Destroys a stand-alone list left over at the global release; 0.
int nml_destroy_object(QLVOobjectheader *object);
