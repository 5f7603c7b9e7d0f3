#pragma once
// A pre-answered operator for tests: records every message and question and
// answers from queues. An empty queue answers No / cancel.
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/operator.h"

namespace zor {

class ScriptedOperator : public Operator {
  public:
    struct Shown {
        std::string title;
        std::string text;
        bool isQuestion = false;
        bool operator==(const Shown&) const = default;
    };

    void setNextAnswer(bool yes) { answers_.push_back(yes); }
    // The next print question's answer (without one, the yes/no answers serve).
    void setNextPrintAnswer(PrintAnswer answer) { printAnswers_.push_back(answer); }
    void setNextFileName(std::optional<std::string> name) { files_.push_back(std::move(name)); }
    // The next printer dialog's answer: the choice confirmed, or nullopt for cancel.
    void setNextPrinterChoice(std::optional<PrinterChoice> choice) {
        printerChoices_.push_back(std::move(choice));
    }

    const std::vector<Shown>& shown() const { return shown_; }
    // The texts alone, in order.
    std::vector<std::string> texts() const;
    // The details of each text, in the same order (empty but for failures).
    const std::vector<std::string>& details() const { return details_; }
    void clear() {
        shown_.clear();
        details_.clear();
    }

    void message(std::string_view title, std::string_view text) override;
    void failure(std::string_view title, std::string_view text, std::string_view details) override;
    bool question(std::string_view title, std::string_view text) override;
    PrintAnswer printQuestion(std::string_view title, std::string_view text) override;
    std::optional<std::string> openFileName(std::string_view title,
                                            std::string_view filter) override;
    std::optional<std::string> saveFileName(std::string_view title, std::string_view filter,
                                            std::string_view defaultSuffix) override;
    bool choosePrinter(PrinterChoice& choice) override;

    // Titles the file dialogs were shown with, in order.
    const std::vector<std::string>& dialogTitles() const { return dialogTitles_; }
    // What each printer dialog was offered, in order.
    const std::vector<PrinterChoice>& printerProposals() const { return printerProposals_; }

  private:
    std::optional<std::string> nextFile(std::string_view title);

    std::vector<Shown> shown_;
    std::vector<std::string> details_;
    std::deque<bool> answers_;
    std::deque<PrintAnswer> printAnswers_;
    std::deque<std::optional<std::string>> files_;
    std::vector<std::string> dialogTitles_;
    std::deque<std::optional<PrinterChoice>> printerChoices_;
    std::vector<PrinterChoice> printerProposals_;
};

}  // namespace zor
