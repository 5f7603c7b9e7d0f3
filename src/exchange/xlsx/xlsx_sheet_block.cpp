/*
 * Turns one block of sheet rows into a ParsedBlock, trying the plain reader first and expat when
 * that gives up. Either parser is fed the opening tags and then the block, and drives a
 * SheetHandler, which passes finished rows to a collector that packs them into the block's flat
 * arrays. Merged ranges gather in the handler and are moved out at the end. The caller later turns
 * each stored row back into ordinary cells with cellsOf.
 */
#include "exchange/xlsx/xlsx_sheet_block.h"

#include "exchange/read_outcome.h"
#include "exchange/xlsx/xlsx_plain_markup.h"

namespace zor::xlsx {

namespace {

class BlockCollector : public RowOutput {
  public:
    explicit BlockCollector(ParsedBlock& block) : block_(block) {}
    bool row(std::uint32_t number, std::span<Cell> cells,
             std::span<const std::string_view> shared) override {
        // The row is recorded before its cells are stored, so the current cell count is its first
        // index: with 5 cells held, a row of 3 gets first 5, count 3.
        block_.rows.push_back({number, static_cast<std::uint32_t>(block_.cells.size()),
                               static_cast<std::uint32_t>(cells.size())});
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = cells[i];
            // A non-empty shared view is kept as a pointer and length; textOf then ignores the
            // offset, hence the 0.
            if (!shared.empty() && !shared[i].empty()) {
                block_.cells.push_back({c.kind, c.date, 0,
                                        static_cast<std::uint32_t>(shared[i].size()),
                                        shared[i].data()});
                continue;
            }
            // The offset is taken before the append below. An offset, unlike a pointer, stays
            // valid when texts grows and moves.
            block_.cells.push_back({c.kind, c.date, static_cast<std::uint32_t>(block_.texts.size()),
                                    static_cast<std::uint32_t>(c.text.size()), nullptr});
            block_.texts.append(c.text);
        }
        return true;
    }
    bool takesSharedViews() const override { return true; }

  private:
    ParsedBlock& block_;
};

// The plain reader's parse; false when it was not sure, or when the handler
// stopped it (expat then finds the same fault and its line).
bool parseWithPlainReader(std::string_view opening, std::string_view block, bool last,
                          const SheetContext& context, std::uint32_t maxColumns, ParsedBlock& out) {
    BlockCollector collector(out);
    SheetHandler handler(collector, context, maxColumns, nullptr, 0);
    PlainMarkupReader reader(handler);
    using Result = PlainMarkupReader::Result;
    if (reader.read(opening, false) != Result::Read) return false;
    const std::size_t depth = reader.depth();
    if (reader.read(block, last) != Result::Read) return false;
    if (!last && reader.depth() != depth) return false;
    out.merges = std::move(handler.merges);
    out.reader = ParsedBlock::Reader::Plain;
    return true;
}

}  // namespace

std::span<Cell> ParsedBlock::cellsOf(const Row& r, std::vector<Cell>& out) const {
    // The vector only grows, so cells keep their string buffers: after a row of 8, a row of 3
    // leaves 8 cells and the span covers the first 3. The next call with the same vector
    // overwrites them.
    if (out.size() < r.count) out.resize(r.count);
    for (std::uint32_t i = 0; i < r.count; ++i) {
        const StoredCell& c = cells[r.first + i];
        Cell& to = out[i];
        to.kind = c.kind;
        to.date = c.date;
        to.text.assign(textOf(c));
    }
    return std::span<Cell>(out.data(), r.count);
}

void ParsedBlock::clear() {
    // Reused blocks are reset only here, so a new field must be reset here too.
    texts.clear();
    cells.clear();
    rows.clear();
    merges.clear();
    fault.clear();
    faultLine = 0;
    reader = Reader::Plain;
    checksum = 0;
}

ParsedBlock parseSheetBlockWithExpat(std::string_view opening, std::string_view block, bool last,
                                     const SheetContext& context, std::uint32_t maxColumns,
                                     ParsedBlock room) {
    ParsedBlock out = std::move(room);
    out.clear();
    out.reader = ParsedBlock::Reader::Expat;
    BlockCollector collector(out);
    SheetHandler handler(collector, context, maxColumns, nullptr, 0);
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        out.fault = std::string(faultText(ReadFault::OutOfMemory));
        return out;
    }
    attachHandler(parser, handler);
    bool ok = XML_Parse(parser, opening.data(), static_cast<int>(opening.size()), XML_FALSE) ==
                  XML_STATUS_OK &&
              XML_Parse(parser, block.data(), static_cast<int>(block.size()),
                        last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    if (!ok) {
        out.fault = handler.stopped() && !handler.fault().empty()
                        ? handler.fault()
                        : XML_ErrorString(XML_GetErrorCode(parser));
        out.faultLine = XML_GetCurrentLineNumber(parser);
    } else if (!last && handler.depth_ != 2) {
        // Expat accepts a non-final text that ends with elements open, so only this depth check
        // catches a row cut in half.
        out.fault = "元素未闭合";
        out.faultLine = XML_GetCurrentLineNumber(parser);
    }
    XML_ParserFree(parser);
    out.merges = std::move(handler.merges);
    return out;
}

ParsedBlock parseSheetBlock(std::string_view opening, std::string_view block, bool last,
                            const SheetContext& context, std::uint32_t maxColumns,
                            ParsedBlock room) {
    ParsedBlock plain = std::move(room);
    plain.clear();
    if (parseWithPlainReader(opening, block, last, context, maxColumns, plain)) return plain;
    // The failed attempt may have left rows behind; the expat parse clears them first, so none
    // appears twice.
    return parseSheetBlockWithExpat(opening, block, last, context, maxColumns, std::move(plain));
}

}  // namespace zor::xlsx
