#pragma once
// Which sheet column each student column comes from. A file the export wrote
// (or any file whose header is not recognised) is read by position, the
// header in row 1; a list whose header names the columns in another order,
// with other words or with title rows above it is read by those names.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables/table_columns.h"

namespace zor {

// Column A for the first student column, B for the second, …
constexpr std::array<int, col::kStudentCount> positionalSources() {
    std::array<int, col::kStudentCount> s{};
    for (std::size_t c = 0; c < s.size(); ++c) s[c] = static_cast<int>(c);
    return s;
}

struct ColumnMapping {
    // 0-based sheet column of each student column, in table order; -1: not imported.
    std::array<int, col::kStudentCount> source = positionalSources();
    // Sheet rows up to this one (1-based) are the title and the header: skipped.
    std::uint32_t headerRow = 1;
    bool operator==(const ColumnMapping&) const = default;
};

// The export's layout: column A is 系, …, L is 缴费年限, the header in row 1.
ColumnMapping positionalMapping();
bool isPositional(const ColumnMapping& m);
// Sheet columns to read: one past the rightmost source.
std::uint32_t columnsRead(const ColumnMapping& m);

// The first rows of a sheet, as texts: what the header is looked for in.
struct HeadRow {
    std::uint32_t sheetRow = 0;  // 1-based
    std::vector<std::string> cells;
};
inline constexpr std::uint32_t kHeaderSearchRows = 10;
inline constexpr std::uint32_t kHeaderSearchColumns = 64;

struct MappingChoice {
    ColumnMapping mapping;
    bool byNames = false;             // a header was recognised
    std::vector<std::string> header;  // its cells (empty when none)
    std::vector<std::string> notes;   // duplicate names, in the operator's words
};

// The student column a header text names (its name or a synonym, spaces,
// "*" and a trailing colon aside); -1 for none.
int studentColumnOfHeader(std::string_view text);

// The header is the row among the first that names most student columns (at
// least two; the first such row on a tie). Each of its cells maps to the
// column it names; a name that comes again is left out (the first wins, a
// note says so); cells that name nothing are ignored. A header whose names
// all stand at their places in the export's order reads by position (below
// its own row); no header: positional.
MappingChoice chooseMapping(std::span<const HeadRow> head);

// "A", …, "Z", "AA": the letters of a 0-based sheet column.
std::string sheetColumnLetters(int column);

// A mapping typed as letters in student column order, "E,C,,-,…" (empty or
// "-" for none, lower case allowed). nullopt with `error` set in Chinese when
// the count, a letter or a repeated column is wrong.
std::optional<ColumnMapping> parseColumnLetters(std::string_view text, std::uint32_t headerRow,
                                                std::string& error);
// The mapping in that form ("-" for none), as parseColumnLetters reads it.
std::string columnLettersOf(const ColumnMapping& m);

// One line per student column: "系 ← C 列“院系”" or "年级 ← 不导入".
std::vector<std::string> describeMapping(const MappingChoice& choice);

// The stored code for a display text of a code column ("女" → "2"; 性别 also
// takes "男性"/"女性"); nullopt when the text is no display text of it.
std::optional<std::string_view> storedCodeOf(int column, std::string_view text);

}  // namespace zor
