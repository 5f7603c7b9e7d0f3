#pragma once
// Reading the active sheet of a workbook (.xlsx/.xlsm, .xls, .csv/.txt) as
// rows of cells. The format is chosen by the file's content, not its name,
// through the table of formats in exchange/import_formats.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/work_progress.h"
#include "data/text/date.h"
#include "exchange/read_outcome.h"

namespace zor {

// Rows read so far and an estimate of all (0 = unknown); false cancels the read.
using ImportProgress = WorkProgress;

// One cell as read from the sheet.
struct Cell {
    enum class Kind : std::uint8_t { Empty, String, Number, Date, Boolean, Error };
    Kind kind = Kind::Empty;
    // What a person sees in the cell: the text itself, a number without
    // exponent or trailing ".0", a date as "yyyy-MM-dd" (with the time when
    // it is not midnight), "TRUE"/"FALSE", an error code such as "#N/A".
    std::string text;
    Date date;  // for Kind::Date
};

// A rectangle of merged cells, 1-based rows and 0-based columns, inclusive.
struct MergedRange {
    std::uint32_t firstRow = 0, lastRow = 0;
    std::uint32_t firstColumn = 0, lastColumn = 0;
};

// What a sink makes of a block of rows on one of the reader's threads.
class SheetRowBlock {
  public:
    virtual ~SheetRowBlock() = default;
    // Empties the block for the next rows, keeping its room.
    virtual void clear() = 0;
};

// Receives the rows of a sheet in the order they are read.
class SheetSink {
  public:
    virtual ~SheetSink() = default;
    // One sheet row (1-based number) with its cells from column A on; empty
    // cells are Kind::Empty. Rows the file does not hold are not reported.
    // The cells are the sink's to change: it may move their texts away.
    // false stops the read (it then counts as cancelled).
    virtual bool row(std::uint32_t sheetRow, std::span<Cell> cells) = 0;
    // Merged ranges, reported after all rows (workbooks keep them after the data).
    virtual void merged(const MergedRange&) {}
    // An estimate of the number of rows, when the file tells one; may come
    // more than once as the estimate improves.
    virtual void rowEstimate(std::size_t) {}

    // A sink whose work on a row needs nothing of the rows before it may
    // have a large sheet's rows a block at a time: it offers an empty block
    // here (null, the default: row() one by one). The reader's threads then
    // fill blocks with rowInto(), the rows of a block in order and each
    // block on one thread, and the reading thread hands them to rows() in
    // sheet order. Reader threads call newBlock() and rowInto() at the same
    // time: they may read the sink, never change it. The reader may still
    // give some rows through row() (those of a block that cannot be had
    // whole), always in sheet order with the blocks.
    virtual std::unique_ptr<SheetRowBlock> newBlock() const { return nullptr; }
    virtual void rowInto(SheetRowBlock&, std::uint32_t, std::span<Cell>) const {}
    // The rows of a block, in their place among the rows; false stops the
    // read (it then counts as cancelled).
    virtual bool rows(SheetRowBlock&) { return true; }
};

struct SheetReadOptions {
    // Cells right of this many columns are not reported (0 = all, up to 16,384).
    std::uint32_t maxColumns = 0;
    // Large xlsx sheets are parsed on several threads in blocks of about this
    // many bytes of XML; 0 parses on the calling thread only.
    std::size_t threadBlockBytes = 1u << 17;
};

// Limits that protect against hostile or broken files.
inline constexpr std::uint32_t kMaxSheetRows = 1048576;
inline constexpr std::uint32_t kMaxSheetColumns = 16384;

// Reads the active sheet of the workbook at `path`.
ReadOutcome readActiveSheet(const std::string& path, SheetSink& sink,
                            const SheetReadOptions& options = {});

// The whole active sheet in memory, merged cells already emptied but their first.
struct SheetRows {
    std::vector<std::vector<Cell>> rows;
    std::vector<std::uint32_t> sheetRows;  // sheet row number of each row
    std::string error;
};
SheetRows readActiveSheet(const std::string& path, const SheetReadOptions& options = {});

// "文件“PATH”" followed by the fault: the start of every reader's message.
std::string fileFault(const std::string& path, std::string_view fault);
std::string fileFault(const std::string& path, ReadFault fault);

}  // namespace zor
