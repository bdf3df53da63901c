// glentities: the global entities before a search and at problem set-up:
// integer bounds rounded to integers, binaries recognised and forced into
// [0, 1], semi-continuous thresholds applied, set reference weights checked,
// fixed continuous indicator columns turned into binaries, the entity list
// put back into its canonical order (sets first, then columns in column
// order), and repeated matrix elements merged.
// Callers: the load set-up (formats/loadsetup), the search driver.
// Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Prepares the entities; *setWarnings counts reference weights too close.
// A bound conflict sets LPSTATUS 2 and stops at that column.
void glob_PrepareEntities(QLVOprob p, int orderCheck, int *setWarnings);
// Canonical order of the entity list; returns the last entity position.
int glob_OrderEntities(QLVOprob p);
// Merges repeated (column, row) elements; *count gets their number.
void glob_MergeDuplicateElements(QLVOprob p, int64_t *count);
