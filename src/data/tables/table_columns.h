#pragma once
// Every column of the two tables as one record: what the store holds, how the
// views show and edit it, who writes it, where it stands in the exchange
// workbook and which other header texts name it. The DDL, the views and their
// write sets, the form's tab order, the workbook and text layouts and the
// printed list are all made from these rows, so a new column is one row here
// (and one upgrade step for the stores already made). The checks at the end
// refuse a row that leaves a place unsaid.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace zor {

enum class ColumnType { String, DateTime };

enum class EditStyle {
    TextField,     // plain text field
    CodeList,      // drop-down of the column's code values (display text shown, code stored)
    DropDownView,  // drop-down of another view's rows (系 from d_4)
    Mask,          // six digits, year then month
    Date,          // date, "yyyy-mm-dd"
};

// Who stores a column's value: the table's form view (d_3 for the students,
// d_5 for the departments), or the save's own statement for 缴费年限.
enum class WrittenBy { Form, YearsPaidStatement };

// One display text and the value stored for it.
struct CodeValue {
    std::string_view display;
    std::string_view stored;
};

// Other header texts that name a column, at most four. (Each is set by the
// constructor: GCC 12 cannot read the elements an aggregate left out in a
// constant expression.)
class Synonyms {
  public:
    static constexpr std::size_t kMax = 4;
    consteval Synonyms(std::initializer_list<std::string_view> texts) {
        for (const std::string_view t : texts) texts_[count_++] = t;  // a fifth stops the build
    }
    constexpr const std::string_view* begin() const { return texts_.data(); }
    constexpr const std::string_view* end() const { return texts_.data() + count_; }
    constexpr std::size_t size() const { return count_; }
    constexpr std::string_view operator[](std::size_t i) const { return texts_[i]; }

  private:
    std::array<std::string_view, kMax> texts_{"", "", "", ""};
    std::size_t count_ = 0;
};

struct Column {
    std::string_view name;             // SQL name, grid and workbook header
    ColumnType type;                   // text, or the date-time of 出生日期
    int width;                         // characters; 0 for the date-time column
    std::span<const CodeValue> codes;  // the choice list in its order; empty: free text
    int listWidth;                     // grid width, layout units (1143 of them are 250 pixels)
    std::string_view label;            // form label, e.g. "身份证号:"
    EditStyle edit;                    // how the form edits it
    bool required;                     // the save refuses a blank cell (navy label)
    int tab;                           // the form's tab position
    int tabAfterClear;                 // the position "清屏" gives it; 0 keeps `tab`
    WrittenBy writer;                  // who stores its value
    std::string_view sheetColumn;      // column letter in the exchange workbook; "" for none
    Synonyms synonyms;                 // other texts a workbook or a foreign table names it by
};

inline constexpr std::array<CodeValue, 3> kSexCodes{
    {{"男", "1"}, {"女", "2"}, {"未说明性别", "9"}}};
inline constexpr std::array<CodeValue, 2> kResidenceCodes{{{"非郑州", "0"}, {"郑州", "1"}}};
inline constexpr std::array<CodeValue, 2> kLowIncomeCodes{{{"否", "0"}, {"是", "1"}}};
inline constexpr std::array<CodeValue, 6> kYearsPaidCodes{
    {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}}};

