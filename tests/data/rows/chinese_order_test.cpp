// Lists come in the order of a Chinese dictionary, not in the bytes' order.
#include "data/rows/chinese_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zor {
namespace {

std::vector<std::string> sortedTexts(std::vector<std::string> texts) {
    std::vector<PackedRow> rows;
    for (const auto& t : texts) rows.emplace_back(std::vector<Text>{t});
    const int columns[] = {0};
    sortChinese(rows, columns);
    std::vector<std::string> out;
    for (const auto& r : rows) out.emplace_back(*r.get(0));
    return out;
}

TEST(ChineseOrder, PinyinNotCodePoints) {
    struct Case {
        std::vector<std::string> in, expected;
    };
    const Case cases[] = {
        // jì, shù, wài: code-point order would put 外 before 数 before 计.
        {{"外国语学院", "数学系", "计算机科学与技术系"},
         {"计算机科学与技术系", "数学系", "外国语学院"}},
        // ōu before zhāng, although 张 comes before 欧 by code point.
        {{"张三", "欧阳明月"}, {"欧阳明月", "张三"}},
        // Digits before Han characters; ā before zhāng.
        {{"张", "2班", "阿"}, {"2班", "阿", "张"}},
        // A character outside the BMP and one outside GBK have their places too.
        {{"𬱖", "䶮", "安"}, {"安", "𬱖", "䶮"}},
    };
    for (const auto& c : cases) EXPECT_EQ(sortedTexts(c.in), c.expected);
}

TEST(ChineseOrder, NullsFirstStableAndByLaterColumns) {
    std::vector<PackedRow> rows;
    auto add = [&](Text a, Text b, std::string id) {
        rows.emplace_back(std::vector<Text>{a, b, id});
    };
    add("数学系", "李四", "1");
    add(std::nullopt, "王五", "2");
    add("数学系", "李四", "3");  // equal to the first: stays after it
    add("计算机系", "赵六", "4");
    add("数学系", "安娜", "5");
    const int columns[] = {0, 1};
    sortChinese(rows, columns);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.emplace_back(*r.get(2));
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "4", "5", "1", "3"}));
}

// Texts the collation cannot tell apart (a zero-width space is ignored) are
// equal: their rows keep the order they came in, whichever text sorts first by
// its bytes; the empty text comes after null and before every other text.
TEST(ChineseOrder, TextsThatCollateEqualKeepTheirRowsOrder) {
    std::vector<PackedRow> rows;
    auto add = [&](Text name, std::string id) { rows.emplace_back(std::vector<Text>{name, id}); };
    add("张\u200B三", "1");
    add("欧阳", "2");
    add("张三", "3");
    add("", "4");
    add("张\u200B三", "5");
    add(std::nullopt, "6");
    ASSERT_EQ(compareChinese("张\u200B三", "张三"), 0);
    const int columns[] = {0};
    sortChinese(rows, columns);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.emplace_back(*r.get(1));
    EXPECT_EQ(ids, (std::vector<std::string>{"6", "4", "2", "1", "3", "5"}));
}

// Ranks order texts as their keys do, equal keys (张\u200B三 and 张三) alike,
// whatever the texts' order and repeats, malformed UTF-8 too.
TEST(ChineseOrder, RanksCompareAsTheKeysDo) {
    const std::vector<std::string> texts = {"张\u200B三", "欧阳",  "张三",     "",     "张三", "阿",
                                            "Zhang",      "zhang", "\xFF\xFE", "欧阳", "李四", "1"};
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::vector<std::uint32_t> ranks = chineseRanks(views);
    ASSERT_EQ(ranks.size(), texts.size());
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = 0; b < texts.size(); ++b) {
            SCOPED_TRACE(texts[a] + " / " + texts[b]);
            const int byKey = chineseSortKey(texts[a]).compare(chineseSortKey(texts[b]));
            EXPECT_EQ(ranks[a] < ranks[b], byKey < 0);
            EXPECT_EQ(ranks[a] == ranks[b], byKey == 0);
        }
    EXPECT_TRUE(chineseRanks({}).empty());
}

