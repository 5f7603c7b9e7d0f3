// The .xls reader on small workbooks put together record by record: one case
// for each record kind the reader knows and for each trap a damaged file can
// set (loops, lengths and offsets that point outside, strings cut short).
#include "exchange/xls/xls_workbook_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "exchange/import_formats.h"
#include "exchange/workbook_reader.h"
#include "exchange/xls/xls_builder.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using namespace xlstest;

// The non-empty cells as "A1=text B1=text | A2=...".
std::string show(const SheetRows& sheet) {
    std::string out;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        std::string row;
        for (std::size_t c = 0; c < sheet.rows[i].size(); ++c) {
            const Cell& cell = sheet.rows[i][c];
            // A cell is skipped by its kind, not by its text. One of another kind with empty text
            // would still print as "D1=", so the empty LABEL in the cell record test, which
            // expects no D1, must arrive as Empty.
            if (cell.kind == Cell::Kind::Empty) continue;
            if (!row.empty()) row += ' ';
            // Plain letter arithmetic, good for columns A to Z. The tests that print through this
            // function keep their cells within those 26 columns.
            row += static_cast<char>('A' + c);
            // The number comes from sheetRows, not from the index i, so gaps in the sheet stay
            // visible: "A1=top | A3=below".
            row += std::to_string(sheet.sheetRows[i]);
            row += '=';
            row += cell.text;
        }
        // A row with nothing but empty cells leaves no trace here. A test that cares how many rows
        // came back has to check rows.size() itself.
        if (row.empty()) continue;
        if (!out.empty()) out += " | ";
        out += row;
    }
    return out;
}

// Gives each test a temporary folder of its own. write() puts raw bytes there under a chosen name,
// and read() goes through it after wrapping a workbook stream in a compound file.
class XlsReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template has to be a writable string; dir_
        // takes the finished name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "zor-xls-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        // Binary mode keeps the record bytes unchanged. The temporary stream is closed at the end
        // of this statement, so the file is complete before its path is returned, and writing the
        // same name again replaces the old contents.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // The workbook stream in a compound file, read as the import reads it.
    SheetRows read(const std::string& stream, const SheetReadOptions& options = {}) {
        return readActiveSheet(write("book.xls", compoundFile({{u"Workbook", stream}}).bytes),
                               options);
    }

    fs::path dir_;
};

// A workbook with a single worksheet: the globals are records for the workbook as a whole
// (formats, shared strings, code page), the cells are records of the sheet.
std::string oneSheet(const std::string& globals, const std::string& cells) {
    return workbookStream(globals, {{u"Sheet1", cells}});
}

