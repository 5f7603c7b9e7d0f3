/* A minimal RFC 4180 parser in C, the yardstick for the delimited-text reader:
 * the file read into memory in one piece, fields split at the delimiter,
 * quoted fields with doubled quotes unescaped in place, records ended by LF
 * or CRLF. No encoding check, no conversion, no limits. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct csv_minimal_counts {
    size_t records;
    size_t fields;
    size_t bytes; /* of field text after unescaping */
};

/* Parses the file at `path`; returns 0 on success, -1 when it cannot be read. */
int csv_minimal_parse(const char* path, char delimiter, struct csv_minimal_counts* out);

#ifdef __cplusplus
}
#endif
