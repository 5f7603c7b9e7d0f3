#pragma once
// One block of a sheet's rows, parsed on a worker thread: by the plain markup
// reader when it is sure of the text, else by expat, which gives the same
// rows and words the refusals.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/workbook_reader.h"
#include "exchange/xlsx/xlsx_worksheet.h"

namespace zor::xlsx {

// The rows of one block. The cells' texts lie in one block of text, or stay
// in the table of shared strings (which outlives the block), so that a cell
// costs no allocation of its own: the parser's cells keep their room from
// row to row, and the calling thread copies each row into cells of its own
// that keep theirs.
struct ParsedBlock {
    struct StoredCell {
        Cell::Kind kind;
        Date date;
        std::uint32_t offset, length;  // into texts, or of `shared`
        const char* shared;            // a shared string's text, in the table; else null
    };
    struct Row {
        std::uint32_t number;
        std::uint32_t first, count;  // into cells
    };
    enum class Reader { Plain, Expat };

    std::string texts;
    std::vector<StoredCell> cells;
    std::vector<Row> rows;
    std::vector<MergedRange> merges;
    std::string fault;
    unsigned long faultLine = 0;  // within the block, 1-based
    Reader reader = Reader::Plain;
    std::uint32_t checksum = 0;  // of the block's text, for the zip's check

    std::string_view textOf(const StoredCell& c) const {
        return c.shared ? std::string_view(c.shared, c.length)
                        : std::string_view(texts).substr(c.offset, c.length);
    }
    // Row `r` as cells, into `out` (reused from row to row).
    std::span<Cell> cellsOf(const Row& r, std::vector<Cell>& out) const;
    // Empties the block but keeps its buffers' room.
    void clear();
};

// Parses a block of whole rows behind the opening tags of the sheet
// (`opening`). A block that is not the last must end where it began: inside
// sheetData. `room`: an earlier block whose storage is used again (its
// contents go), which spares the growing of fresh buffers.
ParsedBlock parseSheetBlock(std::string_view opening, std::string_view block, bool last,
                            const SheetContext& context, std::uint32_t maxColumns,
                            ParsedBlock room = {});

// The same on expat alone: the reference the plain reader is held to.
ParsedBlock parseSheetBlockWithExpat(std::string_view opening, std::string_view block, bool last,
                                     const SheetContext& context, std::uint32_t maxColumns,
                                     ParsedBlock room = {});

}  // namespace zor::xlsx
