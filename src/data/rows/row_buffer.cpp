/*
 * Keeps an editable set of rows, tracks how they differ from what was fetched and tells observers
 * about changes. Current rows sit in one RowList and deleted fetched rows in a second, where they
 * wait until acceptUpdate() or acceptDeletions() forgets them. Structural changes are bracketed by
 * a call before and a call after the rows move, so an observer can still read the old layout in
 * the first one. Inside a batch those calls are replaced by one reset from the outermost
 * endBatch().
 */
#include "data/rows/row_buffer.h"

#include <algorithm>
#include <cassert>

namespace zor {

// ---- RowBuffer

RowBuffer::RowBuffer(int columnCount) : columns_(columnCount) {}

// Runs f once for each observer, or only records that something happened while a batch is open.
// The loop walks the live observer vector, so a callback must not add or remove observers.
template <typename F>
void RowBuffer::notify(F f) {
    if (batchDepth_) {
        batchTouched_ = true;
        return;
    }
    for (auto* o : observers_) f(*o);
}

void RowBuffer::notifyCell(std::size_t row, int column) {
    notify([&](RowBufferObserver& o) { o.cellChanged(row, column); });
}

TextView RowBuffer::get(std::size_t row, int column) const { return rows_.values(row).get(column); }

// The first change of a fetched row copies its values as the originals before the cell is
// overwritten; later changes leave that copy alone. Going from "a" to "b" and back to "a"
// therefore still ends as Changed, since nothing compares the row with its originals.
void RowBuffer::set(std::size_t row, int column, TextView value) {
    PackedRow& values = rows_.values(row);
    const RowState state = rows_.state(row);
    if (values.get(column) == value) {
        // Giving a new row a value, even the one it holds, marks it as given values.
        if (state == RowState::New) {
            rows_.marks(row).state = RowState::NewModified;
            notifyCell(row, -1);
        }
        return;
    }
    if (state == RowState::Unchanged) {
        // Creating marks resizes only the marks vector, so the reference to the row's values stays
        // valid.
        RowMarks& marks = rows_.marks(row);
        marks.keepOriginal(values);
        marks.state = RowState::Changed;
    } else if (state == RowState::New) {
        rows_.marks(row).state = RowState::NewModified;
    }
    values.set(column, value);
    notifyCell(row, column);
}

// Only a changed row has a separate copy of its originals; for other rows this reads the current
// values.
TextView RowBuffer::original(std::size_t row, int column) const {
    return rows_.fetchedValues(row).get(column);
}

std::vector<Text> RowBuffer::rowValues(std::size_t row) const { return rows_.values(row).unpack(); }

// The reference points into the row's notes or to a shared empty string, so copy it before
// changing the row.
const std::string& RowBuffer::reason(std::size_t row) const {
    static const std::string kNone;
    const std::string* r = rows_.reason(row);
    return r ? *r : kNone;
}

void RowBuffer::setReason(std::size_t row, std::string reason) {
    // (a row as fetched gets marks only for a reason to keep)
    if (!reason.empty() || rows_.anyMarks()) rows_.marks(row).setReason(std::move(reason));
    notifyCell(row, -1);
}

void RowBuffer::setSourceLine(std::size_t row, int line) {
    if (line != 0 || rows_.anyMarks()) rows_.marks(row).sourceLine = line;
    notifyCell(row, -1);
}

std::size_t RowBuffer::insertRow(std::size_t before) {
    // kEnd is the largest size_t, so the minimum turns it, like an index past the end, into an
    // append.
    const std::size_t at = std::min(before, rows_.size());
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(at, 1); });
    RowMarks marks;
    marks.state = RowState::New;
    rows_.insert(at, PackedRow(columns_), std::move(marks));
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
    return at;
}

void RowBuffer::appendRows(std::vector<std::vector<Text>> rows, std::span<const int> sourceLines) {
    if (rows.empty()) return;
    const std::size_t first = rows_.size();
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(first, rows.size()); });
    rows_.reserve(first + rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& cells = rows[i];
        // Cuts extra cells and pads short rows, so that each packed row has exactly columns_
        // cells.
        cells.resize(static_cast<std::size_t>(columns_));
        RowMarks marks;
        marks.state = RowState::NewModified;
        if (i < sourceLines.size()) marks.sourceLine = sourceLines[i];
        rows_.append(PackedRow(cells), std::move(marks));
        std::vector<Text>().swap(cells);  // the unpacked copy goes as the packed one comes
    }
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
}

