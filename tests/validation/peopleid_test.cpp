/*
 * Tests the identity number check through its three entry points, all fed from one table of cases.
 * The checks run in a fixed order of length, format, birth date and check character, and the first
 * fault found is the one reported. The table is run against checkPeopleId first, then used to hold
 * checkPresentPeopleId to the same answers, and last to test the output arguments of
 * of_check_peopleid. A new rule or edge case therefore needs only a new row to reach all three.
 */
#include "validation/peopleid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zor {
namespace {

// Fixed so that the rows for today, 2024-06-15, and tomorrow keep their meaning on any day the
// tests run.
const Date kToday{2024, 6, 15};

struct Case {
    const char* what;
    std::optional<std::string> input;
    IdFault fault;
    // Expected results; nullptr / 0 where the result stays null.
    const char* id15 = nullptr;
    // Also marks the row as valid: the tests expect success exactly when this is set, so a row
    // with a fault must leave it null.
    const char* id18 = nullptr;
    const char* birth = nullptr;
    char sex = 0;
};

// These three strings must stay above kCases, which joins them into its rows while it is being
// built. Globals in one source file are initialised in order of definition.
const std::string kIdeoSpace = "\u3000";  // full-width space: 2 GBK bytes, not trimmed
const std::string kFullZero = "\uFF10";   // full-width digit 0: 2 GBK bytes
const std::string kEmoji = "\U0001F600";  // not in GBK: 1 byte, as its "?"

// The first 17 digits are weighted, summed and taken modulo 11: 00000019900101001 sums to 81,
// remainder 4, which maps to check character 8. 00000019991231002 sums to 156, remainder 2, which
// maps to X. The 15-character form drops the century and check character, and as input it is read
// as 19xx. So 000000000229001 is the short form of a valid number from 2000-02-29, yet entered by
// itself it means 1900-02-29 and fails.
const std::vector<Case> kCases = {
    // Valid numbers.
    {"valid, odd sequence digit", "000000199001010018", IdFault::None, "000000900101001",
     "000000199001010018", "1990-01-01", '1'},
    {"valid, even sequence digit", "000000199001010026", IdFault::None, "000000900101002",
     "000000199001010026", "1990-01-01", '2'},
    {"check character X", "00000019991231002X", IdFault::None, "000000991231002",
     "00000019991231002X", "1999-12-31", '2'},
    {"lower-case x kept", "00000019991231002x", IdFault::None, "000000991231002",
     "00000019991231002x", "1999-12-31", '2'},
    {"15 characters converted", "000000900101001", IdFault::None, "000000900101001",
     "000000199001010018", "1990-01-01", '1'},
    {"15 characters, computed check X", "000000900101000", IdFault::None, "000000900101000",
     "00000019900101000X", "1990-01-01", '2'},
    {"spaces around trimmed", "  000000199001010018  ", IdFault::None, "000000900101001",
     "000000199001010018", "1990-01-01", '1'},
    {"spaces around a 15-character number", " 000000900101001 ", IdFault::None, "000000900101001",
     "000000199001010018", "1990-01-01", '1'},
    {"29 February of a leap year", "000000200002290010", IdFault::None, "000000000229001",
     "000000200002290010", "2000-02-29", '1'},
    {"1900-01-01 is the first day allowed", "000000190001010017", IdFault::None, "000000000101001",
     "000000190001010017", "1900-01-01", '1'},
    {"today is allowed", "000000202406150013", IdFault::None, "000000240615001",
     "000000202406150013", "2024-06-15", '1'},

    // Null input: no fault, no results.
    {"null", std::nullopt, IdFault::None},

    // Length, in GBK bytes of the trimmed text.
    {"empty", "", IdFault::Length},
    {"only spaces", "     ", IdFault::Length},
    {"16 characters", "0000009001010010", IdFault::Length},
    {"17 characters", "00000019900101001", IdFault::Length},
    {"19 characters", "0000001990010100180", IdFault::Length},
    {"a tab is not trimmed", "\t000000900101001", IdFault::Length},
    {"a carriage return is not trimmed", "000000199001010018\r", IdFault::Length},
    {"U+3000 is not trimmed", kIdeoSpace + "000000900101001", IdFault::Length},
    {"a Chinese character counts 2, not its 3 UTF-8 bytes", "中000000000000", IdFault::Length},

    // Format: ASCII digits, and a final X only in the 18-character form.
    {"letter inside", "0000001990010100A8", IdFault::Format},
    {"15 characters ending in X", "00000090010100X", IdFault::Format},
    {"15 characters ending in x", "00000090010100x", IdFault::Format},
    {"X not last", "0000001990010100X8", IdFault::Format},
    {"':' just above the digits", "00000019900:010018", IdFault::Format},
    {"'/' just below the digits", "000000199001010/18", IdFault::Format},
    {"':' in a 15-character number", "0000009001010:1", IdFault::Format},
    {"sign", "+00000199001010018", IdFault::Format},
    {"decimal point", "0000001990.1010018", IdFault::Format},
    {"inner space", "00000019900101 018", IdFault::Format},
    {"tab making 15 bytes", "\t00000090010100", IdFault::Format},
    {"\"中国\" and 14 digits are 18 bytes", "中国00000000000000", IdFault::Format},
    {"U+3000 and 16 digits are 18 bytes", kIdeoSpace + "0000001990010100", IdFault::Format},
    {"full-width digit", kFullZero + "0000001990010100", IdFault::Format},
    {"character outside GBK counts 1", kEmoji + "00000019900101001", IdFault::Format},

    // Birth date: a real day, then 1900-01-01 to today.
    {"29 February of a non-leap year", "000000199002290018", IdFault::BirthFormat},
    {"1900 is not a leap year", "000000000229001", IdFault::BirthFormat},
    {"month 13", "000000199013010018", IdFault::BirthFormat},
    {"day 0", "000000199001000018", IdFault::BirthFormat},
    {"year 0", "000000000001010018", IdFault::BirthFormat},
    {"the day before 1900", "000000189912310012", IdFault::BirthRange},
    {"tomorrow", "000000202406160019", IdFault::BirthRange},
    {"range tested before the check character", "000000202406160010", IdFault::BirthRange},

    // Check character: birth date and sex are still set.
    {"wrong check digit", "000000199001010019", IdFault::CheckChar, nullptr, nullptr, "1990-01-01",
     '1'},
    {"x where a digit belongs", "00000019900101001x", IdFault::CheckChar, nullptr, nullptr,
     "1990-01-01", '1'},
    {"digit where X belongs", "000000199912310020", IdFault::CheckChar, nullptr, nullptr,
     "1999-12-31", '2'},
};

// The view points into the caller's string, so that string must outlive it. The rows of kCases do.
std::optional<std::string_view> viewOf(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

TEST(CheckPeopleId, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const IdCheck r = checkPeopleId(viewOf(c.input), kToday);
        // Null input has fault None and still is not valid, so a fault of None alone does not
        // prove a usable number.
        EXPECT_EQ(r.isNull, !c.input);
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_EQ(r.valid(), c.id18 != nullptr);
        if (c.id18) {
            EXPECT_EQ(r.id15View(), c.id15);
            EXPECT_EQ(r.id18View(), c.id18);
        }
        // A wrong check character still leaves birth date and sex set. A real date outside the
        // allowed range does not.
        EXPECT_EQ(r.hasBirth, c.birth != nullptr);
        if (c.birth) {
            EXPECT_EQ(formatIsoDay(r.birthday), c.birth);
            EXPECT_EQ(r.sex, c.sex);
        }
    }
}

TEST(CheckPresentPeopleId, AgreesWithCheckPeopleId) {
    for (const Case& c : kCases) {
        // This form takes a plain string view and has no way to express null, so the null row is
        // left out.
        if (!c.input) continue;
        SCOPED_TRACE(c.what);
        const IdCheck a = checkPeopleId(std::string_view(*c.input), kToday);
        const IdCheck b = checkPresentPeopleId(*c.input, kToday);
        EXPECT_EQ(a.fault, b.fault);
        EXPECT_EQ(a.id15View(), b.id15View());
        EXPECT_EQ(a.id18View(), b.id18View());
        EXPECT_EQ(a.hasBirth, b.hasBirth);
        // Compared even when no birth date is set, so both forms must leave the same default
        // there.
        EXPECT_EQ(a.birthday, b.birthday);
        EXPECT_EQ(a.sex, b.sex);
    }
}

// The six-argument form gives the same outcome, with null for every result not set.
TEST(OfCheckPeopleId, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Stale values from an earlier call must not survive.
        Text id15 = "stale", id18 = "stale", sex = "stale", msg = "stale";
        // Filled beforehand like the texts, so a result the function forgets to reset shows up as
        // a mismatch.
        std::optional<Date> birth = Date{2000, 1, 1};
        const bool ok = of_check_peopleid(viewOf(c.input), id15, id18, birth, sex, msg, kToday);
        // Null input returns false as well, but with no message, which is how a caller tells it
        // from a fault.
        EXPECT_EQ(ok, c.id18 != nullptr);
        EXPECT_EQ(id15, c.id15 ? Text(c.id15) : std::nullopt);
        EXPECT_EQ(id18, c.id18 ? Text(c.id18) : std::nullopt);
        EXPECT_EQ(birth ? Text(formatIsoDay(*birth)) : std::nullopt,
                  c.birth ? Text(c.birth) : std::nullopt);
        if (birth) {
            // The birth date must come back without a time of day.
            EXPECT_EQ(birth->hour + birth->minute + birth->second, 0);
        }
        EXPECT_EQ(sex, c.sex ? Text(std::string(1, c.sex)) : std::nullopt);
        // Without a fault the message is null, although idFaultMessage gives empty text for None.
        EXPECT_EQ(msg, c.fault == IdFault::None ? std::nullopt
                                                : Text(std::string(idFaultMessage(c.fault))));
    }
}

// Three of these texts name the birth date or check character, and the entry check shows the same
// wording to the user, so a change here also affects its expected messages.
TEST(IdFaultMessage, TheFiveMessages) {
    EXPECT_EQ(idFaultMessage(IdFault::None), "");
    EXPECT_EQ(idFaultMessage(IdFault::Length), "长度错误");
    EXPECT_EQ(idFaultMessage(IdFault::Format), "格式错误");
    EXPECT_EQ(idFaultMessage(IdFault::BirthFormat), "出生日期格式错误");
    EXPECT_EQ(idFaultMessage(IdFault::BirthRange), "出生日期范围错误");
    EXPECT_EQ(idFaultMessage(IdFault::CheckChar), "校验位不正确");
}

}  // namespace
}  // namespace zor
