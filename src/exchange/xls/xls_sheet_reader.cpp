#include "exchange/xls/xls_sheet_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "exchange/xls/byte_order.h"
#include "exchange/xls/xls_cells.h"
#include "exchange/xls/xls_row_blocks.h"
#include "parallel/side_task.h"

namespace zor::xls {

namespace {

constexpr std::size_t kMaxMergedRanges = 65536;

struct SheetScan {
    std::vector<CellRecordAt> cells;
    std::vector<MergedRange> merged;
    std::int64_t lastString = -1;  // the highest shared string a cell names
    bool sorted = true;            // the cells came in row order
    std::size_t rows = 0;          // rows that hold cells
};

// The cell records and merged ranges of the substream, up to its EOF.
// Charts embedded in the sheet bring their own BOF..EOF, skipped whole.
// Returns the fault of a damaged sheet: a record cut short.
std::string scanSheet(std::string_view stream, std::size_t bof, int biff, SheetScan& out) {
    std::vector<CellRecordAt>& cells = out.cells;
    // Every cell record takes ten bytes or more: enough room, never more than the stream.
    cells.reserve((stream.size() - std::min(bof, stream.size())) / 10);
    RecordCursor cursor(stream, bof);
    Record r;
    cursor.next(r);
    int depth = 0;
    std::uint32_t row = 0;
    while (cursor.next(r)) {
        if (r.type == rec::kBof || r.type == rec::kBof2 || r.type == rec::kBof3 ||
            r.type == rec::kBof4) {
            ++depth;
        } else if (r.type == rec::kEof) {
            if (depth-- == 0) return {};
        } else if (depth > 0) {
            continue;
        } else if (cellRecordRow(r, biff, row)) {
            if (r.type == rec::kLabelSst && r.data.size() >= 10)
                out.lastString = std::max<std::int64_t>(out.lastString, le32(bytesOf(r.data) + 6));
            if (cells.empty() || row != cells.back().row) {
                if (!cells.empty() && row < cells.back().row) out.sorted = false;
                ++out.rows;
            }
            cells.push_back({row, static_cast<std::uint32_t>(r.offset)});
        } else if (r.type == rec::kMergedCells && r.data.size() >= 2) {
            const unsigned char* p = bytesOf(r.data);
            std::size_t count = std::min<std::size_t>(le16(p), (r.data.size() - 2) / 8);
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned char* m = p + 2 + 8 * i;
                MergedRange range{le16(m) + 1u, le16(m + 2) + 1u, le16(m + 4), le16(m + 6)};
                // Far more ranges than any sheet holds only slow down every reader.
                if (range.firstRow <= range.lastRow && range.firstColumn <= range.lastColumn &&
                    out.merged.size() < kMaxMergedRanges)
                    out.merged.push_back(range);
            }
        }
    }
    // A stream that simply ends is taken as the sheet's end; a record cut short is not.
    if (cursor.truncated()) return "已损坏（工作表的记录不完整，文件可能被截断）";
    return {};
}

// Rows stored out of order are put in order, each row's cells as the file had them.
void sortByRow(SheetScan& scan) {
    auto& cells = scan.cells;
    std::stable_sort(cells.begin(), cells.end(),
                     [](const CellRecordAt& a, const CellRecordAt& b) { return a.row < b.row; });
    scan.rows = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (i == 0 || cells[i].row != cells[i - 1].row) ++scan.rows;
}

}  // namespace

ReadOutcome readWorksheet(std::string_view stream, std::size_t bof, WorkbookGlobals& globals,
                          SheetSink& sink, const SheetReadOptions& options) {
    ReadOutcome outcome;
    const bool threads = options.threadBlockBytes > 0;
    // The shared strings are read on a thread of their own while the sheet is scanned.
    auto readStrings = [&] {
        if (globals.stringsOffset != WorkbookGlobals::kNoStrings)
            globals.strings.read(stream, globals.stringsOffset);
    };
    SheetScan scan;
    {
        std::optional<SideTask> strings;
        try {
            if (threads) strings.emplace(readStrings);
        } catch (const std::system_error&) {  // no thread to be had
        }
        if (!strings) readStrings();
        outcome.fault = scanSheet(stream, bof, globals.biff, scan);
        if (strings) strings->join();  // (throws what the read threw)
    }
    if (outcome.fault.empty() &&
        scan.lastString >= static_cast<std::int64_t>(globals.strings.size()))
        outcome.fault = "已损坏（单元格引用的共享字符串不存在）";
    if (!outcome.fault.empty()) return outcome;
    if (!scan.sorted) sortByRow(scan);
    sink.rowEstimate(scan.rows);

    BlockPlan plan;
    if (options.maxColumns) plan.columnLimit = std::min(options.maxColumns, plan.columnLimit);
    if (threads) plan.pool = &WorkerPool::shared();
    const bool complete = decodeInBlocks(globals, stream, scan.cells, plan, [&](RowBlock& block) {
        std::uint32_t from = 0;
        for (std::size_t k = 0; k < block.ends.size(); ++k) {
            std::span<Cell> row(block.cells.data() + from, block.ends[k] - from);
            if (!sink.row(block.sheetRows[k], row)) return false;
            from = block.ends[k];
        }
        return true;
    });
    if (!complete) {
        outcome.cancelled = true;
        return outcome;
    }
    for (const MergedRange& m : scan.merged) sink.merged(m);
    return outcome;
}

}  // namespace zor::xls
