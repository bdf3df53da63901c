// parmip: the shared block's lock set and the thread-problem table of a
// search. The thirteen locks of MipParCom exist only while the block has
// users: the parallel driver, the heuristics threads and the concurrent solve
// count themselves in and out; a serial search takes none of them. Every
// search thread registers its problem in the table at its MIPTHREADID.
// Callers: the parallel MIP driver, the concurrent solve, the search set-up.
// Owns: the locks (while users > 0) and the table's storage.
#pragma once
#include "qlvo.h"

// Counts a user of the lock set in; the first creates the locks. 0 or -1.
int parmip_AcquireParcom(QLVOprob p);
// Counts a user out; the last destroys the locks.
void parmip_ReleaseParcom(QLVOprob p);
// Enters the calling thread's problem into the table at MIPTHREADID; 0 or -1.
int parmip_RegisterThreadProb(QLVOprob p);
