#pragma once
// The cells that merged ranges empty (all of each range but its first), for
// the sinks that hold the rows: a sheet may name one range many times or
// many overlapping ranges, and each cell is emptied once, however many ranges
// cover it. Time is that of sorting the ranges plus the cells emptied.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "exchange/workbook_reader.h"

namespace zor {

class MergedCells {
  public:
    void add(const MergedRange& m) { ranges_.push_back(m); }
    bool empty() const { return ranges_.empty(); }

    // The emptied cells of columns below `columns`, as runs of rows of one
    // column: f(column, firstRow, lastRow), each cell in one run only.
    template <typename F>
    void forEachRun(std::uint32_t columns, F f) const {
        for (const Run& r : runs(columns)) f(r.column, r.first, r.last);
    }

    // Empties the cells of rows held in a list: `count` rows, `lineOf(i)` the
    // sheet row of row i (ascending or not), `emptyCell(i, column)`.
    template <typename LineOf, typename EmptyCell>
    void emptyRows(std::size_t count, std::uint32_t columns, LineOf lineOf,
                   EmptyCell emptyCell) const {
        if (ranges_.empty() || count == 0) return;
        std::vector<std::uint32_t> order(count);  // the rows by sheet row
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return lineOf(a) < lineOf(b); });
        for (const Run& r : runs(columns)) {
            auto it = std::lower_bound(order.begin(), order.end(), r.first,
                                       [&](std::uint32_t i, std::uint32_t line) {
                                           return static_cast<std::uint32_t>(lineOf(i)) < line;
                                       });
            for (; it != order.end() && static_cast<std::uint32_t>(lineOf(*it)) <= r.last; ++it)
                emptyCell(*it, r.column);
        }
    }

  private:
    struct Run {
        std::uint32_t column, first, last;
    };
    std::vector<Run> runs(std::uint32_t columns) const;

    std::vector<MergedRange> ranges_;
};

}  // namespace zor
