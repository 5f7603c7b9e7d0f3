// The printed list's layout, measured with a simple font: a CJK character is
// as wide as its point size, any other character half as wide. On the page
// used here the 姓名 column holds three ideographs at the list's size, like
// the real list on A4, and one page has room for ten one-line rows. The
// students' 15-character numbers fit at the list's size, an 18-character one
// only at 8.5 points.
#include "exchange/print_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tables/schema.h"

namespace zor {
namespace {

// Height of one text line at the list's usual point size. Heights expected below are multiples of
// it, so a test failure can be read as a number of lines.
constexpr double kLine = 12;
// A row is its lines plus 0.6 of a line as padding, so one line gives 1.6 * 12 = 19.2 and five
// lines give 5.6 * 12 = 67.2.
constexpr double kOneLineRow = 1.6 * kLine;

// Adds up widths from the UTF-8 lead bytes alone, which makes every expected wrap computable by
// hand: "2018级" at 9 points is 4 * 4.5 + 9 = 27.
double measure(std::string_view s, const PrintFont& font) {
    double w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Continuation bytes belong to a character already counted at its lead byte.
        if ((b & 0xC0) == 0x80) continue;
        // Lead bytes from 0xE0 start three- and four-byte sequences, where the ideographs are.
        // Two-byte characters such as "·" therefore count as half wide, like ASCII.
        w += b >= 0xE0 ? font.pointSize : font.pointSize / 2;
    }
    return w;
}

// The header row (two lines: "低保标志" wraps in its narrow column), ten
// one-line rows and the footer.
constexpr double kHeaderRow = 2.6 * kLine;
// The height is 31.2 + 192 + 28.8 = 252, which leaves exactly 192 between header and footer.
// Changing any term shifts the page breaks expected in the paging tests.
const PrintArea kArea{760, kHeaderRow + kOneLineRow * 10 + 1.5 * kOneLineRow, kLine};

// Every field set here fits on one line, so a row is 19.2 high until a test overwrites a field.
// Fields not set stay null.
std::vector<Text> student(int i) {
    std::vector<Text> r(col::kStudentCount);
    r[col::kDepartment] = "计算机系";
    r[col::kGrade] = "2018级";
    r[col::kName] = "学生";
    // 100 + i % 900 always has three digits, which keeps the number at 15 characters (67.5 wide at
    // 9 points) and distinct for i below 900.
    r[col::kPeopleId] = "410105900307" + std::to_string(100 + i % 900);
    return r;
}

// Lays out the list through a buffer that dies on return, so the tests look only at what the
// layout itself holds.
PrintLayout layoutOf(std::vector<std::vector<Text>> list, const PrintHeading& heading = {}) {
    RowBuffer rows(col::kStudentCount);
    rows.appendRows(std::move(list));
    return layoutStudentList(rows, kArea, measure, heading);
}

// Translates a table column into its place in the view. Stored rows are indexed by table column,
// but the layout's cells, headers and edges by view position, and mixing the two would check the
// wrong cell.
std::size_t position(int column) {
    const auto& columns = viewD1().columns;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].column == column) return i;
    // An ASSERT macro cannot be used in a function that returns a value. The failure is recorded
    // and the caller goes on with the first column.
    ADD_FAILURE() << column;
    return 0;
}

// Counts row pieces, not rows: a row split over three pages counts once on each of them.
std::vector<std::size_t> rowsPerPage(const PrintLayout& layout) {
    std::vector<std::size_t> n;
    for (const PrintPage& p : layout.pages) n.push_back(p.rows.size());
    return n;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// An empty list still has edges and headers, so the column geometry can be checked without any
// rows.
TEST(PrintLayout, ColumnsFollowTheListsWidthsAcrossThePage) {
    const PrintLayout layout = layoutOf({});
    const auto& columns = viewD1().columns;
    // Column i lies between edges[i] and edges[i + 1], hence one edge more than columns. The loops
    // below index by this, so a wrong size has to end the test here.
    ASSERT_EQ(layout.edges.size(), columns.size() + 1);
    EXPECT_DOUBLE_EQ(layout.edges.front(), 0);
    EXPECT_NEAR(layout.edges.back(), kArea.width, 1e-9);
    double units = 0;
    for (const ViewColumn& c : columns) units += c.width;
    for (std::size_t i = 0; i < columns.size(); ++i)
        EXPECT_NEAR(layout.edges[i + 1] - layout.edges[i], kArea.width * columns[i].width / units,
                    1e-9);
    // A header too wide for its column wraps in the list's size, as any text does.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Joining the wrapped lines must give back the header exactly, which shows that wrapping
        // neither drops nor inserts a character.
        std::string joined;
        for (const std::string& line : layout.headers[i].lines) joined += line;
        EXPECT_EQ(joined, columns[i].header);
        EXPECT_DOUBLE_EQ(layout.headers[i].pointSize, kPrintPointSize);
        EXPECT_EQ(layout.headers[i].lines.size(), columns[i].header == "低保标志" ? 2u : 1u)
            << columns[i].header;
    }
    EXPECT_DOUBLE_EQ(layout.headerHeight, kHeaderRow);
}

