/*
 * Decodes a sheet's cell records into RowBlocks and delivers them in sheet order. decodeInBlocks
 * cuts the sorted records at row boundaries and adds each part to a pipeline, whose jobs run
 * decodeBlock. The calling thread takes finished blocks, delivers them and recycles them with
 * their decoders.
 */
#include "exchange/xls/xls_row_blocks.h"

#include <algorithm>
#include <memory>

#include "exchange/xls/xls_cells.h"
#include "parallel/block_pipeline.h"

namespace zor::xls {

namespace {

constexpr std::size_t kCellsPerBlock = 4096;

void decodeBlock(CellDecoder& decoder, RowCells& row, std::string_view stream,
                 std::span<const CellRecordAt> cells, RowBlock& out) {
    out.cells.clear();
    out.ends.clear();
    out.sheetRows.clear();
    out.cells.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size();) {
        // One pass for each run of equal row numbers, hence the need for sorted input: a row in
        // two separate runs would come out twice.
        const std::uint32_t sheetRow = cells[i].row;
        for (; i < cells.size() && cells[i].row == sheetRow; ++i) {
            RecordCursor cursor(stream, cells[i].offset);
            Record r;
            if (cursor.next(r)) decoder.decode(r, row);
        }
        std::span<Cell> filled = row.filled();
        if (!filled.empty()) {
            for (Cell& c : filled) out.cells.push_back(std::move(c));
            // Running totals: rows of 3 and 2 cells give ends 3 and 5. Rows without filled cells
            // are left out, so sheetRows carries the real number.
            out.ends.push_back(static_cast<std::uint32_t>(out.cells.size()));
            out.sheetRows.push_back(sheetRow + 1);
        }
        // The same RowCells serves the next row, which must not inherit these cells.
        row.clear();
    }
}

// A block and the decoder that made it: the decoder goes with the block's
// room from block to block (it keeps conversion state, costly to set up).
struct DecodedBlock {
    RowBlock rows;
    std::unique_ptr<CellDecoder> decoder;
    std::unique_ptr<RowCells> row;
};

}  // namespace

bool decodeInBlocks(const WorkbookGlobals& globals, std::string_view stream,
                    std::span<const CellRecordAt> cells, const BlockPlan& plan,
                    const std::function<bool(RowBlock&)>& deliver) {
    WorkerPool none(0);  // (a small sheet is not worth the hand-over)
    // The pool is used only above 8192 cells.
    WorkerPool& pool = plan.pool && cells.size() > 2 * kCellsPerBlock ? *plan.pool : none;
    BlockPipeline<DecodedBlock> pipeline(pool);
    DecodedBlock taken;
    auto deliverTaken = [&] {
        const bool more = deliver(taken.rows);
        // Recycled only after delivery, since the move gives away the rows that `deliver` reads.
        pipeline.recycle(std::move(taken));
        return more;
    };
    for (std::size_t at = 0; at < cells.size();) {
        // about kCellsPerBlock cells, cut at a row boundary
        std::size_t end = std::min(cells.size(), at + kCellsPerBlock);
        while (end < cells.size() && cells[end].row == cells[end - 1].row) ++end;
        // Makes room by delivering finished blocks first, which bounds the blocks held at once.
        while (!pipeline.hasRoom())
            if (!pipeline.next(taken) || !deliverTaken()) return false;
        // The job only refers to globals, plan, the stream and the cell list, so these must stay
        // alive and unchanged while blocks are decoded.
        pipeline.add(
            [&globals, stream, &plan, part = cells.subspan(at, end - at)](DecodedBlock& b) {
                if (!b.decoder) {
                    b.decoder = std::make_unique<CellDecoder>(globals, stream);
                    b.row = std::make_unique<RowCells>(plan.columnLimit);
                }
                decodeBlock(*b.decoder, *b.row, stream, part, b.rows);
            });
        at = end;
    }
    pipeline.finish();
    // Delivers the blocks still under way after the last one was added.
    while (pipeline.next(taken))
        if (!deliverTaken()) return false;
    return true;
}

}  // namespace zor::xls
