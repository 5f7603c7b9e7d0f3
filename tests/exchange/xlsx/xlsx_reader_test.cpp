// The xlsx reader on hand-made parts: every way a cell can be stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "exchange/student_import.h"
#include "exchange/workbook_reader.h"
#include "exchange/xlsx/xlsx_reader.h"
#include "support/shared_workbooks.h"
#include "support/zip_builder.h"

namespace zor {
namespace {

// Two adjacent string literals joined by the compiler, so ZOR_FIXTURES must itself be a string
// literal. The closing slash lets the tests append a bare file name.
const std::string kData = ZOR_FIXTURES "/workbooks/";

// Looks a row up by its number in the sheet, not by its place in `rows`: `sheetRows[i]` is the
// number of `rows[i]`, and the two drift apart where the sheet skips rows. Null means that the row
// was not read or ends before `column`. The pointer leads into `sheet` and is good only while that
// object lives unchanged.
const Cell* cellAt(const SheetRows& sheet, std::uint32_t row, std::size_t column) {
    for (std::size_t i = 0; i < sheet.rows.size(); ++i)
        if (sheet.sheetRows[i] == row)
            return column < sheet.rows[i].size() ? &sheet.rows[i][column] : nullptr;
    return nullptr;
}

using K = Cell::Kind;

// Reads one workbook once and looks up a table of cells in it. `row` is the row number in the
// sheet, counted from 1, while `column` is an index counted from 0, so {4, 1} is cell B4. A
// K::Empty case still needs a cell in place, since a null from cellAt fails the test.
TEST(XlsxReader, EveryWayACellIsStored) {
    SheetRows sheet = readActiveSheet(kData + "handmade.xlsx");
    ASSERT_EQ(sheet.error, "");
    struct Case {
        std::uint32_t row;
        std::size_t column;
        K kind;
        const char* text;
        const char* what;
    } cases[] = {
        {2, 0, K::String, "张三 ", "rich-text runs joined, phonetic run left out"},
        {2, 1, K::String, "第一行\r\n第二行", "_x000D_ in a shared string"},
        {2, 2, K::String, "_x000D_ 原样", "_x005F_ escapes the escape"},
        {2, 3, K::String, "内联\r", "inline rich text with an escape"},
        {2, 4, K::Boolean, "TRUE", "boolean"},
        {2, 5, K::Error, "#N/A", "error value"},
        {3, 0, K::String, "ab", "cached text of a formula"},
        {3, 1, K::Number, "2", "cached number of a formula"},
        {3, 2, K::Empty, "", "formula without a cached value"},
        {3, 3, K::Boolean, "FALSE", "cached boolean of a formula"},
        {4, 0, K::String, "无引用", "row and cell without references"},
        {4, 1, K::Number, "7", "next cell without reference"},
        {4, 4, K::Number, "8", "referenced cell after a gap"},
        {4, 5, K::Number, "9", "unreferenced cell after it"},
        {5, 0, K::Date, "2000-08-15", "custom date format id 60"},
        {5, 1, K::Date, "2000-08-15 12:00:00", "built-in date id 14 with a time"},
        {5, 2, K::String, "18:00:00", "built-in time id 20"},
        {5, 3, K::Date, "2000-08-15", "ISO date cell"},
        {5, 4, K::Number, "1.5", "quoted letters are no date format"},
        {5, 5, K::Date, "1900-02-28", "serial 59 before the phantom leap day"},
        {5, 6, K::Date, "1900-03-01", "serial 61 after it"},
        {6, 0, K::Number, "460105200008156000", "exponent expanded to digits"},
        {6, 1, K::Number, "460105200008155664", "long integer as stored"},
        {6, 2, K::Number, "1", "no .0"},
        {6, 3, K::Number, "0", "negative zero"},
        {6, 4, K::Number, "0.3", "15 significant digits"},
        {6, 5, K::Number, "0.001", "small number without exponent"},
        {7, 0, K::String, "合并", "first cell of a merged range"},
        {7, 1, K::Empty, "", "merged cell right of the first"},
        {8, 0, K::Empty, "", "merged cell below the first"},
        {8, 2, K::Number, "2", "cell outside the range"},
    };
    // A missing cell ends the test, because the next lines read through the pointer. A wrong kind
    // or text only marks a failure, so the remaining cases still run and `what` names the one that
    // broke.
    for (const auto& c : cases) {
        const Cell* cell = cellAt(sheet, c.row, c.column);
        ASSERT_NE(cell, nullptr) << c.what;
        EXPECT_EQ(cell->kind, c.kind) << c.what;
        EXPECT_EQ(cell->text, c.text) << c.what;
    }
    // The loop compared only the text of the date, so its separate year, month and day are checked
    // here. The cell is known to exist, since {5, 0} is among the cases above.
    const Cell* date = cellAt(sheet, 5, 0);
    EXPECT_EQ((Date{date->date.year, date->date.month, date->date.day}), (Date{2000, 8, 15}));
}

TEST(XlsxReader, FirstVisibleSheetWithoutActiveTab) {
    SheetRows sheet = readActiveSheet(kData + "hidden_first.xlsx");
    ASSERT_EQ(sheet.error, "");
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0][0].text, "可见页");
}