// One value stored in an otherwise ordinary row, with the lines it must print as and the size the
// whole layout must then take.
struct CellCase {
    const char* name;
    int column;
    std::string stored;
    std::vector<std::string> lines;
    double pointSize;
};

TEST(PrintLayout, ATooWideTextWrapsInThePrintoutsOneSize) {
    // The widths can be bounded from the wraps. In the name column "尔·买" takes 9 + 4.5 + 9 = 22.5,
    // and one more ideograph would make 31.5, too wide for a column that holds three (27). An
    // 18-character number needs 81 at 9 points but 76.5 at 8.5. An address line holds 81: nine
    // ideographs or the 18 characters of "Room 1203 Building".
    const std::vector<CellCase> cases = {
        {"a short name", col::kName, "张三", {"张三"}, 9},
        {"four characters wrap, never shrink", col::kName, "欧阳娜娜", {"欧阳娜", "娜"}, 9},
        {"a long name wraps, never cut",
         col::kName,
         "古丽娜尔·买买提",
         {"古丽娜", "尔·买", "买提"},
         9},
        {"an identity number keeps its digits together, the whole list in its size",
         col::kPeopleId,
         "41010519900307001X",
         {"41010519900307001X"},
         8.5},
        {"a code by its display text", col::kSex, "9", {"未说", "明性", "别"}, 9},
        {"a birth date without its time",
         col::kBirthDate,
         "1990-03-07 08:30:00",
         {"1990-03-07"},
         9},
        {"a long address on as many lines as it needs",
         col::kAddress,
         "新疆维吾尔自治区乌鲁木齐市天山区解放南路123号",
         {"新疆维吾尔自治区乌", "鲁木齐市天山区解放", "南路123号"},
         9},
        {"words of an address stay whole",
         col::kAddress,
         "Room 1203 Building 5 Zhengzhou",
         {"Room 1203 Building", "5 Zhengzhou"},
         9},
        {"line breaks and tabs of a value are spaces",
         col::kAddress,
         "文化路\n12号\t3室",
         {"文化路 12号 3室"},
         9},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Text> row = student(0);
        row[c.column] = c.stored;
        const PrintLayout layout = layoutOf({row});
        const std::size_t i = position(c.column);
        const PrintCell& cell = layout.cells.at(0).at(i);
        EXPECT_EQ(cell.lines, c.lines);
        EXPECT_DOUBLE_EQ(layout.pointSize, c.pointSize);
        // The line height shrinks in proportion to the type: at 8.5 points it is 12 * 8.5 / 9,
        // about 11.33.
        EXPECT_DOUBLE_EQ(layout.lineHeight, kLine * c.pointSize / kPrintPointSize);
        for (const PrintCell& other : layout.cells.at(0))
            EXPECT_DOUBLE_EQ(other.pointSize, c.pointSize);
        for (const PrintCell& header : layout.headers)
            EXPECT_DOUBLE_EQ(header.pointSize, c.pointSize);
        // Measured at the size the cell reports, each line must fit between the text edges of its
        // column, so a wrong wrap is caught even if the expected lines were wrong too.
        for (const std::string& line : cell.lines)
            EXPECT_LE(measure(line, PrintFont{cell.pointSize, false}),
                      layout.textRight(i) - layout.textLeft(i))
                << line;
        // The row grows to its tallest cell.
        const PrintRowPiece& piece = layout.pages.at(0).rows.at(0);
        // For three lines at 9 points this is 3.6 * 12 = 43.2.
        EXPECT_DOUBLE_EQ(piece.height,
                         (static_cast<double>(c.lines.size()) + 0.6) * layout.lineHeight);
        EXPECT_FALSE(piece.split);
    }
}

