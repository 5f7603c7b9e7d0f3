/*
 * Builds the main window, wires its controls to the command slots and keeps the helpers those
 * commands share. The constructor joins the rows of the form and the student list, makes the
 * controls, lays them out and then opens the database views. A command that changes rows in the
 * background lets go of them first and takes them back afterwards, also after a failure. Row
 * numbers towards the form and the lists are 1-based, with 0 for none, while the row buffers count
 * from 0. Commands that would drop unsaved rows, and closing the window, ask the operator through
 * one shared question.
 */
#include "ui/zorl_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/connlocaldb.h"
#include "app/ini_profile.h"
#include "app/operator.h"
#include "data/rows/chinese_order.h"
#include "data/store/transaction.h"
#include "data/tables/entry_rows.h"
#include "data/tables/schema.h"
#include "ui/background_work.h"
#include "ui/delete_children_first.h"
#include "ui/entry_form.h"
#include "ui/failure_message.h"
#include "ui/named_combo_accessible.h"
#include "ui/screen_fit.h"
#include "ui/student_list_view.h"
#include "ui/window_font.h"
#include "ui/zord_window.h"

namespace zor {

namespace {
// The length goes along because a string_view need not end in a null character.
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The criteria of the query, as the drop-down holds them; it shows them sorted
// in the Chinese order the lists use (年级, 身份证号, 系, 姓名).
QStringList sortedCriteria() {
    // The sorted order gives l_item its meaning: query() looks the criterion up again by its
    // position in the drop-down. With the order named above, choosing 系 gives index 2 and l_item
    // 3, and itemText(2) finds 系 again.
    std::vector<std::string> items;
    for (int c : queryColumns()) items.emplace_back(studentTable().columns[std::size_t(c)].name);
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return compareChinese(a, b) < 0;
    });
    QStringList list;
    for (const auto& s : items) list << fromUtf8(s);
    return list;
}
}  // namespace

// The order of the steps matters: the layout places controls that must exist by then, and open()
// writes to the form and the save button.
ZorlWindow::ZorlWindow(Operator& op, Transaction& trans, QWidget* parent)
    : QWidget(parent),
      op_(op),
      trans_(trans),
      entryView_(viewD3()),
      studentView_(viewD1()),
      queryView_(viewD2()),
      errorView_(viewD1()),
      departmentView_(viewD4()) {
    installNamedComboAccessibility();
    // ShareData before any control shows the rows: dw_2 lists dw_1's very rows.
    studentView_.shareData(entryView_);
    buildControls();
    buildLayout();
    open();
}

// The members, and so the views, are destroyed before the QWidget base gets to delete its
// children. Left to the base, the form and the lists would outlive the rows they observe.
ZorlWindow::~ZorlWindow() {
    // This window has no parent, so nothing else deletes it while it is open. Once closed it has
    // deleted itself, and the QPointer is null.
    if (departmentWindow_) delete departmentWindow_.data();
    deleteChildrenFirst(*this);
}

