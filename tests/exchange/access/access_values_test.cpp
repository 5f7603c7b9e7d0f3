// Access field values as the system's texts: the compressed and the plain
// UTF-16 form of text, memo text held in the row, dates on either side of
// the epoch, and the faults of broken values.
#include <gtest/gtest.h>

#include <cstring>

#include "exchange/access/access_file.h"
#include "exchange/access/access_table.h"
#include "exchange/access/access_values.h"

namespace zor::access {
namespace {

std::string utf16(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

TEST(AccessText, DecodesBothFormsAndKeepsPairsWhole) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const std::string marker = "\xff\xfe";
    const Case cases[] = {
        {"plain UTF-16", utf16(u"张华"), "张华"},
        {"a surrogate pair", utf16(u"华\U0002CC56"), "华\U0002CC56"},
        {"empty", "", ""},
        {"compressed", marker + "2018", "2018"},
        {"compressed Latin-1", marker + "caf\xe9", "café"},
        // 00 switches to UTF-16 units and back.
        {"mixed", marker + "ab" + std::string(1, '\0') + utf16(u"系") + std::string(1, '\0') + "c",
         "ab系c"},
        {"only the marker", marker, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeText(c.bytes), c.text) << c.what;
}

TEST(AccessText, RefusesAnOddLengthAndALoneSurrogate) {
    EXPECT_THROW(decodeText("abc"), Fault);
    EXPECT_THROW(decodeText(utf16(u"\xD800") + utf16(u"a")), Fault);
    EXPECT_THROW(decodeText(std::string("\xff\xfe", 2) + std::string(1, '\0') + "x"), Fault);
}

TEST(AccessMemo, ReadsTextHeldInTheRowAndRefusesOneCutShort) {
    // Three empty pages: an inline memo reads none of them.
    std::string pages(3 * AccessFile::kPageSize, '\0');
    pages.replace(4, 15, "Standard Jet DB");
    pages[0x14] = 1;
    const AccessFile file(pages);
    std::string inlineMemo =
        std::string("\x04\x00\x00\x80", 4) + std::string(8, '\0') + utf16(u"住址");
    EXPECT_EQ(decodeText(memoBytes(file, inlineMemo)), "住址");
    inlineMemo.resize(inlineMemo.size() - 1);
    EXPECT_THROW(memoBytes(file, inlineMemo), Fault);
}

std::string doubleBytes(double v) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}

TEST(AccessDate, CountsDaysFromTheEpochOnBothSides) {
    struct Case {
        double value;
        Date date;
    };
    const Case cases[] = {
        {0.0, {1899, 12, 30}},      {36526.0, {2000, 1, 1}},     {38353.5, {2005, 1, 1, 12}},
        {-1.25, {1899, 12, 29, 6}},  // the day before, a quarter into it
        {-36522.0, {1800, 1, 1}},   {2958465.0, {9999, 12, 31}},
    };
    for (const Case& c : cases) {
        Date d;
        ASSERT_TRUE(dateValue(doubleBytes(c.value), d)) << c.value;
        EXPECT_EQ(d, c.date) << c.value;
    }
    Date d;
    EXPECT_FALSE(dateValue(doubleBytes(3.0e6), d));
    EXPECT_FALSE(dateValue(doubleBytes(-1.0e7), d));
    EXPECT_FALSE(dateValue(doubleBytes(std::numeric_limits<double>::quiet_NaN()), d));
    EXPECT_THROW(dateValue("1234", d), Fault);
}

}  // namespace
}  // namespace zor::access
