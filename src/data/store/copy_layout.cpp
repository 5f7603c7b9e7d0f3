/*
 * Turns a view's rows into lines for PostgreSQL's COPY. of() settles the positions, the date flags
 * and the statement's column list in one pass and one order; appendRow() follows the same order
 * for each row, so that every field lands in its column.
 */
#include "data/store/copy_layout.h"

#include "data/store/column_arrays.h"
#include "data/store/pending_writer.h"
#include "data/store/postgres_copy.h"
#include "data/store/sql_dialect.h"

namespace zor {

std::optional<CopyLayout> CopyLayout::of(const ViewDef& def, const PendingWrite& what,
                                         const SqlDialect& dialect) {
    CopyLayout layout;
    layout.positions_ = insertedPositions(def, what);
    layout.sql_ = "COPY " + dialect.quoted(def.table->name) + " (";
    for (std::size_t i = 0; i < layout.positions_.size(); ++i) {
        const int pos = layout.positions_[i];
        // A negative position is a column the view does not have; one of them is enough to give up
        // the layout.
        if (pos < 0) return std::nullopt;
        const Column& c =
            def.table->columns[static_cast<std::size_t>(def.columns[std::size_t(pos)].column)];
        layout.sql_.append(i ? ", " : "").append(dialect.quoted(c.name));
        layout.dates_.push_back(c.type == ColumnType::DateTime);
    }
    layout.sql_.append(") FROM STDIN");
    return layout;
}

bool CopyLayout::appendRow(std::string& line, std::span<const TextView> cells) const {
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        if (i) line.push_back('\t');
        const auto pos = static_cast<std::size_t>(positions_[i]);
        // A row with fewer cells than the view has columns gives null for the missing ones.
        const TextView value = pos < cells.size() ? cells[pos] : TextView();
        if (!dates_[i]) {
            appendCopyField(line, value);
            continue;
        }
        // No value here means a text that is no date; a blank cell is a value, the null that goes
        // out as a null field.
        const auto date = dateElement(value);
        if (!date) return false;
        appendCopyField(line, *date);
    }
    line.push_back('\n');
    return true;
}

}  // namespace zor
