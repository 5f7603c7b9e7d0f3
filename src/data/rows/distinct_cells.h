#pragma once
// How many rows hold a value in one column, and how many distinct values they
// hold (an empty text is a value, null is none), by exact comparison. The
// table is four bytes a slot, three slots for two rows, and holds row numbers
// only: a million rows cost 6 MB beside them, where views of their texts would
// cost 16 more; a text is looked up again in its row only when a slot's tag
// matches.
#include <cstddef>

#include "data/rows/row_buffer.h"

namespace zor {

struct CellCounts {
    std::size_t filled = 0;    // rows whose cell is not null
    std::size_t distinct = 0;  // distinct values among them
};

CellCounts countDistinctCells(const RowBuffer& rows, int column);

}  // namespace zor
