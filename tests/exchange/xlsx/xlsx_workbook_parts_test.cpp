// How relationship targets name the parts of a package: a part not found
// means a sheet, its strings or its styles are missed.
#include "exchange/xlsx/xlsx_workbook_parts.h"

#include <gtest/gtest.h>

namespace zor::xlsx {
namespace {

TEST(WorkbookParts, RelationshipTargetsBecomeZipPaths) {
    struct Case {
        std::string_view from, target, expected;
    } cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},  // absolute
        {"xl/workbook.xml", "../xl/./sharedStrings.xml", "xl/sharedStrings.xml"},
        {"xl/workbook.xml", "../../../a.xml", "a.xml"},  // no climbing above the package
        {"", "xl/workbook.xml", "xl/workbook.xml"},      // from the package relationships
        {"", "/xl//workbook.xml", "xl/workbook.xml"},
        {"xl/workbook.xml", "", "xl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveTarget(c.from, c.target), c.expected) << c.from << " + " << c.target;
}

TEST(WorkbookParts, RelationshipsPartAndTypes) {
    EXPECT_EQ(relsPathOf("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(relsPathOf(""), "_rels/.rels");
    EXPECT_EQ(relsPathOf("book.xml"), "_rels/book.xml.rels");
    const std::vector<Relationship> rels = {
        {"rId1", "http://x/relationships/worksheet", "a"},
        {"rId2", "http://x/relationships/sharedStrings", "b"},
    };
    EXPECT_TRUE(hasType(rels[0], "/worksheet"));
    EXPECT_FALSE(hasType(rels[0], "/sheet"));
    EXPECT_FALSE(hasType({"", "et", ""}, "/worksheet"));
    ASSERT_NE(findByType(rels, "/sharedStrings"), nullptr);
    EXPECT_EQ(findByType(rels, "/sharedStrings")->id, "rId2");
    EXPECT_EQ(findByType(rels, "/styles"), nullptr);
}

}  // namespace
}  // namespace zor::xlsx
