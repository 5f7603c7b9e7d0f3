// Delimited text: delimiter, quotes, line ends and encodings.
#include <gtest/gtest.h>

#include "exchange/text/csv_reader.h"

namespace zor {
namespace {

class Collect : public SheetSink {
  public:
    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        std::string line = std::to_string(sheetRow) + ":";
        for (const auto& c : cells) line += (c.kind == Cell::Kind::Empty ? "<>" : c.text) + "|";
        lines.push_back(line);
        return true;
    }
    std::vector<std::string> lines;
};

std::vector<std::string> read(std::string_view bytes, std::string* error = nullptr) {
    Collect sink;
    SheetReadResult r = readDelimitedBytes("t.csv", bytes, sink, {});
    if (error) *error = r.error;
    return sink.lines;
}

using Lines = std::vector<std::string>;

TEST(CsvReader, DelimitersQuotesAndLineEnds) {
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
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(read(c.bytes, &error), c.expected) << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST(CsvReader, RefusesWhatIsNoText) {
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

}  // namespace
}  // namespace zor