TEST_F(XlsReaderTest, CellRecordsGiveTheTextsTheXlsxReaderGives) {
    // A cell names its format by the position of an XF record, so the order here matters: XF 0 is
    // General, 1 is yyyy-mm-dd, 2 to 4 are the built-in formats 14, 20 and 46, 5 is [h]:mm and 6
    // is the plain number format 2. The last argument of number() is that position; 99 lies past
    // the list and the value is shown as a number.
    const std::string dateFormats = format(164, u"yyyy-mm-dd") + format(165, u"[h]:mm") + xf(0) +
                                    xf(164) + xf(14) + xf(20) + xf(46) + xf(165) + xf(2);
    // In an RK value the two low bits are flags: 2 marks an integer, 1 a division by 100. So
    // (12345 << 2) | 3 reads as 123.45, while 0x3FF80000 has neither flag and is the upper half of
    // the double 1.5. Large numbers keep 15 significant digits: 460105200008155664 becomes
    // 460105200008156000.
    struct Case {
        const char* what;
        std::string globals, cells;
        // The form show() prints. In the 1904 case day 0 is 1904-01-01, and day 36753 falls 1,462
        // days later than in the default system: 2004-08-16 instead of 2000-08-15.
        const char* expected;
    } cases[] = {
        {"numbers: integral without exponent, fractions to 15 digits", "",
         number(0, 0, 20050301) + number(0, 1, 460105200008155664.0) + number(0, 2, 0.1 + 0.2) +
             number(0, 3, -12.5),
         "A1=20050301 B1=460105200008156000 C1=0.3 D1=-12.5"},
        {"RK: integer, integer / 100, the high bits of a double; MULRK", "",
         rk(0, 0, (123u << 2) | 2) + rk(0, 1, (12345u << 2) | 3) + rk(0, 2, 0x3FF80000u) +
             record(0x00BD, Bytes()
                                .u16(1)
                                .u16(1)
                                .u16(0)
                                .u32((7u << 2) | 2)
                                .u16(0)
                                .u32((8u << 2) | 2)
                                .u16(2)
                                .s),
         "A1=123 B1=123.45 C1=1.5 | B2=7 C2=8"},
        {"booleans and error codes", "",
         boolErr(0, 0, 1, false) + boolErr(0, 1, 0, false) + boolErr(0, 2, 0x2A, true) +
             boolErr(0, 3, 0x07, true) + boolErr(0, 4, 0x1D, true),
         "A1=TRUE B1=FALSE C1=#N/A D1=#DIV/0! E1=#NAME?"},
        {"formulas show their cached results; a text result follows in STRING", dateFormats,
         formula(0, 0, numberResult(2147483647)) + formula(0, 1, specialResult(0)) +
             record(0x04BC, std::string(10, '\0')) + stringRecord(u"ABCDEF") +
             formula(0, 2, specialResult(1, 1)) + formula(0, 3, specialResult(2, 0x17)) +
             formula(0, 4, specialResult(3)) + formula(0, 5, specialResult(0)) +
             stringRecord(u"  ") + formula(0, 6, numberResult(36753), 1),
         "A1=2147483647 B1=ABCDEF C1=TRUE D1=#REF! F1=   G1=2000-08-15"},
        {"LABEL and RSTRING hold their own text, UTF-16 or compressed", "",
         label(0, 0, u"学生") + label(0, 1, u"caf\u00e9") +
             record(0x00D6,
                    cellHead(0, 2, 0) + unicodeString(u"rich") + Bytes().u16(1).u16(0).u16(1).s) +
             label(0, 3, u""),
         "A1=学生 B1=café C1=rich"},
        {"date, time and elapsed formats, custom and built-in", dateFormats,
         number(0, 0, 36753, 1) + number(0, 1, 36753.5, 2) + number(0, 2, 0.75, 3) +
             number(0, 3, 1.5, 4) + number(0, 4, 2.25, 5) + number(0, 5, 36753, 6) +
             number(0, 6, 36753, 0) + number(0, 7, 1.5, 99),
         "A1=2000-08-15 B1=2000-08-15 12:00:00 C1=18:00:00 D1=36:00:00 E1=54:00:00 "
         "F1=36753 G1=36753 H1=1.5"},
        {"the 1904 date system", record(0x0022, Bytes().u16(1).s) + dateFormats,
         number(0, 0, 0, 1) + number(0, 1, 36753, 1), "A1=1904-01-01 B1=2004-08-16"},
        {"merged cells keep the first cell's value only", "",
         label(0, 0, u"top") + label(0, 1, u"gone") + label(1, 0, u"gone too") +
             label(2, 0, u"below") + record(0x00E5, Bytes().u16(1).u16(0).u16(1).u16(0).u16(1).s),
         "A1=top | A3=below"},
        {"rows stored out of order come in sheet order", "",
         label(2, 0, u"three") + label(0, 0, u"one") + label(1, 1, u"two") + label(0, 1, u"uno"),
         "A1=one B1=uno | B2=two | A3=three"},
        {"blank and style-only cells hold nothing", "",
         record(0x0201, cellHead(0, 0, 0)) +
             record(0x00BE, Bytes().u16(1).u16(0).u16(0).u16(0).u16(1).s) + label(1, 2, u"x"),
         "C2=x"},
        {"records of an embedded chart are skipped", "",
         label(0, 0, u"data") + bof(0x0020) + label(5, 5, u"chart text") + eof() +
             label(1, 0, u"more"),
         "A1=data | A2=more"},
    };
    // Each case is a workbook of its own. The error is checked along with the text, so a read that
    // yields the right cells but reports a fault still fails.
    for (const auto& c : cases) {
        SheetRows got = read(oneSheet(c.globals, c.cells));
        EXPECT_EQ(got.error, "") << c.what;
        EXPECT_EQ(show(got), c.expected) << c.what;
    }
}

