#pragma once
// The grid of view d_1: one student a line, the headers and relative widths
// of d_1, and under the 系 and 年级 columns the two counts "记录数N" (rows with
// an identity number) and "人数N" (distinct identity numbers).
#include <QWidget>
#include <optional>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/store/views.h"
#include "exchange/student_counts.h"
#include "ui/list_order_model.h"

class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace zor {

class RowBufferModel;

class StudentListView : public QWidget {
    Q_OBJECT
  public:
    StudentListView(DataView& view, bool reasonColumns, QWidget* parent = nullptr);
    // A list closed as a window of its own hides its table first, whose header
    // then still calls on the list: the children go while the list is whole.
    ~StudentListView() override;

    QTableView* table() const { return table_; }
    RowBufferModel* model() const { return model_; }
    // What the table shows: the rows in their shown order, those the find text matches.
    ListOrderModel* order() const { return order_; }

    // The rows shown in the order of `column` (a view column), ascending, or
    // descending when already ascending by it; the header shows the arrow.
    void sortBy(int column);
    // The find field above the table: opened with the focus in it, closed and
    // emptied (every row shown again), the focus back in the table.
    void openFind();
    void closeFind();
    QLineEdit* findField() const { return find_; }
    // "显示 n / N" under the list while a find text hides rows.
    QString shownCountText() const;

    // Column widths to the rows' texts, the widths of the view in all: a
    // narrow column gives its room to one whose texts are cut. Not once the
    // operator has set a width (by hand, or remembered from before).
    void fitColumnsToContent();
    // The widths the operator set (none while the list fits them itself).
    QList<int> columnWidths() const;
    void setColumnWidths(const QList<int>& widths);

    // Enter and Space on a row do what a double-click does.
    void setKeysChooseRows(bool on) { keysChooseRows_ = on; }

    // Row numbers count from 1, 0 meaning none, as the window's commands use them.
    long currentRow() const;
    void scrollToRow(long row);
    // SelectRow: highlight one row on or off; row 0 means every row.
    void selectRow(long row, bool on);
    bool isRowSelected(long row) const;
    // The rows the operator picked out (0-based, ascending): the highlighted
    // ones, or else the current one; none when there is neither.
    std::vector<std::size_t> chosenRows() const;

    // While work off the window's thread changes the rows, the list lets go of
    // them and shows a picture of itself as it last was; it takes them back as
    // they then stand, with their counts when the work made them already.
    void letGoOfRows();
    void takeRowsBack(std::optional<PeopleIdCounts> counts = std::nullopt);

    // The texts under the 系 and 年级 columns.
    QString recordCountText() const;
    QString personCountText() const;

  signals:
    // A double-click: the row under the pointer, 0 when there is none.
    void doubleClicked(long row);
    // Enter or Space on the current row (with setKeysChooseRows).
    void rowChosenByKey(long row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateCounts() const;
    void showCounts(const PeopleIdCounts& counts) const;
    void scheduleCounts();
    void placeCounts();
    void updateShownCount();
    // Shows the rows in `order`; a long list is arranged off the window's thread.
    void showInOrder(const ListOrderModel::Order& order);
    // The buffer's row (from 1) of a row the table shows, and back; 0 / invalid for none.
    long bufferRow(const QModelIndex& shown) const;
    QModelIndex shownIndex(long row, int column = 0) const;

    DataView& view_;
    QTableView* table_;
    RowBufferModel* model_;
    ListOrderModel* order_;
    QLineEdit* find_;
    QTimer* findPause_;
    QWidget* footer_;
    QLabel* compute1_;
    QLabel* compute2_;
    QLabel* shownCount_;
    std::vector<int> designWidths_;  // the view's widths, in pixels
    bool widthsSetByOperator_ = false;
    bool settingWidths_ = false;
    bool keysChooseRows_ = false;
    QLabel* picture_ = nullptr;  // the list as it was while its rows are away
    mutable bool countsDirty_ = true;
    bool countsScheduled_ = false;
};

}  // namespace zor