TEST(XlsxReader, ColumnLimitDropsTheCellsBeyond) {
    SheetReadOptions narrow;
    // Three columns keep the indexes 0 to 2. Rows may be shorter than that, hence the check for at
    // most 3 rather than exactly 3.
    narrow.maxColumns = 3;
    SheetRows sheet = readActiveSheet(kData + "gaps_and_wide.xlsx", narrow);
    ASSERT_EQ(sheet.error, "");
    for (const auto& r : sheet.rows) EXPECT_LE(r.size(), 3u);
    SheetRows full = readActiveSheet(kData + "gaps_and_wide.xlsx");
    // Index 2 stands for sheet row 4: only the rows read have an entry. This is asserted first so
    // that the next lines surely look at the wide row, whose last cell has index 41 and so lies
    // far beyond the narrow limit.
    ASSERT_EQ(full.sheetRows[2], 4u);
    EXPECT_EQ(full.rows[2].size(), 42u);
    EXPECT_EQ(full.rows[2][41].text, "多余29");
}

// A workbook made part by part in a temporary folder.
class MadeWorkbook {
  public:
    // Writes the file at once. The check is an EXPECT because gtest's fatal assertions return from
    // the function and do not compile in a constructor; after a failed write the test goes on and
    // the reading shows the rest.
    explicit MadeWorkbook(const std::vector<test::ZipPart>& parts, bool deflate = true) {
        // The process id keeps test processes running side by side apart, the counter the books
        // within one process.
        path_ = std::filesystem::temp_directory_path() / ("zor-made-" + std::to_string(::getpid()) +
                                                          "-" + std::to_string(++count_) + ".xlsx");
        EXPECT_TRUE(test::writeZip(path_.string(), parts, deflate));
    }
    // The file goes with the object, so the object has to outlive every read of path().
    ~MadeWorkbook() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    // Shared by the objects of the process, so that two books alive at once, such as `book` and
    // `bad` in a later test, never write to the same file.
    static inline int count_ = 0;
    std::filesystem::path path_;
};

