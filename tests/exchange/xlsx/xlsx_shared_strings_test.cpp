// The shared strings read in blocks on several threads give the table one
// parser gives, whatever the items hold; what a plain cut cannot split goes to
// one parser, and a fault far into the table names its line.
#include "exchange/xlsx/xlsx_shared_strings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "support/zip_builder.h"

namespace zor::xlsx {
namespace {

class SharedStringsPart {
  public:
    explicit SharedStringsPart(const std::string& xml) {
        path_ = std::filesystem::temp_directory_path() /
                ("zor-sst-" + std::to_string(::getpid()) + "-" + std::to_string(++count_) + ".zip");
        EXPECT_TRUE(test::writeZip(path_.string(), {{"sst.xml", xml}}));
        EXPECT_EQ(zip.open(path_.string()), "");
    }
    ~SharedStringsPart() { std::filesystem::remove(path_); }
    const ZipArchive::Entry& entry() const { return *zip.find("sst.xml"); }

    ZipArchive zip;

  private:
    static inline int count_ = 0;
    std::filesystem::path path_;
};

// Far more than the blocks of one parser's worth: several megabytes of items
// of every kind, with the given root prefix and, at item `oddAt`, an odd one.
std::string table(const std::string& prefix, std::size_t items, std::size_t oddAt,
                  const std::string& odd) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + prefix +
                      "sst xmlns" + (prefix.empty() ? "" : ":x") +
                      "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (std::size_t i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        const std::string si = prefix + "si", t = prefix + "t", r = prefix + "r",
                          ph = prefix + "rPh";
        if (i == oddAt) {
            xml += odd;
        } else if (i % 3 == 0) {
            xml += "<" + si + "><" + t + ">河南省郑州市&amp;文化路" + n + "号</" + t + "></" + si +
                   ">\n";
        } else if (i % 3 == 1) {
            xml += "<" + si + "><" + r + "><" + t + ">张</" + t + "></" + r + "><" + r + "><" + t +
                   " xml:space=\"preserve\"> 伟" + n + "</" + t + "></" + r + "><" + ph + "><" + t +
                   ">zhang</" + t + "></" + ph + "></" + si + ">";
        } else {
            xml += "<" + si + "><" + t + "/></" + si + ">";
        }
    }
    return xml + "</" + prefix + "sst>";
}

// The table read both ways: in blocks, and by one parser; each reading's
// fault, "" when it read the whole table.
struct BothReadings {
    explicit BothReadings(const std::string& xml) : blocks(xml), single(xml) {
        blocksFault = readSharedStrings(blocks.zip, blocks.entry(), fromBlocks);
        singleFault = parseEntry(single.zip, single.entry(), fromSingle);
    }
    SharedStringsPart blocks, single;
    SharedStringTable fromBlocks;
    SharedStrings fromSingle;
    std::string blocksFault, singleFault;
};

void expectSameAsOneParser(const std::string& xml) {
    const BothReadings read(xml);
    ASSERT_EQ(read.blocksFault, "");
    ASSERT_EQ(read.singleFault, "");
    std::size_t i = 0;
    for (; read.fromSingle.has(i); ++i) {
        const std::optional<std::string_view> s = read.fromBlocks.find(i);
        ASSERT_TRUE(s) << i;
        ASSERT_EQ(*s, read.fromSingle.at(i)) << i;
    }
    EXPECT_FALSE(read.fromBlocks.find(i));
    EXPECT_GT(i, 100000u);
}

TEST(SharedStringsBlocks, GiveWhatOneParserGives) {
    const std::size_t n = 120000;
    expectSameAsOneParser(table("", n, n, ""));
    expectSameAsOneParser(table("x:", n, n, ""));
    // A comment or CDATA may hide a tag from the cut: one parser reads it all.
    expectSameAsOneParser(table("", n, n / 2, "<si><t><![CDATA[<si>]]></t></si><!-- <si> -->"));
}

TEST(SharedStringsBlocks, AFaultFarIntoTheTableNamesItsLine) {
    const std::size_t n = 120000;
    const BothReadings read(table("", n, 100000, "<si><t>broken</si>\n"));
    EXPECT_NE(read.blocksFault, "");
    EXPECT_EQ(read.blocksFault, read.singleFault);
}

// Past a comment one parser reads on from the last cut: a fault after it
// still names its own line.
TEST(SharedStringsBlocks, AFaultBehindACommentNamesItsLine) {
    const std::size_t n = 120000;
    std::string xml = table("", n, 100000, "<si><t>broken</si>\n");
    const std::size_t at = xml.find("<si>", xml.size() / 4);
    xml.insert(at, "<!-- a comment\n over two lines -->\n");
    const BothReadings read(xml);
    EXPECT_NE(read.blocksFault, "");
    EXPECT_EQ(read.blocksFault, read.singleFault);
    EXPECT_TRUE(read.fromBlocks.failed());
}

// An item left open at a cut was lost with the block's end, and the table
// read as if whole; one parser refuses it.
TEST(SharedStringsBlocks, AnItemLeftOpenIsRefused) {
    const std::size_t n = 120000;
    const BothReadings read(table("", n, 1000, "<si><t>open</t>"));
    EXPECT_NE(read.singleFault, "");
    EXPECT_NE(read.blocksFault.find("sst.xml"), std::string::npos) << read.blocksFault;
}

}  // namespace
}  // namespace zor::xlsx