void RowBuffer::appendRow(std::span<const TextView> cells, int sourceLine) {
    const std::size_t first = rows_.size();
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(first, 1); });
    const auto columns = static_cast<std::size_t>(columns_);
    PackedRow values;
    if (cells.size() >= columns) {
        values = PackedRow(cells.first(columns));
    } else {
        // Only a short row needs this temporary list of views; the cell text itself is copied
        // once, when the row is packed.
        std::vector<TextView> padded(cells.begin(), cells.end());
        padded.resize(columns);
        values = PackedRow(std::span<const TextView>(padded));
    }
    RowMarks marks;
    marks.state = RowState::NewModified;
    marks.sourceLine = sourceLine;
    rows_.append(std::move(values), std::move(marks));
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
}

void RowBuffer::deleteRow(std::size_t row) {
    // The check comes first because deleteRows() announces a single index to observers as it
    // stands.
    if (row >= rows_.size()) return;
    const std::size_t one[] = {row};
    deleteRows(one);
}

// Walks the rows and the index list side by side, which is why the indices must ascend without
// repeats. With {2, 2, 5}, the second 2 is never met again after row 2, so row 5 would stay.
// Fetched rows move to the pending deletions and new ones vanish.
void RowBuffer::deleteRows(std::span<const std::size_t> rows) {
    if (rows.empty()) return;
    const bool single = rows.size() == 1;
    if (single)
        notify([&](RowBufferObserver& o) { o.aboutToRemoveRows(rows[0], 1); });
    else
        notify([](RowBufferObserver& o) { o.aboutToReset(); });
    // Room for the fetched ones in one step: a vector doubling its way to a
    // million rows holds one and a half of them while it moves. (Never less
    // than doubling, so that rows deleted one by one cost no copy each.)
    std::size_t fetched = 0;
    for (std::size_t i : rows) fetched += i < rows_.size() && isFetched(rows_.state(i));
    // With 4 pending in a capacity of 4, deleting one more reserves max(5, 8) = 8.
    if (deleted_.size() + fetched > deleted_.capacity())
        deleted_.reserve(std::max(deleted_.size() + fetched, 2 * deleted_.capacity()));
    std::size_t next = 0;
    rows_.keepIf([&](std::size_t i) {
        if (next < rows.size() && rows[next] == i) {
            ++next;
            // The moved-from row stays in its slot until keepIf() overwrites it or cuts it off, so
            // indices hold steady during the pass.
            if (isFetched(rows_.state(i))) rows_.moveRowTo(i, deleted_);
            return false;
        }
        return true;
    });
    if (single)
        notify([](RowBufferObserver& o) { o.rowsRemoved(); });
    else
        notify([](RowBufferObserver& o) { o.resetDone(); });
}

void RowBuffer::deleteAllRows() {
    // Swapping the lists would lose deletions already pending, so that case goes through
    // deleteRows(). So do zero rows, which notify nobody, and one row, which is announced as a
    // plain removal.
    if (rows_.size() <= 1 || !deleted_.empty()) {
        std::vector<std::size_t> all(rows_.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        deleteRows(all);
        return;
    }
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    // The rows themselves become the pending deletions, in their order.
    deleted_.swap(rows_);
    // New rows were never stored, so they have nothing to delete there and are dropped.
    deleted_.keepIf([&](std::size_t i) { return isFetched(deleted_.state(i)); });
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

// Copies the current values, not the originals, and leaves the source rows and their states
// untouched. Positions in `rows` set the order of the copies.
void RowBuffer::copyRowsTo(std::span<const std::size_t> rows, RowBuffer& target,
                           std::size_t before) const {
    assert(&target != this);
    if (rows.empty()) return;
    const std::size_t at = std::min(before, target.rows_.size());
    target.notify([&](RowBufferObserver& o) { o.aboutToInsertRows(at, rows.size()); });
    RowList copies;
    copies.reserve(rows.size());
    for (std::size_t i : rows) {
        RowMarks marks;
        marks.state = RowState::NewModified;
        marks.sourceLine = rows_.sourceLine(i);
        if (const std::string* reason = rows_.reason(i)) marks.setReason(*reason);
        copies.append(rows_.values(i), std::move(marks));
    }
    target.rows_.insert(at, std::move(copies));
    target.notify([](RowBufferObserver& o) { o.rowsInserted(); });
}

// Both buffers announce the change, because one gains rows while the other is emptied. The marks
// are rewritten in the source first, so the rows arrive already new-modified.
void RowBuffer::appendRowsFrom(RowBuffer& source) {
    assert(&source != this);
    if (source.rows_.empty()) return;
    const std::size_t first = rows_.size();
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(first, source.rows_.size()); });
    source.notify([](RowBufferObserver& o) { o.aboutToReset(); });
    for (std::size_t i = 0; i < source.rows_.size(); ++i) {
        RowMarks& marks = source.rows_.marks(i);
        // A new row has no fetched values; a leftover copy would still be returned by original().
        marks.dropOriginal();
        marks.state = RowState::NewModified;
    }
    rows_.insert(first, std::move(source.rows_));
    source.notify([](RowBufferObserver& o) { o.resetDone(); });
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
}