// Row numbers and string indexes are read as the C library's strtoul reads
// them (leading space and sign, digits after digits, overflow), on one parser
// and in blocks: the short runs of digits are read without it.
TEST(XlsxReader, NumbersInTheSheetAreReadAsStrtoulReadsThem) {
    const std::string texts[] = {"12", "0012", "000000000012", " 12", "+12", "12 ",       "",
                                 "x",  "0",    "-1",           "1x",  "1e1", "4294967297"};
    const std::string strings[] = {"甲", "乙", "丙"};
    std::string sst = "<sst>";
    for (const std::string& t : strings) sst += "<si><t>" + t + "</t></si>";
    sst += "</sst>";
    std::string padding;  // rows enough for blocks, numbered after the first
    for (int i = 0; i < 200; ++i) padding += "<row><c><v>2</v></c></row>";
    for (const std::string& t : texts) {
        const std::string copy = t;
        char* end = nullptr;
        const unsigned long v = std::strtoul(copy.c_str(), &end, 10);
        const bool none = end == copy.c_str();
        for (std::size_t block : {std::size_t(0), std::size_t(1024)}) {
            SCOPED_TRACE("“" + t + "” " + std::to_string(block));
            SheetReadOptions options;
            options.threadBlockBytes = block;
            {  // as a row number
                auto parts = test::oneSheetWorkbook("xl/worksheets/sheet1.xml",
                                                    "<worksheet><sheetData><row r=\"" + t +
                                                        "\"><c><v>1</v></c></row>" + padding +
                                                        "</sheetData></worksheet>");
                MadeWorkbook book(parts);
                const SheetRows read = readActiveSheet(book.path(), options);
                if (none || *end != '\0' || v == 0) {
                    EXPECT_NE(read.error.find("工作表的行号“" + t + "”不正确"), std::string::npos)
                        << read.error;
                } else if (v > kMaxSheetRows) {
                    EXPECT_NE(read.error.find("超过 1048576 行"), std::string::npos) << read.error;
                } else {
                    ASSERT_EQ(read.error, "");
                    ASSERT_FALSE(read.sheetRows.empty());
                    EXPECT_EQ(read.sheetRows.front(), v);
                }
            }
            {  // as the index of a shared string
                auto parts = test::oneSheetWorkbook(
                    "xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>" + t +
                        "</v></c><c><v>5</v></c></row>" + padding + "</sheetData></worksheet>");
                parts.push_back({"xl/sharedStrings.xml", sst});
                MadeWorkbook book(parts);
                const SheetRows read = readActiveSheet(book.path(), options);
                ASSERT_EQ(read.error, "");
                ASSERT_FALSE(read.rows.empty());
                ASSERT_EQ(read.rows.front().size(), 2u);
                const Cell& cell = read.rows.front()[0];
                if (!none && v < std::size(strings)) {
                    EXPECT_EQ(cell.kind, K::String);
                    EXPECT_EQ(cell.text, strings[v]);
                } else {
                    EXPECT_EQ(cell.kind, K::Empty);
                }
            }
        }
    }
}

// Entry names of 1,024 bytes and more once left minizip's name buffer
// unterminated: the name was read past its end and the part not found.
TEST(XlsxReader, ZipEntryNamesOfAnyLength) {
    const std::string sheet =
        R"(<worksheet><sheetData><row r="1"><c t="inlineStr"><is><t>长名</t></is></c></row>)"
        R"(</sheetData></worksheet>)";
    for (std::size_t length : {1023u, 1024u, 1100u, 4000u}) {
        const std::string part =
            "xl/worksheets/" + std::string(length - std::string("xl/worksheets/.xml").size(), 's') +
            ".xml";
        ASSERT_EQ(part.size(), length);
        MadeWorkbook book(test::oneSheetWorkbook(part, sheet));
        SheetRows rows = readActiveSheet(book.path());
        ASSERT_EQ(rows.error, "") << length;
        ASSERT_EQ(rows.rows.size(), 1u) << length;
        EXPECT_EQ(rows.rows[0][0].text, "长名") << length;
    }
    // The file found by fuzzing: one entry of 1,100 bytes, no workbook part.
    const std::string found = kData + "zip_long_entry_name.xlsx";
    SheetRows rows = readActiveSheet(found);
    EXPECT_NE(rows.error.find(found), std::string::npos) << rows.error;
    EXPECT_NE(rows.error.find("xl/workbook.xml"), std::string::npos) << rows.error;
}

// The blocks begin at the first row start tag found in the raw text; one in a
// comment before the first row must stay a comment, as on one parser.
TEST(XlsxReader, ARowCommentedOutBeforeTheFirstRowStaysOut) {
    std::string sheet =
        R"(<worksheet><sheetData><!-- <row r="1"><c t="inlineStr"><is><t>注释</t></is></c></row> -->)";
    for (int r = 2; r < 40; ++r)
        sheet +=
            "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) + "</v></c></row>";
    sheet += "</sheetData></worksheet>";
    MadeWorkbook book(test::oneSheetWorkbook("xl/worksheets/sheet1.xml", sheet));
    for (std::size_t block : {std::size_t(0), std::size_t(64)}) {
        SheetReadOptions options;
        options.threadBlockBytes = block;
        SheetRows rows = readActiveSheet(book.path(), options);
        ASSERT_EQ(rows.error, "") << block;
        ASSERT_EQ(rows.rows.size(), 38u) << block;
        EXPECT_EQ(rows.sheetRows.front(), 2u) << block;
    }
}

