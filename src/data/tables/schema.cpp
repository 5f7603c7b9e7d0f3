/*
 * Holds the two table descriptions and answers lookups on them: columns by name or synonym, code
 * lists by position, and display texts by stored value.
 */
#include "data/tables/schema.h"

#include <array>

namespace zor {

namespace {
const Table kStudents{"表1", kStudentColumns, kStudentKey};
const Table kDepartments{"表2", kDepartmentColumns, kDepartmentKey};
}  // namespace

int Table::columnIndex(std::string_view column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i);
    return -1;
}

// Returns the same object each time; writtenInKeyOrder recognises the student table by this
// address.
const Table& studentTable() { return kStudents; }
const Table& departmentTable() { return kDepartments; }

int studentColumnNamed(std::string_view header) {
    for (std::size_t c = 0; c < kStudentColumns.size(); ++c) {
        const Column& column = kStudentColumns[c];
        if (column.name == header) return static_cast<int>(c);
        for (const std::string_view s : column.synonyms)
            if (s == header) return static_cast<int>(c);
    }
    return -1;  // (no text names two columns: the table's checks see to it)
}

std::span<const CodeValue> codeValues(int c) {
    // A position outside the table gives an empty list, so displayText then returns the stored
    // text.
    if (c < 0 || c >= col::kStudentCount) return {};
    return kStudentColumns[static_cast<std::size_t>(c)].codes;
}

// For 性别, "1" gives "男", while an unlisted "7" comes back as "7". That fallback is the caller's
// own view, valid only as long as the caller's text.
std::string_view displayText(int c, std::string_view stored) {
    for (const auto& cv : codeValues(c))
        if (cv.stored == stored) return cv.display;
    return stored;
}

std::string quotedName(std::string_view name) {
    std::string q;
    q.reserve(name.size() + 2);
    q.push_back('"');
    q.append(name);
    q.push_back('"');
    return q;
}

}  // namespace zor