void ZorlWindow::buildControls() {
    setObjectName("zorl");
    setWindowTitle(QStringLiteral("学生信息采集"));
    setFont(windowFont());
    setAttribute(Qt::WA_QuitOnClose, true);

    // With a null shortcut the button gets neither key nor tooltip; otherwise the tooltip names
    // the key, as in "保存 (Alt+S)".
    auto makeButton = [this](const char* name, const QString& text, const char* shortcut) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        if (shortcut) {
            // The key does what a click does: the field being edited gives up
            // its text (and has it checked) before the command runs, and a
            // text the form refuses keeps the command from running. The key
            // belongs to the window, not the button: a disabled button's key
            // is still taken, and does nothing, instead of reaching the field
            // with the focus as a typed letter.
            auto* key = new QShortcut(QKeySequence(QString::fromLatin1(shortcut)), this);
            // entryForm_ is read when the key is pressed, not here, so buttons may be made before
            // the form is.
            connect(key, &QShortcut::activated, b, [this, b] {
                if (!b->isEnabled() || !b->isVisible()) return;
                if (!entryForm_->acceptText()) return;
                b->setFocus(Qt::ShortcutFocusReason);
                b->click();
            });
            b->setToolTip(text + QStringLiteral(" (") + QString::fromLatin1(shortcut) +
                          QStringLiteral(")"));
        }
        return b;
    };

    // Declaration order of the window.
    exportErrorsButton_ = makeButton("cb_17", QStringLiteral("导出有误信息"), nullptr);
    errorList_ = new StudentListView(errorView_, true, this);
    errorList_->setObjectName("dw_4");
    errorList_->table()->setAccessibleName(QStringLiteral("有误学生信息列表"));
    checkButton_ = makeButton("cb_14", QStringLiteral("数据校验"), "Alt+V");
    departmentsButton_ = makeButton("cb_13", QStringLiteral("系信息维护"), nullptr);
    deleteAllButton_ = makeButton("cb_12", QStringLiteral("全部删除"), "Alt+L");
    exportButton_ = makeButton("cb_11", QStringLiteral("导出文件"), nullptr);
    printButton_ = makeButton("cb_10", QStringLiteral("打印"), "Alt+P");
    statsButton_ = makeButton("cb_18", QStringLiteral("统计"), "Alt+T");
    importButton_ = makeButton("cb_9", QStringLiteral("导入文件"), "Alt+O");
    deleteButton_ = makeButton("cb_8", QStringLiteral("删除"), "Alt+D");
    criterionList_ = new QComboBox(this);
    criterionList_->setObjectName("ddlb_1");
    criterionList_->addItems(sortedCriteria());
    // Adding items to an empty combo box selects the first one, so the choice is cleared again.
    // The signal is connected only further down, so l_item stays 1: a query with nothing chosen
    // uses the first criterion shown.
    criterionList_->setCurrentIndex(-1);
    criterionList_->setAccessibleName(QStringLiteral("查询条件"));
    equalsLabel_ = new QLabel(QStringLiteral("等于"), this);
    equalsLabel_->setObjectName("st_1");
    queryText_ = new QLineEdit(this);
    queryText_->setObjectName("sle_2");
    queryText_->setAccessibleName(QStringLiteral("查询内容"));
    equalsLabel_->setBuddy(queryText_);
    queryButton_ = makeButton("cb_7", QStringLiteral("查询"), nullptr);
    // The query view is never shown; it only fetches rows.
    queryGrid_ = new QWidget(this);
    queryGrid_->setObjectName("dw_3");
    queryGrid_->hide();
    clearButton_ = makeButton("cb_6", QStringLiteral("清屏"), "Alt+C");
    // studentView_ shares the rows of entryView_, so this list and the entry form show the same
    // students. The erroneous list above has rows of its own.
    studentList_ = new StudentListView(studentView_, false, this);
    studentList_->setObjectName("dw_2");
    studentList_->table()->setAccessibleName(QStringLiteral("学生基本信息列表"));
    studentList_->setKeysChooseRows(true);
    closeButton_ = makeButton("cb_4", QStringLiteral("关闭"), "Alt+X");
    saveButton_ = makeButton("cb_3", QStringLiteral("保存"), "Alt+S");
    insertButton_ = makeButton("cb_2", QStringLiteral("插入"), "Alt+I");
    listAllButton_ = makeButton("cb_1", QStringLiteral("查询全部"), "Alt+A");
    entryForm_ = new EntryForm(entryView_, op_, this);
    entryForm_->setObjectName("dw_1");
    formGroup_ = new QGroupBox(QStringLiteral("学生基本信息"), this);
    formGroup_->setObjectName("gb_1");
    listGroup_ = new QGroupBox(QStringLiteral("学生基本信息"), this);
    listGroup_->setObjectName("gb_2");
    queryGroup_ = new QGroupBox(QStringLiteral("查询条件"), this);
    queryGroup_->setObjectName("gb_3");
    // The layout does not place this frame; shown, it would lie over the controls in the window's
    // top left corner.
    queryGroup_->hide();
    errorGroup_ = new QGroupBox(QStringLiteral("有误学生信息"), this);
    errorGroup_->setObjectName("gb_4");

    // Connected last, so that filling and setting up the controls above starts no command.
    connect(listAllButton_, &QPushButton::clicked, this, &ZorlWindow::listAll);
    connect(insertButton_, &QPushButton::clicked, this, &ZorlWindow::insertRow);
    connect(saveButton_, &QPushButton::clicked, this, &ZorlWindow::save);
    // close() goes through closeEvent(), so this button asks about unsaved rows just as the title
    // bar's does.
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(clearButton_, &QPushButton::clicked, this, &ZorlWindow::clearScreen);
    connect(queryButton_, &QPushButton::clicked, this, &ZorlWindow::query);
    connect(deleteButton_, &QPushButton::clicked, this, &ZorlWindow::deleteRow);
    connect(importButton_, &QPushButton::clicked, this, &ZorlWindow::importFile);
    connect(printButton_, &QPushButton::clicked, this, &ZorlWindow::printList);
    connect(statsButton_, &QPushButton::clicked, this, &ZorlWindow::showStatistics);
    connect(exportButton_, &QPushButton::clicked, this, &ZorlWindow::exportStudents);
    connect(deleteAllButton_, &QPushButton::clicked, this, &ZorlWindow::deleteAll);
    connect(departmentsButton_, &QPushButton::clicked, this, &ZorlWindow::openDepartments);
    connect(checkButton_, &QPushButton::clicked, this, &ZorlWindow::checkRows);
    connect(exportErrorsButton_, &QPushButton::clicked, this, &ZorlWindow::exportErrors);
    connect(criterionList_, &QComboBox::currentIndexChanged, this, &ZorlWindow::chooseCriterion);
    connect(queryText_, &QLineEdit::returnPressed, this, &ZorlWindow::query);
    connect(studentList_, &StudentListView::doubleClicked, this, &ZorlWindow::chooseRow);
    connect(studentList_, &StudentListView::rowChosenByKey, this, &ZorlWindow::chooseRowByKey);
    // Ctrl+Z takes back the last change of a row; a field being typed in keeps
    // the key for its own typing (entry_form.h).
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this,
            &ZorlWindow::undoLastChange);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this,
            &ZorlWindow::findInList);
    connect(entryForm_, &EntryForm::clicked, this, &ZorlWindow::refreshDepartments);
    connect(entryForm_, &EntryForm::itemChanged, this, &ZorlWindow::checkEnteredField);
    // A double-click in the erroneous list does nothing; its context menu (the
    // right button, the menu key or Shift+F10) moves the rows picked out back.
    QTableView* errorTable = errorList_->table();
    errorTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With this policy the table offers its own actions as the context menu, so adding the action
    // below is enough to fill it.
    errorTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    moveBackAction_ = new QAction(QStringLiteral("移回学生列表"), errorTable);
    errorTable->addAction(moveBackAction_);
    connect(moveBackAction_, &QAction::triggered, this, &ZorlWindow::moveErrorsBack);
}

