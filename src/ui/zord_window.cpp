/*
 * Shows the department rows in an editable grid and writes changes back through departmentView_.
 * The constructor builds grid, model and buttons, then open() fetches the rows. A double-click on
 * the viewport reaches chooseRow through the event filter and sets i_row, the 1-based row that
 * deleteRow later takes. Both deleteRow and save first bring the text still being typed into the
 * rows, then call update() and report how it went.
 */
#include "ui/zord_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/operator.h"
#include "data/store/transaction.h"
#include "ui/cell_grid.h"
#include "ui/delete_children_first.h"
#include "ui/failure_message.h"
#include "ui/row_buffer_model.h"
#include "ui/screen_fit.h"
#include "ui/whole_text_tip.h"
#include "ui/window_font.h"

namespace zor {

// Remembers the editor open in the grid, so that a command can take its text.
class EditorTrackingDelegate : public WholeTextTipDelegate {
  public:
    using WholeTextTipDelegate::WholeTextTipDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* e = WholeTextTipDelegate::createEditor(parent, option, index);
        editor_ = e;
        return e;
    }
    // A closed editor may outlive its closing a while; it holds no text to take.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Another cell's editor may already be open when an old one is destroyed, so the pointer
        // is cleared for its own editor alone.
        if (editor == editor_) editor_ = nullptr;
        WholeTextTipDelegate::destroyEditor(editor, index);
    }
    QWidget* openEditor() const { return editor_; }

  private:
    // Mutable because Qt declares the overridden methods const; a QPointer because it turns null
    // by itself if the editor is deleted some other way.
    mutable QPointer<QWidget> editor_;
};

ZordWindow::ZordWindow(Operator& op, Transaction& trans, QWidget* parent)
    : QWidget(parent), op_(op), trans_(trans), departmentView_(viewD5()) {
    setObjectName("zord");
    setWindowTitle(QStringLiteral("Untitled"));
    setFont(windowFont());

    // Tab walks the cells and leaves from the last one (Ctrl+Tab from any).
    departmentTable_ = new CellGrid(this);
    departmentTable_->setObjectName("dw_1");
    model_ = new RowBufferModel(departmentView_, false, this);
    model_->setEditable(true);
    departmentTable_->setModel(model_);
    // setItemDelegate takes no ownership; the table as parent is what deletes the delegate.
    delegate_ = new EditorTrackingDelegate(departmentTable_);
    departmentTable_->setItemDelegate(delegate_);
    // Typing starts editing; a double-click chooses the row instead.
    departmentTable_->setEditTriggers(QAbstractItemView::SelectedClicked |
                                      QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed);
    // A plain click moves the current cell without highlighting anything. The highlight is set
    // from code, through the selection model, which this mode does not restrict.
    departmentTable_->setSelectionMode(QAbstractItemView::NoSelection);
    departmentTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    departmentTable_->horizontalHeader()->setStretchLastSection(true);
    departmentTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    departmentTable_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // Mouse events of a scroll area arrive at its viewport, so a filter on the table itself would
    // miss the double-click.
    departmentTable_->viewport()->installEventFilter(this);

    deleteButton_ = new QPushButton(QStringLiteral("删除"), this);
    deleteButton_->setObjectName("cb_8");
    insertButton_ = new QPushButton(QStringLiteral("插入"), this);
    insertButton_->setObjectName("cb_2");
    saveButton_ = new QPushButton(QStringLiteral("保存"), this);
    saveButton_->setObjectName("cb_3");
    for (QPushButton* b : {deleteButton_, insertButton_, saveButton_}) b->setAutoDefault(false);
    connect(deleteButton_, &QPushButton::clicked, this, &ZordWindow::deleteRow);
    connect(insertButton_, &QPushButton::clicked, this, &ZordWindow::insertRow);
    connect(saveButton_, &QPushButton::clicked, this, &ZordWindow::save);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton_);
    buttons->addWidget(insertButton_);
    buttons->addWidget(saveButton_);
    auto* main = new QVBoxLayout(this);
    main->addWidget(departmentTable_, 1);
    main->addLayout(buttons);
    // Tab positions: dw_1 10, 保存 20, 插入 30, 删除 40.
    QWidget::setTabOrder(departmentTable_, saveButton_);
    QWidget::setTabOrder(saveButton_, insertButton_);
    QWidget::setTabOrder(insertButton_, deleteButton_);

    fitToScreen(*this, QSize(280, 320));
    open();
}