// The rows are written in a namespace of their own, which alone names the
// enumerators bare.
namespace column_rows {
using enum ColumnType;
using enum EditStyle;
using enum WrittenBy;

// 表1, in table order (the order of every view, the workbook and the text rows).
inline constexpr std::array kStudentColumns{
    // clang-format off
    //     name          type      width codes           list  label          edit          required tab clear writer
    //     sheet  synonyms
    Column{"系",         String,   50, {},              503, "系:",         DropDownView, true,  10,  0,   Form,
           "A", {"院系", "系别", "系部", "所在系"}},
    Column{"年级",       String,   50, {},              366, "年级:",       TextField,    true,  20,  0,   Form,
           "B", {"年级名称", "入学年级"}},
    Column{"姓名",       String,   50, {},              238, "姓名:",       TextField,    true,  30,  20,  Form,
           "C", {"学生姓名", "名字"}},
    Column{"性别",       String,   50, kSexCodes,       210, "性别:",       CodeList,     false, 40,  30,  Form,
           "D", {"性别代码", "性别码"}},
    Column{"身份证号",   String,   50, {},              571, "身份证号:",   TextField,    true,  50,  10,  Form,
           "E", {"身份证号码", "公民身份号码", "身份证", "证件号码"}},
    Column{"出生日期",   DateTime, 0,  {},              498, "出生日期:",   Date,         true,  60,  40,  Form,
           "F", {"出生年月", "出生年月日", "生日"}},
    Column{"入学年月",   String,   6,  {},              352, "入学年月:",   Mask,         false, 70,  50,  Form,
           "G", {"入学时间", "入学日期"}},
    Column{"毕业年月",   String,   6,  {},              315, "毕业年月:",   Mask,         true,  80,  60,  Form,
           "H", {"毕业时间", "毕业日期", "预计毕业年月"}},
    Column{"家庭住址",   String,   50, {},              603, "家庭住址:",   TextField,    true,  90,  80,  Form,
           "I", {"住址", "家庭地址", "家庭详细住址"}},
    Column{"户口所在地", String,   50, kResidenceCodes, 517, "户口所在地:", CodeList,     true,  100, 90,  Form,
           "J", {"户口", "户籍所在地", "户籍"}},
    Column{"低保标志",   String,   50, kLowIncomeCodes, 247, "低保标志:",   CodeList,     true,  110, 110, Form,
           "K", {"是否低保", "低保", "低保户"}},
    Column{"缴费年限",   String,   50, kYearsPaidCodes, 818, "缴费年限:",   CodeList,     true,  120, 0,   YearsPaidStatement,
           "L", {"缴费年数", "已缴费年限"}},
    // clang-format on
};

// 表2: the department list (d_4) and the department form (d_5).
inline constexpr std::array kDepartmentColumns{
    // clang-format off
    Column{"系", String, 50, {}, 832, "系:", TextField, false, 10, 0, Form,
           "", {"院系", "系别", "系部", "系名称"}},
    // clang-format on
};
}  // namespace column_rows
using column_rows::kDepartmentColumns;
using column_rows::kStudentColumns;

// The position of a column by its name; a name the table lacks stops the build.
template <std::size_t N>
consteval int columnIndexIn(const std::array<Column, N>& columns, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (columns[i].name == name) return static_cast<int>(i);
    throw "no column of this name";  // not a constant expression: the build stops here
}

// Student columns by position (0-based), in table order, named for the rules that single them out.
namespace col {
inline constexpr int kDepartment = columnIndexIn(kStudentColumns, "系");
inline constexpr int kGrade = columnIndexIn(kStudentColumns, "年级");
inline constexpr int kName = columnIndexIn(kStudentColumns, "姓名");
inline constexpr int kSex = columnIndexIn(kStudentColumns, "性别");
inline constexpr int kPeopleId = columnIndexIn(kStudentColumns, "身份证号");
inline constexpr int kBirthDate = columnIndexIn(kStudentColumns, "出生日期");
inline constexpr int kEnrolMonth = columnIndexIn(kStudentColumns, "入学年月");
inline constexpr int kGraduationMonth = columnIndexIn(kStudentColumns, "毕业年月");
inline constexpr int kAddress = columnIndexIn(kStudentColumns, "家庭住址");
inline constexpr int kResidence = columnIndexIn(kStudentColumns, "户口所在地");
inline constexpr int kLowIncome = columnIndexIn(kStudentColumns, "低保标志");
inline constexpr int kYearsPaid = columnIndexIn(kStudentColumns, "缴费年限");
inline constexpr int kStudentCount = static_cast<int>(kStudentColumns.size());
}  // namespace col

// The row key of each table: the views address a row by it.
inline constexpr int kStudentKey = col::kPeopleId;
inline constexpr int kDepartmentKey = columnIndexIn(kDepartmentColumns, "系");

// The 0-based workbook column a letter names ("A" is 0, "AA" is 26); -1 for none.
constexpr int sheetColumnIndex(std::string_view letters) {
    if (letters.empty()) return -1;
    int n = 0;
    for (const char ch : letters) {
        if (ch < 'A' || ch > 'Z') return -2;
        n = n * 26 + (ch - 'A' + 1);
    }
    return n - 1;
}

// The checks over a table's rows, each a reason why a row is incomplete or
// contradicts another; kColumnsSound when there is none.
enum class ColumnFault {
    kColumnsSound,
    kNameRepeated,           // two columns, or a column and a synonym, share a text
    kWidthMissing,           // a text column without its width, or a date with one
    kListWidthMissing,       // no grid width
    kLabelMissing,           // no form label
    kTabMissing,             // no tab position, or one another column holds
    kTabAfterClearRepeated,  // two columns get the same position from 清屏
    kEditStyleWrong,    // a code list without CodeList, a date without Date, a mask not six wide
    kSheetColumnWrong,  // the workbook does not keep the table order
    kWriterWrong,       // not exactly one column for the years-paid statement
};

