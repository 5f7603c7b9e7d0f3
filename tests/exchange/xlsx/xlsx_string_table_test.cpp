// The shared strings table read while it is filled: a reader waits for the
// string it asks for, or for the end of the table, and never sees a string
// of a table that failed as if it were sound.
#include "exchange/xlsx/xlsx_string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zor::xlsx {
namespace {

// A stretch of `n` strings "prefix0", "prefix1", ... parsed from real markup.
SharedStrings stretch(const std::string& prefix, std::size_t n, std::size_t pad = 0) {
    std::string xml = "<sst>";
    for (std::size_t i = 0; i < n; ++i)
        xml += "<si><t>" + prefix + std::to_string(i) + std::string(pad, '.') + "</t></si>";
    xml += "</sst>";
    SharedStrings s;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    attachHandler(parser, s);
    EXPECT_EQ(XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE), XML_STATUS_OK);
    XML_ParserFree(parser);
    s.parser_ = nullptr;
    return s;
}

TEST(SharedStringTable, ReadersWaitForTheStringsStillToCome) {
    SharedStringTable table;
    // Stretches long enough to be shown at once, and short ones held back
    // until the next or the end.
    const std::size_t longPad = SharedStringTable::kMinStretch / 1000;
    std::vector<std::optional<std::string>> seen(4);
    const std::size_t asked[] = {0, 1999, 2000, 2005};
    std::vector<std::thread> readers;
    for (std::size_t k = 0; k < 4; ++k)
        readers.emplace_back([&, k] {
            if (auto s = table.find(asked[k])) seen[k] = std::string(*s);
        });
    ASSERT_EQ(table.add(stretch("a", 1000, longPad)), "");
    ASSERT_EQ(table.add(stretch("b", 1000, longPad)), "");
    ASSERT_EQ(table.add(stretch("c", 3)), "");
    ASSERT_EQ(table.add(stretch("d", 2)), "");
    table.finish();
    for (auto& t : readers) t.join();
    EXPECT_EQ(seen[0], "a0" + std::string(longPad, '.'));
    EXPECT_EQ(seen[1], "b999" + std::string(longPad, '.'));
    EXPECT_EQ(seen[2], "c0");
    EXPECT_EQ(seen[3], std::nullopt);  // past the end: the table has 2,005 strings
    EXPECT_EQ(table.find(2004), "d1");
    EXPECT_FALSE(table.failed());
}

TEST(SharedStringTable, AFailedTableWakesItsReaders) {
    SharedStringTable table;
    std::optional<std::string_view> got = "unset";
    std::thread reader([&] { got = table.find(5); });
    ASSERT_EQ(table.add(stretch("a", 3)), "");
    table.finish("部件 xl/sharedStrings.xml 第 9 行不是正确的 XML（mismatched tag）");
    reader.join();
    EXPECT_EQ(got, std::nullopt);
    EXPECT_TRUE(table.failed());
    EXPECT_EQ(table.fault(), "部件 xl/sharedStrings.xml 第 9 行不是正确的 XML（mismatched tag）");
}

TEST(SharedStringTable, RefusesMoreTextThanItsLimit) {
    SharedStringTable table;
    const std::size_t pad = 512u << 10;  // 8 strings of it to a stretch
    std::string fault;
    for (std::size_t i = 0; fault.empty() && i < kMaxSharedStringBytes / (8 * pad) + 2; ++i)
        fault = table.add(stretch("x", 8, pad));
    EXPECT_EQ(fault, "共享字符串超过 256 MiB，拒绝读取");
}

}  // namespace
}  // namespace zor::xlsx
