/*
 * Declares options that take a day and turns their text into a date, so a malformed day stops the
 * parse before a command runs.
 */
#include "cli/today_option.h"

#include <CLI/CLI.hpp>

namespace zor {

void addDayOption(CLI::App& sub, const std::string& name, std::string& text,
                  const std::string& help) {
    sub.add_option(name, text, help)
        ->check(CLI::Validator(
            [](std::string& value) {
                // CLI11 takes an empty string as acceptance and any other text as the error
                // message.
                return parseIsoDay(value) ? std::string()
                                          : "不是有效的日期，应为 YYYY-MM-DD：" + value;
            },
            "YYYY-MM-DD"));
}

void addTodayOption(CLI::App& sub, std::string& text) {
    addDayOption(sub, "--today", text, "以此日期为今天 (YYYY-MM-DD)，默认为本机日期");
}

Date todayFromOption(const std::string& text) {
    if (text.empty()) return localToday();
    // The parse accepted only real days.
    return parseIsoDay(text).value_or(localToday());
}

}  // namespace zor
