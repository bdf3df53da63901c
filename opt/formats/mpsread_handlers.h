// mpsread_handlers: handlers of the problem-building MPS client that stand on
// the loading context alone: the section-start handler (Section_Init) and the
// set-start handler (Set_Init). They reset or advance the loading counters of
// the problem being built and of the read; they never fail.
//
// The loading context will be the problem-building client's; until the problem
// data land, the problem side is reached through MpsLoadTarget, a view of the
// problem's load counters and arrays that the client points at its storage.
// Callers: the client's callback tables (all three read drivers). Owns nothing.
#pragma once
#include <cstdint>

// The problem's load counters and arrays touched by the handlers.
struct MpsLoadTarget {
    int nSets;                 // number of sets
    int nGlobalEntities;       // global entities, sets included
    std::int64_t nSetMembers;  // set members stored
    std::int64_t nElems;       // matrix elements stored
    std::int64_t spareSetMembers;  // spare capacity of the set-member store
    std::int64_t *setStart;    // start of each set in the member store, by set number (1-based)
    int *entityKind;           // kind of each global entity (5 S1 set, 6 S2 set), 1-based
    int *entityIndex;          // its index (the set number for sets), 1-based
};

// The part of the loading context these handlers use.
struct MpsReadContext {
    int keepNRows;             // KEEPNROWS at the start of the read (negative: free rows dropped)
    int keptRows;              // running count of kept rows
    std::int64_t nQTermsSection;  // quadratic terms collected for the current quadratic section
    int setHasMembers;         // the current set has members
    MpsLoadTarget *prob;       // the problem being built
};

// Section_Init of the client: (context, section id, 1 in the scanning pass). Returns 0.
int mpsread_section_start(MpsReadContext *ctx, int section, int firstPass);
// Set_Init of the client: (context, set number (not used), set type 1 or 2). Returns 0.
int mpsread_set_init(MpsReadContext *ctx, int set, int type);
