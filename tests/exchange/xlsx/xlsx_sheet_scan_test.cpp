// The searches that cut a worksheet's raw XML into blocks: a wrong answer here
// splits a tag or a row, or repeats the wrong opening tags.
#include "exchange/xlsx/xlsx_sheet_scan.h"

#include <gtest/gtest.h>

namespace zor::xlsx {
namespace {

// Both searches return this value when they find no tag, so the tables below can list it as an
// expected offset.
constexpr std::size_t npos = std::string_view::npos;

// The expected offset is that of the "<" of the first row tag, prefix included: in the first case
// "<worksheet>" and "<sheetData>" take 11 characters each, hence 22. A "<row" at the very end of
// the text does not count, because the next character decides whether the name is "row" or a
// longer one such as "rowBreaks".
TEST(SheetScan, FirstRowStartTag) {
    struct Case {
        std::string_view text;
        std::size_t expected;
    } cases[] = {
        {"<worksheet><sheetData><row r=\"1\">", 22},
        {"<sheetData><row>", 11},
        {"<sheetData><row/>", 11},
        {"<sheetData><row\n r=\"1\">", 11},
        {"<x:sheetData><x:row r=\"1\">", 13},  // prefixed
        {"<long-prefix:sheetData><long-prefix:row>", 23},
        {"<rows><row >", 6},  // "<rows" is another name
        {"<sheetData><rowBreaks/><row>", 23},
        {"<dimension ref=\"A1\"/> row <row>", 26},  // "row" as text, not a tag
        {"<sheetData><row", npos},                  // the delimiter is still to come
        {"<sheetData>", npos},
        {"", npos},
        {"row ", npos},
    };
    for (const auto& c : cases) EXPECT_EQ(findFirstRow(c.text), c.expected) << c.text;
}

// The pattern carries the "<" and the prefix, so a row under another prefix is no match. A match
// at offset 0 gives npos, as a cut there would leave nothing in front of it. In the first case
// `<row r="1"/>` fills offsets 0 to 11, so the second tag starts at 12.
TEST(SheetScan, LastRowStartTag) {
    struct Case {
        std::string_view text, pattern;
        std::size_t expected;
    } cases[] = {
        {"<row r=\"1\"/><row r=\"2\"/>", "<row", 12},
        {"<row r=\"1\"/><row>", "<row", 12},
        {"<row r=\"1\"/><rowX/><row/>", "<row", 19},
        {"<row r=\"1\"/><rowX/>", "<row", npos},  // only the one at the start
        {"<row r=\"1\"/><row", "<row", npos},     // cut inside the tag name
        {"<x:row/><x:row r=\"2\">", "<x:row", 8},
        {"<x:row/><row r=\"2\">", "<x:row", npos},
        {"<row>\t<row\t", "<row", 6},
        {"", "<row", npos},
    };
    for (const auto& c : cases) EXPECT_EQ(lastRowStart(c.text, c.pattern), c.expected) << c.text;
}

// Lines are counted by "\n" alone: "\r\n" counts once and a lone "\r" not at all, so the mixed
// text below has 3.
TEST(SheetScan, TagNameEndsAndLines) {
    for (char c : {' ', '>', '/', '\t', '\r', '\n'}) EXPECT_TRUE(isTagNameEnd(c)) << int(c);
    for (char c : {'a', ':', '-', '"', '=', '\0'}) EXPECT_FALSE(isTagNameEnd(c)) << int(c);
    EXPECT_EQ(countLines(""), 0u);
    EXPECT_EQ(countLines("a\nb\r\nc\n"), 3u);
    EXPECT_EQ(countLines("\r"), 0u);
}

// Only a "<" directly followed by "!" or "?" counts. The texts "!<" and "<" end on the "<", where
// there is no next character to look at.
TEST(SheetScan, MarkupWhereATagMayHide) {
    struct Case {
        std::string_view text;
        bool holds;
    } cases[] = {
        {"<row><c><v>1</v></c></row>", false},
        {"<!-- <row> -->", true},
        {"<![CDATA[</row>]]>", true},
        {"<?pi x?>", true},
        {"a ! b ? c <", false},
        {"!<", false},
        {"<", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(holdsMarkupDeclaration(c.text), c.holds) << c.text;
}

// The result 0 stands for a reference that gives no usable last row. Row 1048576 is still accepted
// and 1048577 is not; a range without column letters or with a second colon also gives 0.
TEST(SheetScan, DimensionLastRow) {
    struct Case {
        std::string_view ref;
        std::uint32_t rows;
    } cases[] = {
        {"A1:L21", 21},
        {"B7", 7},
        {"A1:XFD1048576", 1048576},
        {"$A$1:$C$9", 9},
        {"A1:", 0},
        {"A1:L0", 0},
        {"", 0},
        {"A1:B2:C3", 0},
        {"1:5", 0},
        {"A1:A1048577", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(dimensionLastRow(c.ref), c.rows) << c.ref;
}

// The opening is expected without the XML declaration, the attributes and the dimension element,
// since it is put in front of each block as bare tags. The row pattern takes over the prefix of
// the head.
TEST(SheetScan, HeadBeforeTheFirstRow) {
    struct Case {
        std::string_view head;
        bool plain;
        std::string_view opening, pattern;
        std::uint32_t dimensionRows;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="m"><dimension ref="A1:L21"/>)"
         R"(<sheetData>)",
         true, "<worksheet><sheetData>", "<row", 21},
        {R"(<x:worksheet xmlns:x="m"><x:sheetData>)", true, "<x:worksheet><x:sheetData>", "<x:row",
         0},
        {R"(<worksheet><dimension ref="A1"/><sheetData>)", true, "<worksheet><sheetData>", "<row",
         1},
        // an encoding other than UTF-8, entities of its own, or an odd nesting
        {R"(<?xml version="1.0" encoding="GBK"?><worksheet><sheetData>)", false, "", "", 0},
        {R"(<!DOCTYPE w [<!ENTITY e "x">]><worksheet><sheetData>)", false, "", "", 0},
        {R"(<worksheet><sheetPr><sheetData>)", false, "", "", 0},
        {R"(<worksheet><other>)", false, "", "", 0},
        {R"(<worksheet><sheetData></sheetData>)", false, "", "", 0},
        {R"(<worksheet><sheetData x="1>)", false, "", "", 0},
        // ending inside a token the first block would have to finish
        {R"(<worksheet><sheetData><row)", false, "", "", 0},
        {R"(<worksheet><sheetData>&amp)", false, "", "", 0},
        {R"(<worksheet><sheetData><!-- x> )", false, "", "", 0},
        {R"(<worksheet><sheetData><?pi x> )", false, "", "", 0},
        {"<worksheet><sheetData>\r\n  ", true, "<worksheet><sheetData>", "<row", 0},
    };
    for (const auto& c : cases) {
        // A new head for each case, so that nothing parsed earlier can show up in a later one.
        SheetHead head;
        // A mismatch ends the whole test here, which keeps the getters below from being asked
        // about a head that was not parsed as expected.
        ASSERT_EQ(head.parse(c.head), c.plain) << c.head;
        if (!c.plain) continue;
        EXPECT_EQ(head.opening(), c.opening) << c.head;
        EXPECT_EQ(head.rowPattern(), c.pattern) << c.head;
        EXPECT_EQ(head.dimensionRows(), c.dimensionRows) << c.head;
        // A dimension of one row does not count as having one: "A1" gives 1 row and false,
        // "A1:L21" gives 21 and true.
        EXPECT_EQ(head.hasDimension(), c.dimensionRows > 1) << c.head;
    }
}

}  // namespace
}  // namespace zor::xlsx
