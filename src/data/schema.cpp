/*
 * Keeps the layout of both tables as constant data and derives lookups, code translations and
 * CREATE TABLE text from it. The accessors hand out references and spans into these constants, so
 * callers own nothing and the results stay valid while the program runs. The DDL is built from the
 * same column entries that lookups use, so a changed name or width reaches both.
 */
#include "data/schema.h"

#include <array>

namespace zor {

namespace {
// An entry's position is its col:: constant, so reordering needs both changed together. The array
// size comes from kStudentCount: an extra entry fails to compile, but a missing one leaves a
// nameless last column of width 0.
constexpr std::array<Column, col::kStudentCount> kStudentColumns{{
    {"系", ColumnType::String, 50},
    {"年级", ColumnType::String, 50},
    {"姓名", ColumnType::String, 50},
    {"性别", ColumnType::String, 50},
    {"身份证号", ColumnType::String, 50},
    {"出生日期", ColumnType::DateTime, 0},
    {"入学年月", ColumnType::String, 6},
    {"毕业年月", ColumnType::String, 6},
    {"家庭住址", ColumnType::String, 50},
    {"户口所在地", ColumnType::String, 50},
    {"低保标志", ColumnType::String, 50},
    {"缴费年限", ColumnType::String, 50},
}};
constexpr std::array<Column, 1> kDepartmentColumns{{{"系", ColumnType::String, 50}}};

constexpr std::array<CodeValue, 3> kSex{{{"男", "1"}, {"女", "2"}, {"未说明性别", "9"}}};
constexpr std::array<CodeValue, 2> kResidence{{{"非郑州", "0"}, {"郑州", "1"}}};
constexpr std::array<CodeValue, 2> kLowIncome{{{"否", "0"}, {"是", "1"}}};
constexpr std::array<CodeValue, 6> kYears{
    {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}}};

const Table kStudents{"表1", kStudentColumns, col::kPeopleId};
const Table kDepartments{"表2", kDepartmentColumns, 0};
}  // namespace

// Names match byte for byte, without trimming or case folding.
int Table::columnIndex(std::string_view column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i);
    return -1;
}

const Table& studentTable() { return kStudents; }
const Table& departmentTable() { return kDepartments; }

std::span<const CodeValue> codeValues(int c) {
    switch (c) {
        case col::kSex:
            return kSex;
        case col::kResidence:
            return kResidence;
        case col::kLowIncome:
            return kLowIncome;
        case col::kYearsPaid:
            return kYears;
        default:
            return {};
    }
}

// For col::kSex, "2" gives "女", while an unlisted "3" comes back as it is. That returned view
// points into the caller's text, which must outlive it.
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

namespace {

std::string tableDdl(const Table& t, Dialect dialect) {
    // SQLite does not enforce VARCHAR widths; its CHECK makes both stores
    // refuse an over-long value alike, even from another program. The system's
    // own writes check the widths before (column_width.h).
    std::string ddl = "CREATE TABLE ";
    ddl.append(quotedName(t.name)).append(" (");
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        const std::string name = quotedName(c.name);
        if (i) ddl.append(", ");
        ddl.append(name);
        if (c.type == ColumnType::DateTime) {
            ddl.append(" TIMESTAMP");
            // Skips the width, collation, key and CHECK clauses below, so a key column has to be a
            // text column.
            continue;
        }
        const std::string width = std::to_string(c.width);
        ddl.append(" VARCHAR(").append(width).append(")").append(textCollation(dialect));
        // On SQLite the student key becomes "身份证号" VARCHAR(50) NOT NULL PRIMARY KEY CHECK
        // (LENGTH("身份证号") <= 50).
        if (static_cast<int>(i) == t.keyColumn) ddl.append(" NOT NULL PRIMARY KEY");
        // PostgreSQL's VARCHAR(n) counts the same characters itself.
        if (dialect == Dialect::Sqlite)
            ddl.append(" CHECK (LENGTH(").append(name).append(") <= ").append(width).append(")");
    }
    ddl.append(")");
    return ddl;
}
}  // namespace

std::vector<std::string> schemaDdl(Dialect dialect) {
    return {tableDdl(kStudents, dialect), tableDdl(kDepartments, dialect)};
}

}  // namespace zor