// Needs the controls of buildControls(). Adding a widget to a group's layout makes it that group's
// child, so the form and the lists end up owned by their frames, which the window owns in turn.
void ZorlWindow::buildLayout() {
    auto* top = new QHBoxLayout;
    // Stretches of 1 and 2 put the button a third of the way along the free width: of 300 spare
    // pixels, 100 go to its left and 200 to its right.
    top->addStretch(1);
    top->addWidget(departmentsButton_);
    top->addStretch(2);

    auto* formBox = new QVBoxLayout(formGroup_);
    formBox->setContentsMargins(6, 4, 6, 6);
    formBox->addWidget(entryForm_);

    auto* queryRow = new QHBoxLayout;
    queryRow->addSpacing(24);
    queryRow->addWidget(criterionList_, 3);
    queryRow->addWidget(equalsLabel_);
    queryRow->addWidget(queryText_, 3);
    queryRow->addWidget(queryButton_);
    queryRow->addStretch(1);

    auto* listBox = new QVBoxLayout(listGroup_);
    listBox->setContentsMargins(6, 4, 6, 6);
    listBox->addWidget(studentList_);
    auto* listSide = new QVBoxLayout;
    listSide->addSpacing(40);
    listSide->addWidget(exportButton_);
    listSide->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(listGroup_, 1);
    listRow->addLayout(listSide);

    auto* errorBox = new QVBoxLayout(errorGroup_);
    errorBox->setContentsMargins(6, 4, 6, 6);
    errorBox->addWidget(errorList_);
    auto* errorSide = new QVBoxLayout;
    errorSide->addSpacing(40);
    errorSide->addWidget(exportErrorsButton_);
    errorSide->addStretch(1);
    auto* errorRow = new QHBoxLayout;
    errorRow->addWidget(errorGroup_, 1);
    errorRow->addLayout(errorSide);

    // The operator shares the height between the two lists.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("lists");
    // Neither list can be dragged shut.
    splitter_->setChildrenCollapsible(false);
    for (QLayout* pane : {static_cast<QLayout*>(listRow), static_cast<QLayout*>(errorRow)}) {
        // A splitter takes widgets, not layouts, so each row of list and side button gets a plain
        // widget to hold it.
        auto* holder = new QWidget(splitter_);
        pane->setContentsMargins(0, 0, 0, 0);
        holder->setLayout(pane);
        splitter_->addWidget(holder);
    }

    // Left to right along the bottom edge.
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b :
         {printButton_, statsButton_, deleteButton_, listAllButton_, insertButton_, checkButton_,
          saveButton_, importButton_, deleteAllButton_, clearButton_, closeButton_})
        bottom->addWidget(b);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 4, 10, 8);
    main->addLayout(top);
    main->addWidget(formGroup_);
    main->addLayout(queryRow);
    // The only part with a stretch, so extra height goes to the two lists and not to the form or
    // the button rows.
    main->addWidget(splitter_, 1);
    main->addLayout(bottom);

    // The window's tab order: by tab position, ties in declaration order; the
    // entry form orders its own fields.
    const std::vector<int> fields = entryForm_->tabOrder();
    // The chain starts at the form's last field, so the form must have at least one.
    QWidget* previous = entryForm_->field(fields.back());
    for (QWidget* w : std::initializer_list<QWidget*>{
             studentList_->table(), closeButton_, saveButton_, listAllButton_, checkButton_,
             importButton_, clearButton_, insertButton_, printButton_, statsButton_, deleteButton_,
             criterionList_, queryButton_, exportButton_, exportErrorsButton_, errorList_->table(),
             deleteAllButton_, queryText_, departmentsButton_}) {
        // Each call links one pair only; moving previous along makes the pairs a chain.
        QWidget::setTabOrder(previous, w);
        previous = w;
    }

    // The default size comes first, so that a saved place can replace it; where none fits a
    // screen, this one stays. The splitter needs both its panes by now for its saved state to
    // apply.
    fitToScreen(*this, QSize(720, 720));
    restoreLayout();
}

