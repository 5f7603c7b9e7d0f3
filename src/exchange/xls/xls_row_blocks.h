#pragma once
// The cells of a worksheet decoded in blocks of rows: on the worker pool for a
// large sheet, while the calling thread hands the finished blocks to the sink
// in sheet order. The pool runs at most a few blocks ahead, so memory stays small.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "exchange/workbook_reader.h"
#include "exchange/xls/xls_globals.h"
#include "parallel/worker_pool.h"

namespace zor::xls {

struct CellRecordAt {
    std::uint32_t row;     // 0-based
    std::uint32_t offset;  // of the record in the stream
};

struct RowBlock {
    std::vector<Cell> cells;               // the rows one after the other
    std::vector<std::uint32_t> ends;       // where each row's cells end in `cells`
    std::vector<std::uint32_t> sheetRows;  // 1-based
};

struct BlockPlan {
    std::uint32_t columnLimit = kMaxSheetColumns;
    WorkerPool* pool = nullptr;  // null: everything on the calling thread
};

// Decodes the cell records, sorted by row, and calls `deliver` with each block
// in order; `deliver` returning false stops the work.
bool decodeInBlocks(const WorkbookGlobals& globals, std::string_view stream,
                    std::span<const CellRecordAt> cells, const BlockPlan& plan,
                    const std::function<bool(RowBlock&)>& deliver);

}  // namespace zor::xls
