/*
 * Checks a set of texts and a function that finds the first equal text in a list. The set first
 * meets hand-picked near twins, then runs beside a standard set while it grows. Both parts check
 * what insert returns as well as the final size and membership.
 */
#include "data/text/text_set.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace zor {
namespace {

TEST(TextSet, HoldsEachTextOnceByItsExactBytes) {
    TextSet set;
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(""));
    struct Case {
        std::string_view text;
        bool added;
    };
    // The length is given because a plain literal would end at the zero byte and equal the
    // 17-digit text below.
    const std::string withNul("11010519491231002\0X", 19);
    const Case cases[] = {
        {"110105194912310021", true},
        {"110105194912310021", false},
        {"11010519491231002X", true},
        {"11010519491231002x", true},
        {"", true},
        {"", false},
        {withNul, true},
        {"11010519491231002", true},
        {"１１０１０５", true},
        {"１１０１０５", false},
    };
    for (const Case& c : cases) EXPECT_EQ(set.insert(c.text), c.added) << c.text;
    // Ten inserts less three repeats.
    EXPECT_EQ(set.size(), 7u);
    for (const Case& c : cases) EXPECT_TRUE(set.contains(c.text)) << c.text;
    EXPECT_FALSE(set.contains("1101051949123100"));
    EXPECT_FALSE(set.contains("110105194912310021 "));
}

// Growing rehashes every text; a lost or doubled one shows against a set of strings.
TEST(TextSet, AgreesWithASetOfStringsThroughItsGrowth) {
    TextSet set;
    std::unordered_set<std::string> reference;
    // The first 30011 values of i give different remainders, so the later 19989 inserts are all
    // repeats.
    for (int i = 0; i < 50000; ++i) {
        // Texts alike in their start, some repeated.
        const std::string text = "4401" + std::to_string((i * 7919) % 30011);
        EXPECT_EQ(set.insert(text), reference.insert(text).second) << text;
    }
    EXPECT_EQ(set.size(), reference.size());
    // Numbers from 30011 on were never inserted, so misses are tested too.
    for (int i = 0; i < 40000; ++i) {
        const std::string text = "4401" + std::to_string(i);
        EXPECT_EQ(set.contains(text), reference.count(text) == 1) << text;
    }
}

}  // namespace
}  // namespace zor

namespace zor {
namespace {

// The second 乙, at index 4, gives 1; 甲 with a space is a text of its own and gives 6.
TEST(FirstEqualTexts, PointsEachTextAtTheFirstOfItsValue) {
    const std::string_view texts[] = {"甲", "乙", "甲", "", "乙", "", "甲 ", "甲"};
    const std::vector<std::uint32_t> expected = {0, 1, 0, 3, 1, 3, 6, 0};
    EXPECT_EQ(firstEqualTexts(texts), expected);
    EXPECT_TRUE(firstEqualTexts({}).empty());
}

}  // namespace
}  // namespace zor
