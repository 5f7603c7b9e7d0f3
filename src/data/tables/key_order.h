#pragma once
// New students go into the embedded store in the order of their keys: SQLite's
// key index then grows at its end, page after page, instead of taking each key
// at a random place, which at a million rows no page cache holds. Every list
// of students is sorted, so nothing reads them in the order they were
// written; the department list shows its table unsorted, in the order the
// departments were stored, so departments keep the list's order.
#include <cstddef>
#include <span>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"

namespace zor {

// Whether new rows of `table` are written in key order.
bool writtenInKeyOrder(const Table& table);

// `which` (rows of `rows`) ordered by the value at `keyPos` as SQLite compares
// text (by bytes), rows without a key first; rows with equal keys keep their order.
std::vector<std::size_t> inKeyOrder(const RowBuffer& rows, std::span<const std::size_t> which,
                                    int keyPos);

}  // namespace zor
