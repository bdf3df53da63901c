// probdel: deleting listed columns or rows of a loaded, unpresolved problem,
// keeping in step everything that refers to them: the matrix, names, global
// entities and sets, indicator rows and the objective-row index. The
// implementations behind QLVOdelcols and QLVOdelrows, and prob_delcols /
// prob_delrows (count by address) for IIS search and infeasibility repair.
// Deleted columns leave gaps in the element arrays; deleted rows become spare
// rows. Callers: the entry frame, solver modules. Owns only temporary marks.
#pragma once
#include <cstdint>

#include "qlvo.h"

int QLVOdelcols_internal(QLVOprob p, int ncols, const int *mindex);
void prob_delcols(QLVOprob p, const int *ncols, const int *mindex);
int QLVOdelrows_internal(QLVOprob p, int nrows, const int *mindex);
void prob_delrows(QLVOprob p, const int *nrows, const int *mindex);