// The pieces are cut by hand at chosen places: inside the characters of a string, where the next
// record starts with a fresh option byte, and inside the formatting runs, where it does not. One
// misread byte would shift the strings after it.
TEST_F(XlsReaderTest, SharedStringsGoOnInContinueRecordsBehindANewOptionByte) {
    // "学生名单" split after two UTF-16 characters, the rest compressed;
    // "abcdef" split after "abc", going on in UTF-16.
    std::string first = unicodeString(u"plain");
    // The head announces four UTF-16 characters (option byte 1), but just two follow before the
    // record ends; the other two are in the next one.
    first += Bytes().u16(4).u8(1).u16(u'学').u16(u'生').s;
    std::string second = Bytes().u8(1).u16(u'名').u16(u'单').s;
    // Six characters announced, three stored as single bytes (option byte 0). The next record's
    // option byte of 1 switches the same string to two bytes a character.
    second += Bytes().u16(6).u8(0).raw("abc").s;
    std::string third = Bytes().u8(1).u16('d').u16('e').u16('f').s;
    // A rich string whose runs cross into the next CONTINUE (no option byte there).
    third += Bytes().u16(2).u8(0x08).u16(2).raw("ok").u32(0).s;
    // The rich string "ok" announced two runs of four bytes. One ended the previous record, the
    // other is these four bytes; taking the first of them for an option byte would misalign
    // "last".
    std::string fourth = Bytes().u32(0).s + unicodeString(u"last");
    // Cells refer to these strings by position, so labelSst indexes 0 to 4 follow the order in
    // which the pieces were built.
    const std::string strings = sst(5, first, {second, third, fourth});
    SheetRows got =
        read(oneSheet(strings, labelSst(0, 0, 0) + labelSst(0, 1, 1) + labelSst(0, 2, 2) +
                                   labelSst(0, 3, 3) + labelSst(0, 4, 4)));
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(show(got), "A1=plain B1=学生名单 C1=abcdef D1=ok E1=last");
}

// LibreOffice cuts a record between the two UTF-16 halves of a character
// outside the BMP ("张华𬱖": 𬱖 is D873 DC56): the character, not two U+FFFD.
TEST_F(XlsReaderTest, ACharacterWhoseHalvesLieInTwoContinueRecords) {
    // The count is in UTF-16 units, not characters: 4 units for 3 characters, the last being the
    // pair D873 DC56, which makes U+2CC56.
    std::string first = Bytes().u16(4).u8(1).u16(u'张').u16(u'华').u16(0xD873).s;
    const std::string second = Bytes().u8(1).u16(0xDC56).s;
    // A lone high half before compressed characters stays a replacement.
    std::string third = Bytes().u16(2).u8(1).u16(0xD873).s;
    // Option byte 0 makes "x" a single-byte character, which cannot be a low half. The high half
    // kept from the previous record therefore becomes U+FFFD and "x" is still read.
    const std::string fourth = Bytes().u8(0).raw("x").s;
    SheetRows got = read(
        oneSheet(sst(2, first, {second + third, fourth}), labelSst(0, 0, 0) + labelSst(0, 1, 1)));
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(show(got), "A1=张华𬱖 B1=\uFFFDx");
}

