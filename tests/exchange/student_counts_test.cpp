/*
 * Checks that countPeopleIds keeps two figures apart: rows whose number is not null, and distinct
 * numbers among them. Hand-made rows cover repeated, empty and null values, and generated ones
 * cover larger sizes.
 */
#include "exchange/student_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tables/schema.h"

namespace zor {
namespace {

TEST(StudentCounts, CountRowsWithANumberAndDistinctNumbers) {
    RowBuffer rows(col::kStudentCount);
    std::vector<std::vector<Text>> list(5, std::vector<Text>(col::kStudentCount));
    list[0][col::kPeopleId] = "410105199003070004";
    list[1][col::kPeopleId] = "410105199003070004";  // the same person twice
    list[2][col::kPeopleId] = "";                    // an empty number still counts
    list[3][col::kPeopleId] = "11010519491231002X";
    // list[4] has none
    rows.appendRows(std::move(list));

    // Only the null row is left out of the records. The persons are the two real numbers and the
    // empty one.
    const PeopleIdCounts counts = countPeopleIds(rows, col::kPeopleId);
    EXPECT_EQ(counts.records, 4u);
    EXPECT_EQ(counts.persons, 3u);
    EXPECT_EQ(recordCountText(counts), "记录数4");
    EXPECT_EQ(personCountText(counts), "人数3");

    const PeopleIdCounts none = countPeopleIds(RowBuffer(col::kStudentCount), col::kPeopleId);
    EXPECT_EQ(recordCountText(none), "记录数0");
    EXPECT_EQ(personCountText(none), "人数0");
}

// Many rows, many repeats: the counts hold beyond what a handful of rows shows.
TEST(StudentCounts, CountsManyRowsWithRepeats) {
    struct Case {
        std::size_t rows, distinct;
    };
    // 17 rows with 16 numbers repeat just the first, while 4096 with 1 are all the same.
    for (const Case& c : {Case{1000, 337}, Case{5000, 5000}, Case{4096, 1}, Case{17, 16}}) {
        SCOPED_TRACE(c.rows);
        RowBuffer rows(col::kStudentCount);
        std::vector<std::vector<Text>> list(c.rows, std::vector<Text>(col::kStudentCount));
        // The remainder cycles through exactly c.distinct values, provided there are at least as
        // many rows.
        for (std::size_t i = 0; i < c.rows; ++i)
            list[i][col::kPeopleId] = "4101051990" + std::to_string(10000000 + i % c.distinct);
        rows.appendRows(std::move(list));
        // Must raise neither count.
        rows.insertRow();  // no number
        const PeopleIdCounts counts = countPeopleIds(rows, col::kPeopleId);
        EXPECT_EQ(counts.records, c.rows);
        EXPECT_EQ(counts.persons, c.distinct);
    }
}

}  // namespace
}  // namespace zor
