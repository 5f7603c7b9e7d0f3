#pragma once
// New rows go into the embedded store in the order of their keys: SQLite's key
// index then grows at its end, page after page, instead of taking each key at
// a random place, which at a million rows no page cache holds. Nothing reads
// the table in the order its rows were written (every list is sorted), so the
// stored result is the same.
#include <cstddef>
#include <span>
#include <vector>

#include "data/row_buffer.h"

namespace zor {

// `which` (rows of `rows`) ordered by the value at `keyPos` as SQLite compares
// text (by bytes), rows without a key first; rows with equal keys keep their order.
std::vector<std::size_t> inKeyOrder(const RowBuffer& rows, std::span<const std::size_t> which,
                                    int keyPos);

}  // namespace zor