// Whether two texts of a table name the same thing: two column names, a name
// and a synonym, or two synonyms (a header must map to one column only).
// The k-th text of a column: its name, then its synonyms (empty past the end).
constexpr std::string_view columnText(const Column& c, std::size_t k) {
    if (k == 0) return c.name;
    return k <= c.synonyms.size() ? c.synonyms[k - 1] : std::string_view();
}

template <std::size_t N>
constexpr bool textRepeated(const std::array<Column, N>& t) {
    constexpr std::size_t kTexts = Synonyms::kMax + 1;
    for (std::size_t a = 0; a < N * kTexts; ++a) {
        const std::string_view x = columnText(t[a / kTexts], a % kTexts);
        if (x.empty()) continue;
        for (std::size_t b = 0; b < a; ++b)
            if (columnText(t[b / kTexts], b % kTexts) == x) return true;
    }
    return false;
}

template <std::size_t N>
constexpr ColumnFault columnFault(const std::array<Column, N>& t, bool inWorkbook,
                                  int yearsPaidColumns) {
    if (textRepeated(t)) return ColumnFault::kNameRepeated;
    int statementColumns = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const Column& c = t[i];
        if ((c.type == ColumnType::String) != (c.width > 0)) return ColumnFault::kWidthMissing;
        if (c.listWidth <= 0) return ColumnFault::kListWidthMissing;
        if (c.label.empty()) return ColumnFault::kLabelMissing;
        if (c.tab <= 0) return ColumnFault::kTabMissing;
        for (std::size_t j = 0; j < i; ++j) {
            if (t[j].tab == c.tab) return ColumnFault::kTabMissing;
            if (c.tabAfterClear > 0 && t[j].tabAfterClear == c.tabAfterClear)
                return ColumnFault::kTabAfterClearRepeated;
        }
        if (c.codes.empty() == (c.edit == EditStyle::CodeList)) return ColumnFault::kEditStyleWrong;
        if ((c.type == ColumnType::DateTime) != (c.edit == EditStyle::Date))
            return ColumnFault::kEditStyleWrong;
        if (c.edit == EditStyle::Mask && c.width != 6) return ColumnFault::kEditStyleWrong;
        if (sheetColumnIndex(c.sheetColumn) != (inWorkbook ? static_cast<int>(i) : -1))
            return ColumnFault::kSheetColumnWrong;
        if (c.writer == WrittenBy::YearsPaidStatement) ++statementColumns;
    }
    if (statementColumns != yearsPaidColumns) return ColumnFault::kWriterWrong;
    return ColumnFault::kColumnsSound;
}

// (The import reads workbooks by position, and files written by older
// versions must read the same: a new column goes after the others.)
inline constexpr ColumnFault kStudentColumnsFault = columnFault(kStudentColumns, true, 1);
static_assert(kStudentColumnsFault != ColumnFault::kNameRepeated,
              "two student columns, or a column and a synonym, share a text");
static_assert(kStudentColumnsFault != ColumnFault::kWidthMissing,
              "a student text column has no width, or the date-time one has");
static_assert(kStudentColumnsFault != ColumnFault::kListWidthMissing,
              "a student column has no list width");
static_assert(kStudentColumnsFault != ColumnFault::kLabelMissing,
              "a student column has no form label");
static_assert(kStudentColumnsFault != ColumnFault::kTabMissing,
              "a student column has no tab position of its own");
static_assert(kStudentColumnsFault != ColumnFault::kTabAfterClearRepeated,
              "two student columns get the same tab position from 清屏");
static_assert(kStudentColumnsFault != ColumnFault::kEditStyleWrong,
              "a student column's edit style does not fit its codes, type or width");
static_assert(kStudentColumnsFault != ColumnFault::kSheetColumnWrong,
              "the student columns' workbook letters do not follow the table order from A");
static_assert(kStudentColumnsFault != ColumnFault::kWriterWrong,
              "not exactly one student column is written by the years-paid statement");
static_assert(columnFault(kDepartmentColumns, false, 0) == ColumnFault::kColumnsSound,
              "a department column leaves a place unsaid (see columnFault)");
static_assert(kStudentColumns[col::kYearsPaid].writer == WrittenBy::YearsPaidStatement);
static_assert(kStudentColumns[kStudentKey].required &&
              kStudentColumns[kStudentKey].type == ColumnType::String);

}  // namespace zor