// A table of strings large enough to be read alongside the sheet, whose
// cells name strings from all over it and one past its end.
TEST(XlsxReader, CellsFindTheStringsReadAlongside) {
    const std::size_t strings = 150000;
    auto text = [](std::size_t i) { return "河南省郑州市文化路" + std::to_string(i) + "号"; };
    std::string sst = R"(<?xml version="1.0" encoding="UTF-8"?><sst count="1">)";
    for (std::size_t i = 0; i < strings; ++i) sst += "<si><t>" + text(i) + "</t></si>";
    std::string broken = sst + "<si><t>broken</si>";
    sst += "</sst>";
    broken += "</sst>";
    ASSERT_GT(sst.size(), 4u << 20);
    std::string sheet = "<worksheet><sheetData>";
    const std::size_t rows = 2000;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t from = r * 73 % strings, back = strings - 1 - r;
        sheet += "<row r=\"" + std::to_string(r + 1) + "\"><c t=\"s\"><v>" + std::to_string(from) +
                 "</v></c><c t=\"s\"><v>" + std::to_string(back) + "</v></c><c t=\"s\"><v>" +
                 std::to_string(strings + r) + "</v></c><c><v>" + std::to_string(r) +
                 "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    for (std::size_t block : {std::size_t(0), std::size_t(1024)}) {
        SheetReadOptions options;
        options.threadBlockBytes = block;
        auto parts = test::oneSheetWorkbook("xl/worksheets/sheet1.xml", sheet);
        parts.push_back({"xl/sharedStrings.xml", sst});
        MadeWorkbook book(parts);
        SheetRows read = readActiveSheet(book.path(), options);
        ASSERT_EQ(read.error, "") << block;
        ASSERT_EQ(read.rows.size(), rows) << block;
        for (std::size_t r = 0; r < rows; ++r) {
            const auto& cells = read.rows[r];
            ASSERT_EQ(cells.size(), 4u) << block << " " << r;
            EXPECT_EQ(cells[0].text, text(r * 73 % strings)) << block << " " << r;
            EXPECT_EQ(cells[1].text, text(strings - 1 - r)) << block << " " << r;
            EXPECT_EQ(cells[2].kind, K::Empty) << block << " " << r;
            EXPECT_EQ(cells[3].text, std::to_string(r)) << block << " " << r;
        }
        // A read stopped at once is cancelled, not failed, with the strings
        // still coming.
        class StopAtOnce : public SheetSink {
          public:
            bool row(std::uint32_t, std::span<Cell>) override { return false; }
        } stop;
        const ReadOutcome stopped = readActiveSheet(book.path(), stop, options);
        EXPECT_TRUE(stopped.cancelled) << block;
        EXPECT_EQ(stopped.fault, "") << block;
        // A fault in the strings is the read's fault, whatever the sheet held.
        parts.back().data = broken;
        MadeWorkbook bad(parts);
        const std::string error = readActiveSheet(bad.path(), options).error;
        EXPECT_NE(error.find("xl/sharedStrings.xml"), std::string::npos) << block << error;
    }
}

// The quick look for merged ranges finds the name wherever the pieces of
// inflated text cut it: stored parts come in 256 KiB, deflated in 1 MiB.
TEST(XlsxReader, TheLookForMergedRangesFindsTheNameAcrossPieces) {
    const std::string head =
        R"(<worksheet><sheetData><row r="1"><c><v>1</v></c></row></sheetData>)";
    // (the name but once, so that only the cut one can be found)
    const std::string merges = R"(<mergeCells count="0"/>)";
    for (bool deflate : {false, true}) {
        for (std::size_t boundary : {std::size_t(256) << 10, std::size_t(1) << 20}) {
            for (std::size_t before : {1u, 4u, 8u, 9u, 12u}) {
                // "mergeCell" starts `before` bytes ahead of the boundary
                const std::size_t at = boundary - before;
                const std::size_t fill = at - head.size() - 1;
                for (bool merged : {true, false}) {
                    const std::string sheet = head + std::string(fill, ' ') +
                                              (merged ? merges : "<pageMargins/>") + "</worksheet>";
                    MadeWorkbook book(test::oneSheetWorkbook("xl/worksheets/sheet1.xml", sheet),
                                      deflate);
                    EXPECT_EQ(xlsxActiveSheetMayMerge(book.path()), merged)
                        << deflate << " " << boundary << " " << before;
                }
            }
        }
    }
}

