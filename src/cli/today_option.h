#pragma once
// "--today YYYY-MM-DD", the day the identity number check takes as today, the
// same option for every command that checks numbers.
#include <string>

#include "data/text/date.h"

namespace CLI {
class App;
}

namespace zor {

// Declares the option on `sub`, its text landing in `text`. A value that is
// not a real day in exactly that form is a usage error of the parse.
void addTodayOption(CLI::App& sub, std::string& text);

// The same for any option `name` that takes a day, with its `help`.
void addDayOption(CLI::App& sub, const std::string& name, std::string& text,
                  const std::string& help);

// The day an accepted option text names; the local date when none was given.
Date todayFromOption(const std::string& text);

}  // namespace zor
