#pragma once
// A Qt table model over the rows of one DataView. It never copies rows: every
// cell is read from the RowBuffer when Qt asks for it, so a list of 100,000
// students costs no more than the buffer itself. Code columns show their
// display texts, dates show as yyyy-MM-dd, and the row header marks the rows a
// save would write: "*" a new row holding values, "!" a changed stored row.
#include <QAbstractTableModel>
#include <QString>
#include <algorithm>

#include "data/rows/row_buffer.h"
#include "data/store/views.h"

namespace zor {

class RowBufferModel : public QAbstractTableModel, private RowBufferObserver {
    Q_OBJECT
  public:
    // With `reasonColumns` the model adds "错误原因" (why a check set the row
    // apart) and "行号" (the row's line in the file it came from) after the
    // view's columns; they are notes of the view, never stored.
    RowBufferModel(DataView& view, bool reasonColumns, QObject* parent = nullptr);
    ~RowBufferModel() override;

    DataView& view() const { return view_; }
    const RowBuffer& rows() const { return *rows_; }
    int viewColumnCount() const { return int(view_.def().columns.size()); }

    // Lets the operator type into the cells (the department window).
    void setEditable(bool editable) { editable_ = editable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // While work off the window's thread changes the rows, the model lets go of
    // them: it shows none, reads none and hears nothing; taking them back is a
    // reset to the rows as they then are.
    void letGoOfRows();
    void takeRowsBack();
    bool rowsAway() const { return away_; }
    // Changes of many rows' states or cells (a save marking every row stored)
    // reach the view as one change over the rows touched, not one a row.
    void holdCellNotices();
    void releaseCellNotices();

    // The text a cell shows: a code's display text, a date's day, or the value.
    static QString displayText(const ViewDef& def, int viewColumn, TextView value);
    // The row header: the row number and the mark of its state.
    static QString rowMark(RowState state);

  signals:
    // Rows were added, removed or replaced.
    void rowsChanged();
    // One cell's value changed (not sent for changes of a row's state alone).
    void valueChanged(int row, int column);

  private:
    void aboutToInsertRows(std::size_t first, std::size_t count) override;
    void rowsInserted() override;
    void aboutToRemoveRows(std::size_t first, std::size_t count) override;
    void rowsRemoved() override;
    void aboutToReset() override;
    void resetDone() override;
    void cellChanged(std::size_t row, int column) override;

    DataView& view_;
    RowBuffer* rows_;
    bool reasonColumns_;
    bool editable_ = false;
    bool away_ = false;
    // The rows whose notices are held, first to last: of the states, of the cells.
    struct HeldRows {
        bool any = false;
        std::size_t first = 0, last = 0;
        void add(std::size_t row) {
            first = any ? std::min(first, row) : row;
            last = any ? std::max(last, row) : row;
            any = true;
        }
    };
    bool holding_ = false;
    HeldRows heldStates_, heldCells_;
};

}  // namespace zor