// A part whose checksum does not match is refused: the sheet on one parser
// and in blocks (whose checksum is summed up from the blocks' own), the shared
// strings small (on the calling thread) and large (read alongside, in blocks).
TEST(XlsxReader, APartWhoseChecksumDoesNotMatchIsRefused) {
    std::string sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= 3000; ++r)
        sheet += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>" + std::to_string(r % 7) +
                 "</v></c><c><v>" + std::to_string(r * 7) + "</v></c></row>\n";
    sheet += "</sheetData></worksheet>";
    auto strings = [](std::size_t count) {
        std::string sst = R"(<?xml version="1.0" encoding="UTF-8"?><sst count="1">)";
        for (std::size_t i = 0; i < count; ++i)
            sst += "<si><t>河南省郑州市文化路" + std::to_string(i) + "号</t></si>";
        return sst + "</sst>";
    };
    const std::string small = strings(7), large = strings(150000);
    ASSERT_GT(large.size(), 4u << 20);
    const std::string sheetPart = "xl/worksheets/sheet1.xml", stringsPart = "xl/sharedStrings.xml";
    struct Case {
        const std::string& part;
        const std::string& strings;
        std::size_t block;
    } cases[] = {
        {sheetPart, small, 0},
        {sheetPart, small, 1024},
        {stringsPart, small, 0},
        {stringsPart, large, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part + " " + std::to_string(c.strings.size()) + " " +
                     std::to_string(c.block));
        std::string bytes;
        {
            auto parts = test::oneSheetWorkbook(sheetPart, sheet);
            parts.push_back({stringsPart, c.strings});
            MadeWorkbook book(parts);
            std::ifstream in(book.path(), std::ios::binary);
            bytes = std::string(std::istreambuf_iterator<char>(in), {});
        }
        // The checksum stands in the local header and in the directory.
        const std::string& text = c.part == sheetPart ? sheet : c.strings;
        const auto crc = static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
        const std::string was(reinterpret_cast<const char*>(&crc), 4);
        const std::uint32_t wrong = crc ^ 0x10u;
        const std::string now(reinterpret_cast<const char*>(&wrong), 4);
        std::size_t replaced = 0;
        for (std::size_t at = bytes.find(was); at != std::string::npos;
             at = bytes.find(was, at + 4)) {
            bytes.replace(at, 4, now);
            ++replaced;
        }
        ASSERT_EQ(replaced, 2u);
        const std::string file = std::filesystem::temp_directory_path() /
                                 ("zor-crc-" + std::to_string(::getpid()) + ".xlsx");
        std::ofstream(file, std::ios::binary) << bytes;
        SheetReadOptions options;
        options.threadBlockBytes = c.block;
        const std::string error = readActiveSheet(file, options).error;
        EXPECT_NE(error.find(c.part + " 校验和不符"), std::string::npos) << error;
        std::filesystem::remove(file);
    }
}

// A zip whose part `damaged` holds the deflated `text` cut to `keep` bytes
// (its sizes and checksum those of the whole text), the other parts deflated.
void writeCutZip(const std::string& path, const std::vector<test::ZipPart>& parts,
                 const std::string& damaged, std::size_t keep) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const test::ZipPart& part : parts) {
        zip_fileinfo info{};
        const bool cut = part.name == damaged;
        ASSERT_EQ(zipOpenNewFileInZip2_64(zf, part.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                          nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, cut, 1),
                  ZIP_OK);
        if (!cut) {
            zipWriteInFileInZip(zf, part.data.data(), static_cast<unsigned>(part.data.size()));
            zipCloseFileInZip(zf);
            continue;
        }
        std::string deflated(compressBound(static_cast<uLong>(part.data.size())), '\0');
        z_stream z{};
        ASSERT_EQ(
            deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data.data()));
        z.avail_in = static_cast<uInt>(part.data.size());
        z.next_out = reinterpret_cast<Bytef*>(deflated.data());
        z.avail_out = static_cast<uInt>(deflated.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        deflated.resize(std::min<std::size_t>(keep, z.total_out));
        deflateEnd(&z);
        zipWriteInFileInZip(zf, deflated.data(), static_cast<unsigned>(deflated.size()));
        const auto crc =
            crc32_z(0, reinterpret_cast<const Bytef*>(part.data.data()), part.data.size());
        zipCloseFileInZipRaw64(zf, part.data.size(), crc);
    }
    zipClose(zf, nullptr);
}

