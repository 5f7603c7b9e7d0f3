/*
 * Shows the current row of a row buffer as labelled fields and writes accepted edits back to it.
 * build() makes a widget per column definition, loadField() fills it and notes the text it then
 * shows, and commitField() stores a text that differs from that note. The event filter drives
 * this: focus marks the field being edited, leaving it or pressing Enter commits. As an observer
 * of the buffer the form also moves view_.currentRow, which it shares with the view, when rows
 * come and go. A field's index in fields_ serves as its buffer column.
 */
#include "ui/entry_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "app/operator.h"
#include "data/tables/schema.h"
#include "data/text/date.h"
#include "ui/row_buffer_model.h"
#include "ui/whole_text_tip.h"

namespace zor {

namespace {
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr int kFormColumns = 3;  // label/field pairs side by side
const QColor kNavyColour(0, 0, 128);
}  // namespace

// build() has to come first, as load() fills the widgets it makes. If there are rows but none is
// current, the first becomes current; kEnd means no row.
EntryForm::EntryForm(DataView& view, Operator& op, QWidget* parent)
    : QWidget(parent), view_(view), op_(op), rows_(&view.rows()) {
    build();
    rows_->addObserver(this);
    if (rows_->rowCount() > 0 && view_.currentRow == RowBuffer::kEnd) view_.currentRow = 0;
    load();
}

// The buffer must still exist at this point, since the form signs off from it here.
EntryForm::~EntryForm() { rows_->removeObserver(this); }

// Until takeRowsBack() the form hears nothing of the buffer, and commitField() and
// hasUnacceptedText() act as if there were nothing to store. A second call does nothing.
void EntryForm::letGoOfRows() {
    if (away_) return;
    rows_->removeObserver(this);
    away_ = true;
}

// Changes made while the form was away were not reported to it, so it treats them as a reset: the
// current row is brought back into range and all fields are reloaded.
void EntryForm::takeRowsBack() {
    if (!away_) return;
    away_ = false;
    rows_->addObserver(this);
    resetDone();
}

void EntryForm::build() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const auto& columns = view_.def().columns;
    // Sized once before the loop, so the reference `f` stays valid; the connected lambdas capture
    // the index instead.
    fields_.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Field& f = fields_[i];
        // Points into the view's own definition, which must therefore stay in place as long as the
        // form.
        f.def = &columns[i];
        f.tab = f.def->tab;
        const QString name = fromUtf8(studentTable().columns[std::size_t(f.def->column)].name);
        f.label = new QLabel(fromUtf8(f.def->label), this);
        f.label->setObjectName(name + "_t");
        // Kept as a property for labelColour() to read back; the label is painted in another
        // colour only when the field is required.
        f.label->setProperty("colour", uint(f.def->labelColour()));
        if (f.def->required) {
            QPalette p = f.label->palette();
            p.setColor(QPalette::WindowText, kNavyColour);
            f.label->setPalette(p);
        }
        f.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        switch (f.def->edit) {
            case EditStyle::CodeList: {
                f.combo = new QComboBox(this);
                QStringList codes;
                for (const CodeValue& cv : codeValues(f.def->column)) {
                    // The list shows the display text and carries the stored code as item data;
                    // fieldText() and loadField() work with the code.
                    f.combo->addItem(fromUtf8(cv.display), fromUtf8(cv.stored));
                    if (cv.display != cv.stored)
                        codes << fromUtf8(cv.stored) + QLatin1Char(' ') + fromUtf8(cv.display);
                }
                if (!codes.isEmpty())
                    f.combo->setToolTip(QStringLiteral("键入代码：") +
                                        codes.join(QStringLiteral("，")));
                // activated comes from the operator's choice, not from setCurrentIndex(), so
                // loading a row commits nothing.
                connect(f.combo, &QComboBox::activated, this, [this, i] { commitField(int(i)); });
                f.widget = f.combo;
                break;
            }
            case EditStyle::DropDownView:
                f.combo = new QComboBox(this);
                f.combo->setEditable(true);
                f.combo->setInsertPolicy(QComboBox::NoInsert);
                connect(f.combo, &QComboBox::activated, this, [this, i] { commitField(int(i)); });
                // Events sent to the inner line edit do not pass the combo box's filter, so both
                // are watched; columnOf() leads either back to the same field.
                f.combo->lineEdit()->installEventFilter(this);
                f.widget = f.combo;
                break;
            case EditStyle::Mask:
                f.edit = new QLineEdit(this);
                // Six digits, year then month; a stored value of another form is
                // still shown as it is.
                f.edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("\\d{0,6}")), f.edit));
                f.edit->setPlaceholderText(QStringLiteral("yyyyMM"));
                f.widget = f.edit;
                break;
            case EditStyle::Date:
                f.edit = new QLineEdit(this);
                f.edit->setInputMask(QStringLiteral("0000-00-00;_"));
                f.widget = f.edit;
                break;
            case EditStyle::TextField:
                f.edit = new QLineEdit(this);
                f.widget = f.edit;
                break;
        }
        f.widget->setObjectName(name);
        // A screen reader names the field by its label, whatever value it shows.
        f.widget->setAccessibleName(name);
        f.widget->setFocusPolicy(Qt::StrongFocus);
        f.widget->installEventFilter(this);
        f.label->setBuddy(f.widget);
        // Three pairs to a line, two grid columns to a pair: field 4 has its label in row 1,
        // column 2 and its widget in column 3.
        const int r = int(i) / kFormColumns;
        const int c = (int(i) % kFormColumns) * 2;
        grid->addWidget(f.label, r, c);
        grid->addWidget(f.widget, r, c + 1);
        grid->setColumnStretch(c + 1, 1);
    }
    applyTabOrder();
}

