/*
 * Turns rows of an Access file into students for a sink, or into a list of department names. Both
 * readers load the file, list its user tables, choose one by its columns or name, and scan it,
 * with studentText() converting each field. Faults travel as exceptions: rethrowAt() adds the
 * table and row, and guarded() turns them into the text returned to the caller. A scan that runs
 * to its end is checked against the row count in the table's definition.
 */
#include "exchange/access/access_students.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <new>
#include <optional>

#include "data/tables/schema.h"
#include "exchange/access/access_catalog.h"
#include "exchange/access/access_file.h"
#include "exchange/access/access_values.h"

namespace zor {

namespace {
using access::ColumnDef;
using access::Fault;
using access::Field;
using access::TableDef;
namespace type = access::type;

// Where each student column is in a table; -1 where it has none.
using ColumnMap = std::array<int, col::kStudentCount>;
// Maps each student column to its position in t.columns. Columns whose names are not recognised
// are passed over, and when two names mean the same student column the first one keeps the place.
ColumnMap studentColumns(const TableDef& t) {
    ColumnMap map;
    map.fill(-1);
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const int c = studentColumnNamed(t.columns[i].name);
        if (c >= 0 && map[static_cast<std::size_t>(c)] < 0)
            map[static_cast<std::size_t>(c)] = static_cast<int>(i);
    }
    return map;
}
std::size_t found(const ColumnMap& m) {
    return static_cast<std::size_t>(
        std::count_if(m.begin(), m.end(), [](int i) { return i >= 0; }));
}

std::string joined(const std::vector<TableDef>& tables) {
    std::string out;
    for (const TableDef& t : tables) {
        out += out.empty() ? "“" : "、“";
        out += t.name;
        out += "”";
    }
    return out;
}

// The pointer refers into the vector given to findStudentTable(), which must outlive this and stay
// unchanged.
struct StudentTable {
    const TableDef* table = nullptr;
    ColumnMap map{};
};

// The table holding all twelve columns, 表1 first; else a Fault naming the tables.
StudentTable findStudentTable(const std::vector<TableDef>& tables) {
    StudentTable best;
    std::size_t bestFound = 0;
    for (const TableDef& t : tables) {
        const ColumnMap m = studentColumns(t);
        const std::size_t n = found(m);
        // A tie matters only between complete tables, where the standard name wins wherever it
        // stands: another complete table listed before 表1 is replaced by it, and one listed after
        // it is not taken. Among equally incomplete tables the first stays, and it serves only for
        // the message.
        const bool better =
            n > bestFound || (n == bestFound && n == m.size() && t.name == studentTable().name);
        if (better) {
            best = {&t, m};
            bestFound = n;
        }
    }
    // Past this check every entry of the map is 0 or more, which the callers rely on when they
    // cast it to an index.
    if (bestFound == col::kStudentCount) return best;
    if (tables.empty()) throw Fault("中没有任何表，不是学生信息数据库");
    std::string why =
        "中没有学生信息表（含有 系、年级、姓名、性别、身份证号等十二列的表）。文件中的表：" +
        joined(tables);
    // A table with at least half the columns is probably the one meant, so the message lists what
    // it lacks: with 6 of 12 found, the 6 missing names.
    if (bestFound >= col::kStudentCount / 2) {
        std::string missing;
        for (std::size_t c = 0; c < best.map.size(); ++c)
            if (best.map[c] < 0)
                missing +=
                    (missing.empty() ? "" : "、") + std::string(studentTable().columns[c].name);
        why += "；表“" + best.table->name + "”缺少列 " + missing;
    }
    throw Fault(why);
}

// Works on the text of the day: 2023-09-01 loses the dash at index 4 to become 202309-01, and its
// first six characters are 202309.
std::string yearMonthOf(const Date& d) {
    std::string month = formatIsoDay(d);  // yyyy-MM-dd
    month.erase(4, 1);
    month.resize(6);
    return month;
}

// One field as the student column's text; nullopt for NULL.
std::optional<std::string> studentText(const access::AccessFile& file, const ColumnDef& c,
                                       const Field& f, int column) {
    if (f.null) return std::nullopt;
    std::string text;
    switch (c.type) {
        case type::kText:
            text = access::decodeText(f.bytes);
            break;
        case type::kMemo:
            text = access::decodeText(access::memoBytes(file, f.bytes));
            break;
        case type::kBoolean:
            text.assign(1, f.set ? '1' : '0');
            break;
        // Dates return from here directly, each in the form its target column wants, and so skip
        // the text parsing below. A value that dateValue() refuses is treated like NULL.
        case type::kDateTime: {
            Date d;
            if (!access::dateValue(f.bytes, d)) return std::nullopt;
            if (column == col::kBirthDate) return formatIsoDay(d);
            if (column == col::kEnrolMonth || column == col::kGraduationMonth)
                return yearMonthOf(d);
            return formatCellDate(d);
        }
        case type::kByte:
        case type::kInteger:
        case type::kLong:
        case type::kFloat:
        case type::kDouble:
        case type::kMoney:
            text = access::numberText(c.type, f.bytes);
            break;
        default:
            // The opening 的列 is a marker as well as wording: rethrowAt() looks for it to tell a
            // fault of the column from one of a single row. Change the two together.
            throw Fault("的列“" + c.name + "”不是文字、数字或日期类型，无法读作学生信息");
    }
    // A birth date kept as text is read as the spreadsheet import reads one.
    if (column == col::kBirthDate) {
        // Number and memo columns come through here too. Text that is no date becomes NULL and
        // does not stop the import.
        const auto d = parseTypedDate(text);
        if (!d) return std::nullopt;
        return formatIsoDay(*d);
    }
    return text;
}

// Runs the work and returns an empty string on success, else the message naming the file. Running
// out of memory is caught as well, since the whole file is held in memory; other exceptions pass
// through to the caller.
template <typename Work>
std::string guarded(const std::string& path, Work work) {
    try {
        work();
        return {};
    } catch (const Fault& f) {
        return fileFault(path, f.what());
    } catch (const std::bad_alloc&) {
        return fileFault(path, ReadFault::OutOfMemory);
    }
}

// Names the table and row before a fault met in a value.
[[noreturn]] void rethrowAt(const TableDef& t, std::size_t row, const Fault& f) {
    std::string what = f.what();
    // A wrong column type is the same for every row, so the row number is left out of that
    // message.
    if (what.starts_with("的列")) throw Fault("中表“" + t.name + "”" + what);
    throw Fault("中表“" + t.name + "”的第 " + std::to_string(row) + " 行" + what);
}
// The definition counts the table's rows: fewer found means lost pages.
void requireAllRows(const TableDef& t, std::size_t found) {
    if (found == t.rowCount) return;
    throw Fault("不完整或已损坏：表“" + t.name + "”应有 " + std::to_string(t.rowCount) +
                " 行，只读到 " + std::to_string(found) + " 行");
}
}  // namespace

