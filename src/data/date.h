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

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValidDay(int year, int month, int day);

// The machine's local date, at 00:00:00.
Date localToday();

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" (also with 'T'); nullopt when it is not a real day.
std::optional<Date> parseIsoDate(std::string_view text);

// "yyyy-MM-dd", with " HH:mm:ss" appended only when the time is not midnight.
std::string formatCellDate(const Date& d);
// Always "yyyy-MM-dd".
std::string formatIsoDay(const Date& d);

}  // namespace zor
