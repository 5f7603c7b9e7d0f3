/*
 * An edit is recorded in two stages: beginEdit copies the row's values, and settle later compares
 * that copy with the row and keeps only the columns that differ. canUndo, size, undo and the next
 * beginEdit settle first, so an open edit counts as soon as it is asked about. The buffer's
 * observer calls keep the recorded row numbers in step with its rows.
 */
#include "data/rows/edit_history.h"

namespace zor {

EditHistory::~EditHistory() { attach(nullptr); }

void EditHistory::attach(RowBuffer* rows) {
    clear();
    if (rows_ == rows) return;
    if (rows_) rows_->removeObserver(this);
    rows_ = rows;
    if (rows_) rows_->addObserver(this);
}

void EditHistory::clear() {
    steps_.clear();
    pending_.reset();
}

void EditHistory::beginEdit(std::size_t row, int field) {
    settle();
    if (!rows_ || row >= rows_->rowCount()) return;
    pending_ = Pending{row, field, rows_->rowValues(row)};
}

void EditHistory::settle() {
    if (!pending_) return;
    Pending p = std::move(*pending_);
    pending_.reset();
    if (!rows_ || p.row >= rows_->rowCount()) return;
    RowEdit edit{p.row, p.field, {}};
    for (int c = 0; c < rows_->columnCount() && std::size_t(c) < p.values.size(); ++c)
        if (toText(rows_->get(p.row, c)) != p.values[std::size_t(c)])
            edit.before.push_back({c, std::move(p.values[std::size_t(c)])});
    // A field left unchanged adds no step, so an undo always has a cell to restore.
    if (!edit.before.empty()) steps_.push_back(std::move(edit));
}

bool EditHistory::canUndo() {
    settle();
    return !steps_.empty();
}

std::size_t EditHistory::size() {
    settle();
    return steps_.size();
}

std::optional<RowEdit> EditHistory::undo() {
    settle();
    if (steps_.empty() || !rows_) return std::nullopt;
    RowEdit edit = std::move(steps_.back());
    steps_.pop_back();
    // Writing the old values back records no new step, since only beginEdit opens an edit.
    for (const CellBefore& cell : edit.before) rows_->set(edit.row, cell.column, cell.value);
    return edit;
}

void EditHistory::aboutToInsertRows(std::size_t first, std::size_t count) {
    for (RowEdit& e : steps_)
        if (e.row >= first) e.row += count;
    if (pending_ && pending_->row >= first) pending_->row += count;
}

void EditHistory::aboutToRemoveRows(std::size_t first, std::size_t count) {
    // Removing rows 2 and 3 leaves an edit of row 1 alone, drops one of row 3 and moves one of row
    // 5 to row 3.
    const auto moved = [&](std::size_t& row) {
        if (row < first) return true;
        if (row < first + count) return false;
        row -= count;
        return true;
    };
    std::erase_if(steps_, [&](RowEdit& e) { return !moved(e.row); });
    if (pending_ && !moved(pending_->row)) pending_.reset();
}

void EditHistory::resetDone() { clear(); }

}  // namespace zor
