#pragma once
// The main window zorl, "学生信息采集": the entry form (dw_1, view d_3) and the
// student list (dw_2, d_1) showing one set of rows, the erroneous list (dw_4,
// d_1), the hidden query view (dw_3, d_2), the query row and the command
// buttons. The controls keep the window's names as object names. Each command
// is a slot of its own; the commands live in the zorl_*.cpp files by topic.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "data/rows/edit_history.h"
#include "data/store/views.h"
#include "exchange/student_counts.h"
#include "exchange/workbook_writer.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace zor {

class EntryForm;
class Operator;
class StudentListView;
struct PrintHeading;
class Transaction;
class ZordWindow;
struct WorkEnd;

class ZorlWindow : public QWidget {
    Q_OBJECT
  public:
    ZorlWindow(Operator& op, Transaction& trans, QWidget* parent = nullptr);
    ~ZorlWindow() override;

    // The views: the entry form and the student list share one set of rows.
    DataView& entryView() { return entryView_; }
    DataView& studentView() { return studentView_; }
    DataView& queryView() { return queryView_; }
    DataView& errorView() { return errorView_; }
    DataView& departmentView() { return departmentView_; }
    EntryForm* entryForm() const { return entryForm_; }
    StudentListView* studentList() const { return studentList_; }
    StudentListView* errorList() const { return errorList_; }
    // The department window while it is open, else null.
    ZordWindow* departmentWindow() const;

    // Window state.
    long chosenRow() const { return i_row; }
    long criterion() const { return l_item; }
    const std::string& saveMode() const { return l_s; }
    const std::string& defaultDepartment() const { return ls_xi; }
    const std::string& defaultGrade() const { return ls_nianji; }

    // True when closing would lose something: a new row holding a value beyond
    // the defaults, a changed stored row, or a pending deletion.
    bool hasUnsavedRows() const;
    // Before a command that drops the rows in hand (and with `errorsToo` the
    // erroneous ones): true when nothing unsaved would go, or the operator
    // agrees to "有 N 行尚未保存，是否放弃？".
    bool confirmDiscard(bool errorsToo);
    // The history Ctrl+Z takes changes back from.
    EditHistory& editHistory() { return history_; }
    QSplitter* splitter() const { return splitter_; }

    // What the batch check does at its end: relabel the list and enable "保存".
    void enableSaveAfterCheck();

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
    void showStatistics();            // cb_18 "统计"
    void openDepartments();           // cb_13 "系信息维护"
    void moveErrorsBack();            // dw_4 context menu "移回学生列表"
    void undoLastChange();            // Ctrl+Z
    void findInList();                // Ctrl+F

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void buildLayout();
    void open();
    void setDefaults(std::size_t row);
    // Highlights the row i_row names, and only that one.
    void highlightChosenRow();
    // After the rows were replaced: no row is chosen, none highlighted.
    void forgetChosenRow();
    // Enter or Space on a row of the student list: a double-click, then the form.
    void chooseRowByKey(long row);
    void previewList();
    PrintHeading printHeading() const;
    void markReadOnly();
    // The window's size and place, the splitter and the lists' column widths,
    // as the operator left them (restored only where they fit the screen).
    void restoreLayout();
    void saveLayout() const;
    void checkEnteredField(int column, const QString& text);
    void exportList(DataView& list, ExportLayout layout);
    // Work off the window's thread that changes the entry rows (and with
    // `errorsToo` the erroneous rows): the form and the lists let go of them
    // meanwhile, the lists showing a picture of themselves, and take them back
    // after it, with the counts the work made of them (counted here when none).
    // Nothing else touches the rows meanwhile: the work's dialog is modal.
    void letGoOfRows(bool errorsToo);
    void takeRowsBack(std::optional<PeopleIdCounts> students,
                      std::optional<PeopleIdCounts> errors = std::nullopt);
    // The counts under a list of these rows (made on any thread).
    static PeopleIdCounts countsOf(const RowBuffer& rows);
    // After work in the background that failed: the form and the lists take
    // back the rows (as far as the work got) and the operator hears `what`
    // and the failure ("数据校验失败：内存不足"). False when the work did not fail.
    bool reportFailure(const WorkEnd& end, std::string_view what);
    // Writes only the pending deletions of the entry rows, in one transaction;
    // the other pending rows wait for the checked save. False after a rollback.
    bool writeDeletions();
    // The message of a failed write: the command's words, then the database's.
    std::string withReason(std::string_view text) const;