// A deflated part that ends before its stream does is refused as damaged,
// on one parser (minizip inflates) and in blocks (inflated here), for the
// sheet and for shared strings read alongside it.
TEST(XlsxReader, APartCutShortIsRefusedAsDamaged) {
    std::string sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= 40000; ++r)
        sheet += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>" + std::to_string(r % 7) +
                 "</v></c><c><v>" + std::to_string(r * 7) + "</v></c></row>\n";
    sheet += "</sheetData></worksheet>";
    std::string strings = R"(<?xml version="1.0" encoding="UTF-8"?><sst count="1">)";
    for (int i = 0; i < 150000; ++i)
        strings += "<si><t>河南省郑州市文化路" + std::to_string(i) + "号</t></si>";
    strings += "</sst>";
    const std::string sheetPart = "xl/worksheets/sheet1.xml", stringsPart = "xl/sharedStrings.xml";
    auto parts = test::oneSheetWorkbook(sheetPart, sheet);
    parts.push_back({stringsPart, strings});
    const std::string file = std::filesystem::temp_directory_path() /
                             ("zor-cut-" + std::to_string(::getpid()) + ".xlsx");
    for (const std::string& part : {sheetPart, stringsPart})
        for (std::size_t keep : {std::size_t{0}, std::size_t{1000}, std::size_t{60000}})
            for (std::size_t block : {std::size_t{0}, std::size_t{1024}}) {
                SCOPED_TRACE(part + " " + std::to_string(keep) + " " + std::to_string(block));
                writeCutZip(file, parts, part, keep);
                SheetReadOptions options;
                options.threadBlockBytes = block;
                const std::string error = readActiveSheet(file, options).error;
                EXPECT_NE(error.find("部件 " + part + " 解压失败（数据已损坏）"), std::string::npos)
                    << error;
            }
    std::filesystem::remove(file);
}

// Refuses the first row and counts the calls, so that a row delivered after the refusal shows as a
// count above 1.
class StopAfterFirstRow : public SheetSink {
  public:
    bool row(std::uint32_t, std::span<Cell>) override {
        ++rows;
        return false;
    }
    int rows = 0;
};

TEST(XlsxReader, SinkCanStopTheRead) {
    for (std::size_t block :
         {std::size_t(0), std::size_t(64)}) {  // one parser, and blocks on threads
        StopAfterFirstRow sink;
        SheetReadOptions options;
        options.threadBlockBytes = block;
        ReadOutcome r =
            readActiveSheet(kData + "producers/students-20.xlsxwriter.xlsx", sink, options);
        EXPECT_TRUE(r.cancelled) << block;
        EXPECT_EQ(r.fault, "") << block;
        EXPECT_EQ(sink.rows, 1) << block;
    }
}

}  // namespace
}  // namespace zor

