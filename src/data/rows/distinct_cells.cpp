#include "data/rows/distinct_cells.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zor {

CellCounts countDistinctCells(const RowBuffer& rows, int column) {
    CellCounts counts;
    const std::size_t count = rows.rowCount();
    if (count == 0) return counts;
    // A slot: a tag of the hash in the bits above the row's number, then
    // 1 + the row's number (0 = empty). The fewer the rows, the longer the tag.
    // (a list's rows are counted in int: their numbers fit in 31 bits)
    const unsigned rowBits = static_cast<unsigned>(std::bit_width(count));
    const std::uint64_t rowMask = (std::uint64_t{1} << rowBits) - 1;
    const std::uint64_t tagMask = rowBits >= 32 ? 0 : (std::uint64_t{1} << (32 - rowBits)) - 1;
    std::vector<std::uint32_t> slots(std::bit_ceil(2 * count), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t r = 0; r < count; ++r) {
        const TextView cell = rows.get(r, column);
        if (!cell) continue;
        ++counts.filled;
        const std::uint64_t hash = std::hash<std::string_view>{}(*cell);
        // (the tag from the high bits: the low ones chose the slot)
        const std::uint64_t tag = hash >> 40 & tagMask;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = slots[at];
            if (slot == 0) {
                slots[at] = static_cast<std::uint32_t>(tag << rowBits | (r + 1));
                ++counts.distinct;
                break;
            }
            if ((std::uint64_t{slot} >> rowBits) == tag &&
                rows.get((slot & rowMask) - 1, column) == cell)
                break;
        }
    }
    return counts;
}

}  // namespace zor
