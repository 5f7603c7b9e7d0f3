#include "data/rows/distinct_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zor {

namespace {
// Rows looked at together: their cells and slots are asked for ahead of the
// probes, as a sorted list meets its rows in no order the memory knows.
constexpr std::size_t kAhead = 16;
}  // namespace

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
    // Two slots for three rows: probes run on along a cache line, and a
    // million rows' table is 6 MB.
    std::vector<std::uint32_t> slots(count + count / 2 + 1, 0);
    const auto home = [size = slots.size()](std::uint64_t hash) {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * size) >> 64);
    };
    std::array<std::string_view, kAhead> cells;
    std::array<std::uint64_t, kAhead> hashes;
    std::array<std::size_t, kAhead> rowOf;
    for (std::size_t begin = 0; begin < count; begin += kAhead) {
        const std::size_t end = std::min(count, begin + kAhead);
        for (std::size_t r = end; r < std::min(count, end + kAhead); ++r) rows.prefetch(r);
        std::size_t held = 0;
        for (std::size_t r = begin; r < end; ++r) {
            const TextView cell = rows.get(r, column);
            if (!cell) continue;
            cells[held] = *cell;
            hashes[held] = std::hash<std::string_view>{}(*cell);
            __builtin_prefetch(&slots[home(hashes[held])]);
            rowOf[held++] = r;
        }
        counts.filled += held;
        for (std::size_t k = 0; k < held; ++k) {
            // (the tag from the low bits: the high ones chose the slot)
            const std::uint64_t tag = hashes[k] & tagMask;
            for (std::size_t at = home(hashes[k]);; at = at + 1 == slots.size() ? 0 : at + 1) {
                const std::uint32_t slot = slots[at];
                if (slot == 0) {
                    slots[at] = static_cast<std::uint32_t>(tag << rowBits | (rowOf[k] + 1));
                    ++counts.distinct;
                    break;
                }
                if ((std::uint64_t{slot} >> rowBits) == tag &&
                    rows.get((slot & rowMask) - 1, column) == cells[k])
                    break;
            }
        }
    }
    return counts;
}

}  // namespace zor