TEST(PrintLayout, PagesHoldAsManyRowsAsFitAndTheCountsFollowTheLast) {
    struct Case {
        int rows;
        std::vector<std::size_t> perPage;
        double countsTop;  // on the last page
    };
    // Nine rows end at 31.2 + 172.8 = 204 and leave 19.2 for the counts before the footer at
    // 223.2. Ten rows end at 223.2 itself, so the counts need another page. No rows still make one
    // page, as the counts must stand somewhere.
    const std::vector<Case> cases = {
        {0, {0}, kHeaderRow},
        {1, {1}, kHeaderRow + kOneLineRow},
        {9, {9}, kHeaderRow + 9 * kOneLineRow},
        {10, {10, 0}, kHeaderRow},  // the counts line goes over to a page of its own
        {25, {10, 10, 5}, kHeaderRow + 5 * kOneLineRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        std::vector<std::vector<Text>> list;
        for (int i = 0; i < c.rows; ++i) list.push_back(student(i));
        const PrintLayout layout = layoutOf(list);
        EXPECT_EQ(rowsPerPage(layout), c.perPage);
        for (std::size_t p = 0; p < layout.pages.size(); ++p)
            EXPECT_EQ(layout.pages[p].hasCounts, p + 1 == layout.pages.size());
        EXPECT_NEAR(layout.pages.back().countsTop, c.countsTop, 1e-9);
        EXPECT_LE(layout.pages.back().countsTop + layout.countsHeight, layout.footerTop + 1e-9);
        // None of these rows is split, so the pieces read across the pages must number the rows
        // from 0 without gap or repeat.
        std::size_t next = 0;
        for (const PrintPage& page : layout.pages)
            for (const PrintRowPiece& piece : page.rows) EXPECT_EQ(piece.row, next++);
        EXPECT_EQ(next, static_cast<std::size_t>(c.rows));
    }
}

// Eight rows leave 192 - 153.6 = 38.4 on page one. The grown row needs 67.2, which a fresh page
// can hold, so it moves as a whole instead of being split.
TEST(PrintLayout, AGrownRowMovesToTheNextPageWhole) {
    std::vector<std::vector<Text>> list;
    for (int i = 0; i < 8; ++i) list.push_back(student(i));
    list.push_back(student(8));
    list.back()[col::kAddress] = repeat("河南省郑州市", 6) + "末尾";  // 38 characters, 5 lines
    list.push_back(student(9));
    const PrintLayout layout = layoutOf(list);

    ASSERT_EQ(rowsPerPage(layout), (std::vector<std::size_t>{8, 2}));
    const PrintRowPiece& grown = layout.pages[1].rows[0];
    EXPECT_EQ(grown.row, 8u);
    EXPECT_FALSE(grown.split);
    EXPECT_DOUBLE_EQ(grown.top, layout.headerHeight);
    EXPECT_DOUBLE_EQ(grown.height, 5.6 * kLine);
    EXPECT_DOUBLE_EQ(layout.pages[1].rows[1].top, layout.headerHeight + 5.6 * kLine);

    // The one-line cells of the grown row sit in its middle, the address fills it.
    const PrintLineSpan name = layout.linesOn(grown, layout.cells[8][position(col::kName)]);
    EXPECT_EQ(name.count, 1u);
    // Centred: (5.6 - 1) / 2 = 2.3 lines lie above the single line.
    EXPECT_DOUBLE_EQ(name.top, grown.top + 2.3 * kLine);
    const PrintLineSpan address = layout.linesOn(grown, layout.cells[8][position(col::kAddress)]);
    EXPECT_EQ(address.count, 5u);
    // The tallest cell has only half of the 0.6 padding above it.
    EXPECT_DOUBLE_EQ(address.top, grown.top + 0.3 * kLine);
}

// A row that no page can hold starts right below its predecessors instead of moving on. After two
// rows 153.6 is left, or 12.8 lines, and the padding of 0.6 brings that to 12 whole lines. A full
// page has 16 - 0.6, so 15, and 38 - 12 - 15 = 11 remain for the third.
TEST(PrintLayout, ARowTallerThanAPageRunsOnOverThePages) {
    std::vector<std::vector<Text>> list = {student(0), student(1), student(2)};
    const std::string address = repeat("河南省郑州市金水区", 38);  // 38 lines
    list[2][col::kAddress] = address;
    list.push_back(student(3));
    const PrintLayout layout = layoutOf(list);

    const std::size_t zhuzhi = position(col::kAddress);
    ASSERT_EQ(layout.cells[2][zhuzhi].lines.size(), 38u);
    // Page one has room for 12 lines below the first two rows, a page 15 lines.
    ASSERT_EQ(rowsPerPage(layout), (std::vector<std::size_t>{3, 1, 2}));
    const std::vector<std::size_t> firstLines = {0, 12, 27};
    const std::vector<std::size_t> lineCounts = {12, 15, 11};
    std::string printed;
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        // On page one the piece follows two ordinary rows, on later pages it comes first.
        const PrintRowPiece& piece = layout.pages[p].rows[p == 0 ? 2 : 0];
        EXPECT_EQ(piece.row, 2u);
        EXPECT_TRUE(piece.split);
        EXPECT_EQ(piece.firstLine, firstLines[p]);
        EXPECT_EQ(piece.lineCount, lineCounts[p]);
        EXPECT_LE(piece.top + piece.height, layout.footerTop + 1e-9);
        const PrintLineSpan span = layout.linesOn(piece, layout.cells[2][zhuzhi]);
        for (std::size_t k = 0; k < span.count; ++k)
            printed += layout.cells[2][zhuzhi].lines[span.first + k];
        // The one-line cells show on the row's first page only.
        const PrintLineSpan name = layout.linesOn(piece, layout.cells[2][position(col::kName)]);
        EXPECT_EQ(name.count, p == 0 ? 1u : 0u);
    }
    // The spans of the three pieces put together give the address again, so no line is lost or
    // printed twice at a page break.
    EXPECT_EQ(printed, address);
    EXPECT_EQ(layout.pages[2].rows[1].row, 3u);
    EXPECT_TRUE(layout.pages[2].hasCounts);
}

