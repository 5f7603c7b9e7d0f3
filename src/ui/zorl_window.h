#pragma once
// The main window zorl, "学生信息采集": the entry form dw_1 (d_3) and the
// student list dw_2 (d_1) showing one set of rows, the erroneous list dw_4, the
// hidden query view dw_3, the query row and the command buttons. Each command
// is a slot of its own; the commands live in the zorl_*.cpp files by topic.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "data/views.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace zor {

class EntryForm;
class Operator;
class StudentListView;
class Transaction;
class ZordWindow;

class ZorlWindow : public QWidget {
    Q_OBJECT
  public:
    ZorlWindow(Operator& op, Transaction& trans, QWidget* parent = nullptr);
    ~ZorlWindow() override;

    // The views: dw_1 (entry form) and dw_2 (list) share one set of rows.
    DataView& dw1() { return dw1_; }
    DataView& dw2() { return dw2_; }
    DataView& dw3() { return dw3_; }
    DataView& dw4() { return dw4_; }
    DataView& stateChild() { return stateChild_; }
    EntryForm* entryForm() const { return dw_1; }
    StudentListView* studentList() const { return dw_2; }
    StudentListView* errorList() const { return dw_4; }
    // cb_1 .. cb_17 (the numbers the window gives its buttons); null for a number it lacks.
    QPushButton* button(int number) const;
    // The department window while it is open, else null.
    ZordWindow* departmentWindow() const;

    // Window state.
    long chosenRow() const { return i_row; }             // i_row
    long criterion() const { return l_item; }            // l_item
    const std::string& saveMode() const { return l_s; }  // l_s
    const std::string& defaultDepartment() const { return ls_xi; }
    const std::string& defaultGrade() const { return ls_nianji; }

    // True when closing would lose something: a new row holding a value beyond
    // the defaults, a changed stored row, or a pending deletion.
    bool hasUnsavedRows() const;

    // What the batch check does at its end: relabel the list and enable "保存".
    void enableSaveAfterCheck();

    // The printer setup dialog of "打印": true when the operator confirms it.
    // The window shows the system's dialog; tests put their own in its place.
    std::function<bool(QPrinter&)> printerSetup;

  public slots:
    void insertRow();                 // cb_2 "插入"
    void clearScreen();               // cb_6 "清屏"
    void listAll();                   // cb_1 "查询全部"
    void save();                      // cb_3 "保存"
    void deleteRow();                 // cb_8 "删除"
    void deleteAll();                 // cb_12 "全部删除"
    void query();                     // cb_7 "查询"
    void chooseCriterion(int index);  // ddlb_1 selectionchanged (0-based index)
    void chooseRow(long row);         // dw_2 doubleclicked
    void refreshDepartments();        // dw_1 clicked
    void checkRows();                 // cb_14 "数据校验"
    void importFile();                // cb_9 "导入文件"
    void exportStudents();            // cb_11 "导出文件"
    void exportErrors();              // cb_17 "导出有误信息"
    void printList();                 // cb_10 "打印"
    void openDepartments();           // cb_13 "系信息维护"

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void buildLayout();
    void open();
    void setDefaults(std::size_t row);
    void checkEnteredField(int column, const QString& text);
    void exportList(DataView& list);
    // Writes only the pending deletions of dw_1, in one transaction; the other
    // pending rows wait for the checked save. False after a rollback.
    bool writeDeletions();
    // The message of a failed write: the command's words, then the database's.
    std::string withReason(std::string_view text) const;

    Operator& op_;
    Transaction& trans_;

    DataView dw1_;
    DataView dw2_;
    DataView dw3_;
    DataView dw4_;
    DataView stateChild_;

    // Instance variables of the window.
    long i_row = 0;
    long l_item = 1;
    std::string ls_xi;
    std::string ls_nianji;
    std::string l_s;

    // Controls, named as the window names them.
    QPushButton* cb_17 = nullptr;
    StudentListView* dw_4 = nullptr;
    QPushButton* cb_14 = nullptr;
    QPushButton* cb_13 = nullptr;
    QPushButton* cb_12 = nullptr;
    QPushButton* cb_11 = nullptr;
    QPushButton* cb_10 = nullptr;
    QPushButton* cb_9 = nullptr;
    QPushButton* cb_8 = nullptr;
    QComboBox* ddlb_1 = nullptr;
    QLabel* st_1 = nullptr;
    QLineEdit* sle_2 = nullptr;
    QPushButton* cb_7 = nullptr;
    QWidget* dw_3 = nullptr;
    QPushButton* cb_6 = nullptr;
    StudentListView* dw_2 = nullptr;
    QPushButton* cb_4 = nullptr;
    QPushButton* cb_3 = nullptr;
    QPushButton* cb_2 = nullptr;
    QPushButton* cb_1 = nullptr;
    EntryForm* dw_1 = nullptr;
    QGroupBox* gb_1 = nullptr;
    QGroupBox* gb_2 = nullptr;
    QGroupBox* gb_3 = nullptr;
    QGroupBox* gb_4 = nullptr;

    QPointer<ZordWindow> zord_;
};

}  // namespace zor
