// csvparse: see csvparse.h.
#include "util/csvparse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool LineEnd(const char *p) { return *p == '\n' || (*p == '\r' && p[1] == '\n'); }
bool Blank(const char *p) { return *p && !LineEnd(p) && std::isspace(static_cast<unsigned char>(*p)); }

void FreeRows(CsvRow **rows, int n) {
    for (int i = 0; i < n; ++i) csv_row_free(rows[i]);
    std::free(rows);
}

// Appends a row to the array (kept null-terminated). 0 or 1.
int PushRow(CsvRow ***rows, int *n, CsvRow *row) {
    auto *grown = static_cast<CsvRow **>(std::realloc(*rows, (static_cast<std::size_t>(*n) + 2) * sizeof(CsvRow *)));
    if (!grown) return 1;
    *rows = grown;
    grown[(*n)++] = row;
    grown[*n] = nullptr;
    return 0;
}

char *Dup(const char *s) {
    const std::size_t n = std::strlen(s) + 1;
    char *p = static_cast<char *>(std::malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

}  // namespace

void csv_row_free(CsvRow *row) {
    if (!row) return;
    for (int i = 0; i < row->count; ++i) std::free(row->fields[i]);
    std::free(row->fields);
    std::free(row);
}

namespace {
// The field copy; with peek a backslash at the end of the field still takes
// the character after it (the parser's text goes on behind the field).
int AddField(CsvRow *row, const char *text, int n, bool peek) {
    char *f = static_cast<char *>(std::malloc(static_cast<std::size_t>(n > 0 ? n : 0) + 2));
    if (!f) return 1;
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (text[i] == '\\' && (i + 1 < n || (peek && text[i + 1]))) {
            f[k++] = text[++i];
            continue;
        }
        if (text[i] == '\r' || text[i] == '\\') continue;
        f[k++] = text[i];
    }
    f[k] = 0;
    auto *grown = static_cast<char **>(std::realloc(row->fields, (static_cast<std::size_t>(row->count) + 1) * sizeof(char *)));
    if (!grown) {
        std::free(f);
        return 1;
    }
    row->fields = grown;
    grown[row->count++] = f;
    return 0;
}
}  // namespace

int csv_row_add_field(CsvRow *row, const char *text, int n) { return AddField(row, text, n, false); }

CsvRow **csv_parse(const char *text) {
    CsvRow **rows = nullptr;
    int n = 0;
    auto fail = [&](CsvRow *row) {
        csv_row_free(row);
        FreeRows(rows, n);
        return static_cast<CsvRow **>(nullptr);
    };
    rows = static_cast<CsvRow **>(std::calloc(1, sizeof(CsvRow *)));
    if (!rows) return nullptr;
    CsvRow *row = static_cast<CsvRow *>(std::calloc(1, sizeof(CsvRow)));
    if (!row) return fail(nullptr);
    const char *p = text;
    while (*p) {
        while (Blank(p)) ++p;
        if (!*p) break;
        if (LineEnd(p)) {
            if (PushRow(&rows, &n, row) != 0) return fail(row);
            row = static_cast<CsvRow *>(std::calloc(1, sizeof(CsvRow)));
            if (!row) return fail(nullptr);
            while (*p == '\r' || *p == '\n') ++p;
            continue;
        }
        if (*p == '"') {
            const char *start = ++p;
            while (*p && !(*p == '"' && p[1] != '"')) p += (*p == '"') ? 2 : 1;
            if (AddField(row, start, static_cast<int>(p - start), true) != 0) return fail(row);
            if (*p == '"') ++p;
            while (*p && *p != ',' && !LineEnd(p)) ++p;
        } else {
            const char *start = p;
            while (*p && *p != ',' && !LineEnd(p)) ++p;
            const char *end = p;
            while (end > start && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
            if (AddField(row, start, static_cast<int>(end - start), true) != 0) return fail(row);
        }
        if (*p == ',') {
            ++p;
            // A comma followed only by blanks up to the end of the text adds an empty field.
            const char *q = p;
            while (Blank(q)) ++q;
            if (!*q && q != p && csv_row_add_field(row, "", 0) != 0) return fail(row);
        }
    }
    if (row->count > 0) {
        if (PushRow(&rows, &n, row) != 0) return fail(row);
    } else {
        csv_row_free(row);
    }
    return rows;
}

KeyValueList *KeyValueList_Create() { return static_cast<KeyValueList *>(std::calloc(1, sizeof(KeyValueList))); }

void KeyValueList_Free(KeyValueList *list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        std::free(list->pairs[i].name);
        std::free(list->pairs[i].value);
    }
    std::free(list->pairs);
    std::free(list);
}

int KeyValueList_Set(KeyValueList *list, const char *name, const char *value) {
    if (!value) {
        KeyValueList_Remove(list, name);
        return 0;
    }
    char *v = Dup(value);
    if (!v) return 1;
    for (int i = 0; i < list->count; ++i)
        if (std::strcmp(list->pairs[i].name, name) == 0) {
            std::free(list->pairs[i].value);
            list->pairs[i].value = v;
            return 0;
        }
    char *k = Dup(name);
    auto *grown = k ? static_cast<KeyValuePair *>(std::realloc(list->pairs, (static_cast<std::size_t>(list->count) + 1) *
                                                                                sizeof(KeyValuePair)))
                    : nullptr;
    if (!grown) {
        std::free(k);
        std::free(v);
        return 1;
    }
    list->pairs = grown;
    list->pairs[list->count++] = KeyValuePair{k, v};
    return 0;
}

const char *KeyValueList_Get(const KeyValueList *list, const char *name) {
    for (int i = 0; i < list->count; ++i)
        if (std::strcmp(list->pairs[i].name, name) == 0) return list->pairs[i].value;
    return nullptr;
}

void KeyValueList_Remove(KeyValueList *list, const char *name) {
    for (int i = 0; i < list->count; ++i) {
        if (std::strcmp(list->pairs[i].name, name) != 0) continue;
        std::free(list->pairs[i].name);
        std::free(list->pairs[i].value);
        list->pairs[i] = list->pairs[--list->count];
        if (list->count == 0) {
            std::free(list->pairs);
            list->pairs = nullptr;
        } else if (auto *shrunk = static_cast<KeyValuePair *>(
                       std::realloc(list->pairs, static_cast<std::size_t>(list->count) * sizeof(KeyValuePair)))) {
            list->pairs = shrunk;  // a failed shrink keeps the larger block
        }
        return;
    }
}
