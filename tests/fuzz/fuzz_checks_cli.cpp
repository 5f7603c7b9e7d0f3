#include <sstream>
#include <string>

#include "cli/tsv_rows.h"
#include "data/tables/schema.h"
#include "data/text/date.h"
#include "exchange/student_import.h"
#include "exchange/workbook_writer.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"
#include "support/identity_number.h"
#include "validation/peopleid.h"

namespace zor::fuzz {

namespace {

// What the import gives back for a field the export wrote: an empty text is
// null; the export writes a birth date's day part,
// which the import reads as a date or else as null.
Text expectedField(int column, const Text& written) {
    if (!written || written->empty()) return std::nullopt;
    if (column == col::kBirthDate) {
        const auto day = parseTypedDate(dayPart(*written));
        return day ? Text(formatIsoDay(*day)) : std::nullopt;
    }
    return written;
}

bool isBlankRow(const std::vector<Text>& row) {
    for (const auto& f : row)
        if (f && !f->empty()) return false;
    return true;
}

}  // namespace

std::string checkTsvRoundTrip(std::string_view input) {
    std::istringstream in{std::string(input)};
    TsvReader reader(in);
    std::vector<std::vector<Text>> rows;
    for (std::span<const TextView> fields; reader.next(fields);) {
        std::vector<Text>& row = rows.emplace_back();
        for (const TextView& f : fields) row.push_back(toText(f));
    }
    if (!reader.error().empty()) {
        if (reader.error().find("行") == std::string::npos)
            return "a malformed line refused without its line: " + reader.error();
        return {};
    }
    static const InputFile file("tsv", ".xlsx");
    if (std::string fault = exportStudents(rows, file.path()); !fault.empty())
        return {};  // refused whole (a text too long for a cell, ...): nothing half-written
    StudentImport back = importStudentFile(file.path());
    if (!back.error.empty()) return "the export could not be imported: " + back.error;
    std::vector<std::vector<Text>> expected;
    for (const auto& row : rows) {
        std::vector<Text> e(col::kStudentCount);
        for (int c = 0; c < col::kStudentCount; ++c)
            e[static_cast<std::size_t>(c)] =
                expectedField(c, c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)]
                                                                  : std::nullopt);
        // The import skips a row with no value in the sheet; a row whose only
        // value is a birth date that reads as none still comes in, empty.
        if (!isBlankRow(row)) expected.push_back(std::move(e));
    }
    if (expected.size() != back.rows.size())
        return "rows written " + std::to_string(expected.size()) + ", imported " +
               std::to_string(back.rows.size());
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (int c = 0; c < col::kStudentCount; ++c)
            if (expected[r][static_cast<std::size_t>(c)] !=
                back.rows[r][static_cast<std::size_t>(c)])
                return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                       ": wrote [" + expected[r][static_cast<std::size_t>(c)].value_or("<null>") +
                       "], imported [" +
                       back.rows[r][static_cast<std::size_t>(c)].value_or("<null>") + "]";
    return {};
}

namespace {

bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string checkPeopleIdProperties(std::string_view id) {
    const Date today{2024, 6, 15};
    const IdCheck r = checkPeopleId(id, today);
    if (!r.valid()) return {};
    const std::string_view trimmed = trimSpaces(id);
    if (trimmed.size() != 15 && trimmed.size() != 18) return "passed with a wrong length";
    const std::string_view id18 = r.id18View();
    if (!allDigits(id18.substr(0, 17))) return "passed with a non-digit";
    const char last = id18[17] == 'x' ? 'X' : id18[17];
    if (last != test::identityCheckCharacter(id18.substr(0, 17)))
        return "passed with a wrong check character";
    if (!r.hasBirth || !isValidDay(r.birthday.year, r.birthday.month, r.birthday.day) ||
        r.birthday < Date{1900, 1, 1} || today < r.birthday)
        return "passed with no real birth day in range";
    const int sequence = id18[16] - '0';
    if (r.sex != (sequence % 2 ? '1' : '2')) return "sex code does not follow the sequence digit";
    // The 15-character form is the 18 without century and check character.
    const std::string_view id15 = r.id15View();
    if (id15.substr(0, 6) != id18.substr(0, 6) || id15.substr(6, 9) != id18.substr(8, 9))
        return "the 15-character form does not match the 18";
    return {};
}

}  // namespace zor::fuzz