void RowBuffer::reset() {
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    // With their room: a read that follows brings a vector of its own.
    rows_.release();
    forgetDeletions();
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

void RowBuffer::replaceWithFetched(std::vector<PackedRow> rows) {
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    forgetDeletions();
    rows_.adopt(std::move(rows));
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

TextView RowBuffer::deletedOriginal(std::size_t index, int column) const {
    return deleted_.fetchedValues(index).get(column);
}

// Makes the current values the new baseline. Reasons and source lines survive, and rows that have
// them keep the marks vector alive.
void RowBuffer::acceptUpdate() {
    for (std::size_t i = 0; rows_.anyMarks() && i < rows_.size(); ++i) {
        RowMarks& marks = rows_.marks(i);
        // A new row that was never given a value was not written: it stays new.
        if (marks.state == RowState::New) continue;
        // Without this, original() would go on returning the values from before the write.
        marks.dropOriginal();
        marks.state = RowState::Unchanged;
    }
    rows_.dropPlainMarks();
    forgetDeletions();
    for (std::size_t i = 0; i < rows_.size(); ++i) notifyCell(i, -1);
}

// Sends no notification, since the rows on view do not change.
void RowBuffer::acceptDeletions() { forgetDeletions(); }

// With their room: after "全部删除" it is as large as the list was.
void RowBuffer::forgetDeletions() { deleted_.release(); }

// Without marks every row is as fetched and the scan is skipped. A row that is merely New does not
// count.
bool RowBuffer::hasPendingChanges() const {
    if (!deleted_.empty()) return true;
    for (std::size_t i = 0; rows_.anyMarks() && i < rows_.size(); ++i)
        if (rows_.state(i) == RowState::Changed || rows_.state(i) == RowState::NewModified)
            return true;
    return false;
}

void RowBuffer::sort(std::span<const SortKey> keys) {
    if (keys.empty()) return;
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    std::vector<std::uint32_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    // Sorts indices rather than rows, so the rows move just once, in reorder(). The first key
    // whose values differ decides.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const auto& k : keys) {
            const TextView x = rows_.values(a).get(k.column);
            const TextView y = rows_.values(b).get(k.column);
            if (x == y) continue;
            const bool less = !x || (y && *x < *y);
            // Negating is a valid order only because equal values were skipped above. Null against
            // "a" gives less = true, so null comes first ascending and last descending.
            return k.ascending ? less : !less;
        }
        return false;
    });
    rows_.reorder(order);
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

// For "b D, a" and the names {a, b}, the result is column 1 descending, then column 0 ascending.
// Empty parts and unknown names are skipped.
std::vector<SortKey> RowBuffer::parseSort(std::string_view text,
                                          std::span<const std::string_view> names) {
    std::vector<SortKey> keys;
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view part = trimSpaces(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (part.empty()) continue;
        bool ascending = true;
        // Only a last word of A or D in either case is a direction; otherwise the whole part,
        // spaces included, is the name.
        const auto space = part.rfind(' ');
        if (space != std::string_view::npos) {
            const auto dir = part.substr(space + 1);
            if (dir == "A" || dir == "a" || dir == "D" || dir == "d") {
                ascending = dir == "A" || dir == "a";
                part = trimSpaces(part.substr(0, space));
            }
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == part) keys.push_back({static_cast<int>(i), ascending});
    }
    return keys;
}

// Batches nest, and each call needs its endBatch(), or observers stay silent.
void RowBuffer::beginBatch() { ++batchDepth_; }

void RowBuffer::endBatch() {
    if (--batchDepth_ > 0 || !batchTouched_) return;
    // Cleared so that a later batch without changes sends no reset.
    batchTouched_ = false;
    for (auto* o : observers_) o->aboutToReset();
    for (auto* o : observers_) o->resetDone();
}

void RowBuffer::addObserver(RowBufferObserver* o) { observers_.push_back(o); }

void RowBuffer::removeObserver(RowBufferObserver* o) { std::erase(observers_, o); }

}  // namespace zor
