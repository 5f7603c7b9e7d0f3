/*
 * Plays back queued answers to the dialogs a program raises, and logs what each dialog was given.
 * Messages, failures and questions append to two parallel lists, texts and details, which must
 * grow together so that one index fits both. Answers leave their queues first in, first out, so a
 * test queues them in the order the dialogs will come.
 */
#include "support/scripted_operator.h"

namespace zor {

std::vector<std::string> ScriptedOperator::texts() const {
    std::vector<std::string> out;
    for (const auto& s : shown_) out.push_back(s.text);
    return out;
}

void ScriptedOperator::message(std::string_view title, std::string_view text) {
    shown_.push_back({std::string(title), std::string(text), false});
    details_.emplace_back();
}

void ScriptedOperator::failure(std::string_view title, std::string_view text,
                               std::string_view details) {
    message(title, text);
    // Fills the empty slot message() has just appended, so message() must run first.
    details_.back() = details;
}

bool ScriptedOperator::question(std::string_view title, std::string_view text) {
    shown_.push_back({std::string(title), std::string(text), true});
    details_.emplace_back();
    if (answers_.empty()) return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

Operator::PrintAnswer ScriptedOperator::printQuestion(std::string_view title,
                                                      std::string_view text) {
    // Falls back before recording anything, leaving the whole question to the base class.
    if (printAnswers_.empty()) return Operator::printQuestion(title, text);
    shown_.push_back({std::string(title), std::string(text), true});
    details_.emplace_back();
    const PrintAnswer answer = printAnswers_.front();
    printAnswers_.pop_front();
    return answer;
}

// Open and save dialogs draw on this one queue. A queued nullopt cancels one dialog and is used
// up.
std::optional<std::string> ScriptedOperator::nextFile(std::string_view title) {
    dialogTitles_.emplace_back(title);
    if (files_.empty()) return std::nullopt;
    auto name = std::move(files_.front());
    files_.pop_front();
    return name;
}

std::optional<std::string> ScriptedOperator::openFileName(std::string_view title,
                                                          std::string_view) {
    return nextFile(title);
}

std::optional<std::string> ScriptedOperator::saveFileName(std::string_view title, std::string_view,
                                                          std::string_view) {
    return nextFile(title);
}

bool ScriptedOperator::choosePrinter(PrinterChoice& choice) {
    // Copied before the answer overwrites `choice`; on cancel `choice` stays as offered.
    printerProposals_.push_back(choice);
    if (printerChoices_.empty()) return false;
    const std::optional<PrinterChoice> answer = std::move(printerChoices_.front());
    printerChoices_.pop_front();
    if (!answer) return false;
    choice = *answer;
    return true;
}

}  // namespace zor
