/*
 * Counts records, fields and text bytes in one pass over a buffer holding the whole file. The
 * outer loop takes a record per round, the inner one a field, and the field's ending decides
 * whether the record goes on.
 */
#include "csv_minimal.h"

#include <stdio.h>
#include <stdlib.h>

int csv_minimal_parse(const char* path, char delimiter, struct csv_minimal_counts* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* buf = malloc((size_t)size + 1);
    if (!buf || fread(buf, 1, (size_t)size, f) != (size_t)size) {
        free(buf);
        fclose(f);
        return -1;
    }
    fclose(f);
    /* The extra byte lets a file ending in a delimiter count one last empty field: the quote test
       then reads this zero. */
    buf[size] = '\0';
    out->records = out->fields = out->bytes = 0;
    const char* p = buf;
    const char* end = buf + size;
    while (p < end) {
        for (;;) { /* one field */
            size_t length = 0;
            if (*p == '"') {
                char* start = (char*)++p;
                /* Unescaped text is written over the quoted text; w never overtakes p, as "a""b"
                   shrinks to three characters. */
                char* w = start;
                while (p < end) {
                    if (*p == '"') {
                        if (p + 1 < end && p[1] == '"') {
                            *w++ = '"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    *w++ = *p++;
                }
                length = (size_t)(w - start);
            }
            while (p < end && *p != delimiter && *p != '\n' && *p != '\r') ++p, ++length;
            out->bytes += length;
            ++out->fields;
            if (p < end && *p == delimiter) {
                ++p;
                continue;
            }
            /* CR and LF are each optional, so a lone CR also ends a record. An empty line counts
               as a record with one empty field. */
            if (p < end && *p == '\r') ++p;
            if (p < end && *p == '\n') ++p;
            break;
        }
        ++out->records;
    }
    free(buf);
    return 0;
}
