#pragma once
// The grid of view d_1: one student a line, the headers and relative widths
// of d_1, and under the 系 and 年级 columns the two counts "记录数N" (rows with
// an identity number) and "人数N" (distinct identity numbers).
#include <QWidget>
#include <optional>
#include <vector>

#include "data/row_buffer.h"
#include "data/views.h"
#include "exchange/student_counts.h"

class QLabel;
class QTableView;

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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateCounts() const;
    void showCounts(const PeopleIdCounts& counts) const;
    void scheduleCounts();
    void placeCounts();

    DataView& view_;
    QTableView* table_;
    RowBufferModel* model_;
    QWidget* footer_;
    QLabel* compute1_;
    QLabel* compute2_;
    QLabel* picture_ = nullptr;  // the list as it was while its rows are away
    mutable bool countsDirty_ = true;
    bool countsScheduled_ = false;
};

}  // namespace zor
