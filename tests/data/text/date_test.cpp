// Dates as the system stores and shows them.
#include "data/text/date.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

TEST(DayPart, TenCharactersEndingAtASpace) {
    struct Case {
        std::string stored;
        std::string day;
    };
    const Case cases[] = {
        {"2000-01-02", "2000-01-02"},
        {"2000-01-02 10:11:12", "2000-01-02"},
        {"2000-01-02T10:11:12", "2000-01-02"},  // no space: ten characters
        {"2000-1-2 3:04", "2000-1-2"},
        {"", ""},
        {" 2000-01-02", ""},
        // Characters, not bytes: a value of another form is never cut inside one.
        {"二〇〇〇年一月二日零时", "二〇〇〇年一月二日零"},
        {"2000年1月2日 8时", "2000年1月2日"},
    };
    for (const auto& c : cases) EXPECT_EQ(dayPart(c.stored), c.day) << c.stored;
}

TEST(ParseIsoDay, OnlyARealDayInExactlyThatForm) {
    EXPECT_EQ(parseIsoDay("2024-02-29"), (Date{2024, 2, 29}));
    for (const char* text :
         {"2023-02-29", "2024-6-15", "2024-06-15 00:00:00", "20240615", "", "2024-06-15 ", "today"})
        EXPECT_EQ(parseIsoDay(text), std::nullopt) << text;
}

TEST(FormatIsoDay, FourDigitYearsAndTwoDigitMonthsAndDays) {
    EXPECT_EQ(formatIsoDay(Date{1, 2, 3}), "0001-02-03");
    EXPECT_EQ(formatIsoDay(Date{9999, 12, 31}), "9999-12-31");
    EXPECT_EQ(formatCellDate(Date{2000, 1, 2, 3, 4, 5}), "2000-01-02 03:04:05");
}

}  // namespace
}  // namespace zor