std::uint32_t EntryForm::labelColour(int column) const {
    return fields_[std::size_t(column)].label->property("colour").toUInt();
}

QString EntryForm::labelText(int column) const {
    return fields_[std::size_t(column)].label->text();
}

// The first call counts as a change even if the position stays the same, because the mark decides
// ties in tabOrder(). Nothing here clears the mark again.
void EntryForm::setTabPosition(int column, int tab) {
    Field& f = fields_[std::size_t(column)];
    if (f.tab == tab && f.tabChanged) return;
    f.tab = tab;
    f.tabChanged = true;
    applyTabOrder();
}

// By tab position; on a tie the field whose position was set at run time goes
// first, so that "清屏" really brings 身份证号 (10) before 系 (also 10) and
// 姓名 (20) before 年级 (20). Then by column.
std::vector<int> EntryForm::tabOrder() const {
    // A field with position 0 or below is left out, so neither the chain set here nor the Enter
    // key leads to it.
    std::vector<int> order;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].tab > 0) order.push_back(int(i));
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const Field& x = fields_[std::size_t(a)];
        const Field& y = fields_[std::size_t(b)];
        if (x.tab != y.tab) return x.tab < y.tab;
        // Two fields with the same mark compare as equal, and the stable sort leaves them in
        // column order.
        return x.tabChanged && !y.tabChanged;
    });
    return order;
}

// Each call places one widget behind another, so the chain is built from front to back.
void EntryForm::applyTabOrder() {
    const std::vector<int> order = tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(fields_[std::size_t(order[i - 1])].widget,
                             fields_[std::size_t(order[i])].widget);
}

void EntryForm::focusFirstField() {
    const std::vector<int> order = tabOrder();
    if (!order.empty()) fields_[std::size_t(order.front())].widget->setFocus(Qt::TabFocusReason);
}

// Walks in tab order and wraps: with the order 3, 0, 5 the step from 5 goes to 3. From a field
// outside the order the focus does not move.
void EntryForm::moveToNextField(QWidget* from) {
    const int column = columnOf(from);
    const std::vector<int> order = tabOrder();
    const auto it = std::find(order.begin(), order.end(), column);
    if (it == order.end()) return;
    const auto next = std::next(it) == order.end() ? order.begin() : std::next(it);
    fields_[std::size_t(*next)].widget->setFocus(Qt::TabFocusReason);
}

// Gives -1 for an object that is no field, such as a label; callers must test for it before
// indexing fields_.
int EntryForm::columnOf(QObject* o) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        if (o == f.widget || (f.combo && f.combo->isEditable() && o == f.combo->lineEdit()))
            return int(i);
    }
    return -1;
}

