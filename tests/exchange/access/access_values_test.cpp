// Access field values as the system's texts: the compressed and the plain
// UTF-16 form of text, memo text held in the row, dates on either side of
// the epoch, and the faults of broken values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// A file of four pages whose page 3 is a long-value page holding `rows`
// (row 0 first, stored from the page's end down, as Access stores them).
AccessFile longValuePages(const std::vector<std::string>& rows) {
    std::string bytes(4 * AccessFile::kPageSize, '\0');
    bytes.replace(4, 15, "Standard Jet DB");
    bytes[0x14] = 1;
    char* page = bytes.data() + 3 * AccessFile::kPageSize;
    page[0] = 1;
    page[1] = 1;
    std::memcpy(page + 4, "LVAL", 4);
    page[12] = static_cast<char>(rows.size());
    std::size_t end = AccessFile::kPageSize;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        end -= rows[i].size();
        std::memcpy(page + end, rows[i].data(), rows[i].size());
        page[14 + 2 * i] = static_cast<char>(end & 0xff);
        page[15 + 2 * i] = static_cast<char>(end >> 8);
    }
    return AccessFile(bytes);
}

std::string reference(int page, int row) {
    return {static_cast<char>(row), static_cast<char>(page), '\0', '\0'};
}

// A memo's field: its length and kind, the first long-value row, four unused bytes.
std::string memoField(std::size_t length, char kind, const std::string& first) {
    return std::string{static_cast<char>(length), static_cast<char>(length >> 8), '\0', kind} +
           first + std::string(4, '\0');
}

TEST(AccessMemo, GathersTextFromOneLongValueRowOrAChain) {
    const std::string text = utf16(u"河南省郑州市金水区");
    const std::string head = text.substr(0, 8), tail = text.substr(8);
    // Row 0: the whole text; rows 1 and 2: a chain (each row starts with the next one's reference).
    const AccessFile file =
        longValuePages({text, reference(3, 2) + head, std::string(4, '\0') + tail});
    EXPECT_EQ(decodeText(memoBytes(file, memoField(text.size(), '\x40', reference(3, 0)))),
              "河南省郑州市金水区");
    EXPECT_EQ(decodeText(memoBytes(file, memoField(text.size(), '\0', reference(3, 1)))),
              "河南省郑州市金水区");
    // A chain that ends before the length it claims, and a reference past the page's rows.
    EXPECT_THROW(memoBytes(file, memoField(text.size() + 2, '\0', reference(3, 1))), Fault);
    EXPECT_THROW(memoBytes(file, memoField(2, '\x40', reference(3, 7))), Fault);
    EXPECT_THROW(memoBytes(file, memoField(2, '\x40', reference(9, 0))), Fault);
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