// Views get their transaction before anything is read through them. The blank row and the INI
// values must both be there before setDefaults(0) fills that row.
void ZorlWindow::open() {
    entryView_.setTransObject(trans_);
    queryView_.setTransObject(trans_);
    entryView_.rows().insertRow();
    // (dw_2 shares dw_1's rows since construction.)
    departmentView_.setTransObject(trans_);
    refreshDepartments();
    const auto ini = findProfileFile(std::filesystem::current_path(), "tavikon.INI");
    // A missing entry leaves an empty default.
    ls_xi = profileString(ini, "configer", "xi", "");
    ls_nianji = profileString(ini, "configer", "nianji", "");
    setDefaults(0);
    // Saving waits until the batch check has run; enableSaveAfterCheck() turns the button on.
    saveButton_->setEnabled(false);
    // Attached only now, so that Ctrl+Z does not reach back to the blank row and its defaults.
    history_.attach(&entryView_.rows());
    if (localDatabaseRefusesWrites()) markReadOnly();
    // The operator starts typing at once.
    entryForm_->focusFirstField();
}

// Replaces the whole title, so its wording must follow the one set in buildControls(). Only the
// title changes here; no command is switched off.
void ZorlWindow::markReadOnly() { setWindowTitle(QStringLiteral("学生信息采集（只读）")); }

// The row is 0-based and must exist. The unsaved-row checks compare with the same
// newRowDefaults(), which is why a row holding only these values does not count as unsaved.
void ZorlWindow::setDefaults(std::size_t row) {
    for (const CellDefault& d : newRowDefaults(ls_xi, ls_nianji))
        entryView_.rows().set(row, d.column, d.value);
}

// Read again on each click in the form, so that changes made in the department window reach its
// choices. Null names are left out.
void ZorlWindow::refreshDepartments() {
    departmentView_.retrieve();
    QStringList names;
    const RowBuffer& rows = departmentView_.rows();
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        if (const TextView v = rows.get(r, 0)) names << fromUtf8(*v);
    entryForm_->setDepartments(names);
}

// Takes a 1-based row: a double-click on the third student gives 3, and the form goes to that row.
// Row 0 with false clears every highlight, so it has to come before the new one is set.
void ZorlWindow::chooseRow(long row) {
    entryForm_->scrollToRow(row);
    studentList_->selectRow(0, false);
    studentList_->selectRow(row, true);
    i_row = row;
}

// The focus moves into the form, so that the operator can go on without the mouse.
void ZorlWindow::chooseRowByKey(long row) {
    chooseRow(row);
    entryForm_->focusFirstField();
}

// A row number kept after the rows were replaced would point at a different student.
void ZorlWindow::forgetChosenRow() {
    i_row = 0;
    studentList_->selectRow(0, false);
}

// Brings the highlight back in line with i_row, and scrolls to it. With no row chosen it only
// clears.
void ZorlWindow::highlightChosenRow() {
    studentList_->selectRow(0, false);
    if (i_row <= 0) return;
    studentList_->selectRow(i_row, true);
    studentList_->scrollToRow(i_row);
}

