#pragma once
// The operator of the window program: message boxes with Yes/No questions,
// the file dialogs and the printer dialog, shown over the window that is active.
#include "app/operator.h"

class QFileDialog;
class QString;
class QWidget;

namespace zor {

class QtOperator : public Operator {
  public:
    void message(std::string_view title, std::string_view text) override;
    void failure(std::string_view title, std::string_view text, std::string_view details) override;
    bool question(std::string_view title, std::string_view text) override;
    PrintAnswer printQuestion(std::string_view title, std::string_view text) override;
    std::optional<std::string> openFileName(std::string_view title,
                                            std::string_view filter) override;
    std::optional<std::string> saveFileName(std::string_view title, std::string_view filter,
                                            std::string_view defaultSuffix) override;
    bool choosePrinter(PrinterChoice& choice) override;

  private:
    static QWidget* parentWidget();
    static void prepareFileDialog(QFileDialog& dialog);
    // Where a file dialog opens: the folder of the file chosen last, at first
    // the data folder (the working directory, where zor.mdb is).
    static QString startFolder();
    static void rememberFolder(const QString& file);
};

}  // namespace zor
