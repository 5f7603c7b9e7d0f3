#include "ui/zord_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/operator.h"
#include "data/transaction.h"
#include "ui/failure_message.h"
#include "ui/row_buffer_model.h"
#include "ui/window_font.h"

namespace zor {

// Remembers the editor open in the grid, so that a command can take its text.
class EditorTrackingDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
        editor_ = e;
        return e;
    }
    QWidget* openEditor() const { return editor_; }

  private:
    mutable QPointer<QWidget> editor_;
};

ZordWindow::ZordWindow(Operator& op, Transaction& trans, QWidget* parent)
    : QWidget(parent), op_(op), trans_(trans), dw1_(viewD5()) {
    setObjectName("zord");
    setWindowTitle(QStringLiteral("Untitled"));
    setFont(windowFont());

    dw_1 = new QTableView(this);
    dw_1->setObjectName("dw_1");
    model_ = new RowBufferModel(dw1_, false, this);
    model_->setEditable(true);
    dw_1->setModel(model_);
    delegate_ = new EditorTrackingDelegate(dw_1);
    dw_1->setItemDelegate(delegate_);
    // Typing starts editing; a double-click chooses the row instead.
    dw_1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    dw_1->setSelectionMode(QAbstractItemView::NoSelection);
    dw_1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dw_1->horizontalHeader()->setStretchLastSection(true);
    dw_1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dw_1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    dw_1->viewport()->installEventFilter(this);

    cb_8 = new QPushButton(QStringLiteral("删除"), this);
    cb_8->setObjectName("cb_8");
    cb_2 = new QPushButton(QStringLiteral("插入"), this);
    cb_2->setObjectName("cb_2");
    cb_3 = new QPushButton(QStringLiteral("保存"), this);
    cb_3->setObjectName("cb_3");
    for (QPushButton* b : {cb_8, cb_2, cb_3}) b->setAutoDefault(false);
    connect(cb_8, &QPushButton::clicked, this, &ZordWindow::deleteRow);
    connect(cb_2, &QPushButton::clicked, this, &ZordWindow::insertRow);
    connect(cb_3, &QPushButton::clicked, this, &ZordWindow::save);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cb_8);
    buttons->addWidget(cb_2);
    buttons->addWidget(cb_3);
    auto* main = new QVBoxLayout(this);
    main->addWidget(dw_1, 1);
    main->addLayout(buttons);
    // Tab positions: dw_1 10, 保存 20, 插入 30, 删除 40.
    QWidget::setTabOrder(dw_1, cb_3);
    QWidget::setTabOrder(cb_3, cb_2);
    QWidget::setTabOrder(cb_2, cb_8);

    resize(280, 320);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    open();
}

void ZordWindow::open() {
    dw1_.setTransObject(trans_);
    dw1_.retrieve();
    dw1_.rows().insertRow();
}

QPushButton* ZordWindow::button(int number) const {
    return findChild<QPushButton*>(QStringLiteral("cb_%1").arg(number), Qt::FindDirectChildrenOnly);
}

bool ZordWindow::isRowSelected(long row) const {
    if (row < 1 || row > model_->rowCount()) return false;
    return dw_1->selectionModel()->isRowSelected(int(row - 1), {});
}

void ZordWindow::acceptText() {
    if (QWidget* editor = delegate_->openEditor()) {
        emit delegate_->commitData(editor);
        emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ZordWindow::chooseRow(long row) {
    const int n = model_->rowCount();
    QItemSelectionModel* sel = dw_1->selectionModel();
    const bool inRows = row >= 1 && row <= n;
    if (inRows) {
        const QModelIndex i = model_->index(int(row - 1), 0);
        sel->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        dw_1->scrollTo(i);
    }
    sel->clearSelection();
    // Row 0 highlights every row, as SelectRow does.
    if (row == 0 && n > 0)
        sel->select(QItemSelection(model_->index(0, 0), model_->index(n - 1, 0)),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    else if (inRows)
        sel->select(model_->index(int(row - 1), 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    i_row = row;
}

void ZordWindow::insertRow() {
    const std::size_t count = dw1_.rows().insertRow();
    const QModelIndex i = model_->index(int(count), 0);
    dw_1->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    dw_1->scrollTo(i);
}

void ZordWindow::deleteRow() {
    if (i_row == 0) return;
    acceptText();
    dw1_.rows().deleteRow(std::size_t(i_row - 1));
    i_row -= 1;
    if (dw1_.update() == 1)
        op_.message("", "删除成功");
    else
        op_.message("", withReason("删除失败"));
}

void ZordWindow::save() {
    acceptText();
    if (dw1_.update() == 1)
        op_.message("", "保存成功");
    else
        op_.message("", withReason("保存失败"));
}

std::string ZordWindow::withReason(std::string_view text) const {
    return zor::withReason(text, trans_.SQLErrText);
}

bool ZordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dw_1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QModelIndex i = dw_1->indexAt(me->position().toPoint());
        chooseRow(i.isValid() ? long(i.row()) + 1 : 0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zor