// Reads at most 32 bytes, more than the 19 the signature needs. A file that cannot be opened gives
// a count of 0, hence an empty head and the answer false.
bool isAccessDatabaseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(32, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return access::hasAccessSignature(head);
}

// Students reach the sink while the scan is still running, so a fault can come after some, or even
// all, of them were handed over. A caller must look at the outcome before keeping what the sink
// collected.
ReadOutcome readAccessStudents(const std::string& path, StudentSink& sink,
                               ImportProgress* progress) {
    ReadOutcome outcome;
    outcome.fault = guarded(path, [&] {
        const access::AccessFile file(access::readWholeFile(path));
        const std::vector<TableDef> tables = access::userTables(file);
        const StudentTable found = findStudentTable(tables);
        const TableDef& t = *found.table;
        // Declared outside the row callback so that the strings last through the call to the sink.
        // The next row overwrites both arrays.
        std::array<std::optional<std::string>, col::kStudentCount> texts;
        std::array<TextView, col::kStudentCount> fields{};
        std::size_t row = 0;
        const bool complete = access::forEachRow(file, t, [&](std::span<const Field> f) {
            // Blank rows are counted as well, which keeps the number equal to the row's place in
            // the table and the total comparable with rowCount.
            ++row;
            // Asked once every 1024 rows, at 1024, 2048 and so on; false stops the scan.
            if (progress && row % 1024 == 0 && !progress->progress(row, t.rowCount)) return false;
            try {
                for (std::size_t c = 0; c < texts.size(); ++c) {
                    const auto i = static_cast<std::size_t>(found.map[c]);
                    texts[c] = studentText(file, t.columns[i], f[i], static_cast<int>(c));
                }
            } catch (const Fault& fault) {
                rethrowAt(t, row, fault);
            }
            // As in a sheet, a row without any value is no student.
            if (std::none_of(texts.begin(), texts.end(),
                             [](const auto& x) { return x.has_value(); }))
                return true;
            for (std::size_t c = 0; c < texts.size(); ++c)
                fields[c] = texts[c] ? TextView(*texts[c]) : std::nullopt;
            return sink.student(fields, static_cast<int>(row));
        });
        // Either progress or the sink may have stopped the scan. The row count would then fall
        // short for a good reason, so the check below is skipped.
        if (!complete) {
            outcome.cancelled = true;
            return;
        }
        requireAllRows(t, row);
        // Gives the final figure, which tables of fewer than 1024 rows would otherwise never
        // report. Its answer is ignored, as nothing is left to cancel.
        if (progress) progress->progress(row, row);
    });
    return outcome;
}

// Looks first for a table with the standard name and column, then for the first table whose only
// column is recognised as the department. Names are passed on as stored, duplicates included.
AccessDepartments readAccessDepartments(const std::string& path) {
    AccessDepartments out;
    out.error = guarded(path, [&] {
        const access::AccessFile file(access::readWholeFile(path));
        const std::vector<TableDef> tables = access::userTables(file);
        const std::string_view departmentColumn = departmentTable().columns[0].name;
        const TableDef* chosen = nullptr;
        for (const TableDef& t : tables)
            if (t.name == departmentTable().name && t.columnIndex(departmentColumn) >= 0)
                chosen = &t;
        for (const TableDef& t : tables)
            if (!chosen && t.columns.size() == 1 &&
                studentColumnNamed(t.columns[0].name) == col::kDepartment)
                chosen = &t;
        // Having no department table is not an error: names and error both stay empty.
        if (!chosen) return;
        // A table chosen by the second rule may use another name for the column; it has just one,
        // so index 0 is right.
        const int at =
            chosen->columnIndex(departmentColumn) >= 0 ? chosen->columnIndex(departmentColumn) : 0;
        const ColumnDef& c = chosen->columns[static_cast<std::size_t>(at)];
        std::size_t row = 0;
        const bool complete = access::forEachRow(file, *chosen, [&](std::span<const Field> f) {
            ++row;
            try {
                auto text = studentText(file, c, f[static_cast<std::size_t>(at)], col::kDepartment);
                if (text && !isBlank(*text)) out.names.push_back(std::move(*text));
            } catch (const Fault& fault) {
                rethrowAt(*chosen, row, fault);
            }
            return true;
        });
        if (complete) requireAllRows(*chosen, row);
    });
    // A fault partway leaves the names read so far, and they are dropped so that an error never
    // comes with a partial list.
    if (!out.error.empty()) out.names.clear();
    return out;
}

}  // namespace zor
