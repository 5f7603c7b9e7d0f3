#pragma once
// What the operator changed in the entry rows since the last save, to be taken
// back newest first (Ctrl+Z). One edit is what leaving one field changed in
// its row: the field itself and whatever the entry checks wrote with it. The
// history follows rows as others are inserted or removed before them, forgets
// the edits of a removed row, and is emptied when the rows are replaced.
#include <cstddef>
#include <optional>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/text/value.h"

namespace zor {

struct CellBefore {
    int column;
    Text value;
};

struct RowEdit {
    std::size_t row = 0;
    int field = -1;                  // the field that was left
    std::vector<CellBefore> before;  // the cells it changed, with their old values
};

class EditHistory : private RowBufferObserver {
  public:
    EditHistory() = default;
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;
    ~EditHistory() override;

    // The rows it records; null lets go of them. Either way the history is emptied.
    void attach(RowBuffer* rows);
    bool attached() const { return rows_ != nullptr; }
    // Just before the operator's change of `field` in `row` is written: what
    // the row holds now is what an undo restores.
    void beginEdit(std::size_t row, int field);
    // Takes the newest edit back: its cells get their old values again.
    // nullopt when there is nothing to take back.
    std::optional<RowEdit> undo();
    bool canUndo();
    std::size_t size();
    void clear();

  private:
    // The edit begun last becomes a step once it changed something.
    void settle();

    void aboutToInsertRows(std::size_t first, std::size_t count) override;
    void rowsInserted() override {}
    void aboutToRemoveRows(std::size_t first, std::size_t count) override;
    void rowsRemoved() override {}
    void aboutToReset() override {}
    void resetDone() override;
    void cellChanged(std::size_t, int) override {}

    RowBuffer* rows_ = nullptr;
    std::vector<RowEdit> steps_;
    struct Pending {
        std::size_t row;
        int field;
        std::vector<Text> values;
    };
    std::optional<Pending> pending_;
};

}  // namespace zor
