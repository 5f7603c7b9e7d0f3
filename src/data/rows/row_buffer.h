#pragma once
// Rows held by one or more views, with the row states the commands rely on:
// a fetched row is unchanged or changed and keeps its original values; an
// inserted, imported or copied row is new (and "new, modified" once it was
// given any value); a deleted fetched row waits in the pending deletions until
// the next successful update. Views that share rows share one RowBuffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/packed_row.h"
#include "data/rows/row_list.h"
#include "data/text/value.h"

namespace zor {

struct SortKey {
    int column;
    bool ascending = true;
};

// Observers hear about every change, so that each view showing the rows stays current.
class RowBufferObserver {
  public:
    virtual ~RowBufferObserver() = default;
    virtual void aboutToInsertRows(std::size_t first, std::size_t count) = 0;
    virtual void rowsInserted() = 0;
    virtual void aboutToRemoveRows(std::size_t first, std::size_t count) = 0;
    virtual void rowsRemoved() = 0;
    virtual void aboutToReset() = 0;
    virtual void resetDone() = 0;
    // A cell's value changed, or (column -1) the row's state or notes changed.
    virtual void cellChanged(std::size_t row, int column) = 0;
};

class RowBuffer {
  public:
    static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);

    explicit RowBuffer(int columnCount);
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    int columnCount() const { return columns_; }
    std::size_t rowCount() const { return rows_.size(); }

    TextView get(std::size_t row, int column) const;
    // The row's first out.size() cells in one pass (PackedRow::views).
    void views(std::size_t row, std::span<TextView> out) const { rows_.values(row).views(out); }
    // Every cell of the row (or of its original values) in one pass, into `room`.
    std::span<const TextView> cells(std::size_t row, std::vector<TextView>& room) const {
        return walk(rows_.values(row), room);
    }
    std::span<const TextView> originalCells(std::size_t row, std::vector<TextView>& room) const {
        return walk(rows_.fetchedValues(row), room);
    }
    void prefetch(std::size_t row) const { rows_.values(row).prefetch(); }
    // Sets a cell; a fetched row becomes changed (its original values are kept),
    // a new row becomes new-modified. Setting the value a cell already has changes nothing.
    void set(std::size_t row, int column, TextView value);
    RowState state(std::size_t row) const { return rows_.state(row); }
    // The value as fetched (the current value for rows that were never fetched).
    TextView original(std::size_t row, int column) const;
    std::vector<Text> rowValues(std::size_t row) const;

    // View-only notes of a row: why a check set it apart, and the line of the
    // file it came from (0 when none). They travel with copies and are never stored.
    const std::string& reason(std::size_t row) const;
    void setReason(std::size_t row, std::string reason);
    int sourceLine(std::size_t row) const { return rows_.sourceLine(row); }
    void setSourceLine(std::size_t row, int line);

    // Inserts an empty new row before `before` (kEnd appends); returns its index.
    std::size_t insertRow(std::size_t before = kEnd);
    // Appends rows with values, as an import does: each is new-modified.
    void appendRows(std::vector<std::vector<Text>> rows, std::span<const int> sourceLines = {});
    // Appends one new-modified row (cells past columnCount() are ignored, missing
    // ones null); observers hear of each row, so bulk appends go in a batch.
    void appendRow(std::span<const TextView> cells, int sourceLine = 0);
    // Deletes one row: a fetched row becomes a pending deletion, a new row is dropped.
    // An index past the end deletes nothing.
    void deleteRow(std::size_t row);
    // Deletes many rows at once (ascending, distinct indices), in linear time.
    void deleteRows(std::span<const std::size_t> rows);
    // Deletes every row, as deleteRows() of all of them does, without a list of
    // their indices and, when no deletion is pending, without moving the rows.
    void deleteAllRows();
    // Copies rows into another buffer before `before` (kEnd or past the end appends);
    // the copies are new-modified there, with their notes.
    void copyRowsTo(std::span<const std::size_t> rows, RowBuffer& target,
                    std::size_t before = kEnd) const;
    // Moves every row of `source` (a buffer of its own, say one an import filled
    // on another thread) to the end of this one, as new-modified rows with their
    // notes, without copying their values; `source` is left empty.
    void appendRowsFrom(RowBuffer& source);
    // Drops every row and every pending deletion.
    void reset();
    // Replaces every row by fetched rows (unchanged), dropping pending deletions;
    // the vector itself becomes the rows (no copy, no record per row).
    void replaceWithFetched(std::vector<PackedRow> rows);

    // Pending deletions, with their original values.
    std::size_t deletedCount() const { return deleted_.size(); }
    TextView deletedOriginal(std::size_t index, int column) const;

    // After a successful write: every written row unchanged, its values now the
    // originals, pending deletions forgotten. A new row never given a value was
    // not written and stays new.
    void acceptUpdate();
    // After the pending deletions alone were written: forgets them, leaving the
    // state of every row in hand as it was.
    void acceptDeletions();
    // True when something would be written (a changed row, a pending deletion or
    // a new row that was given values).
    bool hasPendingChanges() const;

    // Stable sort; nulls first in ascending order.
    void sort(std::span<const SortKey> keys);
    // Parses a sort text such as "身份证号 A, 姓名 D" against column names.
    static std::vector<SortKey> parseSort(std::string_view text,
                                          std::span<const std::string_view> columnNames);

    // Many changes as one: observers hear a single reset at the end.
    void beginBatch();
    void endBatch();

    void addObserver(RowBufferObserver* o);
    void removeObserver(RowBufferObserver* o);

  private:
    void notifyCell(std::size_t row, int column);
    std::span<const TextView> walk(const PackedRow& r, std::vector<TextView>& room) const {
        room.resize(static_cast<std::size_t>(columns_));
        r.views(room);
        return room;
    }
    void forgetDeletions();
    template <typename F>
    void notify(F f);

    int columns_;
    RowList rows_;
    RowList deleted_;
    std::vector<RowBufferObserver*> observers_;
    int batchDepth_ = 0;
    bool batchTouched_ = false;
};

}  // namespace zor
