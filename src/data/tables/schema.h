#pragma once
// The two tables as the store sees them, made from their columns' rows
// (table_columns.h). Column order is fixed: views, checks, the workbook
// layout and the command line all use it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables/table_columns.h"

namespace zor {

struct Table {
    std::string_view name;
    std::span<const Column> columns;
    int keyColumn;  // index into columns

    int columnIndex(std::string_view column) const;  // -1 when absent
};

const Table& studentTable();     // 表1
const Table& departmentTable();  // 表2

// The student column a header or a foreign table's column names: by its name
// or one of its synonyms; -1 for none.
int studentColumnNamed(std::string_view header);

// The code list of a student column (empty span when the column has none), in
// the order of the choice lists.
std::span<const CodeValue> codeValues(int studentColumn);

// The display text of a stored value; the stored value itself when the column
// has no code list or the value is not in it (such values are kept, never translated).
std::string_view displayText(int studentColumn, std::string_view stored);

// A table or column name as SQL text names it: in double quotes, which both
// stores read as an identifier (the names are Chinese, and never hold a quote).
std::string quotedName(std::string_view name);

}  // namespace zor