// The same in a workbook LibreOffice wrote
// (tests/fixtures/workbooks/libreoffice/make_split_surrogate.py).
TEST(XlsWorkbook, LibreOfficesSplitCharacterIsReadWhole) {
    SheetRows sheet =
        readActiveSheet(ZOR_FIXTURES "/workbooks/libreoffice/students.split-surrogate.xls");
    ASSERT_EQ(sheet.error, "");
    // Fatal on purpose, since the next checks index the third row directly.
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(sheet.rows[2][2].text, "张华𬱖");
    EXPECT_EQ(sheet.rows[2][8].text, "海口市");
}

TEST_F(XlsReaderTest, TheActiveSheetIsRead) {
    const Sheet first{u"一", label(0, 0, u"first")};
    const Sheet second{u"二", label(0, 0, u"second")};
    // The value after the cells is the sheet's visibility, 1 for hidden; the one after that is its
    // type, 2 for a chart.
    const Sheet hidden{u"隐藏", label(0, 0, u"hidden"), 1};
    const Sheet chart{u"图", "", 0, 2};
    struct Case {
        const char* what;
        // window1() takes the active tab counted from 0 over all sheets, hidden ones and charts
        // included. In the third case tab 1 is the chart, so the reader falls back, passes over
        // the hidden sheet and takes the third.
        std::string globals;
        std::vector<Sheet> sheets;
        const char* expected;
    } cases[] = {
        {"WINDOW1 names the second sheet", window1(1), {first, second}, "A1=second"},
        {"no WINDOW1: the first sheet", "", {first, second}, "A1=first"},
        {"the active tab is a chart: the first visible worksheet",
         window1(1),
         {hidden, chart, second},
         "A1=second"},
        {"the active tab is past the sheets", window1(7), {hidden, first}, "A1=first"},
    };
    for (const auto& c : cases) {
        SheetRows got = read(workbookStream(c.globals, c.sheets));
        EXPECT_EQ(got.error, "") << c.what;
        EXPECT_EQ(show(got), c.expected) << c.what;
    }
}

TEST_F(XlsReaderTest, OlderFormatsAndStreamNames) {
    // BIFF5: byte strings in the workbook's code page (936 is GBK).
    std::string gbkLabel = Bytes().raw(cellHead(0, 0, 0)).u16(4).raw("\xD1\xA7\xC9\xFA").s;
    // The length 4 in the label counts bytes, not characters: D1 A7 and C9 FA are the two GBK
    // characters. The code page record has to be among the globals for them to be decoded that
    // way. The final 5 selects the BIFF version.
    std::string biff5 = workbookStream(record(0x0042, Bytes().u16(936).s),
                                       {{u"S", record(0x0204, gbkLabel) + number(0, 1, 7)}}, 5);
    EXPECT_EQ(show(readActiveSheet(write("biff5.xls", compoundFile({{u"Book", biff5}}).bytes))),
              "A1=学生 B1=7");

    // The stream's name in any case; "Workbook" wins over a leftover "Book".
    const std::string named = oneSheet("", label(0, 0, u"named"));
    const std::string other = oneSheet("", label(0, 0, u"old book"));
    EXPECT_EQ(show(readActiveSheet(write("upper.xls", compoundFile({{u"WORKBOOK", named}}).bytes))),
              "A1=named");
    // "Book" is put in first, so a reader that simply took the first matching stream would show
    // "old book".
    EXPECT_EQ(show(readActiveSheet(
                  write("both.xls", compoundFile({{u"Book", other}, {u"Workbook", named}}).bytes))),
              "A1=named");
    // WPS Spreadsheets' own streams beside a Workbook stream: read as any .xls.
    EXPECT_EQ(show(readActiveSheet(write(
                  "wps.et", compoundFile({{u"ETExtData", "x"}, {u"Workbook", named}}).bytes))),
              "A1=named");

    // A stream of 4,096 bytes or more lives in ordinary sectors, not the mini stream.
    std::string many;
    // A NUMBER record takes 18 bytes with its header, so 400 of them make 7,200 bytes, well over
    // the 4,096 limit.
    for (unsigned r = 0; r < 400; ++r) many += number(r, 0, r);
    SheetRows big = read(oneSheet("", many));
    ASSERT_EQ(big.rows.size(), 400u);
    EXPECT_EQ(big.rows[399][0].text, "399");

    // Excel 2.1: a bare BIFF stream, cells with three attribute bytes.
    std::string biff2 =
        bof(0x0010, 2) + record(0x0002, Bytes().u16(0).u16(0).u8(0).u8(0).u8(0).u16(42).s) +
        record(0x0003, Bytes().u16(0).u16(1).u8(0).u8(0).u8(0).f64(2.5).s) +
        record(0x0004, Bytes().u16(1).u16(0).u8(0).u8(0).u8(0).u8(2).raw("hi").s) + eof();
    // Excel 4.0: FORMAT records numbered by their order, XF naming them by that number.
    auto format4 = [](const char* code) {
        return record(0x041E,
                      Bytes().u16(0).u8(static_cast<unsigned>(std::strlen(code))).raw(code).s);
    };
    // The second byte of this XF record is the format's number. Below, XF 1 points at format 1,
    // the date, and XF 0 at General, so the same value 36753 prints once as a date and once as a
    // number.
    auto xf4 = [](unsigned formatIndex) {
        return record(0x0443, Bytes().u8(0).u8(formatIndex).raw(std::string(10, '\0')).s);
    };
    std::string biff4 = bof(0x0010, 4) + format4("General") + format4("yyyy-mm-dd") + xf4(0) +
                        xf4(1) + number(0, 0, 36753, 1) + number(0, 1, 36753, 0) + eof();
    // These old files are the bare record stream, written without compoundFile() around it.
    EXPECT_EQ(show(readActiveSheet(write("excel4.xls", biff4))), "A1=2000-08-15 B1=36753");

    const std::string biff2Path = write("excel2.xls", biff2);
    // The file has no compound file signature, so it must be recognised by its opening BOF record.
    // The check is fatal because the next line dereferences the result.
    ASSERT_NE(recogniseFormat(biff2Path), nullptr);
    EXPECT_EQ(recogniseFormat(biff2Path)->read, readXlsActiveSheet);
    EXPECT_EQ(show(readActiveSheet(biff2Path)), "A1=42 B1=2.5 | A2=hi");
}

