#pragma once
// Calendar dates as the system uses them: birth dates at 00:00:00.
#include <optional>
#include <string>
#include <string_view>

namespace zor {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// Inline: the identity number check calls these for every number.
constexpr bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
constexpr int daysInMonth(int y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}
constexpr bool isValidDay(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

// The machine's local date, at 00:00:00.
Date localToday();

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" (also with 'T'); nullopt when it is not a real day.
std::optional<Date> parseIsoDate(std::string_view text);
// Exactly "yyyy-MM-dd" (a day given on the command line); nullopt for anything else.
std::optional<Date> parseIsoDay(std::string_view text);

// The day part of a stored date, as lists, files and print show it: the first
// ten characters of "yyyy-MM-dd[ HH:mm:ss]", ending early at a space. Counted
// in characters, so that a value of another form is never cut inside a character.
std::string_view dayPart(std::string_view stored);

// "yyyy-MM-dd", with " HH:mm:ss" appended only when the time is not midnight.
std::string formatCellDate(const Date& d);
// Always "yyyy-MM-dd".
std::string formatIsoDay(const Date& d);
// The last decimal digit of v, as a character.
constexpr char decimalDigit(int v) { return static_cast<char>('0' + v % 10); }
// The same ten characters written at `p`, for output built in place (inline:
// the identity number check of the command line writes one for every number).
inline void writeIsoDay(char* p, const Date& d) {
    p[0] = decimalDigit(d.year / 1000);
    p[1] = decimalDigit(d.year / 100);
    p[2] = decimalDigit(d.year / 10);
    p[3] = decimalDigit(d.year);
    p[4] = '-';
    p[5] = decimalDigit(d.month / 10);
    p[6] = decimalDigit(d.month);
    p[7] = '-';
    p[8] = decimalDigit(d.day / 10);
    p[9] = decimalDigit(d.day);
}

}  // namespace zor
