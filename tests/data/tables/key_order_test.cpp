// The order new rows go into the embedded store: SQLite's order of the key
// texts (by bytes), whatever their length, rows without a key first, equal
// keys in the list's order.
#include "data/tables/key_order.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

TEST(KeyOrder, FollowsTheBytesOfTheKeys) {
    struct Case {
        std::string what;
        std::vector<Text> keys;             // one row each, column 0
        std::vector<std::size_t> expected;  // the rows in key order
    };
    const std::string long24 = "410105200005060011ABCDEF";  // 24 bytes alike, then apart
    const std::vector<Case> cases = {
        {"identity numbers",
         {"410105200005060038", "41010519991111001X", "410105200005060011"},
         {1, 2, 0}},
        {"a shorter key before its longer ones", {"4101052", "410105", "41010"}, {2, 1, 0}},
        {"a key ending in a zero byte after its shorter twin",
         {std::string("410105\0", 7), "410105"},
         {1, 0}},
        {"bytes from 0x80 on after ASCII", {"张三", "X", "0"}, {2, 1, 0}},
        {"keys alike in their first 24 bytes", {long24 + "9", long24 + "1", long24}, {2, 1, 0}},
        {"rows without a key first, in the list's order",
         {"2", std::nullopt, "1", std::nullopt},
         {1, 3, 2, 0}},
        {"equal keys in the list's order", {"b", "a", "b", "a"}, {1, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowBuffer rows(1);
        std::vector<std::size_t> which;
        for (const Text& k : c.keys) {
            rows.appendRows({{k}});
            which.push_back(which.size());
        }
        EXPECT_EQ(inKeyOrder(rows, which, 0), c.expected);
    }
}

TEST(KeyOrder, OrdersOnlyTheRowsAskedFor) {
    RowBuffer rows(1);
    for (const char* k : {"d", "c", "b", "a"}) rows.appendRows({{Text(k)}});
    const std::size_t which[] = {0, 2};
    EXPECT_EQ(inKeyOrder(rows, which, 0), (std::vector<std::size_t>{2, 0}));
}

}  // namespace
}  // namespace zor
