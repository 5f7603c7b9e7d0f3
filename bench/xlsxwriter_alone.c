/* The yardstick of zor-cli export: libxlsxwriter alone, constant-memory
 * mode, writing the cells of a TSV file (fields without escapes) with the
 * text format and a header row, widths fixed in advance.
 *   xlsxwriter_alone TSV OUT.xlsx */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

#define COLUMNS 12

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: xlsxwriter_alone TSV OUT.xlsx\n");
        return 1;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) return 1;
    lxw_workbook_options options = {0};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(argv[2], &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, NULL);
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    for (lxw_col_t c = 0; c < COLUMNS; ++c) worksheet_set_column(ws, c, c, 20, text);
    for (lxw_col_t c = 0; c < COLUMNS; ++c) worksheet_write_string(ws, 0, c, "列", text);
    char* line = NULL;
    size_t cap = 0;
    ssize_t n;
    lxw_row_t row = 0;
    while ((n = getline(&line, &cap, in)) > 0) {
        if (line[n - 1] == '\n') line[--n] = '\0';
        ++row;
        char* field = line;
        for (lxw_col_t c = 0; c < COLUMNS && field; ++c) {
            char* tab = strchr(field, '\t');
            if (tab) *tab = '\0';
            if (*field) worksheet_write_string(ws, row, c, field, text);
            field = tab ? tab + 1 : NULL;
        }
    }
    free(line);
    fclose(in);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
