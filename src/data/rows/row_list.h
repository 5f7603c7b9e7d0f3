#pragma once
// The rows a RowBuffer holds (or its pending deletions) as two parallel
// vectors: each row's values, and what else a row may have (its state, the
// line of the file it came from, its notes). The second stays empty while
// every row is as fetched, so that a fetch's vector of rows is taken over as
// it came: a million fetched rows cost 8 bytes each beside their text, not 24,
// and are never copied into records of their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/rows/packed_row.h"

namespace zor {

enum class RowState : std::uint8_t {
    Unchanged,    // fetched, not changed since
    Changed,      // fetched and changed
    New,          // inserted, no value given yet
    NewModified,  // inserted, imported or copied in, with values
};

inline bool isFetched(RowState s) { return s == RowState::Unchanged || s == RowState::Changed; }

// What few rows have: the values as fetched, once a fetched row changed, and
// why a check set the row apart.
struct RowNotes {
    PackedRow original;
    std::string reason;
};

// A row's state and notes; the default is a row as fetched.
struct RowMarks {
    std::unique_ptr<RowNotes> notes;
    int sourceLine = 0;
    RowState state = RowState::Unchanged;

    bool asFetched() const { return !notes && sourceLine == 0 && state == RowState::Unchanged; }
    // The values as fetched, where they differ from `values`.
    const PackedRow& fetchedValues(const PackedRow& values) const {
        return notes && notes->original.allocated() ? notes->original : values;
    }
    void keepOriginal(const PackedRow& values);
    void dropOriginal();
    const std::string* reason() const {
        return notes && !notes->reason.empty() ? &notes->reason : nullptr;
    }
    void setReason(std::string reason);
};
static_assert(sizeof(RowMarks) <= 16);

class RowList {
  public:
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    std::size_t capacity() const { return values_.capacity(); }

    const PackedRow& values(std::size_t row) const { return values_[row]; }
    PackedRow& values(std::size_t row) { return values_[row]; }
    RowState state(std::size_t row) const {
        return marks_.empty() ? RowState::Unchanged : marks_[row].state;
    }
    int sourceLine(std::size_t row) const { return marks_.empty() ? 0 : marks_[row].sourceLine; }
    const std::string* reason(std::size_t row) const {
        return marks_.empty() ? nullptr : marks_[row].reason();
    }
    const PackedRow& fetchedValues(std::size_t row) const {
        return marks_.empty() ? values_[row] : marks_[row].fetchedValues(values_[row]);
    }
    // A row's marks to change; every row gets its own from then on.
    RowMarks& marks(std::size_t row) {
        makeMarks();
        return marks_[row];
    }
    bool anyMarks() const { return !marks_.empty(); }

    // Every row as fetched: the vector itself becomes the rows.
    void adopt(std::vector<PackedRow> rows);
    void reserve(std::size_t rows);
    void append(PackedRow values, RowMarks marks);
    void insert(std::size_t at, PackedRow values, RowMarks marks);
    // Inserts all of `rows` before `at`; `rows` is left empty.
    void insert(std::size_t at, RowList&& rows);
    // Appends row `row` and leaves it moved from here.
    void moveRowTo(std::size_t row, RowList& to);
    // Keeps the rows `keep` says yes to, in their order.
    template <typename Keep>
    void keepIf(Keep keep);
    // The rows in the order given: order[i] is the row that goes to place i.
    void reorder(std::span<const std::uint32_t> order);
    // Drops the rows and their room.
    void release();
    void swap(RowList& other) noexcept;
    // Forgets the marks when none says more than "as fetched".
    void dropPlainMarks();

  private:
    void makeMarks() {
        if (marks_.empty()) marks_.resize(values_.size());
    }

    std::vector<PackedRow> values_;
    std::vector<RowMarks> marks_;  // empty, or one for each row
};

template <typename Keep>
void RowList::keepIf(Keep keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!keep(i)) continue;
        if (out != i) {
            values_[out] = std::move(values_[i]);
            if (!marks_.empty()) marks_[out] = std::move(marks_[i]);
        }
        ++out;
    }
    values_.resize(out);
    if (!marks_.empty()) marks_.resize(out);
}

}  // namespace zor
