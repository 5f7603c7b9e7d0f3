/*
 * Turns merged ranges into sorted, disjoint runs of emptied cells by cutting each range into one
 * piece per column, sorting the pieces and joining those that meet.
 */
#include "exchange/merged_cells.h"

#include <tuple>

namespace zor {

std::vector<MergedCells::Run> MergedCells::runs(std::uint32_t columns) const {
    std::vector<Run> pieces;
    for (const MergedRange& m : ranges_) {
        for (std::uint32_t c = m.firstColumn; c <= m.lastColumn && c < columns; ++c) {
            // The first column keeps its top cell: rows 2 to 4 give the run 3 to 4.
            const std::uint32_t first = c == m.firstColumn ? m.firstRow + 1 : m.firstRow;
            if (first <= m.lastRow) pieces.push_back({c, first, m.lastRow});
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const Run& a, const Run& b) {
        return std::tie(a.column, a.first, a.last) < std::tie(b.column, b.first, b.last);
    });
    // Runs of one column that overlap or touch become one.
    std::vector<Run> out;
    for (const Run& p : pieces) {
        // Widened to 64 bits so that last + 1 cannot wrap to 0.
        if (!out.empty() && out.back().column == p.column && p.first <= out.back().last + 1ull) {
            out.back().last = std::max(out.back().last, p.last);
            continue;
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace zor
