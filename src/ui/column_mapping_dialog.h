#pragma once
// Before a list whose header names its columns in its own way is loaded, the
// operator sees where each student column will come from (and may change it)
// together with the first rows as they will be loaded. The choice is kept
// per header, for the next file that carries the same one.
#include <QDialog>

#include <array>
#include <optional>
#include <string>

#include "exchange/student_import.h"

class QComboBox;
class QTableWidget;

namespace zor {

class ColumnMappingDialog : public QDialog {
  public:
    ColumnMappingDialog(const SheetHead& head, const MappingChoice& choice, QWidget* parent);
    ColumnMapping mapping() const;
    // The drop-down of a student column (table order), for the tests.
    QComboBox* columnChoice(int column) const { return choices_[static_cast<std::size_t>(column)]; }
    QTableWidget* preview() const { return preview_; }

  private:
    void showPreview();

    const SheetHead& head_;
    std::uint32_t headerRow_;
    std::array<QComboBox*, col::kStudentCount> choices_{};
    QTableWidget* preview_ = nullptr;
};

// Reads the students of the file at `path` into `rows` (a buffer no view
// shows) off the window's thread, with a progress dialog that can cancel:
// the export's layout (and a database table) at once, a list in its own
// layout once the operator confirmed its columns in the dialog; 取消 there
// reads nothing and counts as a cancel.
ReadOutcome readStudentsAsked(QWidget* parent, const std::string& path, RowBuffer& rows);

}  // namespace zor