    Operator& op_;
    Transaction& trans_;

    // The child widgets observe these rows: the destructor deletes the
    // children before the views go.
    DataView entryView_;       // d_3, shown by dw_1; its rows are the list's
    DataView studentView_;     // d_1, shown by dw_2
    DataView queryView_;       // d_2, read through the hidden dw_3
    DataView errorView_;       // d_1, shown by dw_4
    DataView departmentView_;  // d_4, state_child: the choices of 系

    // Instance variables of the window.
    long i_row = 0;         // the row chosen in a list, 1-based; 0 = none
    long l_item = 1;        // the query criterion's position in the shown (sorted) list
    std::string ls_xi;      // default 系 of a new row, from tavikon.INI
    std::string ls_nianji;  // default 年级 of a new row, from tavikon.INI
    std::string l_s;  // "1" after a query, "2" after "查询全部"; no effect: "保存" never reads it

    // Controls, in the window's declaration order, each with the window's name.
    QPushButton* exportErrorsButton_ = nullptr;  // cb_17 "导出有误信息"
    StudentListView* errorList_ = nullptr;       // dw_4
    QPushButton* checkButton_ = nullptr;         // cb_14 "数据校验"
    QPushButton* departmentsButton_ = nullptr;   // cb_13 "系信息维护"
    QPushButton* deleteAllButton_ = nullptr;     // cb_12 "全部删除"
    QPushButton* exportButton_ = nullptr;        // cb_11 "导出文件"
    QPushButton* printButton_ = nullptr;         // cb_10 "打印"
    QPushButton* statsButton_ = nullptr;         // cb_18 "统计"
    QPushButton* importButton_ = nullptr;        // cb_9 "导入文件"
    QPushButton* deleteButton_ = nullptr;        // cb_8 "删除"
    QComboBox* criterionList_ = nullptr;         // ddlb_1
    QLabel* equalsLabel_ = nullptr;              // st_1 "等于"
    QLineEdit* queryText_ = nullptr;             // sle_2
    QPushButton* queryButton_ = nullptr;         // cb_7 "查询"
    QWidget* queryGrid_ = nullptr;               // dw_3, hidden
    QPushButton* clearButton_ = nullptr;         // cb_6 "清屏"
    StudentListView* studentList_ = nullptr;     // dw_2
    QPushButton* closeButton_ = nullptr;         // cb_4 "关闭"
    QPushButton* saveButton_ = nullptr;          // cb_3 "保存"
    QPushButton* insertButton_ = nullptr;        // cb_2 "插入"
    QPushButton* listAllButton_ = nullptr;       // cb_1 "查询全部"
    EntryForm* entryForm_ = nullptr;             // dw_1
    QGroupBox* formGroup_ = nullptr;             // gb_1, frames dw_1
    QGroupBox* listGroup_ = nullptr;             // gb_2, frames dw_2
    QGroupBox* queryGroup_ = nullptr;            // gb_3, hidden
    QGroupBox* errorGroup_ = nullptr;            // gb_4, frames dw_4
    QAction* moveBackAction_ = nullptr;          // dw_4's "移回学生列表"
    QSplitter* splitter_ = nullptr;              // between the two lists

    EditHistory history_;

    QPointer<ZordWindow> departmentWindow_;
};

}  // namespace zor
