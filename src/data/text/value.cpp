/*
 * Trims without copying: the views returned point into the caller's characters.
 */
#include "data/text/value.h"

namespace zor {

std::string_view trimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::string_view trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Tabs are not trimmed here, so a cell holding only a tab is not blank.
bool isBlank(TextView v) { return !v || trimSpaces(*v).empty(); }

}  // namespace zor
