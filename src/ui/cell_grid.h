#pragma once
// An editable grid that the Tab key walks cell by cell without trapping the
// focus: Tab from the last cell and Shift+Tab from the first go on to the
// window's next or previous control, as Ctrl+Tab and Ctrl+Shift+Tab do from
// any cell, typing or not.
#include <QTableView>

namespace zor {

class CellGrid : public QTableView {
    Q_OBJECT
  public:
    explicit CellGrid(QWidget* parent = nullptr);

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    // Gives the focus to the control before or after the grid.
    void leave(bool forward);
    bool isEdgeCell(bool last) const;
};

}  // namespace zor
