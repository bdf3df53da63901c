// mpsread_handlers: handlers of the problem-building MPS client that stand on
// the loading context alone: the section-start handler (Section_Init) and the
// set-start handler (Set_Init). They reset or advance the loading counters of
// the problem being built (its element, entity, set and set-member counts,
// set starts and entity words) and of the read; they never fail.
// Callers: the client's callback tables (all three read drivers). Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

// The part of the loading context these handlers use.
struct MpsReadContext {
    int keepNRows;             // KEEPNROWS at the start of the read (negative: free rows dropped)
    int keptRows;              // running count of kept rows
    std::int64_t nQTermsSection;  // quadratic terms collected for the current quadratic section
    int setHasMembers;         // the current set has members
    QLVOprob prob;             // the problem being built (its arrays exist in the read pass)
};

// Section_Init of the client: (context, section id, 1 in the scanning pass). Returns 0.
int mpsread_section_start(MpsReadContext *ctx, int section, int firstPass);
// Set_Init of the client: (context, set number (not used), set type 1 or 2). Returns 0.
int mpsread_set_init(MpsReadContext *ctx, int set, int type);
