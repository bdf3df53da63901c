// ca_index: the lookup indexes of the parameter code, over the chained hash
// tables of the data-structure kit: names (exact bytes) to rows, and integer
// ids to rows. Built once and read-only afterwards, so lookups from any thread
// take no lock. Owns nothing beyond the tables it creates.
#pragma once
#include <cstdint>

#include "ds/chained_hash_instances.h"

typedef zq_I1xStrHashTable CaStrIndex;
typedef zq_I1x1iHashTable CaIntIndex;

// Creation of empty indexes; null when memory is short.
CaStrIndex *ca_strindex_create();
CaIntIndex *ca_intindex_create();
void ca_strindex_destroy(CaStrIndex **index);
void ca_intindex_destroy(CaIntIndex **index);
// Empties the index and sets its minimum size. 0.
int ca_strindex_reset(CaStrIndex *index, int minSize);
int ca_intindex_reset(CaIntIndex *index, int minSize);
// Adds key -> value (a present key has the value added); the key text must
// outlive the index. 0, or 1 when memory runs out.
int ca_strindex_add(CaStrIndex *index, const char *key, int value);
int ca_intindex_add(CaIntIndex *index, int key, int value);
// 1 and the value when the key is present, else 0.
int ca_strindex_find(const CaStrIndex *index, const char *key, int *value);
int ca_intindex_find(const CaIntIndex *index, int key, int *value);
