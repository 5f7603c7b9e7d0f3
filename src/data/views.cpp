/*
 * Builds the five view definitions from the schema's tables, each on the first call of its
 * accessor, which returns that same object from then on. Columns are named throughout by their
 * index in the table, so select lists, widths and form fields must keep table order. The
 * placeholders of d_2 and the arguments from queryArguments both follow kQueryColumns, so
 * reordering that array moves both together.
 */
#include "data/views.h"

#include <array>

namespace zor {

namespace {
// "表1"."身份证号"
std::string qualified(const Table& t, int column) {
    return quotedName(t.name) + "." + quotedName(t.columns[static_cast<std::size_t>(column)].name);
}

// Lists the table's columns in table order, so position i of a result row is column i of the
// table. The names are qualified and quoted.
std::string selectList(const Table& t) {
    std::string out;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (i) out.append(", ");
        out.append(qualified(t, static_cast<int>(i)));
    }
    return out;
}

std::string studentSelect() {
    return "SELECT " + selectList(studentTable()) + " FROM " + quotedName(studentTable().name);
}

// Headers and widths of the student list; the other student views reuse the widths.
constexpr std::array<int, col::kStudentCount> kListWidths{503, 366, 238, 210, 571, 498,
                                                          352, 315, 603, 517, 247, 818};

constexpr std::array<int, 4> kQueryColumns{col::kDepartment, col::kGrade, col::kName,
                                           col::kPeopleId};

std::string_view columnName(int c) {
    return studentTable().columns[static_cast<std::size_t>(c)].name;
}

ViewDef makeD1() {
    const Table& t = studentTable();
    // The braces fill ViewDef by position: name, table, columns, select, argumentCount,
    // updateColumns, chineseOrder, tieOrder. The empty updateColumns makes updatable() false. A
    // field added in the middle of ViewDef would shift the values in all five builders.
    ViewDef d{"d_1", &t, {}, {}, 0, {}, {}, {}};
    for (int c = 0; c < col::kStudentCount; ++c) {
        // Each column starts as a plain text field with tab 0, so it takes no focus; the switch
        // below changes only the edit style.
        ViewColumn v{c,
                     columnName(c),
                     kListWidths[static_cast<std::size_t>(c)],
                     EditStyle::TextField,
                     "",
                     false,
                     0};
        switch (c) {
            case col::kSex:
            case col::kResidence:
            case col::kLowIncome:
            case col::kYearsPaid:
                v.edit = EditStyle::CodeList;
                break;
            case col::kBirthDate:
                v.edit = EditStyle::Date;
                break;
            case col::kEnrolMonth:
            case col::kGraduationMonth:
                v.edit = EditStyle::Mask;
                break;
            default:
                break;
        }
        d.columns.push_back(v);
    }
    d.select = studentSelect();
    d.chineseOrder = {col::kDepartment, col::kGrade, col::kName};
    d.tieOrder = {col::kDepartment, col::kGrade, col::kName, col::kPeopleId};
    return d;
}

ViewDef makeD2() {
    const Table& t = studentTable();
    ViewDef d{"d_2", &t, {}, {}, static_cast<int>(kQueryColumns.size()), {}, {}, {}};
    for (int c = 0; c < col::kStudentCount; ++c) {
        const bool yearMonth = c == col::kEnrolMonth || c == col::kGraduationMonth;
        // Tab positions rise in tens: the first column gets 10 and the second 20. Starting from c
        // + 1 keeps the first column off 0, which would take no focus.
        d.columns.push_back({c, columnName(c), kListWidths[static_cast<std::size_t>(c)],
                             yearMonth ? EditStyle::Mask : EditStyle::TextField, "", false,
                             10 * (c + 1)});
    }
    // One argument per column; an empty text matches an empty text only, never null.
    d.select = studentSelect() + " WHERE ";
    // The first pass opens with a bare bracket and later ones with OR, giving (a = ?) OR (b = ?)
    // OR (c = ?) OR (d = ?). The placeholders must number argumentCount, which comes from the same
    // array.
    for (std::size_t i = 0; i < kQueryColumns.size(); ++i)
        d.select.append(i ? " OR (" : "(").append(qualified(t, kQueryColumns[i])).append(" = ?)");
    d.chineseOrder = {col::kName};
    d.tieOrder = {col::kName, col::kPeopleId};
    return d;
}

ViewDef makeD3() {
    const Table& t = studentTable();
    struct Field {
        std::string_view label;
        EditStyle edit;
        bool required;
    };
    // Entries must stand in table column order, since the loop below pairs fields[c] with column c
    // and nothing checks the labels against the names.
    const std::array<Field, col::kStudentCount> fields{{
        {"系:", EditStyle::DropDownView, true},
        {"年级:", EditStyle::TextField, true},
        {"姓名:", EditStyle::TextField, true},
        {"性别:", EditStyle::CodeList, false},
        {"身份证号:", EditStyle::TextField, true},
        {"出生日期:", EditStyle::Date, true},
        {"入学年月:", EditStyle::Mask, false},
        {"毕业年月:", EditStyle::Mask, true},
        {"家庭住址:", EditStyle::TextField, true},
        {"户口所在地:", EditStyle::CodeList, true},
        {"低保标志:", EditStyle::CodeList, true},
        {"缴费年限:", EditStyle::CodeList, true},
    }};
    ViewDef d{"d_3", &t, {}, {}, 0, {}, {}, {}};
    for (int c = 0; c < col::kStudentCount; ++c) {
        const Field& f = fields[static_cast<std::size_t>(c)];
        d.columns.push_back({c, columnName(c), kListWidths[static_cast<std::size_t>(c)], f.edit,
                             f.label, f.required, 10 * (c + 1)});
    }
    d.select = studentSelect();
    d.chineseOrder = {col::kDepartment, col::kGrade, col::kName};
    d.tieOrder = {col::kDepartment, col::kGrade, col::kName, col::kPeopleId};
    // 缴费年限 is stored by the save command's own statement, never by the form.
    for (int c = col::kDepartment; c <= col::kLowIncome; ++c) d.updateColumns.push_back(c);
    return d;
}

std::string departmentSelect() {
    const Table& t = departmentTable();
    return "SELECT " + selectList(t) + " FROM " + quotedName(t.name);
}

ViewDef makeD4() {
    const Table& t = departmentTable();
    ViewDef d{"d_4", &t, {}, departmentSelect(), 0, {}, {}, {}};
    d.columns.push_back({0, "系", 832, EditStyle::TextField, "", false, 10});
    return d;
}

ViewDef makeD5() {
    const Table& t = departmentTable();
    // The {0} fills updateColumns, so column 0 may be written and updatable() is true; d_4 passes
    // {} there and stays read-only.
    ViewDef d{"d_5", &t, {}, departmentSelect(), 0, {0}, {}, {}};
    d.columns.push_back({0, "系", 832, EditStyle::TextField, "系:", false, 10});
    return d;
}
}  // namespace