// Stops the read after a number of rows.
class StoppingSink : public SheetSink {
  public:
    explicit StoppingSink(std::size_t rows) : rows_(rows) {}
    // Records the row before deciding, so the row that triggers the stop is counted too: with a
    // limit of 5000, the 4,999th call returns true and the 5,000th false.
    bool row(std::uint32_t sheetRow, std::span<Cell>) override {
        seen.push_back(sheetRow);
        return seen.size() < rows_;
    }
    // Row numbers as the sheet counts them, from 1.
    std::vector<std::uint32_t> seen;

  private:
    std::size_t rows_;
};

TEST_F(XlsReaderTest, LargeSheetsComeInSheetOrderFromTheWorkerThreads) {
    // 20,000 rows of three cells, every other block of rows stored backwards.
    std::string cells;
    for (unsigned block = 0; block < 20; ++block)
        for (unsigned k = 0; k < 1000; ++k) {
            // Odd blocks run backwards: block 1 stores row 1999 first and row 1000 last. The
            // reader has to restore the order within and across the pieces it hands to threads.
            const unsigned r = block * 1000 + (block % 2 ? 999 - k : k);
            cells +=
                number(r, 0, r) + rk(r, 1, (r << 2) | 2) + label(r, 2, r % 7 ? u"文本" : u"text");
        }
    const std::string path =
        write("large.xls", compoundFile({{u"Workbook", oneSheet("", cells)}}).bytes);
    SheetReadOptions oneThread;
    // A block size of 0 keeps the read on a single thread, which gives the serial result to
    // compare with.
    oneThread.threadBlockBytes = 0;
    SheetRows parallel = readActiveSheet(path), serial = readActiveSheet(path, oneThread);
    ASSERT_EQ(parallel.error, "");
    ASSERT_EQ(parallel.rows.size(), 20000u);
    EXPECT_TRUE(std::is_sorted(parallel.sheetRows.begin(), parallel.sheetRows.end()));
    // Sorted row numbers alone would not reveal cells attached to the wrong row; comparing the
    // full text with the serial read does.
    EXPECT_EQ(show(parallel), show(serial));
    EXPECT_EQ(parallel.rows[12345][1].text, "12345");

    // A sink that stops early cancels the read, on worker threads or not.
    for (const SheetReadOptions& options : {SheetReadOptions{}, oneThread}) {
        StoppingSink stop(5000);
        ReadOutcome r = readActiveSheet(path, stop, options);
        // Stopping is reported through its own flag and is not a fault, so the fault text stays
        // empty.
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.fault, "");
        // Exactly 5,000: once the sink has returned false, no further row may reach it, even if
        // worker threads have already parsed later ones. The last row being 5000 shows that the
        // rows came without gaps.
        EXPECT_EQ(stop.seen.size(), 5000u);
        EXPECT_EQ(stop.seen.back(), 5000u);
    }
}

