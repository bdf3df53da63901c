// csvparse: turns a whole CSV text into rows of field texts (owned copies),
// and the key/value list, a small unordered map of owned name and value copies.
// The problem-database client reads its server's replies with them.
// Entry points: csv_parse, csv_row_free, csv_row_add_field; KeyValueList_Create
// / _Free / _Set / _Get / _Remove.
// Owns: nothing beyond what it returns: the caller releases rows with
// csv_row_free and the row array with free, a list with KeyValueList_Free.
// Running out of memory: csv_parse returns null (nothing left allocated),
// csv_row_add_field and KeyValueList_Set return 1 with the row or list unchanged.
#pragma once

#include <cstdint>

struct CsvRow {
    char **fields;  // each a separately allocated text; null when the row has none
    std::int32_t count;
};

// Null-terminated array of rows (an empty text gives an array holding only the null).
CsvRow **csv_parse(const char *text);
void csv_row_free(CsvRow *row);
// Appends a field made from n characters of text (backslash escapes the next
// character and is dropped; carriage returns are dropped). 0, or 1 out of memory.
int csv_row_add_field(CsvRow *row, const char *text, int n);

struct KeyValuePair {
    char *name;
    char *value;
};
struct KeyValueList {
    KeyValuePair *pairs;  // exactly count pairs; null when empty
    std::int32_t count;
};

KeyValueList *KeyValueList_Create();
void KeyValueList_Free(KeyValueList *list);
// value null: as Remove. 0, or 1 when memory runs out (list unchanged).
int KeyValueList_Set(KeyValueList *list, const char *name, const char *value);
const char *KeyValueList_Get(const KeyValueList *list, const char *name);
void KeyValueList_Remove(KeyValueList *list, const char *name);
