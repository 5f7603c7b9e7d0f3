#include "data/rows/distinct_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zor {
namespace {

// Row counts on either side of a power of two: the slots hold a row's number
// in as many bits as the count needs and a tag above it.
TEST(DistinctCells, CountsAtTheEdgesOfTheRowNumbersBits) {
    struct Case {
        std::size_t rows, distinct;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{255, 7}, Case{256, 256},
                          Case{257, 100}, Case{65536, 65536}, Case{65537, 2}}) {
        SCOPED_TRACE(c.rows);
        RowBuffer rows(2);
        std::vector<std::vector<Text>> list(c.rows, std::vector<Text>(2));
        for (std::size_t i = 0; i < c.rows; ++i) list[i][1] = std::to_string(i % c.distinct);
        rows.appendRows(std::move(list));
        const CellCounts counts = countDistinctCells(rows, 1);
        EXPECT_EQ(counts.filled, c.rows);
        EXPECT_EQ(counts.distinct, c.distinct);
        EXPECT_EQ(countDistinctCells(rows, 0).filled, 0u);
    }
}

TEST(DistinctCells, AnEmptyTextIsAValueAndNullIsNone) {
    RowBuffer rows(1);
    rows.appendRows({{""}, {std::nullopt}, {""}, {"张三"}, {"张三 "}, {std::nullopt}});
    const CellCounts counts = countDistinctCells(rows, 0);
    EXPECT_EQ(counts.filled, 4u);
    EXPECT_EQ(counts.distinct, 3u);
    EXPECT_EQ(countDistinctCells(RowBuffer(1), 0).distinct, 0u);
}

}  // namespace
}  // namespace zor
