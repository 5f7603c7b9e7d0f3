// Delimited text: delimiter, quotes, line ends and encodings.
#include <gtest/gtest.h>

#include <cstdio>

#include "exchange/text/csv_reader.h"
#include "support/sheet_lines.h"

#include "data/text/text_codec.h"

namespace zor {
namespace {

using Collect = test::SheetLines;

// Runs the bytes through the reader under the file name "t.csv" and returns the rows the sink
// took, one string per row. Rows delivered before a fault are still returned, so a caller that
// cares about failure must pass error, which gets the fault text, or an empty string on success. A
// maxColumns of 0 sets no limit: the cases below get all their columns with it.
std::vector<std::string> read(std::string_view bytes, std::string* error = nullptr,
                              std::uint32_t maxColumns = 0) {
    Collect sink;
    SheetReadOptions options;
    options.maxColumns = maxColumns;
    ReadOutcome r = readDelimitedBytes("t.csv", bytes, sink, options);
    if (error) *error = r.fault;
    return sink.lines;
}

using Lines = std::vector<std::string>;

TEST(CsvReader, DelimitersQuotesAndLineEnds) {
    // An expected line is the row number, a colon, then each cell followed by a bar, with <> for
    // an empty cell; empty cells at the end of a row are dropped, so "a,,c,," gives 1:a|<>|c|. In
    // the last case only a formula that is a single string literal is replaced by its text:
    // ="a""b" becomes a"b, while ="x"&"y" and =1 stay as written.
    struct Case {
        const char* what;
        std::string bytes;
        Lines expected;
    } cases[] = {
        {"comma", "a,b\n1,2\n", {"1:a|b|", "2:1|2|"}},
        {"tab from the first line", "a\tb\tc,d\n1\t2,3", {"1:a|b|c,d|", "2:1|2,3|"}},
        {"CRLF and lone CR", "a\r\nb\rc", {"1:a|", "2:b|", "3:c|"}},
        {"quoted delimiter, quote and newline",
         "\"x,y\",\"say \"\"hi\"\"\",\"l1\r\nl2\"\n",
         {"1:x,y|say \"hi\"|l1\r\nl2|"}},
        {"empty fields inside and at the end", "a,,c,,\n", {"1:a|<>|c|"}},
        {"empty line keeps its number", "a\n\nb\n", {"1:a|", "3:b|"}},
        {"text after a closing quote", "\"ab\"c,d\n", {"1:abc|d|"}},
        {"unterminated quote takes the rest", "a,\"b\nc", {"1:a|b\nc|"}},
        {"UTF-8 BOM", "\xEF\xBB\xBF系,年级\n", {"1:系|年级|"}},
        {"GBK bytes", "\xCF\xB5,\xC4\xEA\xBC\xB6\n", {"1:系|年级|"}},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0,\0b\0",
                     8),
         {"1:a|b|"}},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\t\0b", 8), {"1:a|b|"}},
        {"nothing", "", {}},
        {"a formula's text, as spreadsheets show it",
         "=\"460105200008155664\",\"=\"\"0101\"\"\",=\"a\"\"b\",=\"x\"&\"y\",=\"\",=1\n",
         {"1:460105200008155664|0101|a\"b|=\"x\"&\"y\"|<>|=1|"}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(read(c.bytes, &error), c.expected) << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST(CsvReader, RefusesWhatIsNoText) {
    // Texts holding NULs need an explicit length, or std::string would stop at the first one. The
    // UTF-16 literal is split after \xFE because the letter a is a hex digit and would be taken
    // into the escape. The bytes 00 D8 are the little-endian unit D800, half of a surrogate pair.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"NUL bytes", std::string("a,b\0c", 5)},
        {"odd UTF-16", std::string("\xFF\xFE"
                                   "a",
                                   3)},
        {"lone surrogate", std::string("\xFF\xFE\x00\xD8", 4)},
        {"bad UTF-8 after a BOM", "\xEF\xBB\xBF\xFF\xFE"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(read(c.bytes, &error).empty()) << c.what;
        EXPECT_NE(error.find("t.csv"), std::string::npos) << c.what << ": " << error;
    }
}

// Fields of every length around the 16 bytes the reader looks at in one go,
// with the characters before, after and between the ASCII, quoted and not;
// the same text in UTF-8 and in GB18030 gives the same cells.
TEST(CsvReader, FieldsOfEveryLengthInBothEncodings) {
    std::string utf8;
    Lines expected;
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string a(n, 'a'), b(n % 7, 'b');
        // Each pair is the raw field and the cell it must give. The fifth holds a tab and a comma
        // inside quotes, in the first row too, so neither may be taken there for the delimiter;
        // its b after the closing quote still joins the cell.
        const std::pair<std::string, std::string> fields[] = {
            {a, a},
            {a + "年级", a + "年级"},
            {"年级" + a, "年级" + a},
            {b + "系" + a + "系", b + "系" + a + "系"},
            {"\"" + a + "\t,系" + b + "\"\"x\"" + b, a + "\t,系" + b + "\"x" + b},
            {"\"" + a + "\"\"" + b + "\"" + a, a + "\"" + b + a},
            {n % 2 ? "\"\"\"" + a + "年级\"" : a + "年级", (n % 2 ? "\"" : "") + a + "年级"},
        };
        std::string line = std::to_string(n + 1) + ":";
        for (const auto& [raw, text] : fields) {
            // The address test finds the last field, which gets no comma. It works only because
            // the loop binds by reference; a copy would never have that address.
            utf8 += raw + (&raw == &fields[6].first ? "" : ",");
            line += (text.empty() ? "<>" : text) + "|";
        }
        // Line ends rotate through LF, CRLF and a lone CR, so rows of all lengths follow each kind
        // in one text.
        utf8 += n % 3 == 0 ? "\n" : n % 3 == 1 ? "\r\n" : "\r";
        expected.push_back(line);
    }
    const auto gb18030 = utf8ToGb18030(utf8);
    ASSERT_TRUE(gb18030);
    for (const auto& [name, text] : {std::pair{"UTF-8", utf8}, std::pair{"GB18030", *gb18030}}) {
        std::string error;
        EXPECT_EQ(read(text, &error), expected) << name;
        EXPECT_EQ(error, "") << name;
    }
}

// A byte that is no GB18030 refuses the file wherever it lies in a cell that
// is read, the rows before it read already; beyond the columns wanted it is
// never looked at.
TEST(CsvReader, Gb18030FaultsWhereTheyLie) {
    const std::string fault = "既不是 UTF-8 也不是 GBK/GB18030 编码的文本";
    for (std::size_t at = 0; at <= 40; ++at) {
        // 80 and FF cannot start a character; C4 needs a trail byte that neither a comma nor a
        // quote can be; the last is a four-byte code whose fourth byte is a comma.
        for (const char* bad : {"\x80", "\xFF", "\xC4,", "\xC4\"", "\x81\x30\x81,"}) {
            const std::string cell = std::string(at, 'x') + bad;
            const std::string what = std::to_string(at) + " " + bad;
            std::string error;
            char hex[8];
            // Without the cast a signed char of 80 would widen to a negative int and print as
            // FFFFFF80, cut short by the buffer.
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bad[0]));
            // C4 EA is 年 in GBK and invalid as UTF-8, so the text must be taken as GB18030. The
            // bad cell then lies unquoted, quoted, and at the very end of the text.
            for (const auto& [text, column] : {std::pair{"\xC4\xEA,1\n" + cell + ",2\n", 1},
                                               std::pair{"\xC4\xEA,1\n\"" + cell + "\",2\n", 1},
                                               std::pair{"\xC4\xEA,1\n2," + cell, 2}}) {
                EXPECT_EQ(read(text, &error), Lines{"1:年|1|"}) << what;
                EXPECT_NE(error.find(fault), std::string::npos) << what << ": " << error;
                // The line, the column and the byte where it lies.
                EXPECT_NE(error.find("第 2 行第 " + std::to_string(column) +
                                     " 列有无法识别的字节 " + hex),
                          std::string::npos)
                    << what << ": " << error;
            }
            // With two columns wanted, the bad third cell is passed over and the row after it is
            // still found.
            EXPECT_EQ(read("\xC4\xEA,1\n2,3," + cell + "\n4", &error, 2),
                      (Lines{"1:年|1|", "2:2|3|", "3:4|"}))
                << what;
            EXPECT_EQ(error, "") << what;
        }
    }
    std::string error;
    // A lead byte with nothing after it, in the first row, so no row comes out at all.
    EXPECT_TRUE(read("\xC4\xEA\xC4", &error).empty());
    EXPECT_NE(error.find(fault), std::string::npos) << error;
}

}  // namespace
}  // namespace zor
