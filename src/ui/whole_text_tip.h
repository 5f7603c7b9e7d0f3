#pragma once
// Cells and fields too narrow for their text end in "…" or show only a part of
// it; their tooltip then shows the whole text, so nothing on screen is cut
// beyond reach.
#include <QStyledItemDelegate>

class QComboBox;
class QLineEdit;

namespace zor {

// A delegate whose tooltip over a cut cell is the cell's whole text; over a
// cell shown in full it is the model's own tooltip.
class WholeTextTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // True when the cell's text does not fit its place in the view.
    bool isCut(const QAbstractItemView& view, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// True when a line edit's text is wider than the room it has.
bool isCut(const QLineEdit& edit);
// True when a drop-down's current text is wider than the room it shows it in.
bool isCut(const QComboBox& combo);

}  // namespace zor
