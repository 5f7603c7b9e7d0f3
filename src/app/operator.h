#pragma once
// Everything the system asks of the person at the screen goes through an
// Operator: messages, yes/no questions and file names. The window program
// answers with real dialogs; tests and the command line answer from a script.
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

class Operator {
  public:
    virtual ~Operator() = default;
    virtual void message(std::string_view title, std::string_view text) = 0;
    // true for Yes.
    virtual bool question(std::string_view title, std::string_view text) = 0;
    // nullopt when the person cancels. `filter` is in the Qt form "名称 (*.xls *.xlsx)".
    virtual std::optional<std::string> openFileName(std::string_view title,
                                                    std::string_view filter) = 0;
    virtual std::optional<std::string> saveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view defaultSuffix) = 0;
};

// Pre-answered operator: records every message and question, answers from queues.
// An empty queue answers No / cancel.
class ScriptedOperator : public Operator {
  public:
    struct Shown {
        std::string title;
        std::string text;
        bool isQuestion = false;
        bool operator==(const Shown&) const = default;
    };

    void setNextAnswer(bool yes) { answers_.push_back(yes); }
    void setNextFileName(std::optional<std::string> name) { files_.push_back(std::move(name)); }

    const std::vector<Shown>& shown() const { return shown_; }
    // The texts alone, in order.
    std::vector<std::string> texts() const;
    void clear() { shown_.clear(); }

    void message(std::string_view title, std::string_view text) override;
    bool question(std::string_view title, std::string_view text) override;
    std::optional<std::string> openFileName(std::string_view title,
                                            std::string_view filter) override;
    std::optional<std::string> saveFileName(std::string_view title, std::string_view filter,
                                            std::string_view defaultSuffix) override;

    // Titles and filters the file dialogs were shown with, in order.
    const std::vector<std::string>& dialogTitles() const { return dialogTitles_; }

  private:
    std::optional<std::string> nextFile(std::string_view title);

    std::vector<Shown> shown_;
    std::deque<bool> answers_;
    std::deque<std::optional<std::string>> files_;
    std::vector<std::string> dialogTitles_;
};

}  // namespace zor