// A cell's rank is that of the text it shows, however many rows share the
// stored text, null's too.
TEST(ChineseOrder, CellsRankAsTheTextsTheyShow) {
    RowBuffer rows(2);
    rows.appendRows(
        {{"a", "2"}, {"b", "1"}, {"c", std::nullopt}, {"d", "9"}, {"e", "1"}, {"f", "2"}});
    const auto shown = [](TextView v) -> std::string {
        if (!v) return "";
        return *v == "1" ? "男" : *v == "2" ? "女" : "未说明性别";
    };
    const std::vector<std::uint32_t> ranks = chineseRanksOfCells(rows, 1, shown);
    std::vector<std::string> texts;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) texts.push_back(shown(rows.get(r, 1)));
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::vector<std::uint32_t> expected = chineseRanks(views);
    ASSERT_EQ(ranks.size(), expected.size());
    for (std::size_t a = 0; a < ranks.size(); ++a)
        for (std::size_t b = 0; b < ranks.size(); ++b) {
            EXPECT_EQ(ranks[a] < ranks[b], expected[a] < expected[b]) << a << " " << b;
            EXPECT_EQ(ranks[a] == ranks[b], expected[a] == expected[b]) << a << " " << b;
        }
    EXPECT_TRUE(chineseRanksOfCells(RowBuffer(2), 1, shown).empty());
}

// Rows equal in the collated columns go by the tie columns' bytes, in the
// order given, nulls first; a collated tie column counts by its bytes too.
TEST(ChineseOrder, RowsThatTieGoByTheTieColumnsBytes) {
    struct Case {
        std::vector<int> ties;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {{}, {"5", "3", "2", "1", "6"}},      // the order they came in
        {{1}, {"5", "1", "2", "3", "6"}},     // by the key alone
        {{0, 1}, {"5", "2", "1", "3", "6"}},  // 张​三 before 张三 by bytes
        {{2, 1}, {"5", "1", "3", "2", "6"}},  // a null note first
        {{0, 2, 1}, {"5", "2", "1", "3", "6"}},
    };
    for (const Case& c : cases) {
        std::vector<PackedRow> rows;
        auto add = [&](std::string name, std::string id, Text note) {
            rows.emplace_back(std::vector<Text>{name, id, note});
        };
        add("张三", "3", "乙");
        add("张\u200B三", "2", "甲");
        add("张三", "1", std::nullopt);
        add("欧阳", "5", "甲");
        add("赵", "6", "甲");
        const int chinese[] = {0};
        sortChinese(rows, chinese, c.ties);
        std::vector<std::string> ids;
        for (const auto& r : rows) ids.emplace_back(*r.get(1));
        EXPECT_EQ(ids, c.ids) << ::testing::PrintToString(c.ties);
    }
}

// A thousand distinct texts, each in about three rows, many alike in their first characters and
// some that collate equal, in the order a plain comparison of keys, bytes and key column gives.
TEST(ChineseOrder, ManyDistinctTextsComeAsKeysThenBytesThenTheKeyOrderThem) {
    const std::string families[] = {"张", "欧阳", "王", "司马", "李"};
    const std::string given[] = {"伟", "芳", "明月", "秀英", "", "a", "A"};
    std::vector<std::pair<std::string, std::string>> cells;  // name, key column
    for (int i = 0; i < 3000; ++i) {
        std::string name = families[i % 5] + given[i % 7] + std::to_string(i % 29);
        if (i % 97 == 0) name.insert(families[i % 5].size(), "\u200B");  // collates equal
        cells.emplace_back(name, std::to_string((i * 7919) % 3001));
    }
    std::vector<PackedRow> rows;
    for (const auto& [name, id] : cells) rows.emplace_back(std::vector<Text>{name, id});
    const int chinese[] = {0};
    const int ties[] = {0, 1};
    sortChinese(rows, chinese, ties);

    auto expected = cells;
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return std::make_tuple(chineseSortKey(a.first), a.first, a.second) <
               std::make_tuple(chineseSortKey(b.first), b.first, b.second);
    });
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].get(0), expected[i].first) << i;
        ASSERT_EQ(rows[i].get(1), expected[i].second) << i;
    }
}

TEST(ChineseOrder, MalformedUtf8AfterWellFormedText) {
    EXPECT_LT(compareChinese("张", std::string("\xC3\x28", 2)), 0);
    EXPECT_EQ(compareChinese("数学系", "数学系"), 0);
    EXPECT_GT(compareChinese("张", "安"), 0);
}

}  // namespace
}  // namespace zor
