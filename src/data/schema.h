#pragma once
// The two tables and the code values every other part shares. Column order is
// fixed: views, checks, the workbook layout and the command line all use it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/sql_dialect.h"

namespace zor {

enum class ColumnType { String, DateTime };

struct Column {
    std::string_view name;
    ColumnType type;
    int width;  // characters; 0 for the date-time column
};

// One display text and the value stored for it.
struct CodeValue {
    std::string_view display;
    std::string_view stored;
};

struct Table {
    std::string_view name;
    std::span<const Column> columns;
    int keyColumn;  // index into columns

    int columnIndex(std::string_view column) const;  // -1 when absent
};

// Student columns by position (0-based), in table order.
namespace col {
inline constexpr int kDepartment = 0;       // 系
inline constexpr int kGrade = 1;            // 年级
inline constexpr int kName = 2;             // 姓名
inline constexpr int kSex = 3;              // 性别
inline constexpr int kPeopleId = 4;         // 身份证号
inline constexpr int kBirthDate = 5;        // 出生日期
inline constexpr int kEnrolMonth = 6;       // 入学年月
inline constexpr int kGraduationMonth = 7;  // 毕业年月
inline constexpr int kAddress = 8;          // 家庭住址
inline constexpr int kResidence = 9;        // 户口所在地
inline constexpr int kLowIncome = 10;       // 低保标志
inline constexpr int kYearsPaid = 11;       // 缴费年限
inline constexpr int kStudentCount = 12;
}  // namespace col

const Table& studentTable();     // 表1
const Table& departmentTable();  // 表2

// The code list of a student column (empty span when the column has none), in
// the order of the choice lists.
std::span<const CodeValue> codeValues(int studentColumn);

// The display text of a stored value; the stored value itself when the column
// has no code list or the value is not in it (such values are kept, never translated).
std::string_view displayText(int studentColumn, std::string_view stored);

// A table or column name as SQL text names it: in double quotes, which both
// stores read as an identifier (the names are Chinese, and never hold a quote).
std::string quotedName(std::string_view name);

// CREATE TABLE statements of the students' and the departments' table, in
// that order, for the store's dialect.
std::vector<std::string> schemaDdl(Dialect dialect = Dialect::Sqlite);

}  // namespace zor