void EntryForm::setDepartments(const QStringList& names) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Field& f = fields_[i];
        if (f.def->edit != EditStyle::DropDownView) continue;
        // Keep what the field shows (or what the operator is typing) across the refresh.
        const QString text = f.combo->currentText();
        const QSignalBlocker block(f.combo);
        f.combo->clear();
        f.combo->addItems(names);
        // A text not in the new list gives index -1. Selecting an index changes the edit text, so
        // the kept text is put back last. The noted `shown` text is left alone, so typing not yet
        // accepted still counts as such.
        f.combo->setCurrentIndex(int(names.indexOf(text)));
        f.combo->setEditText(text);
    }
}

QStringList EntryForm::departments() const {
    QStringList names;
    for (const Field& f : fields_)
        if (f.def->edit == EditStyle::DropDownView)
            for (int i = 0; i < f.combo->count(); ++i) names << f.combo->itemText(i);
    return names;
}

// Counts from 1, with 0 for no row: buffer row 0 is reported as 1. scrollToRow() takes the same
// numbering.
long EntryForm::currentRow() const {
    return view_.currentRow == RowBuffer::kEnd ? 0 : long(view_.currentRow) + 1;
}

// A row out of range is ignored. load() overwrites text not yet accepted, so call acceptText()
// first if it matters.
void EntryForm::scrollToRow(long row) {
    if (row < 1 || std::size_t(row) > rows_->rowCount()) return;
    view_.currentRow = std::size_t(row - 1);
    load();
}

// Gives the text that commitField() compares and stores: for a code list the code, not what is
// displayed. A date typed in part comes back with its hyphens, so that the commit can refuse it.
QString EntryForm::fieldText(int column) const {
    const Field& f = fields_[std::size_t(column)];
    if (f.edit) {
        if (f.def->edit == EditStyle::Date) {
            // An empty mask reads "--": no date.
            QString t = f.edit->text();
            if (t.remove(QLatin1Char('-')).trimmed().isEmpty()) return {};
            return f.edit->text();
        }
        return f.edit->text();
    }
    if (f.combo->isEditable()) return f.combo->currentText();
    return f.combo->currentIndex() < 0 ? QString() : f.combo->currentData().toString();
}

void EntryForm::load() {
    for (std::size_t i = 0; i < fields_.size(); ++i) loadField(int(i));
}

void EntryForm::loadField(int column) {
    Field& f = fields_[std::size_t(column)];
    // Without a current row the fields are emptied and disabled.
    const bool hasRow = view_.currentRow < rows_->rowCount();
    f.widget->setEnabled(hasRow);
    const TextView value = hasRow ? rows_->get(view_.currentRow, column) : TextView{};
    const QSignalBlocker block(f.widget);
    if (f.edit) {
        const QString text = f.def->edit == EditStyle::Date
                                 ? RowBufferModel::displayText(view_.def(), column, value)
                                 : (value ? fromUtf8(*value) : QString());
        f.edit->setText(text);
        f.edit->setModified(false);
    } else if (f.combo->isEditable()) {
        const QString text = value ? fromUtf8(*value) : QString();
        // An unlisted text gives index -1 and is then shown all the same by setEditText(), which
        // has to come second.
        f.combo->setCurrentIndex(f.combo->findText(text));
        f.combo->setEditText(text);
    } else {
        // The extra item was appended, so it is the last one. It goes before the search, or one
        // row's odd value would stay on offer for the next row.
        if (f.extraItem) {
            f.combo->removeItem(f.combo->count() - 1);
            f.extraItem = false;
        }
        int index = -1;
        if (value) {
            index = f.combo->findData(fromUtf8(*value));
            if (index < 0) {
                // A value outside the code list (an import may bring one) is
                // shown and kept as it is.
                f.combo->addItem(fromUtf8(*value), fromUtf8(*value));
                f.extraItem = true;
                index = f.combo->count() - 1;
            }
        }
        f.combo->setCurrentIndex(index);
    }
    if (QLineEdit* edit = textEdit(column)) edit->setCursorPosition(0);
    // Read back from the widget rather than taken from `value`, so a difference made by the mask
    // or the display format does not pass for an edit. A null and an empty text both read as
    // empty.
    f.shown = fieldText(column);
    f.rejected.clear();
}

// Null for a code list, which has no text to edit.
QLineEdit* EntryForm::textEdit(int column) const {
    const Field& f = fields_[std::size_t(column)];
    if (f.edit) return f.edit;
    return f.combo->isEditable() ? f.combo->lineEdit() : nullptr;
}

