#include "exchange/student_counts.h"

#include <gtest/gtest.h>

#include "data/schema.h"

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

    const PeopleIdCounts counts = countPeopleIds(rows, col::kPeopleId);
    EXPECT_EQ(counts.records, 4u);
    EXPECT_EQ(counts.persons, 3u);
    EXPECT_EQ(recordCountText(counts), "记录数4");
    EXPECT_EQ(personCountText(counts), "人数3");

    const PeopleIdCounts none = countPeopleIds(RowBuffer(col::kStudentCount), col::kPeopleId);
    EXPECT_EQ(recordCountText(none), "记录数0");
    EXPECT_EQ(personCountText(none), "人数0");
}

}  // namespace
}  // namespace zor
