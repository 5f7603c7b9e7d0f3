/*
 * Reads ISO date text into a Date and writes it back. parseIsoDate checks separators, then digits,
 * then ranges, so a Date leaves it only when its day and time both exist; parseIsoDay admits just
 * the ten-character form first. formatCellDate extends what formatIsoDay writes.
 */
#include "data/text/date.h"

#include <charconv>
#include <ctime>

#include "data/text/text_codec.h"

namespace zor {

Date localToday() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and tm_mon from 0; the time fields keep their zero defaults.
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

namespace {
bool readFixed(std::string_view s, std::size_t pos, std::size_t len, int& out) {
    if (pos + len > s.size()) return false;
    for (std::size_t i = pos; i < pos + len; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    std::from_chars(s.data() + pos, s.data() + pos + len, out);
    return true;
}
// Only the last two digits survive: 7 gives "07".
void put2(std::string& out, int v) {
    out.push_back(decimalDigit(v / 10));
    out.push_back(decimalDigit(v));
}
}  // namespace

std::optional<Date> parseIsoDate(std::string_view s) {
    Date d;
    // The length test stands first because s[4] and s[7] need those characters to exist.
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!readFixed(s, 0, 4, d.year) || !readFixed(s, 5, 2, d.month) || !readFixed(s, 8, 2, d.day))
        return std::nullopt;
    if (!isValidDay(d.year, d.month, d.day)) return std::nullopt;
    if (s.size() == 10) return d;
    if (s.size() < 19 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    if (!readFixed(s, 11, 2, d.hour) || !readFixed(s, 14, 2, d.minute) ||
        !readFixed(s, 17, 2, d.second))
        return std::nullopt;
    // Fractions of a second (".000" from some drivers) carry nothing the system uses.
    if (s.size() > 19 && s[19] != '.') return std::nullopt;
    if (d.hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
    return d;
}

std::optional<Date> parseIsoDay(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    return parseIsoDate(text);
}

// `end` counts bytes while `characters` counts characters: ten Chinese characters of three bytes
// each end at byte 30. A shorter text comes back whole, and the view points into `stored`.
std::string_view dayPart(std::string_view stored) {
    std::size_t end = 0;
    for (int characters = 0; characters < 10 && end < stored.size(); ++characters) {
        if (stored[end] == ' ') break;
        ++end;
        while (end < stored.size() && isUtf8Continuation(stored[end])) ++end;
    }
    return stored.substr(0, end);
}

std::string formatIsoDay(const Date& d) {
    std::string out(10, '\0');
    writeIsoDay(out.data(), d);
    return out;
}

std::string formatCellDate(const Date& d) {
    std::string out = formatIsoDay(d);
    if (d.hour || d.minute || d.second) {
        out.push_back(' ');
        put2(out, d.hour);
        out.push_back(':');
        put2(out, d.minute);
        out.push_back(':');
        put2(out, d.second);
    }
    return out;
}

}  // namespace zor
