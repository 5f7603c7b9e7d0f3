/* The yardstick of zor-cli load: the same rows inserted straight through the
 * sqlite3 API, one transaction, one prepared statement reused for every row.
 *   sqlite_insert DB TSV
 * DB already holds the empty student table (a copy of a fresh zor.mdb); TSV
 * holds the rows as zor-cli import writes them (fields without escapes). */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define COLUMNS 12

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: sqlite_insert DB TSV\n");
        return 1;
    }
    FILE* in = fopen(argv[2], "rb");
    sqlite3* db = NULL;
    if (!in || sqlite3_open(argv[1], &db) != SQLITE_OK) {
        fprintf(stderr, "cannot open\n");
        return 1;
    }
    char sql[512];
    snprintf(sql, sizeof sql, "INSERT INTO \"表1\" VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* insert = NULL;
    if (sqlite3_exec(db, "BEGIN", NULL, NULL, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql, -1, &insert, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    char* line = NULL;
    size_t cap = 0;
    ssize_t n;
    long rows = 0;
    while ((n = getline(&line, &cap, in)) > 0) {
        if (line[n - 1] == '\n') line[--n] = '\0';
        char* field = line;
        for (int c = 0; c < COLUMNS; ++c) {
            char* tab = field ? strchr(field, '\t') : NULL;
            if (tab) *tab = '\0';
            if (field && *field)
                sqlite3_bind_text(insert, c + 1, field, -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(insert, c + 1);
            field = tab ? tab + 1 : NULL;
        }
        if (sqlite3_step(insert) != SQLITE_DONE) {
            fprintf(stderr, "row %ld: %s\n", rows + 1, sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_reset(insert);
        ++rows;
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_close(db);
    free(line);
    fclose(in);
    printf("rows %ld\n", rows);
    return 0;
}