ZordWindow::~ZordWindow() { deleteChildrenFirst(*this); }

void ZordWindow::open() {
    // The transaction is set before retrieve(), which reads through it. The row inserted
    // afterwards gives the operator a blank line to type in.
    departmentView_.setTransObject(trans_);
    departmentView_.retrieve();
    departmentView_.rows().insertRow();
}

// Row 1 asks for model row 0; 0 and numbers past the last row give false.
bool ZordWindow::isRowSelected(long row) const {
    if (row < 1 || row > model_->rowCount()) return false;
    return departmentTable_->selectionModel()->isRowSelected(int(row - 1), {});
}

// Commit comes before close: the view copies the editor's text into the model on the first signal
// and lets go of the editor on the second. NoHint keeps the view from opening the next cell. With
// no editor open nothing happens.
void ZordWindow::acceptText() {
    if (QWidget* editor = delegate_->openEditor()) {
        emit delegate_->commitData(editor);
        emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ZordWindow::chooseRow(long row) {
    const int n = model_->rowCount();
    QItemSelectionModel* sel = departmentTable_->selectionModel();
    const bool inRows = row >= 1 && row <= n;
    if (inRows) {
        const QModelIndex i = model_->index(int(row - 1), 0);
        // NoUpdate moves the current cell and leaves the highlight to the lines below.
        sel->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        departmentTable_->scrollTo(i);
    }
    // Select adds to what is highlighted, so the former highlight has to go first.
    sel->clearSelection();
    // Row 0 highlights every row, as SelectRow does.
    if (row == 0 && n > 0)
        sel->select(QItemSelection(model_->index(0, 0), model_->index(n - 1, 0)),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    else if (inRows)
        sel->select(model_->index(int(row - 1), 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row 0 is stored as well: a double-click outside the rows highlights them all yet leaves none
    // chosen, and deleteRow then returns at once.
    i_row = row;
}

// The new row becomes the current one, ready for typing, but i_row stays as it was: inserting does
// not choose a row for "删除".
void ZordWindow::insertRow() {
    const std::size_t count = departmentView_.rows().insertRow();
    const QModelIndex i = model_->index(int(count), 0);
    departmentTable_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    departmentTable_->scrollTo(i);
}

void ZordWindow::deleteRow() {
    if (i_row == 0) return;
    // The open editor may belong to the very row about to go, so it is closed while that row still
    // exists.
    acceptText();
    departmentView_.rows().deleteRow(std::size_t(i_row - 1));
    // With row 3 chosen, index 2 is deleted and row 2 becomes the chosen one.
    i_row -= 1;
    // The next "删除" takes the row the operator now sees highlighted.
    departmentTable_->selectionModel()->clearSelection();
    // After row 1 is deleted i_row is 0, and chooseRow(0) would highlight all the rows; skipping
    // it leaves none highlighted, and "删除" does nothing until a row is chosen again.
    if (i_row > 0) chooseRow(i_row);
    if (departmentView_.update() == 1)
        op_.message("", "删除成功");
    else
        reportWriteFailure(op_, "删除失败", trans_);
}

// Without acceptText a name still in its editor would be missing from what update() writes.
void ZordWindow::save() {
    acceptText();
    if (departmentView_.update() == 1)
        op_.message("", "保存成功");
    else
        reportWriteFailure(op_, "保存失败", trans_);
}

bool ZordWindow::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the window deletes its children the table is
    // already half gone when its viewport hears of its own end.
    if (event->type() == QEvent::MouseButtonDblClick && watched == departmentTable_->viewport()) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The event's position is relative to the viewport, as indexAt expects. Model row 4
        // becomes row 5; a point outside the cells becomes 0.
        const QModelIndex i = departmentTable_->indexAt(me->position().toPoint());
        chooseRow(i.isValid() ? long(i.row()) + 1 : 0);
        // The event stops here, so the table does not handle the double-click a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zor
