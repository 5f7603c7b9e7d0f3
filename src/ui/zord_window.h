#pragma once
// The department window zord: the rows of 表2 through view d_5, one department
// a line, with "删除", "插入" and "保存". Its writes go through its own view in
// one transaction each; the main window sees the new departments the next time
// its entry form is clicked.
#include <QPointer>
#include <QWidget>

#include "data/views.h"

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

    DataView& dw1() { return dw1_; }
    QTableView* table() const { return dw_1; }
    QPushButton* button(int number) const;
    long chosenRow() const { return i_row; }  // i_row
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
    std::string withReason(std::string_view text) const;

    Operator& op_;
    Transaction& trans_;
    DataView dw1_;
    long i_row = 0;

    QTableView* dw_1 = nullptr;
    RowBufferModel* model_ = nullptr;
    EditorTrackingDelegate* delegate_ = nullptr;
    QPushButton* cb_8 = nullptr;
    QPushButton* cb_2 = nullptr;
    QPushButton* cb_3 = nullptr;
};

}  // namespace zor
