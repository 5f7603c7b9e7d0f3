// Tab-separated rows as `zor-cli export --from` and `load` read them, then
// written as a workbook and imported again: every text must come back as it
// was, and a malformed line must be refused with its line number.
#include <sstream>

#include "cli/tsv_rows.h"
#include "data/schema.h"
#include "exchange/student_import.h"
#include "exchange/workbook_writer.h"
#include "fuzz_support.h"

namespace {

// What the import gives back for a field the export wrote: a blank row is
// skipped, an empty text is null; the export writes a birth date's day part,
// which the import reads as a date or else as null.
zor::Text expectedField(int column, const zor::Text& written) {
    if (!written || written->empty()) return std::nullopt;
    if (column == zor::col::kBirthDate) {
        const auto day = zor::parseTypedDate(zor::dayPart(*written));
        return day ? zor::Text(zor::formatIsoDay(*day)) : std::nullopt;
    }
    return written;
}

bool isBlankRow(const std::vector<zor::Text>& row) {
    for (const auto& f : row)
        if (f && !f->empty()) return false;
    return true;
}

std::string roundTripFault(std::string_view input) {
    std::istringstream in{std::string(input)};
    zor::TsvRead read = zor::readTsvRows(in, zor::col::kStudentCount);
    if (!read.error.empty()) {
        if (read.error.find("行") == std::string::npos)
            return "a malformed line refused without its line: " + read.error;
        return {};
    }
    static const zor::fuzz::InputFile file("tsv", ".xlsx");
    if (std::string fault = zor::exportStudents(read.rows, file.path()); !fault.empty())
        return {};  // refused whole (a text too long for a cell, ...): nothing half-written
    zor::StudentImport back = zor::importStudentFile(file.path());
    if (!back.error.empty()) return "the export could not be imported: " + back.error;
    std::vector<std::vector<zor::Text>> expected;
    for (const auto& row : read.rows) {
        std::vector<zor::Text> e(zor::col::kStudentCount);
        for (int c = 0; c < zor::col::kStudentCount; ++c)
            e[std::size_t(c)] =
                expectedField(c, c < int(row.size()) ? row[std::size_t(c)] : std::nullopt);
        if (!isBlankRow(e)) expected.push_back(std::move(e));
    }
    if (expected.size() != back.rows.size())
        return "rows written " + std::to_string(expected.size()) + ", imported " +
               std::to_string(back.rows.size());
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (int c = 0; c < zor::col::kStudentCount; ++c)
            if (expected[r][std::size_t(c)] != back.rows[r][std::size_t(c)])
                return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                       ": wrote [" + expected[r][std::size_t(c)].value_or("<null>") +
                       "], imported [" + back.rows[r][std::size_t(c)].value_or("<null>") + "]";
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(roundTripFault(zor::fuzz::asText(data, size)));
    return 0;
}
