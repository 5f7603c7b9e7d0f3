#pragma once
// The form of view d_3: one labelled field per column, showing the current row
// of its DataView. Text columns are line edits, code columns drop-downs of
// their display texts that store the code, 系 a drop-down of the departments,
// 入学年月/毕业年月 six digits and 出生日期 a yyyy-MM-dd field. Enter moves to
// the next field in tab order; a code list also takes its code from the keys. A field not being
// edited shows the start of its text, and the whole of a cut text as its tooltip. A changed field
// is written into the row when it is left or its text is accepted; just before, itemChanged lets
// the entry checks look at the text (and write other cells of the row).
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/store/views.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QMouseEvent;

namespace zor {

class Operator;

class EntryForm : public QWidget, private RowBufferObserver {
    Q_OBJECT
  public:
    EntryForm(DataView& view, Operator& op, QWidget* parent = nullptr);
    ~EntryForm() override;

    DataView& view() const { return view_; }

    // The row shown, counting from 1; 0 when the view has no rows.
    long currentRow() const;
    // ScrollToRow: show that row.
    void scrollToRow(long row);

    // Describe: the form's column count and each column's label colour and text.
    int columnCount() const { return int(fields_.size()); }
    std::uint32_t labelColour(int column) const;
    QString labelText(int column) const;
    QLabel* label(int column) const { return fields_[std::size_t(column)].label; }
    QWidget* field(int column) const { return fields_[std::size_t(column)].widget; }

    // Tab positions; the Tab and Enter keys visit the fields in their order.
    int tabPosition(int column) const { return fields_[std::size_t(column)].tab; }
    void setTabPosition(int column, int tab);
    // The columns in the order the Tab key visits them.
    std::vector<int> tabOrder() const;
    // Puts the focus into the first field of the tab order.
    void focusFirstField();

    // The choices of the 系 drop-down (the rows of d_4).
    void setDepartments(const QStringList& names);
    QStringList departments() const;

    // While work off the window's thread changes the rows, the form lets go of
    // them (its fields keep what they show and write nothing) and takes them
    // back as they then stand, as after a reset.
    void letGoOfRows();
    void takeRowsBack();

    // AcceptText: writes the text of the field being edited into the row.
    // false when it cannot be taken (a date that is not a real day).
    bool acceptText();
    // True when the field being edited holds text not yet written into the row.
    bool hasUnacceptedText() const;

    // The text a field holds now (a code column gives its stored code).
    QString fieldText(int column) const;

  signals:
    // A changed field is about to be written: the text entered, not yet in the row.
    void itemChanged(int column, const QString& text);
    // A mouse press anywhere on the form.
    void clicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A press on a label or between the fields is a click on the form too.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    struct Field {
        const ViewColumn* def = nullptr;
        QLabel* label = nullptr;
        QWidget* widget = nullptr;
        QLineEdit* edit = nullptr;   // text, mask and date fields
        QComboBox* combo = nullptr;  // code columns and 系
        int tab = 0;
        bool tabChanged = false;  // set at run time; wins a tie
        QString shown;            // what load() put there, to tell a change
        bool extraItem = false;   // the combo holds a value outside its code list
        QString rejected;         // the text last refused, told to the operator once
    };

    void build();
    void applyTabOrder();
    void moveToNextField(QWidget* from);
    int columnOf(QObject* o) const;
    void load();
    void loadField(int column);
    bool commitField(int column);
    // Chooses the item of a code list whose stored code was typed; false when none.
    bool chooseByCode(int column, const QString& typed);
    // Refuses the field's text: the focus stays there with the text selected.
    void keepFocus(int column);
    // The line edit that shows a field's text, null for a code list.
    QLineEdit* textEdit(int column) const;

    // RowBufferObserver
    void aboutToInsertRows(std::size_t first, std::size_t count) override;
    void rowsInserted() override;
    void aboutToRemoveRows(std::size_t first, std::size_t count) override;
    void rowsRemoved() override;
    void aboutToReset() override;
    void resetDone() override;
    void cellChanged(std::size_t row, int column) override;

    DataView& view_;
    Operator& op_;
    RowBuffer* rows_;
    std::vector<Field> fields_;
    int editing_ = -1;     // the field that last had the focus
    int committing_ = -1;  // the field being written (its own cell is not reloaded)
    bool away_ = false;    // the rows are being changed elsewhere
};

}  // namespace zor
