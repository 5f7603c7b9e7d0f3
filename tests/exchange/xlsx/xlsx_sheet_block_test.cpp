// A block of a sheet's rows is read by the plain markup reader where it can
// be (else the speed is lost without a sign), and by expat where it cannot;
// either way the rows are those expat gives.
#include "exchange/xlsx/xlsx_sheet_block.h"

#include <gtest/gtest.h>

#include <string>

namespace zor::xlsx {
namespace {

// "number:kind/text|..." a row (number 0: the one after the previous).
std::string rowsOf(const ParsedBlock& b) {
    std::string out = b.fault.empty() ? "" : "fault " + b.fault + "\n";
    for (const auto& r : b.rows) {
        out += std::to_string(r.number) + ":";
        for (std::uint32_t i = 0; i < r.count; ++i) {
            const auto& c = b.cells[r.first + i];
            out += std::to_string(static_cast<int>(c.kind)) + "/" + std::string(b.textOf(c)) + "|";
        }
        out += "\n";
    }
    for (const auto& m : b.merges) out += "merge " + std::to_string(m.lastRow) + "\n";
    return out;
}

TEST(SheetBlock, ThePlainReaderReadsWhatItCanAndExpatTheRest) {
    SharedStringTable strings;
    strings.finish();
    const std::vector<FormatKind> kinds = {FormatKind::Number, FormatKind::Date};
    const SheetContext context{strings, kinds, false};
    using R = ParsedBlock::Reader;
    struct Case {
        std::string block;
        bool last;
        R reader;
        std::string rows;
    };
    const Case cases[] = {
        {R"(<row r="7"><c r="A7" t="str"><v>甲&amp;乙</v></c><c r="C7" s="1"><v>34700</v></c></row>)"
         "\n<row><c t=\"inlineStr\"><is><t>丙</t></is></c></row>",
         false, R::Plain, "7:1/甲&乙|0/|3/1995-01-01|\n0:1/丙|\n"},
        {R"(<x:row r="2"><x:c t="b"><x:v>0</x:v></x:c></x:row></sheetData>)"
         R"(<mergeCells><mergeCell ref="A2:B3"/></mergeCells></worksheet>)",
         true, R::Plain, "2:4/FALSE|\nmerge 3\n"},
        // CR is rewritten by expat, which the plain reader leaves to it
        {"<row r=\"1\"><c t=\"str\"><v>a\r\nb</v></c></row>", false, R::Expat, "1:1/a\nb|\n"},
        // a fault: the rows before it, and the wording of expat
        {R"(<row r="1"><c><v>1</v></c></row><row r="2"><c><v>2</v></c>)", false, R::Expat,
         "fault 元素未闭合\n1:2/1|\n"},
        {R"(<row r="1"><c><v>1</v></c></row><row r="x"/>)", false, R::Expat,
         "fault 工作表的行号“x”不正确\n1:2/1|\n"},
    };
    for (const Case& c : cases) {
        const ParsedBlock got =
            parseSheetBlock("<worksheet><sheetData>", c.block, c.last, context, 0);
        const ParsedBlock expat =
            parseSheetBlockWithExpat("<worksheet><sheetData>", c.block, c.last, context, 0);
        EXPECT_EQ(got.reader, c.reader) << c.block;
        EXPECT_EQ(rowsOf(got), c.rows) << c.block;
        EXPECT_EQ(rowsOf(got), rowsOf(expat)) << c.block;
        EXPECT_EQ(got.faultLine, expat.faultLine) << c.block;
    }
}

}  // namespace
}  // namespace zor::xlsx