TEST(PrintLayout, CountsAndFooterTexts) {
    std::vector<std::vector<Text>> list = {student(0), student(1), student(2)};
    // Two rows share a number and the third has none, which gives two records but one person.
    list[1][col::kPeopleId] = list[0][col::kPeopleId];
    list[2][col::kPeopleId] = std::nullopt;
    const PrintLayout layout = layoutOf(list);
    EXPECT_EQ(layout.recordCount, "记录数2");
    EXPECT_EQ(layout.personCount, "人数1");
    EXPECT_EQ(layout.recordCountColumn, position(col::kDepartment));
    EXPECT_EQ(layout.personCountColumn, position(col::kGrade));
    EXPECT_EQ(pageFooterText(2, 13), "第 2 页 / 共 13 页");
    EXPECT_DOUBLE_EQ(layout.footerTop + layout.footerHeight, kArea.height);
}

// A heading above the header row of every page: the rows start below both.
TEST(PrintLayout, AHeadingTopsEveryPage) {
    std::vector<std::vector<Text>> list;
    for (int i = 0; i < 12; ++i) list.push_back(student(i));
    // Without a heading no height is reserved, and the twelve rows break after the tenth.
    const PrintLayout plain = layoutOf(list);
    EXPECT_DOUBLE_EQ(plain.headingHeight, 0);
    EXPECT_EQ(rowsPerPage(plain), (std::vector<std::size_t>{10, 2}));

    const PrintLayout headed = layoutOf(list, {"正确学生信息", "2024-01-31"});
    EXPECT_EQ(headed.heading.title, "正确学生信息");
    EXPECT_EQ(headed.heading.date, "2024-01-31");
    EXPECT_DOUBLE_EQ(headed.headingHeight, 1.5 * kOneLineRow);
    EXPECT_DOUBLE_EQ(headed.headerPiece().top, headed.headingHeight);
    for (const PrintPage& page : headed.pages) {
        // front() and back() need a row on the page. Twelve rows guarantee that here, while a page
        // carrying only the counts would have none.
        ASSERT_FALSE(page.rows.empty());
        EXPECT_DOUBLE_EQ(page.rows.front().top, headed.headingHeight + headed.headerHeight);
        EXPECT_LE(page.rows.back().top + page.rows.back().height, headed.footerTop + 1e-9);
    }
    // The heading takes 28.8 of the 192, and the remaining 163.2 hold 8.5 rows, so eight.
    EXPECT_EQ(rowsPerPage(headed), (std::vector<std::size_t>{8, 4}));
}

}  // namespace
}  // namespace zor
