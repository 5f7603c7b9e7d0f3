// The plain markup reader held to expat on the text of a sheet's block.
#include <optional>
#include <string>
#include <vector>

#include "exchange/xlsx/xlsx_plain_markup.h"
#include "exchange/xlsx/xlsx_sheet_block.h"
#include "exchange/xlsx/xlsx_string_table.h"
#include "fuzz_checks.h"
#include "support/xml_events.h"

namespace zor::fuzz {

namespace {

using namespace zor::xlsx;

constexpr std::string_view kOpening = test::kSheetDataOpening;

// Events compared with marks no text of the input can fake.
struct Recorder : test::XmlEventRecorder {
    Recorder() : XmlEventRecorder(test::kUnambiguousMarks) {}
};

std::optional<std::string> expatEvents(std::string_view body, bool final) {
    return test::expatEvents(body, final, test::kUnambiguousMarks);
}

// Writes out what two blocks must have in common. Which reader produced the block is left out,
// since that may differ between two correct results.
std::string describe(const ParsedBlock& b) {
    std::string out = "fault " + b.fault + " line " + std::to_string(b.faultLine) + "\n";
    for (const auto& r : b.rows) {
        out += std::to_string(r.number) + ":";
        for (std::uint32_t i = 0; i < r.count; ++i) {
            const auto& c = b.cells[r.first + i];
            const Date& d = c.date;
            out += std::to_string(static_cast<int>(c.kind)) + "/";
            // The date fields are written for every kind of cell, so a stray date in a text cell
            // shows up too. Midnight on 1995-01-01 gives "1995.1.1.0.0.0.".
            for (int v : {d.year, d.month, d.day, d.hour, d.minute, d.second})
                out += std::to_string(v) + ".";
            out.append("/").append(b.textOf(c)).append("|");
        }
        out += "\n";
    }
    for (const auto& m : b.merges)
        out += "merge " + std::to_string(m.firstRow) + "," + std::to_string(m.firstColumn) + ":" +
               std::to_string(m.lastRow) + "," + std::to_string(m.lastColumn) + "\n";
    return out;
}

}  // namespace

// Compares twice: first the bare events, then the finished rows. The second comparison also runs
// when the plain reader gave up on the input, as the block parser must then still give what expat
// gives.
std::string checkXlsxPlainMarkup(std::string_view input) {
    // The first byte chooses whether the block ends the sheet.
    if (input.empty()) return {};
    // Only the lowest bit counts: a leading "1" (0x31) makes the block the last one, a leading "0"
    // (0x30) does not.
    const bool last = (input[0] & 1) != 0;
    const std::string_view body = input.substr(1);

    // The reader itself: what it reads, expat reads the same way.
    Recorder plain;
    PlainMarkupReader reader(plain);
    // The same reader takes the opening and then the body, so the recorder holds the events of
    // both. Giving up on either is no fault and skips the comparison.
    if (reader.read(kOpening, false) == PlainMarkupReader::Result::Read &&
        reader.read(body, last) == PlainMarkupReader::Result::Read) {
        const std::optional<std::string> reference = expatEvents(body, last);
        if (!reference) return "the plain reader read what expat refuses";
        if (*reference != plain.events)
            return "the plain reader told other events\n--- expat\n" + *reference +
                   "\n--- plain\n" + plain.events;
    }

    // The rows of a block, with a few shared strings and number formats.
    static const SharedStringTable* strings = [] {
        // Built on the first call and never deleted, so later inputs share one table.
        auto* table = new SharedStringTable;
        SharedStrings some;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        attachHandler(parser, some);
        // Gives indexes 0 to 2: a plain text, one with an entity, and an empty item. Index 3 is
        // already past the end.
        const std::string_view sst = "<sst><si><t>甲</t></si><si><t>a&amp;b</t></si><si/></sst>";
        XML_Parse(parser, sst.data(), static_cast<int>(sst.size()), XML_TRUE);
        XML_ParserFree(parser);
        // The parser is freed by now; the pointer is cleared before the strings move on, or it
        // would dangle.
        some.parser_ = nullptr;
        table->add(std::move(some));
        // Without this a cell asking for an index past the end would wait forever for strings
        // still to come.
        table->finish();
        return table;
    }();
    // A cell's style number indexes this list: s="1" is a date and s="3" a time.
    static const std::vector<FormatKind> kinds = {FormatKind::Number, FormatKind::Date,
                                                  FormatKind::Number, FormatKind::Time};
    const SheetContext context{*strings, kinds, false};
    // Both calls take the same arguments, so a difference can only come from how the markup was
    // read.
    const ParsedBlock fast = parseSheetBlock(kOpening, body, last, context, 8);
    const ParsedBlock reference = parseSheetBlockWithExpat(kOpening, body, last, context, 8);
    const std::string a = describe(fast), b = describe(reference);
    if (a != b) return "the block's rows differ\n--- expat\n" + b + "--- plain\n" + a;
    return {};
}

}  // namespace zor::fuzz
