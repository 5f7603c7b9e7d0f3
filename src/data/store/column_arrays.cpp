/*
 * Builds the elements of PostgreSQL array texts and brings date cells into one timestamp form.
 */
#include "data/store/column_arrays.h"

#include <cstdio>

#include "data/text/date.h"

namespace zor {

// An empty array text marks the first element, which works because even an empty string adds its
// two quotes. Null stays unquoted, which sets it apart from the word NULL as text.
void appendArrayElement(std::string& array, TextView value) {
    if (!array.empty()) array.push_back(',');
    if (!value) {
        array.append("NULL");
        return;
    }
    array.push_back('"');
    for (const char c : *value) {
        if (c == '"' || c == '\\') array.push_back('\\');
        array.push_back(c);
    }
    array.push_back('"');
}

std::optional<Text> dateElement(TextView value) {
    if (isBlank(value)) return Text{};
    const auto d = parseIsoDate(trimSpaces(*value));
    if (!d) return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d->year, d->month, d->day,
                  d->hour, d->minute, d->second);
    return Text(text);
}

}  // namespace zor
