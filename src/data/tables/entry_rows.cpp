/*
 * Supplies a new row's starting values and decides which rows hold unsaved work. Both public
 * checks use isUnsaved for the rows in hand and add the deleted ones separately, so they agree:
 * the count is zero exactly when hasUnsavedRows is false.
 */
#include "data/tables/entry_rows.h"

#include <algorithm>

#include "data/tables/schema.h"

namespace zor {

std::vector<CellDefault> newRowDefaults(std::string_view department, std::string_view grade) {
    return {{col::kDepartment, std::string(department)},
            {col::kGrade, std::string(grade)},
            {col::kLowIncome, "0"}};
}

namespace {
bool holdsEntry(const RowBuffer& rows, std::size_t row, std::span<const CellDefault> defaults) {
    for (int c = 0; c < rows.columnCount(); ++c) {
        const TextView v = rows.get(row, c);
        if (isBlank(v)) continue;
        // A column without a default counts as soon as it is not blank. With the default "0" for
        // 低保标志, "0" is no entry but "1" is.
        const auto d = std::find_if(defaults.begin(), defaults.end(),
                                    [c](const CellDefault& cd) { return cd.column == c; });
        if (d == defaults.end() || *v != d->value) return true;
    }
    return false;
}

// A Changed row counts without comparing its values; New and Unchanged rows never count.
bool isUnsaved(const RowBuffer& rows, std::size_t r, std::span<const CellDefault> defaults) {
    const RowState s = rows.state(r);
    return s == RowState::Changed || (s == RowState::NewModified && holdsEntry(rows, r, defaults));
}
}  // namespace

bool hasUnsavedRows(const RowBuffer& rows, std::span<const CellDefault> defaults) {
    if (rows.deletedCount() > 0) return true;
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        if (isUnsaved(rows, r, defaults)) return true;
    return false;
}

std::size_t unsavedRowCount(const RowBuffer& rows, std::span<const CellDefault> defaults) {
    std::size_t count = rows.deletedCount();
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        if (isUnsaved(rows, r, defaults)) ++count;
    return count;
}

}  // namespace zor