// Compares with the table's column name, not with the header or the form label. The returned
// pointer leads into columns, so it is valid only while that vector is unchanged.
const ViewColumn* ViewDef::find(std::string_view columnName) const {
    for (const auto& c : columns)
        if (table->columns[static_cast<std::size_t>(c.column)].name == columnName) return &c;
    return nullptr;
}

const ViewDef& viewD1() {
    // The language runs this initialisation once, even when several threads make the first call
    // together. The object lasts until the program ends, so a DataView can keep its address.
    static const ViewDef d = makeD1();
    return d;
}
const ViewDef& viewD2() {
    static const ViewDef d = makeD2();
    return d;
}
const ViewDef& viewD3() {
    static const ViewDef d = makeD3();
    return d;
}
const ViewDef& viewD4() {
    static const ViewDef d = makeD4();
    return d;
}
const ViewDef& viewD5() {
    static const ViewDef d = makeD5();
    return d;
}

std::span<const int> queryColumns() { return kQueryColumns; }

std::vector<std::string> queryArguments(std::string_view criterion, std::string_view typed) {
    // Starts with four empty texts, so a criterion that is none of the query columns leaves all
    // four empty. For "姓名" and the typed text " 王 " the result is "", "", "王", "".
    std::vector<std::string> arguments(kQueryColumns.size());
    for (std::size_t i = 0; i < kQueryColumns.size(); ++i)
        if (columnName(kQueryColumns[i]) == criterion) arguments[i] = trimSpaces(typed);
    return arguments;
}

}  // namespace zor