// False only for a date that does not parse; true also when there was nothing to store. The test
// of committing_ stops a second commit of the same column while itemChanged is being handled.
bool EntryForm::commitField(int column) {
    if (away_ || column < 0 || committing_ == column) return true;
    if (view_.currentRow >= rows_->rowCount()) return true;
    Field& f = fields_[std::size_t(column)];
    const QString text = fieldText(column);
    // Unchanged text is neither announced nor written, so merely passing through a field leaves a
    // null cell null.
    if (text == f.shown) return true;
    std::string stored = text.toStdString();
    if (f.def->edit == EditStyle::Date && !text.isEmpty()) {
        const auto day = parseIsoDate(stored);
        if (!day) {
            // Once per text: the box itself takes the focus from the field,
            // which would refuse the same text again.
            const bool told = f.rejected == text;
            // Noted before the message opens, because the loss of focus it causes comes back into
            // this method.
            f.rejected = text;
            if (!told) op_.message("", "出生日期录入错误，请按 yyyy-mm-dd 输入有效日期");
            keepFocus(column);
            return false;
        }
        stored = formatCellDate(*day);
    }
    // While this is set, cellChanged() leaves this column alone; other columns written by a
    // handler of itemChanged are reloaded at once.
    committing_ = column;
    // A handler may change the current row; the copy keeps the write at the index where the commit
    // began.
    const std::size_t row = view_.currentRow;
    emit itemChanged(column, text);
    // The entered text supersedes whatever the checks wrote into this field.
    if (row < rows_->rowCount()) {
        // An emptied date is stored as null, any other emptied field as an empty string.
        if (f.def->edit == EditStyle::Date && text.isEmpty())
            rows_->set(row, column, std::nullopt);
        else
            rows_->set(row, column, stored);
    }
    committing_ = -1;
    // Shows the stored value in its display form and renews `shown`, so the next commit of this
    // field finds nothing to do. If the current row has changed, this column is not reloaded for
    // it here.
    if (row == view_.currentRow) loadField(column);
    return true;
}

// A code list takes its stored code from the keys (1 男, 2 女, 9 未说明性别, ...):
// its display texts cannot be typed without an input method.
bool EntryForm::chooseByCode(int column, const QString& typed) {
    Field& f = fields_[std::size_t(column)];
    if (f.def->edit != EditStyle::CodeList || typed.isEmpty()) return false;
    const int index = f.combo->findData(typed);
    if (index < 0) return false;
    f.combo->setCurrentIndex(index);
    // Selecting an index from code does not emit activated, so the commit has to be called here.
    commitField(column);
    return true;
}