TEST_F(XlsReaderTest, ColumnsRightOfTheLimitAreLeftOut) {
    const std::string stream = oneSheet(
        "", label(0, 0, u"a") + label(0, 1, u"b") + label(0, 2, u"c") + label(1, 65535, u"far"));
    SheetReadOptions two;
    // The limit is a count of columns, so 2 keeps A and B and drops C. The second row has its sole
    // cell far to the right and disappears altogether.
    two.maxColumns = 2;
    EXPECT_EQ(show(read(stream, two)), "A1=a B1=b");
    SheetRows all = read(stream);
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.rows.size(), 1u);  // column 65,536 is past any sheet
}

TEST_F(XlsReaderTest, DamagedOrForeignFilesAreRefusedWithTheReason) {
    // The stream must be long enough for ordinary sectors, because the cases below damage its
    // chain in the sector table; a short stream would lie in the mini stream.
    std::string many;
    for (unsigned r = 0; r < 400; ++r) many += number(r, 0, r);
    CompoundFileImage loop = compoundFile({{u"Workbook", oneSheet("", many)}});
    // The third sector of the stream now names the first as its successor, so following the chain
    // without a check would never end.
    loop.setFat(loop.firstSector[0] + 2, loop.firstSector[0]);  // back to its start
    CompoundFileImage outside = compoundFile({{u"Workbook", oneSheet("", many)}});
    // Sector 900000 is far beyond the few kilobytes this file has.
    outside.setFat(outside.firstSector[0] + 2, 900000);
    CompoundFileImage cut = compoundFile({{u"Workbook", oneSheet("", many)}});
    cut.bytes.resize(cut.bytes.size() - 2048);
    std::string truncatedRecord = oneSheet("", label(0, 0, u"x"));
    // Six bytes are the 4-byte EOF record plus the last two bytes of the cell before it, whose
    // header still states the full length.
    truncatedRecord.resize(truncatedRecord.size() - 6);  // into the last cell, the EOF gone
    std::string misplaced = workbookStream("", {{u"S", label(0, 0, u"x")}});
    // The index skips the opening BOF and a 4-byte record header to reach the low byte of the
    // sheet's offset, which becomes 0x7F, or 127, more than this tiny stream holds. This relies on
    // the globals being empty; a record added there would move the offset.
    misplaced[bof(5).size() + 4] = '\x7F';  // the sheet's offset now points past the stream

    struct Case {
        const char* what;
        std::string file;
        // A fragment the message must contain, so the rest of the wording can change without
        // breaking the test.
        const char* fault;
    } cases[] = {
        {"empty file", "", "是空的"},
        {"a compound file cut within its signature", "\xD0\xCF\x11\xE0\xA1\xB1", "已损坏"},
        {"a compound file of only a header", compoundFile({}).bytes.substr(0, 512), "已损坏"},
        {"a sector chain that loops", loop.bytes, "成环"},
        {"a sector chain that leaves the file", outside.bytes, "文件之外"},
        {"a file cut short inside the workbook stream", cut.bytes, "超出了文件"},
        {"a record cut short", compoundFile({{u"Workbook", truncatedRecord}}).bytes, "记录不完整"},
        {"a sheet offset past the stream", compoundFile({{u"Workbook", misplaced}}).bytes,
         "位置不正确"},
        {"a cell naming a shared string the table lacks",
         compoundFile({{u"Workbook", oneSheet(sst(1000000, ""), labelSst(0, 0, 5))}}).bytes,
         "共享字符串"},
        {"an encrypted workbook",
         compoundFile(
             {{u"Workbook", oneSheet(record(0x002F, Bytes().u16(1).raw(std::string(52, 'k')).s),
                                     label(0, 0, u"secret"))}})
             .bytes,
         "已加密，请先在办公软件中取消密码"},
        {"a protected xlsx",
         compoundFile({{u"EncryptedInfo", "x"}, {u"EncryptedPackage", "y"}}).bytes, "已加密"},
        {"a Word document", compoundFile({{u"WordDocument", std::string(5000, 'w')}}).bytes,
         "不是 Excel 工作簿"},
        {"a stream that is no BIFF", compoundFile({{u"Workbook", "not records"}}).bytes, "BOF"},
        {"a workbook without worksheets",
         compoundFile({{u"Workbook", workbookStream("", {{u"图", "", 0, 2}})}}).bytes,
         "没有工作表"},
        {"an Excel 4.0 workbook", bof(0x0100, 4) + eof(), "Excel 4.0"},
        {"an Excel 4.0 macro sheet", bof(0x0040, 4) + eof(), "宏表"},
    };
    for (const auto& c : cases) {
        const std::string path = write("damaged.xls", c.file);
        SheetRows got = readActiveSheet(path);
        EXPECT_NE(got.error.find(c.fault), std::string::npos) << c.what << ": " << got.error;
        // The message must also name the file, whatever the fault.
        EXPECT_NE(got.error.find(path), std::string::npos) << c.what;
        // A refused file gives no rows at all, not the part that was read before the damage.
        EXPECT_TRUE(got.rows.empty()) << c.what;
    }
}

