// The table of a web page as a browser lays it out.
#include <gtest/gtest.h>

#include "exchange/html/html_table.h"
#include "exchange/html/html_text.h"
#include "support/sheet_lines.h"

namespace zor::html {
namespace {

using Collect = test::SheetLines;

using Lines = std::vector<std::string>;

// Runs small pages through readFirstTable into a sink that writes down what it receives as lines,
// and compares those. A row reads "1:a|b|", with "<>" for a place without a cell of its own. A
// merge gives its rows counted from 1 and its columns from 0, so "merge 1-2 0-1" is a cell over
// rows 1 and 2 and the first two columns. The later tests cover the column limit, the decoding of
// a page's bytes and the recognition of a page by its beginning.
TEST(HtmlTable, LaidOutAsABrowserDoes) {
    struct Case {
        const char* what;
        const char* page;
        Lines expected;
    } cases[] = {
        {"plain", "<table><tr><td>a</td><td>b</td></tr></table>", {"1:a|b|"}},
        {"tags left open and in capitals",
         "<TABLE><TR><TD>a<TD>b<TR><TH>c</TABLE>",
         {"1:a|b|", "2:c|"}},
        {"a cell outside any row", "<table><td>a</td></table>", {"1:a|"}},
        {"references",
         "<table><tr><td>&lt;&amp;&gt;&#20013;&#x6587;&quot;&NBSP;&bogus;&</td>",
         {"1:<&>中文\" &bogus;&|"}},
        {"white space collapsed and trimmed",
         "<table><tr><td>\n  a \t\r\n b  </td></tr></table>",
         {"1:a b|"}},
        {"line breaks",
         "<table><tr><td>a<br>b<br/><div>c</div>d</td></tr></table>",
         {"1:a\nb\nc\nd|"}},
        {"colspan and rowspan place the cells after them",
         "<table><tr><td colspan=2 rowspan='2'>a</td><td>b</td></tr>"
         "<tr><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>",
         {"1:a|<>|b|", "2:<>|<>|c|", "3:d|e|", "merge 1-2 0-1"}},
        {"spans of nothing and of nonsense count as 1",
         "<table><tr><td colspan=0>a</td><td rowspan=x>b</td></tr></table>",
         {"1:a|b|"}},
        {"the first table with rows; nested tables are the cell's text",
         "<table></table><table><tr><td>a<table><tr><td>x</td><td>y</td></tr></table>b</td>"
         "<td>c</td></tr></table><table><tr><td>later</td></tr></table>",
         {"1:a\nx y\nb|c|"}},
        {"script, style, comment and caption hold no cells",
         "<script>'<table><tr><td>s'</script><style>td{}</style><!-- <table><tr><td>c -->"
         "<table><caption>名单</caption><tr><td>a</td></tr></table>",
         {"1:a|"}},
        {"an empty row keeps its number",
         "<table><tr><td> </td></tr><tr><td>b</td></tr></table>",
         {"2:b|"}},
        {"a '<' that opens no tag", "<table><tr><td>1 < 2</td></tr></table>", {"1:1 < 2|"}},
        {"no table", "<p>nothing</p>", {}},
        {"cut off inside a tag", "<table><tr><td>a</td><td colspan=\"2", {"1:a|"}},
    };
    for (const auto& c : cases) {
        Collect sink;
        ReadOutcome r = readFirstTable(c.page, sink, {});
        // Broken markup is no fault: a page without a table or one cut off inside a tag still
        // reads without an error, and gives the cells completed so far.
        EXPECT_EQ(r.fault, "") << c.what;
        EXPECT_EQ(sink.lines, c.expected) << c.what;
    }
}

TEST(HtmlTable, ColumnsBeyondTheLimitAreNotKept) {
    Collect sink;
    SheetReadOptions options;
    // Keeps the columns 0 and 1.
    options.maxColumns = 2;
    readFirstTable("<table><tr><td colspan=3>a</td><td>b</td></tr><tr><td>c<td>d<td>e</table>",
                   sink, options);
    // The span of three is cut to columns 0 to 1. It still takes up column 2, so b falls in column
    // 3 and is dropped, as is e in column 2 of the next row.
    EXPECT_EQ(sink.lines, (Lines{"1:a|", "2:c|d|", "merge 1-1 0-1"}));
    // A table whose text lies beyond them is still the first with rows.
    Collect second;
    readFirstTable("<table><tr><td></td><td></td><td>x</td></tr></table><table><tr><td>y</table>",
                   second, options);
    // The x in column 2 is not kept, yet it settles the choice of table, so y is not read in its
    // place.
    EXPECT_EQ(second.lines, Lines{});
}

// The name comes back in small letters, whichever way it was declared, and empty when there is
// none. Decoding converts the text but leaves the declaration in the page as it stood.
TEST(HtmlText, CharsetFromTheMarkOrTheMeta) {
    EXPECT_EQ(
        declaredCharset("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">"),
        "gb2312");
    EXPECT_EQ(declaredCharset("<META CHARSET='utf-8'/>"), "utf-8");
    EXPECT_EQ(declaredCharset("<meta name=x>"), "");
    const std::string gbk = "<meta charset=gbk><td>\xC4\xEA\xBC\xB6</td>";
    EXPECT_EQ(decodePage(gbk), "<meta charset=gbk><td>年级</td>");
    // Declared UTF-8 but saved in GBK: what is no UTF-8 is GB18030.
    EXPECT_EQ(decodePage("<meta charset=utf-8>\xC4\xEA"), "<meta charset=utf-8>年");
    // The length is given because the text holds zero bytes: two for the mark and two for each of
    // the three characters.
    EXPECT_EQ(decodePage(std::string("\xFF\xFE<\0a\0>\0", 8)), "<a>");
    // After a UTF-8 mark there is no falling back to GB18030, unlike after a mere declaration, so
    // these bytes give no page.
    EXPECT_EQ(decodePage("\xEF\xBB\xBF\xC4\xEA"), std::nullopt);
}

// The first thing after a byte order mark and white space decides. Text before the tag, as in a
// CSV that mentions a table, or an unknown element rules a page out.
TEST(HtmlText, WhatLooksLikeAPageWithATable) {
    EXPECT_TRUE(looksLikeTablePage("\xEF\xBB\xBF  <!DOCTYPE html><p>"));
    EXPECT_TRUE(looksLikeTablePage("<TABLE border=1>"));
    EXPECT_TRUE(looksLikeTablePage("<meta charset=gbk>\n<html>"));
    EXPECT_FALSE(looksLikeTablePage("系,年级\n<table>"));
    EXPECT_FALSE(looksLikeTablePage("<note>no page</note>"));
    // A leading style element is enough by itself, even when no table follows within thousands of
    // characters.
    EXPECT_TRUE(looksLikeTablePage("<style>" + std::string(5000, ' ')));
}

}  // namespace
}  // namespace zor::html