// Must be followed by takeRowsBack(), directly or through reportFailure(); until then the form,
// the student list and the history are cut off from the rows.
void ZorlWindow::letGoOfRows(bool errorsToo) {
    // The work replaces or moves the rows: what was changed in them before
    // can no longer be taken back.
    history_.attach(nullptr);
    entryForm_->letGoOfRows();
    studentList_->letGoOfRows();
    if (errorsToo) errorList_->letGoOfRows();
}

// Counts not handed over are made afresh by the list. The erroneous list is taken back each time,
// even when letGoOfRows() left it alone.
void ZorlWindow::takeRowsBack(std::optional<PeopleIdCounts> students,
                              std::optional<PeopleIdCounts> errors) {
    entryForm_->takeRowsBack();
    studentList_->takeRowsBack(students);
    errorList_->takeRowsBack(errors);
    // (a failure before the rows were let go leaves the history as it was)
    if (!history_.attached()) history_.attach(&entryView_.rows());
}

// May also be called when the rows were never let go, as after the first read of query(). The rows
// come back before the message opens, so the lists behind it show them again.
bool ZorlWindow::reportFailure(const WorkEnd& end, std::string_view what) {
    if (!end.failed()) return false;
    takeRowsBack(std::nullopt, std::nullopt);  // counted afresh
    op_.message("", std::string(what) + "：" + end.failure);
    return true;
}

// Static and without window state, so background work can call it; query() does, which spares the
// window's thread the counting.
PeopleIdCounts ZorlWindow::countsOf(const RowBuffer& rows) {
    return countPeopleIds(rows, studentTable().keyColumn);
}

ZordWindow* ZorlWindow::departmentWindow() const { return departmentWindow_.data(); }

void ZorlWindow::openDepartments() {
    // At most one such window exists: a second click brings the open one to the front.
    if (departmentWindow_) {
        departmentWindow_->show();
        departmentWindow_->raise();
        departmentWindow_->activateWindow();
        return;
    }
    // A top-level window of its own: the main window stays usable beside it.
    departmentWindow_ = new ZordWindow(op_, trans_);
    // Closing deletes the window and so empties the QPointer; the next click then builds a new
    // one.
    departmentWindow_->setAttribute(Qt::WA_DeleteOnClose);
    departmentWindow_->show();
}

bool ZorlWindow::hasUnsavedRows() const {
    // The qualifier is needed: inside the class the plain name means this method.
    return zor::hasUnsavedRows(entryView_.rows(), newRowDefaults(ls_xi, ls_nianji));
}

// Asks only when something would be lost. With 2 unsaved entry rows and 3 erroneous ones,
// errorsToo makes the question name 5 rows; without it, 2.
bool ZorlWindow::confirmDiscard(bool errorsToo) {
    std::size_t count = unsavedRowCount(entryView_.rows(), newRowDefaults(ls_xi, ls_nianji));
    // A text still being typed is a row's change too.
    if (count == 0 && entryForm_->hasUnacceptedText()) count = 1;
    // The erroneous rows were never stored: they are there to be corrected.
    if (errorsToo) count += errorView_.rows().rowCount();
    if (count == 0) return true;
    return op_.question("", "有 " + std::to_string(count) + " 行尚未保存，是否放弃？");
}

// Refusing keeps the window open with nothing changed. The layout is stored only once closing is
// certain, while the window and its lists still exist.
void ZorlWindow::closeEvent(QCloseEvent* event) {
    if (!confirmDiscard(true)) {
        event->ignore();
        return;
    }
    saveLayout();
    event->accept();
}

void ZorlWindow::undoLastChange() {
    // Empty when there is nothing left to take back.
    const std::optional<RowEdit> edit = history_.undo();
    if (!edit) return;
    // The operator sees the row and the field the change is taken back in.
    const long row = long(edit->row) + 1;
    entryForm_->scrollToRow(row);
    studentList_->scrollToRow(row);
    // A negative field means the change was not in one field, so the focus stays where it is.
    if (edit->field >= 0) entryForm_->field(edit->field)->setFocus(Qt::OtherFocusReason);
}

void ZorlWindow::findInList() {
    QWidget* focus = QApplication::focusWidget();
    // The erroneous list is searched only when the focus is inside it. Any other focus, or none at
    // all, means the student list.
    StudentListView* list = errorList_->isAncestorOf(focus) ? errorList_ : studentList_;
    list->openFind();
}

// Reads the transaction's current error text, so call it before another statement can replace that
// text.
std::string ZorlWindow::withReason(std::string_view text) const {
    return zor::withReason(text, trans_.SQLErrText);
}

}  // namespace zor