// With the whole text selected, the next typing replaces what was refused. A code list has no text
// and is passed over.
void EntryForm::keepFocus(int column) {
    QLineEdit* edit = textEdit(column);
    if (!edit) return;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// editing_ is the field that last got the focus; it is not cleared when the focus leaves. False
// means a date was refused and has been given the focus again.
bool EntryForm::acceptText() { return editing_ < 0 || commitField(editing_); }

// Tests the same conditions under which commitField() has nothing to store, but changes nothing
// itself.
bool EntryForm::hasUnacceptedText() const {
    if (away_ || editing_ < 0 || view_.currentRow >= rows_->rowCount()) return false;
    return fieldText(editing_) != fields_[std::size_t(editing_)].shown;
}

bool EntryForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            emit clicked();
            break;
        case QEvent::FocusIn: {
            const int column = columnOf(watched);
            if (column >= 0) editing_ = column;
            // An empty date field starts typing at its first digit, wherever it was clicked.
            if (column >= 0 && fields_[std::size_t(column)].def->edit == EditStyle::Date &&
                fieldText(column).isEmpty()) {
                QPointer<QLineEdit> edit = fields_[std::size_t(column)].edit;
                // Put off to the next turn of the event loop, because the click that gives the
                // focus places the cursor after this event. The timer is dropped if the field is
                // deleted first.
                QTimer::singleShot(0, edit, [edit] {
                    if (edit) edit->setCursorPosition(0);
                });
            }
            break;
        }
        case QEvent::FocusOut: {
            const int column = columnOf(watched);
            // A drop-down's own popup takes the focus without leaving the field.
            const auto* fe = static_cast<QFocusEvent*>(event);
            if (column < 0 || fe->reason() == Qt::PopupFocusReason) break;
            if (!commitField(column)) {
                // Refused and given the focus back (at once, or when the window is
                // active again after the message): the field must not go on to act
                // as if it had lost it, dropping the selection of its text.
                if (window()->focusWidget() == textEdit(column)) return true;
                break;
            }
            // Left, a field shows the start of its text.
            if (QLineEdit* edit = textEdit(column)) edit->setCursorPosition(0);
            break;
        }
        case QEvent::ToolTip: {
            const int column = columnOf(watched);
            QLineEdit* edit = column >= 0 ? textEdit(column) : nullptr;
            if (edit && isCut(*edit)) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), edit->text(),
                                   edit);
                return true;
            }
            // A code list showing a long value from outside its codes: the
            // whole value, then how to type a code.
            QComboBox* combo = column >= 0 ? fields_[std::size_t(column)].combo : nullptr;
            if (combo && !edit && isCut(*combo)) {
                const QString codes = combo->toolTip();
                QToolTip::showText(
                    static_cast<QHelpEvent*>(event)->globalPos(),
                    codes.isEmpty() ? combo->currentText() : combo->currentText() + '\n' + codes,
                    combo);
                return true;
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // Ctrl+Z in a field holding no new typing takes back the row's last
            // change (the window's key), not the field's own typing.
            const int column = columnOf(watched);
            // Swallowing the event keeps the line edit from claiming the key, which leaves it free
            // to act as a shortcut.
            if (column >= 0 && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) &&
                !hasUnacceptedText())
                return true;
            break;
        }
        case QEvent::KeyPress: {
            const auto* ke = static_cast<QKeyEvent*>(event);
            auto* w = qobject_cast<QWidget*>(watched);
            const int column = columnOf(w);
            // Alt with a letter is a command's key, never text: one that names
            // no command types nothing into the row either.
            if (column >= 0 && (ke->modifiers() & Qt::AltModifier) &&
                !(ke->modifiers() & Qt::ControlModifier) && !ke->text().isEmpty() &&
                ke->text().front().isPrint())
                return true;
            // The number pad's keys come with the keypad modifier.
            if (column < 0 || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) break;
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
                // After a refused date the focus stays. The key is taken in both cases, so it goes
                // no further than the field.
                if (commitField(column)) moveToNextField(w);
                return true;
            }
            // A key that matches no code goes on to the widget.
            if (chooseByCode(column, ke->text())) return true;
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void EntryForm::mousePressEvent(QMouseEvent* event) {
    emit clicked();
    QWidget::mousePressEvent(event);
}

// The form follows its current row as rows come and go.

void EntryForm::aboutToInsertRows(std::size_t first, std::size_t count) {
    if (view_.currentRow == RowBuffer::kEnd)
        view_.currentRow = first;
    else if (view_.currentRow >= first)
        view_.currentRow += count;
}

void EntryForm::rowsInserted() { load(); }

// With rows 3 and 4 going, current row 6 becomes 4, and current row 4 becomes 3, the row that
// follows the removed ones. That index may lie past the end until rowsRemoved() corrects it.
void EntryForm::aboutToRemoveRows(std::size_t first, std::size_t count) {
    std::size_t& cur = view_.currentRow;
    if (cur == RowBuffer::kEnd || cur < first) return;
    cur = cur >= first + count ? cur - count : first;
}

// If the last two of five rows went, the index stands at 3 with three rows left and is drawn back
// to 2.
void EntryForm::rowsRemoved() {
    std::size_t& cur = view_.currentRow;
    const std::size_t n = rows_->rowCount();
    if (n == 0)
        cur = RowBuffer::kEnd;
    else if (cur != RowBuffer::kEnd && cur >= n)
        cur = n - 1;
    load();
}

void EntryForm::aboutToReset() {}

// An index still in range is kept, though another row may now stand there; otherwise the first row
// becomes current, or none if the buffer is empty.
void EntryForm::resetDone() {
    const std::size_t n = rows_->rowCount();
    std::size_t& cur = view_.currentRow;
    if (n == 0)
        cur = RowBuffer::kEnd;
    else if (cur == RowBuffer::kEnd || cur >= n)
        cur = 0;
    load();
}

// The column being committed is skipped because commitField() reloads it itself after its own
// write.
void EntryForm::cellChanged(std::size_t row, int column) {
    if (row != view_.currentRow || column < 0 || column == committing_) return;
    loadField(column);
}

}  // namespace zor
