/*
 * Stores rows as a vector of values and a parallel vector of marks that is either empty or exactly
 * as long. Operations that add a row with something to record first fill in default marks for the
 * rows already there, and release() gives back the memory of both. A row's notes are allocated
 * only while it has originals or a reason to keep.
 */
#include "data/rows/row_list.h"

#include <algorithm>
#include <iterator>

namespace zor {

// Overwrites any earlier copy, so call it only on the first change.
void RowMarks::keepOriginal(const PackedRow& values) {
    if (!notes) notes = std::make_unique<RowNotes>();
    notes->original = values;
}

// Freeing the notes when no reason is left lets asFetched() become true again.
void RowMarks::dropOriginal() {
    if (!notes) return;
    notes->original = PackedRow();
    if (notes->reason.empty()) notes.reset();
}

void RowMarks::setReason(std::string reason) {
    // An empty reason frees the notes unless they still hold the originals.
    if (reason.empty() && !(notes && notes->original.allocated())) {
        notes.reset();
        return;
    }
    if (!notes) notes = std::make_unique<RowNotes>();
    notes->reason = std::move(reason);
}

void RowList::adopt(std::vector<PackedRow> rows) {
    values_ = std::move(rows);
    // Swapping with a temporary frees the memory, which clear() would keep.
    std::vector<RowMarks>().swap(marks_);
}

void RowList::reserve(std::size_t rows) {
    values_.reserve(rows);
    if (!marks_.empty()) marks_.reserve(rows);
}

void RowList::append(PackedRow values, RowMarks marks) {
    // Must precede the push to values_, because makeMarks() sizes marks by the current row count:
    // 3 rows get 3 marks, then both vectors grow to 4.
    if (!marks_.empty() || !marks.asFetched()) {
        makeMarks();
        marks_.push_back(std::move(marks));
    }
    values_.push_back(std::move(values));
}

void RowList::insert(std::size_t at, PackedRow values, RowMarks marks) {
    const auto where = static_cast<std::ptrdiff_t>(at);
    if (!marks_.empty() || !marks.asFetched()) {
        makeMarks();
        marks_.insert(marks_.begin() + where, std::move(marks));
    }
    values_.insert(values_.begin() + where, std::move(values));
}

void RowList::insert(std::size_t at, RowList&& rows) {
    if (rows.empty()) return;
    if (empty()) {  // (the rows themselves, without moving them one by one)
        swap(rows);
        // After the swap, `rows` holds this list's old spare room.
        rows.release();
        return;
    }
    const auto where = static_cast<std::ptrdiff_t>(at);
    // If either list has marks, both need them to stay parallel.
    if (anyMarks() || rows.anyMarks()) {
        makeMarks();
        rows.makeMarks();
        marks_.insert(marks_.begin() + where, std::make_move_iterator(rows.marks_.begin()),
                      std::make_move_iterator(rows.marks_.end()));
    }
    values_.insert(values_.begin() + where, std::make_move_iterator(rows.values_.begin()),
                   std::make_move_iterator(rows.values_.end()));
    rows.release();
}

void RowList::moveRowTo(std::size_t row, RowList& to) {
    // The source row keeps its place, and the caller must drop it.
    to.append(std::move(values_[row]), marks_.empty() ? RowMarks{} : std::move(marks_[row]));
}

// `order` must name each row once, since a repeated index would find a row already moved from. {2,
// 0, 1} turns a, b, c into c, a, b.
void RowList::reorder(std::span<const std::uint32_t> order) {
    std::vector<PackedRow> values;
    values.reserve(order.size());
    for (std::uint32_t i : order) values.push_back(std::move(values_[i]));
    values_ = std::move(values);
    if (marks_.empty()) return;
    std::vector<RowMarks> marks;
    marks.reserve(order.size());
    for (std::uint32_t i : order) marks.push_back(std::move(marks_[i]));
    marks_ = std::move(marks);
}

void RowList::release() {
    std::vector<PackedRow>().swap(values_);
    std::vector<RowMarks>().swap(marks_);
}

void RowList::swap(RowList& other) noexcept {
    values_.swap(other.values_);
    marks_.swap(other.marks_);
}

// A single row with a source line, say, keeps the marks of all rows.
void RowList::dropPlainMarks() {
    if (std::all_of(marks_.begin(), marks_.end(), [](const RowMarks& m) { return m.asFetched(); }))
        std::vector<RowMarks>().swap(marks_);
}

}  // namespace zor
