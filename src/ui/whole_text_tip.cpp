/*
 * Decides whether a text is wider or taller than the place it is drawn in, by asking the widget's
 * current style for that place and measuring the text in the widget's font. The delegate's
 * helpEvent runs this test when a tooltip is due and puts up the whole text for a cut cell; the
 * two free functions answer the same question for line edits and drop-downs. No result is stored,
 * so a changed font, width or text counts at the next call.
 */
#include "ui/whole_text_tip.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolTip>

namespace zor {

bool WholeTextTipDelegate::isCut(const QAbstractItemView& view, const QModelIndex& index) const {
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(index);
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    // Must follow the font lines: a font the model gives for this cell replaces the view's, and fm
    // below measures with the result.
    initStyleOption(&option, index);
    if (option.text.isEmpty()) return false;
    // The room the style gives the text, less the margins it elides within.
    const QWidget* widget = &view;
    QStyle* style = widget->style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QFontMetrics fm(option.font);
    // The delegate turns line feeds into line separators, so each line is measured alone. With a
    // margin of 3, a place 100 pixels wide holds a line of 94 and cuts one of 95.
    for (const QString& line : option.text.split(QChar::LineSeparator))
        if (fm.horizontalAdvance(line) > textRect.width() - 2 * margin) return true;
    // Height counts for texts of several lines: two lines of 15 pixels need 30.
    return option.text.contains(QChar::LineSeparator) &&
           fm.height() * (option.text.count(QChar::LineSeparator) + 1) > textRect.height();
}

bool WholeTextTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && view && index.isValid() && event->type() == QEvent::ToolTip &&
        isCut(*view, index)) {
        // The rectangle ties the tip to this cell: it goes when the pointer leaves it.
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(),
                           view->viewport(), view->visualRect(index));
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool isCut(const QLineEdit& edit) {
    // The text as displayed, so a password field is measured by its mask characters.
    const QString text = edit.displayText();
    if (text.isEmpty()) return false;
    // The line edit's own frame and text margins, as its size hint counts them.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // initFrom fills in the general fields but not the frame width, which the style needs to find
    // the contents.
    option.lineWidth = edit.hasFrame() ? 1 : 0;
    const QRect room = edit.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                           .marginsRemoved(edit.textMargins());
    return edit.fontMetrics().horizontalAdvance(text) > room.width() - 4;
}

bool isCut(const QComboBox& combo) {
    const QString text = combo.currentText();
    if (text.isEmpty()) return false;
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.currentText = text;
    const QRect room = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, &combo);
    return combo.fontMetrics().horizontalAdvance(text) > room.width() - 4;
}

}  // namespace zor
