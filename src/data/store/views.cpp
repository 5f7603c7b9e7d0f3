/*
 * Builds the five view definitions from the table schemas, so that statement, columns, order and
 * writable columns stay in step with one Table. Each definition is built at the first call of its
 * accessor and then shared by reference for the rest of the process. Column numbers here are
 * indices into the table's columns, and the select lists name the columns in that same order. For
 * d_2, the statement's placeholders and the values from queryArguments both follow kQueryColumns.
 */
#include "data/store/views.h"

#include <array>

namespace zor {

namespace {
// "表1"."身份证号"
std::string qualified(const Table& t, int column) {
    return quotedName(t.name) + "." + quotedName(t.columns[static_cast<std::size_t>(column)].name);
}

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

// The order here sets the order of d_2's placeholders and of its arguments, and the size sets
// argumentCount, so a change here reaches all three.
constexpr std::array<int, 4> kQueryColumns{col::kDepartment, col::kGrade, col::kName,
                                           col::kPeopleId};

std::string_view columnName(int c) {
    return studentTable().columns[static_cast<std::size_t>(c)].name;
}

// How the grids show a column: its code list, date or mask as the form has
// them; a drop-down of another view only in the form.
EditStyle gridStyle(const Column& c) {
    return c.edit == EditStyle::DropDownView ? EditStyle::TextField : c.edit;
}

ViewDef makeD1() {
    const Table& t = studentTable();
    // The braces fill ViewDef by position: name, table, columns, select, argumentCount,
    // updateColumns, chineseOrder, tieOrder. The empty updateColumns is what makes this view
    // read-only.
    ViewDef d{"d_1", &t, {}, {}, 0, {}, {}, {}};
    // The select list runs over t.columns while this loop runs to kStudentCount; the two must
    // agree, or fetched cells would not line up with the view's columns.
    for (int c = 0; c < col::kStudentCount; ++c) {
        const Column& column = t.columns[static_cast<std::size_t>(c)];
        d.columns.push_back({c, column.name, column.listWidth, gridStyle(column), "", false, 0});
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
        // Plain text without code values; the year-month masks stay.
        const Column& column = t.columns[static_cast<std::size_t>(c)];
        const EditStyle edit =
            column.edit == EditStyle::Mask ? EditStyle::Mask : EditStyle::TextField;
        // Tab positions go up in tens from 10, so column 0 gets 10 and column 2 gets 30.
        d.columns.push_back({c, column.name, column.listWidth, edit, "", false, 10 * (c + 1)});
    }
    // One argument per column; an empty text matches an empty text only, never null.
    d.select = studentSelect() + " WHERE ";
    // Gives (a = ?) OR (b = ?) OR (c = ?) OR (d = ?): a row matching any one argument is returned,
    // and all four must be bound even when only one holds text.
    for (std::size_t i = 0; i < kQueryColumns.size(); ++i)
        d.select.append(i ? " OR (" : "(").append(qualified(t, kQueryColumns[i])).append(" = ?)");
    d.chineseOrder = {col::kName};
    d.tieOrder = {col::kName, col::kPeopleId};
    return d;
}

// The columns a table's form writes: all but those the save writes by a statement of its own.
std::vector<int> formWrites(const Table& t) {
    std::vector<int> out;
    for (std::size_t c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].writer == WrittenBy::Form) out.push_back(static_cast<int>(c));
    return out;
}

ViewColumn formColumn(const Table& t, int c) {
    const Column& column = t.columns[static_cast<std::size_t>(c)];
    return {c,         column.name, column.listWidth, column.edit, column.label, column.required,
            column.tab};
}

ViewDef makeD3() {
    const Table& t = studentTable();
    ViewDef d{"d_3", &t, {}, {}, 0, {}, {}, {}};
    for (int c = 0; c < col::kStudentCount; ++c) d.columns.push_back(formColumn(t, c));
    d.select = studentSelect();
    d.chineseOrder = {col::kDepartment, col::kGrade, col::kName};
    d.tieOrder = {col::kDepartment, col::kGrade, col::kName, col::kPeopleId};
    // 缴费年限 is stored by the save command's own statement, never by the form.
    d.updateColumns = formWrites(t);
    return d;
}

std::string departmentSelect() {
    const Table& t = departmentTable();
    return "SELECT " + selectList(t) + " FROM " + quotedName(t.name);
}

ViewDef makeD4() {
    const Table& t = departmentTable();
    ViewDef d{"d_4", &t, {}, departmentSelect(), 0, {}, {}, {}};
    for (int c = 0; c < static_cast<int>(t.columns.size()); ++c) {
        const Column& column = t.columns[static_cast<std::size_t>(c)];
        d.columns.push_back(
            {c, column.name, column.listWidth, gridStyle(column), "", false, column.tab});
    }
    return d;
}

ViewDef makeD5() {
    const Table& t = departmentTable();
    // The sixth value is updateColumns, which makes this view writable where d_4, with the same
    // statement, is not.
    ViewDef d{"d_5", &t, {}, departmentSelect(), 0, formWrites(t), {}, {}};
    for (int c = 0; c < static_cast<int>(t.columns.size()); ++c)
        d.columns.push_back(formColumn(t, c));
    return d;
}
}  // namespace

// Matches the table's column name, not the header or label. The pointer leads into this
// definition's own vector, so it lasts only as long as that is neither changed nor destroyed.
const ViewColumn* ViewDef::find(std::string_view columnName) const {
    for (const auto& c : columns)
        if (table->columns[static_cast<std::size_t>(c.column)].name == columnName) return &c;
    return nullptr;
}

// In the five views here position and table column are the same number; callers still go through
// this so that a view leaving out columns would work.
int ViewDef::position(int tableColumn) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].column == tableColumn) return static_cast<int>(i);
    return -1;
}

const ViewDef& viewD1() {
    // A local static is initialised once even when two threads make the first call together.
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

// If criterion names the kName column, only arguments[2] gets the trimmed text and the other three
// stay empty. A criterion that names none of the four leaves them all empty.
std::vector<std::string> queryArguments(std::string_view criterion, std::string_view typed) {
    std::vector<std::string> arguments(kQueryColumns.size());
    for (std::size_t i = 0; i < kQueryColumns.size(); ++i)
        if (columnName(kQueryColumns[i]) == criterion) arguments[i] = trimSpaces(typed);
    return arguments;
}

}  // namespace zor
