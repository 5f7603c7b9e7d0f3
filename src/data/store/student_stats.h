#pragma once
// The numbers the office reports: the stored students counted by one or two
// of their columns (系, 年级, 性别, 户口所在地, 低保标志, 缴费年限), a table of
// rows × columns with totals. The store counts, in one grouped query; only the
// groups come back. Codes are shown by their display texts, a blank value
// (null, or nothing but spaces) counts under "（空）", and texts that differ
// only by the spaces around them count as one group.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/store/sql_dialect.h"
#include "data/tables/table_columns.h"

namespace zor {

class Transaction;

// The columns the students can be counted by, in the order they are offered.
inline constexpr std::array<int, 6> kCountableColumns{
    col::kDepartment, col::kGrade, col::kSex, col::kResidence, col::kLowIncome, col::kYearsPaid};

inline constexpr std::string_view kNoValueLabel = "（空）";
inline constexpr std::string_view kTotalLabel = "合计";
// The one column of a table counted by one grouping.
inline constexpr std::string_view kCountLabel = "人数";

// The countable column a name gives; -1 for any other name.
int countableColumnNamed(std::string_view name);

// One group as the store returns it: the stored values (null for null) and
// how many students have them.
struct StoredGroup {
    std::array<std::optional<std::string>, 2> values;
    std::int64_t count = 0;
};

struct StudentCounts {
    std::vector<int> by;                           // one or two countable columns
    std::vector<std::string> rowLabels;            // the first column's groups, in order
    std::vector<std::string> columnLabels;         // the second's; kCountLabel for one grouping
    std::vector<std::vector<std::int64_t>> cells;  // [row][column]
    std::vector<std::int64_t> rowTotals;
    std::vector<std::int64_t> columnTotals;
    std::int64_t total = 0;

    // "学生人数统计（按系、年级）"
    std::string title() const;
    // The table as text: the header row (the groupings' names, then the
    // column labels and, for two groupings, "合计"), one row per group, and
    // the totals row. Empty before anything was counted.
    std::vector<std::vector<std::string>> grid() const;
};

// The grouped query: the `by` columns' stored values and COUNT(*), one row a group.
std::string groupedCountSql(std::span<const int> by, const SqlDialect& dialect);

// The table made from the store's groups: labels merged and ordered (a code
// list's display texts in the list's order, then other texts in the Chinese
// order, "（空）" last).
StudentCounts tabulate(std::span<const int> by, std::span<const StoredGroup> groups);

// Counts the stored students by `by` (one or two distinct countable columns).
// False when the store fails (its words in trans.SQLErrText).
bool countStudents(Transaction& trans, std::span<const int> by, StudentCounts& out);

}  // namespace zor