namespace zor {
namespace {

// Turns a read into one text for comparison: a line for each row with its number, then kind and
// text of the cells, each closed by a bar. Of an error only the fact is kept, not the message, so
// two reads that fail with different words still compare equal. The rows delivered before the
// error are included and must agree.
std::string flatten(const SheetRows& s) {
    std::string out = s.error.empty() ? "" : "error\n";
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        out += std::to_string(s.sheetRows[i]) + ":";
        for (const auto& c : s.rows[i]) out += std::to_string(int(c.kind)) + c.text + "|";
        out += "\n";
    }
    return out;
}

// What a sink hears of a sheet, as text: its rows, the merged ranges after
// them, and how the read ended.
class RecordingSink : public SheetSink {
  public:
    bool row(std::uint32_t number, std::span<Cell> cells) override {
        record(log, number, cells);
        ++rowByRow;
        return true;
    }
    void merged(const MergedRange& m) override {
        log += "merged " + std::to_string(m.firstRow) + "-" + std::to_string(m.lastRow) + " " +
               std::to_string(m.firstColumn) + "-" + std::to_string(m.lastColumn) + "\n";
    }
    static void record(std::string& to, std::uint32_t number, std::span<const Cell> cells) {
        to += std::to_string(number) + ":";
        for (const auto& c : cells) to += std::to_string(int(c.kind)) + c.text + "|";
        to += "\n";
    }
    std::string read(const std::string& file, std::size_t blockBytes) {
        SheetReadOptions options;
        options.threadBlockBytes = blockBytes;
        const ReadOutcome r = readActiveSheet(file, *this, options);
        log += "fault " + r.fault + (r.cancelled ? " cancelled" : "") + "\n";
        return log;
    }
    std::string log;
    int rowByRow = 0;
};

// The same, its rows recorded into blocks on the reader's threads.
class BlockRecordingSink : public RecordingSink {
  public:
    struct Block : SheetRowBlock {
        std::string log;
        void clear() override { log.clear(); }
    };
    std::unique_ptr<SheetRowBlock> newBlock() const override { return std::make_unique<Block>(); }
    void rowInto(SheetRowBlock& b, std::uint32_t number, std::span<Cell> cells) const override {
        record(static_cast<Block&>(b).log, number, cells);
    }
    bool rows(SheetRowBlock& b) override {
        log += static_cast<Block&>(b).log;
        ++blocks;
        return blocks < stopAtBlock;
    }
    int blocks = 0;
    int stopAtBlock = INT_MAX;
};

// Sheets cut into tiny blocks for the worker threads read exactly as on one
// parser, whatever the file holds (comments, CDATA, prefixes, broken XML);
// so do the rows a sink takes in blocks.
void expectBlockwiseReadEqualsTheSingleParser(const std::filesystem::path& dir,
                                              std::size_t atLeast = 11) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".xlsx" || e.path().extension() == ".xlsm")
            files.push_back(e.path());
    ASSERT_GE(files.size(), atLeast) << dir;
    for (const auto& f : files) {
        if (f.filename() == "bomb.xlsx") continue;
        SheetReadOptions single, blocks;
        single.threadBlockBytes = 0;
        blocks.threadBlockBytes = 64;
        std::string a = flatten(readActiveSheet(f.string(), single));
        std::string b = flatten(readActiveSheet(f.string(), blocks));
        EXPECT_EQ(a, b) << f;
        EXPECT_TRUE(RecordingSink().read(f.string(), 64) ==
                    BlockRecordingSink().read(f.string(), 64))
            << f;
    }
}

// Rows in blocks that a sink takes come as the same read gives them row by
// row: those of a block with a row the block cannot number by itself, or
// with a fault, one by one in their place, with the same numbers and the
// same fault; a sink that refuses a block stops the read.
TEST(XlsxReader, RowsTakenInBlocksComeAsRowByRow) {
    auto sheetOf = [](const std::string& middle) {
        std::string rows;
        for (int r = 1; r <= 20000; ++r)
            rows += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) +
                    "</v></c><c t=\"inlineStr\"><is><t>行" + std::to_string(r) +
                    "</t></is></c></row>";
        return "<worksheet><sheetData>" + rows + middle +
               "<row r=\"2000\"><c><v>9</v></c></row></sheetData></worksheet>";
    };
    const std::string unnumbered = "<row><c><v>1</v></c></row><row/><row><c><v>2</v></c></row>";
    const std::string pastTheLast = "<row r=\"1048577\"><c><v>1</v></c></row>";
    for (const std::string& middle : {std::string(), unnumbered, pastTheLast}) {
        SCOPED_TRACE(middle);
        MadeWorkbook book(test::oneSheetWorkbook("xl/worksheets/sheet1.xml", sheetOf(middle)));
        const std::string expected = RecordingSink().read(book.path(), 1024);
        BlockRecordingSink blocks;
        const std::string got = blocks.read(book.path(), 1024);
        EXPECT_TRUE(got == expected) << got.substr(got.size() - 300);
        EXPECT_GT(blocks.blocks, 3);
        EXPECT_EQ(blocks.rowByRow > 0, !middle.empty());
    }
    MadeWorkbook book(test::oneSheetWorkbook("xl/worksheets/sheet1.xml", sheetOf("")));
    BlockRecordingSink stopping;
    stopping.stopAtBlock = 2;
    const std::string log = stopping.read(book.path(), 1024);
    EXPECT_TRUE(log.ends_with("fault  cancelled\n")) << log;
    EXPECT_EQ(stopping.blocks, 2);
    EXPECT_TRUE(
        RecordingSink().read(book.path(), 0).starts_with(log.substr(0, log.rfind("fault"))));
}

