#pragma once
// The department window zord: the rows of 表2 through view d_5 (dw_1), one
// department a line, with "删除" (cb_8), "插入" (cb_2) and "保存" (cb_3); the
// controls keep those names as object names. Its writes go through its own
// view in one transaction each; the main window sees the new departments the
// next time its entry form is clicked.
#include <QPointer>
#include <QWidget>

#include "data/store/views.h"

class QPushButton;
class QTableView;

namespace zor {

class EditorTrackingDelegate;
class Operator;
class RowBufferModel;
class Transaction;

class ZordWindow : public QWidget {
    Q_OBJECT
  public:
    ZordWindow(Operator& op, Transaction& trans, QWidget* parent = nullptr);
    ~ZordWindow() override;

    DataView& departmentView() { return departmentView_; }
    QTableView* table() const { return departmentTable_; }
    long chosenRow() const { return i_row; }
    // SelectRow's highlight of a row (1-based).
    bool isRowSelected(long row) const;
    // AcceptText: writes the name being typed into its row.
    void acceptText();

  public slots:
    void chooseRow(long row);  // dw_1 doubleclicked; 0 = outside the rows
    void insertRow();          // cb_2 "插入"
    void deleteRow();          // cb_8 "删除"
    void save();               // cb_3 "保存"

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void open();

    Operator& op_;
    Transaction& trans_;
    // d_5, shown by dw_1. The model observes its rows: the destructor deletes
    // the children before the view goes.
    DataView departmentView_;
    long i_row = 0;  // the row chosen by a double-click, 1-based; 0 = none

    QTableView* departmentTable_ = nullptr;  // dw_1
    RowBufferModel* model_ = nullptr;
    EditorTrackingDelegate* delegate_ = nullptr;
    QPushButton* deleteButton_ = nullptr;  // cb_8 "删除"
    QPushButton* insertButton_ = nullptr;  // cb_2 "插入"
    QPushButton* saveButton_ = nullptr;    // cb_3 "保存"
};

}  // namespace zor
