#include "ui/cell_grid.h"

#include <QApplication>
#include <QKeyEvent>

namespace zor {

namespace {
// Ctrl+Tab forward, Ctrl+Shift+Tab (Ctrl+Backtab) back; 0 for any other key.
int controlTabDirection(const QKeyEvent& key) {
    if (!(key.modifiers() & Qt::ControlModifier)) return 0;
    if (key.key() == Qt::Key_Backtab ||
        (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier)))
        return -1;
    return key.key() == Qt::Key_Tab ? 1 : 0;
}
}  // namespace

CellGrid::CellGrid(QWidget* parent) : QTableView(parent) { setTabKeyNavigation(true); }

bool CellGrid::isEdgeCell(bool last) const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model()) return false;
    if (last)
        return current.row() == model()->rowCount() - 1 &&
               current.column() == model()->columnCount() - 1;
    return current.row() == 0 && current.column() == 0;
}

// The walk stops at the edges instead of wrapping round; an invalid index lets
// Qt pass the Tab on to the next control.
QModelIndex CellGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if ((action == MoveNext && isEdgeCell(true)) || (action == MovePrevious && isEdgeCell(false)))
        return {};
    return QTableView::moveCursor(action, modifiers);
}

void CellGrid::keyPressEvent(QKeyEvent* event) {
    if (const int direction = controlTabDirection(*event)) {
        leave(direction > 0);
        return;
    }
    QTableView::keyPressEvent(event);
}

bool CellGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTableView::edit(index, trigger, event)) return false;
    // The delegate takes any Tab in its editor for a step to the next cell; a
    // filter installed after its own hears the keys first.
    QWidget* editor = QApplication::focusWidget();
    if (state() == EditingState && editor && viewport()->isAncestorOf(editor))
        editor->installEventFilter(this);
    return true;
}

// Ctrl+Tab in an editor takes its text and leaves the grid.
bool CellGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        viewport()->isAncestorOf(static_cast<QWidget*>(watched))) {
        if (const int direction = controlTabDirection(*static_cast<QKeyEvent*>(event))) {
            auto* editor = static_cast<QWidget*>(watched);
            while (editor->parentWidget() != viewport()) editor = editor->parentWidget();
            commitData(editor);
            QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
            leave(direction > 0);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// Tab in the editor of the last cell (Shift+Tab in the first) takes the text,
// closes the editor and leaves the grid.
void CellGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool leaves = (hint == QAbstractItemDelegate::EditNextItem && isEdgeCell(true)) ||
                        (hint == QAbstractItemDelegate::EditPreviousItem && isEdgeCell(false));
    QTableView::closeEditor(editor, leaves ? QAbstractItemDelegate::NoHint : hint);
    if (leaves) leave(hint == QAbstractItemDelegate::EditNextItem);
}

void CellGrid::leave(bool forward) {
    // The scroll area's own step, not the grid's cell walk.
    QAbstractScrollArea::focusNextPrevChild(forward);
}

}  // namespace zor