TEST(XlsxReader, BlockwiseReadEqualsTheSingleParser) {
    expectBlockwiseReadEqualsTheSingleParser(ZOR_FIXTURES "/workbooks");
}

TEST(XlsxReader, BlockwiseReadEqualsTheSingleParserOnWorkbooksFromTheField) {
    ZOR_NEED_SHARED_WORKBOOKS("realworld");
    expectBlockwiseReadEqualsTheSingleParser(test::sharedWorkbooks("realworld"));
}

// The writers' own ways (numeric references everywhere, rich-text runs,
// stored entries, inline strings) read alike by the plain reader.
TEST(XlsxReader, BlockwiseReadEqualsTheSingleParserOnEveryProducersWorkbook) {
    ZOR_NEED_SHARED_WORKBOOKS("producers");
    // Lowers the minimum to 10 files; a folder of ten would fail with the default of 11.
    expectBlockwiseReadEqualsTheSingleParser(test::sharedWorkbooks("producers"), 10);
}

// Rows 1..40, each with the numbers 1, 2, 3 in A, B and C.
std::string sheetOfForty(const std::string& beforeRows, const std::string& afterRows) {
    std::string sheet = "<worksheet>" + beforeRows + "<sheetData>";
    for (int r = 1; r <= 40; ++r)
        sheet += "<row r=\"" + std::to_string(r) +
                 "\"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>";
    return sheet + "</sheetData>" + afterRows + "</worksheet>";
}

// Some writers put the merged ranges before the rows: the blocks, which never
// see that part, apply them as the single parser does.
TEST(XlsxReader, MergedRangesBeforeTheRowsAreAppliedOnEveryPath) {
    MadeWorkbook book(test::oneSheetWorkbook(
        "xl/worksheets/sheet1.xml",
        sheetOfForty(R"(<mergeCells count="1"><mergeCell ref="A2:B3"/></mergeCells>)", "")));
    for (std::size_t block : {std::size_t(0), std::size_t(64)}) {
        SheetReadOptions options;
        options.threadBlockBytes = block;
        SheetRows sheet = readActiveSheet(book.path(), options);
        ASSERT_EQ(sheet.error, "") << block;
        EXPECT_EQ(cellAt(sheet, 2, 0)->text, "1") << block;
        for (auto [row, column] : {std::pair{2u, 1u}, {3u, 0u}, {3u, 1u}})
            EXPECT_EQ(cellAt(sheet, row, column)->kind, K::Empty) << block << " " << row;
        EXPECT_EQ(cellAt(sheet, 3, 2)->text, "3") << block;
    }
}

// One range written thousands of times and ranges overlapping each other
// empty each cell once: the same cells as the one range, in no more time.
TEST(XlsxReader, CopiesAndOverlapsOfMergedRangesEmptyEachCellOnce) {
    std::string merges = "<mergeCells>";
    for (int k = 0; k < 20000; ++k) merges += R"(<mergeCell ref="A2:B40"/>)";
    for (int k = 3; k <= 40; ++k) merges += "<mergeCell ref=\"A2:A" + std::to_string(k) + "\"/>";
    merges += "</mergeCells>";
    MadeWorkbook book(test::oneSheetWorkbook("xl/worksheets/sheet1.xml", sheetOfForty("", merges)));
    SheetRows sheet = readActiveSheet(book.path());
    ASSERT_EQ(sheet.error, "");
    EXPECT_EQ(cellAt(sheet, 2, 0)->text, "1");
    EXPECT_EQ(cellAt(sheet, 1, 1)->text, "2");
    for (std::uint32_t row = 2; row <= 40; ++row) {
        EXPECT_EQ(cellAt(sheet, row, 1)->kind, K::Empty) << row;
        if (row > 2) {
            EXPECT_EQ(cellAt(sheet, row, 0)->kind, K::Empty) << row;
        }
        EXPECT_EQ(cellAt(sheet, row, 2)->text, "3") << row;
    }
    StudentImport students = importStudentFile(book.path());
    ASSERT_EQ(students.error, "");
    ASSERT_EQ(students.rows.size(), 39u);
    EXPECT_EQ(students.rows[0][0], Text("1"));
    EXPECT_EQ(students.rows[1][0], std::nullopt);
    EXPECT_EQ(students.rows[38][2], Text("3"));
}

}  // namespace
}  // namespace zor
