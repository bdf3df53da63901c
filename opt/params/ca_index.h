// ca_index: the two lookup indexes of the parameter manager: names (exact
// bytes) to name-table rows and public ids to id-table rows. Open addressing
// over a power-of-two table, built once at start-up and read-only afterwards,
// so lookups from any thread take no lock. Private stand-in for the chained
// hash tables of the data-structure kit until those are merged.
// Owns: the slot arrays of each index.
#pragma once
#include <cstdint>

struct CaStrIndex;
struct CaIntIndex;

// Creation of empty indexes; null when memory is short.
CaStrIndex *ca_strindex_create();
CaIntIndex *ca_intindex_create();
void ca_strindex_destroy(CaStrIndex **index);
void ca_intindex_destroy(CaIntIndex **index);
// Empties the index and sizes it for at least minSize entries.
int ca_strindex_reset(CaStrIndex *index, int minSize);
int ca_intindex_reset(CaIntIndex *index, int minSize);
// Adds key -> value; the key text must outlive the index. 0, or 1 on failure.
int ca_strindex_add(CaStrIndex *index, const char *key, int value);
int ca_intindex_add(CaIntIndex *index, int key, int value);
// 1 and the value when the key is present, else 0.
int ca_strindex_find(const CaStrIndex *index, const char *key, int *value);
int ca_intindex_find(const CaIntIndex *index, int key, int *value);