TEST_F(XlsReaderTest, ShortAndOversizedRecordsNeverReadPastThemselves) {
    // Each cell record cut to every length below its own: nothing is read
    // outside the record (the sanitizer builds watch), no cell is made up.
    const std::string records[] = {
        number(0, 1, 5),
        rk(0, 1, 6),
        labelSst(0, 1, 0),
        label(0, 1, u"abc"),
        boolErr(0, 1, 1, false),
        formula(0, 1, specialResult(0)),
        record(0x00BD, Bytes().u16(0).u16(1).u16(0).u32(2).u16(1).s),
        record(0x00E5, Bytes().u16(3).u16(0).u16(0).u16(0).u16(0).s),
    };
    for (const std::string& full : records) {
        // The size includes the 4-byte record header, so the loop covers body lengths from 0 to
        // one below the full one: 0 to 13 for a NUMBER record with its 14-byte body.
        for (std::size_t length = 0; length + 4 < full.size(); ++length) {
            std::string cut = full.substr(0, 4 + length);
            // The length field is rewritten to match the cut. Otherwise the record would claim
            // bytes of the following one, which is a different case from a well-framed record that
            // is too short for its kind. One byte is enough because these bodies are shorter than
            // 256 bytes.
            cut[2] = static_cast<char>(length);
            cut[3] = 0;
            SheetRows got = read(oneSheet(sst(1, unicodeString(u"s")), label(0, 0, u"a") + cut));
            // A record too short for its kind is not treated as damage to the file: the read goes
            // on without an error and the intact cell A1 before it keeps its text.
            EXPECT_EQ(got.error, "");
            ASSERT_FALSE(got.rows.empty());
            EXPECT_EQ(got.rows[0][0].text, "a");
        }
    }
}

}  // namespace
}  // namespace zor
