#pragma once
// The five views d_1 .. d_5: what each selects, how its columns are shown and
// edited, and what it may write. A DataView holds a view's rows (possibly
// shared with another view) and reads and writes them through a Transaction.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/rows/work_progress.h"
#include "data/tables/schema.h"

namespace zor {

class Transaction;
struct PendingWrite;

inline constexpr std::uint32_t kNavy = 8388608;         // label colour of a required column
inline constexpr std::uint32_t kWindowText = 33554432;  // label colour of an optional column

struct ViewColumn {
    int column;               // index into the table's columns
    std::string_view header;  // grid header text
    int width;                // layout units (1143 of them are 250 pixels)
    EditStyle edit;
    std::string_view label;  // form label text, e.g. "身份证号:"
    bool required = false;   // the save refuses a blank cell in this column
    int tab = 0;             // tab position (0 = takes no focus)

    // The form marks a required column by its label's colour, navy.
    std::uint32_t labelColour() const { return required ? kNavy : kWindowText; }
};

struct ViewDef {
    std::string_view name;  // "d_1"
    const Table* table;
    std::vector<ViewColumn> columns;  // result columns, in table order
    std::string select;               // statement with ? for each argument
    int argumentCount = 0;
    std::vector<int> updateColumns;  // table columns the view writes; empty: read-only
    // The order of the fetched rows, made after the read, so that the store
    // sorts nothing and the rows come the same from every store: ascending by
    // the chineseOrder columns in the Chinese dictionary order, rows equal in
    // them by the tieOrder columns' bytes (ending on the key, so no two rows tie).
    // Both ascending with nulls first.
    std::vector<int> chineseOrder;
    std::vector<int> tieOrder;
    bool updatable() const { return !updateColumns.empty(); }
    const ViewColumn* find(std::string_view columnName) const;
    // The position among the columns of a table column, -1 when the view lacks it.
    int position(int tableColumn) const;
};

const ViewDef& viewD1();  // student list (grid, read-only)
const ViewDef& viewD2();  // query by four criteria (hidden grid)
const ViewDef& viewD3();  // student entry form (writes 表1, columns 1..11)
const ViewDef& viewD4();  // department list (drop-down of 系)
const ViewDef& viewD5();  // department entry form (writes 表2)

// The student columns d_2 compares with its arguments, in argument order.
std::span<const int> queryColumns();
// d_2's arguments for a query by one criterion (a column name such as "姓名"):
// the typed text without the spaces around it as that column's argument, the
// empty text for the others (which matches only an empty text, never null).
std::vector<std::string> queryArguments(std::string_view criterion, std::string_view typed);

class DataView {
  public:
    explicit DataView(const ViewDef& def);
    const ViewDef& def() const { return *def_; }

    RowBuffer& rows() { return *rows_; }
    const RowBuffer& rows() const { return *rows_; }
    // ShareData: this view shows and changes the very rows of `primary`.
    void shareData(DataView& primary) { rows_ = primary.rows_; }

    // SetTransObject: the view reads and writes through this transaction.
    void setTransObject(Transaction& t) { trans_ = &t; }
    Transaction* transaction() const { return trans_; }

    // Runs the view's statement (arguments in order for d_2); the fetched rows,
    // in the view's Chinese order, replace the view's rows as unchanged rows. Returns the row
    // count, or -1 (the rows are then empty).
    long retrieve(std::span<const std::string> arguments = {});
    // The read alone: the rows the statement returns, in the view's Chinese
    // order, leaving the view's rows as they are (so it may run off the window's
    // thread); -1 when it fails. `progress` may stop the read (-1 too).
    long fetch(std::span<const std::string> arguments, std::vector<PackedRow>& out,
               WorkProgress* progress = nullptr);

    // Writes the pending changes in one transaction of its own: deletions, then
    // inserts of new rows given values, then updates of changed rows, each
    // addressed by the key's original value, only the writable columns. Returns
    // 1 and marks every row unchanged on success; -1 after a rollback that
    // leaves every row, state and pending deletion as it was.
    int update();
    // The same writes inside a transaction the caller has begun and will commit;
    // the rows keep their states until the caller calls rows().acceptUpdate().
    bool writePending();
    // Only the pending deletions, inside the caller's transaction; new and
    // changed rows stay pending. The caller calls rows().acceptDeletions() after its commit.
    bool writePendingDeletions();
    // The pending writes as `what` says (pending_writer.h), inside the caller's transaction.
    bool writePending(const PendingWrite& what);

    // A cell by the column's name, as the view's object properties reach it (by
    // number it is rows().get/set). A name the view lacks or a row past the end
    // reads as null and writes nothing (false).
    TextView item(std::size_t row, std::string_view columnName) const;
    bool setItem(std::size_t row, std::string_view columnName, TextView value);
    // The position of a column among the view's columns, -1 when it has none of that name.
    int columnPosition(std::string_view columnName) const;

    // The current row (0-based), or RowBuffer::kEnd when there is none.
    std::size_t currentRow = RowBuffer::kEnd;

  private:
    bool write(bool deletionsOnly);

    const ViewDef* def_;
    std::shared_ptr<RowBuffer> rows_;
    Transaction* trans_ = nullptr;
};

}  // namespace zor
