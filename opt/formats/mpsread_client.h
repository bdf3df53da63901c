// mpsread_client: the problem-building client of the MPS reader. Its driver
// mps_read_problem runs the reader (mpsread_reader.h) with the 37 handlers of
// MpsReaderCallbacks: the scanning pass sizes the empty problem once, the read
// pass writes rows, columns, bounds, the column-wise matrix, global entities
// and sets straight into the problem's arrays; after ENDATA the row, column
// and set names, the name attributes and the objective constant OBJRHS (minus
// the objective row's right-hand side) are stored and the load ends in
// load_finish, which runs the set-up after a load. A read that fails leaves
// the problem unloaded, never half-loaded.
// Callers: the problem-file reading front door (readprob.cpp), tests.
// Owns: the file handles and the row map of one read (freed before returning).
#pragma once

#include "qlvo.h"

// Reads the MPS file fileName (gzip input accepted when compressed is 1) into
// prob. 0 when the problem is loaded, 1 otherwise (reported through messages).
int mps_read_problem(QLVOprob prob, const char *fileName, int compressed);

