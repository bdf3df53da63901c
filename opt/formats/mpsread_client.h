// mpsread_client: the problem-building client of the MPS reader. Its driver
// mps_read_problem runs the reader (mpsread_reader.h) with the 37 handlers of
// MpsReaderCallbacks, collects what the reader hands over into plain arrays
// sized once from the scanning pass, and then fills the problem through the
// load core (loadprob.h) in one step: rows, columns, matrix, bounds, global
// entities and sets, followed by the row, column and set names and the
// objective constant OBJRHS (minus the objective row's right-hand side).
// A read that fails leaves the problem unloaded, never half-loaded.
// Callers: the problem-file reading front door (readprob.cpp), tests.
// Owns: the collected arrays of one read (freed before returning).
#pragma once

#include "qlvo.h"

// Reads the MPS file fileName (gzip input accepted when compressed is 1) into
// prob. 0 when the problem is loaded, 1 otherwise (reported through messages).
int mps_read_problem(QLVOprob prob, const char *fileName, int compressed);

// Unloads the problem (newprob_unload), clears its size counts so that no query
// reaches the released arrays, and keeps the error state and last error text
// that explain why.
void mps_unload_keeping_error(QLVOprob prob);
