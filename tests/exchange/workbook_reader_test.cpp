// Choosing the reader by content, the value rules every reader shares, and
// robustness on workbooks from the field.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <unistd.h>

#include "exchange/cell_text.h"
#include "exchange/import_formats.h"
#include "exchange/workbook_reader.h"
#include "support/shared_workbooks.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
// Ends in a slash, so that a fixture's relative path can be appended directly.
const std::string kData = ZOR_FIXTURES "/workbooks/";

TEST(WorkbookReader, FormatFollowsTheContentNotTheName) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("zor-detect-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* source;
        const char* disguise;
        std::string_view format;
    } cases[] = {
        {"producers/students-20.xlsxwriter.xlsx", "a.csv", "Excel 工作簿"},
        {"producers/students-20.sheetjs.xls", "b.xlsx", "Excel 97-2003 工作簿"},
        {"producers/students-20.libreoffice.utf8.csv", "c.xls", "文本文件"},
    };
    for (const auto& c : cases) {
        fs::path target = dir / c.disguise;
        // A failed ASSERT below returns before the directory is removed, and a later process may
        // get the same id; without overwriting, copy_file would throw on the leftover.
        fs::copy_file(kData + c.source, target, fs::copy_options::overwrite_existing);
        const ImportFormat* format = recogniseFormat(target.string());
        ASSERT_NE(format, nullptr) << c.disguise;
        EXPECT_EQ(format->name, c.format) << c.disguise;
        SheetRows rows = readActiveSheet(target.string());
        EXPECT_EQ(rows.error, "") << c.disguise;
        EXPECT_EQ(rows.rows.size(), 21u) << c.disguise;
    }
    EXPECT_EQ(recogniseFormat((dir / "missing").string()), nullptr);
    fs::remove_all(dir);
}

TEST(CellText, NumbersAsStored) {
    // Plain digits keep every digit, even the 18 that a double cannot hold, while fractions and
    // exponents are cut to 15 significant digits: 0.30000000000000004 gives 0.3. Exponents are
    // written out, needless zeros go, text that is no number passes unchanged, and a value too
    // large for a double becomes #NUM!.
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"1.0", "1"},
        {"007", "7"},
        {"-12.50", "-12.5"},
        {"201809", "201809"},
        {"460105200008155664", "460105200008155664"},
        {"4.60105200008156E+17", "460105200008156000"},
        {"1E3", "1000"},
        {"1.5e1", "15"},
        {"2.5E-3", "0.0025"},
        {"0.30000000000000004", "0.3"},
        {"3.14159265358979", "3.14159265358979"},
        {"1e-7", "0.0000001"},
        {"abc", "abc"},
        {"1e999", "#NUM!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(std::string_view(c.stored)), c.shown) << c.stored;
    // Given as a double, the same 18-digit number is rounded to 15 digits, unlike its stored text
    // above.
    EXPECT_EQ(numberText(460105200008155664.0), "460105200008156000");
    EXPECT_EQ(numberText(201809.0), "201809");
    EXPECT_EQ(numberText(-0.0), "0");
    EXPECT_EQ(numberText(0.1 + 0.2), "0.3");
}

TEST(CellText, DateSerials) {
    // Serial 60 stands for 29 February 1900, a day that never was, so it is refused and 61 is 1
    // March. The 1904 system counts 1462 days less for the same date: 36753 - 1462 = 35291. A time
    // is shown only when it is not midnight.
    struct Case {
        double serial;
        bool date1904;
        const char* expected;  // nullptr: not a date
    } cases[] = {
        {1, false, "1900-01-01"},
        {59, false, "1900-02-28"},
        {60, false, nullptr},
        {61, false, "1900-03-01"},
        {36753, false, "2000-08-15"},
        {36753.5, false, "2000-08-15 12:00:00"},
        {36753.99999999, false, "2000-08-16"},  // rounds to the next second, which is midnight
        {0, true, "1904-01-01"},
        {35291, true, "2000-08-15"},
        {2958465, false, "9999-12-31"},
        {2958466, false, nullptr},
        {-1, false, nullptr},
    };
    for (const auto& c : cases) {
        auto d = serialToDate(c.serial, c.date1904);
        if (!c.expected) {
            EXPECT_FALSE(d) << c.serial;
        } else {
            ASSERT_TRUE(d) << c.serial;
            EXPECT_EQ(formatCellDate(*d), c.expected) << c.serial;
        }
    }
}

TEST(CellText, NumberFormats) {
    // Letters inside quotes, after a backslash or in a colour name do not make a date: the d of
    // [Red]0 and of \d0 leaves a number. Brackets around h or m mean elapsed time. Zero padding
    // needs at least two zeros and nothing but them and #, so "0", a second section or a quoted
    // suffix gives a plain number.
    struct Case {
        const char* code;
        FormatKind kind;
    } cases[] = {
        {"General", FormatKind::Number},
        {"0.00", FormatKind::Number},
        {"yyyy-mm-dd", FormatKind::Date},
        {"yyyy\\-mm\\-dd", FormatKind::Date},
        {"yyyy\"年\"m\"月\"", FormatKind::Date},
        {"[$-804]yyyy/m/d", FormatKind::Date},
        {"mm", FormatKind::Date},
        {"h:mm:ss", FormatKind::Time},
        {"[h]:mm", FormatKind::Elapsed},
        {"[mm]:ss", FormatKind::Elapsed},
        {"[$-804]h:mm", FormatKind::Time},
        {"0.00\" days\"", FormatKind::Number},
        {"[Red]0", FormatKind::Number},
        {"#,##0_);[Red](#,##0)", FormatKind::Number},
        {"\\d0", FormatKind::Number},
        {"@", FormatKind::Number},
        {"000000", zeroPaddedFormat(6)},
        {"#00", zeroPaddedFormat(2)},
        {"0", FormatKind::Number},
        {"0.00", FormatKind::Number},
        {"000000;-000000", FormatKind::Number},
        {"00\"号\"", FormatKind::Number},
    };
    for (const auto& c : cases) EXPECT_EQ(formatCodeKind(c.code), c.kind) << c.code;
    // The ids lie at and beside the edges of each range; 46 is elapsed although 45 and 47 on
    // either side are times.
    for (int id : {14, 15, 16, 17, 22, 27, 31, 36, 50, 57, 58})
        EXPECT_EQ(builtinFormatKind(id), FormatKind::Date) << id;
    for (int id : {18, 19, 20, 21, 32, 35, 45, 47})
        EXPECT_EQ(builtinFormatKind(id), FormatKind::Time) << id;
    EXPECT_EQ(builtinFormatKind(46), FormatKind::Elapsed);
    for (int id : {0, 1, 2, 10, 13, 23, 37, 44, 48, 49, 59, 60})
        EXPECT_EQ(builtinFormatKind(id), FormatKind::Number) << id;
}

TEST(CellText, DateTimeAndElapsedFormatsShowTheirTexts) {
    // Time drops whole days, so 1.75 is 18:00:00, while Elapsed counts them as hours, so 1.5 is
    // 36:00:00. Seconds are rounded: 0.0001 of a day is 8.64 s, shown as 9. Padding rounds to a
    // whole number, leaves the sign out of the width (-5.6 at width 3 is -006) and never cuts a
    // longer number.
    struct Case {
        double serial;
        FormatKind kind;
        const char* shown;  // nullptr: the caller shows the number
    } cases[] = {
        {36753.5, FormatKind::Date, "2000-08-15 12:00:00"},
        {36753, FormatKind::Date, "2000-08-15"},
        {-1, FormatKind::Date, nullptr},
        {1.75, FormatKind::Time, "18:00:00"},
        {1.5, FormatKind::Elapsed, "36:00:00"},
        {10.632060185185185, FormatKind::Elapsed, "255:10:10"},
        {0.0001, FormatKind::Elapsed, "00:00:09"},
        {-0.25, FormatKind::Elapsed, "-06:00:00"},
        {36753, FormatKind::Number, nullptr},
        {10101, zeroPaddedFormat(6), "010101"},
        {7, zeroPaddedFormat(2), "07"},
        {123, zeroPaddedFormat(2), "123"},
        {-5.6, zeroPaddedFormat(3), "-006"},
        {4.60105200008156e17, zeroPaddedFormat(18), nullptr},
    };
    for (const auto& c : cases) {
        Cell cell;
        const bool filled = fillFormattedSerial(c.serial, c.kind, false, cell);
        EXPECT_EQ(filled, c.shown != nullptr) << c.serial;
        if (c.shown) {
            EXPECT_EQ(cell.text, c.shown) << c.serial;
        }
    }
}

TEST(CellText, EscapesAndReferences) {
    EXPECT_EQ(decodeXmlEscapes("a_x000D_b"), "a\rb");
    // _x005F_ is an escaped underscore. What it yields is not decoded again, so text that merely
    // looks like an escape survives.
    EXPECT_EQ(decodeXmlEscapes("_x005F_x000D_"), "_x000D_");
    EXPECT_EQ(decodeXmlEscapes("_xD869__xDF7E_"), "\xF0\xAA\x9D\xBE");  // a pair of surrogates
    // Half a surrogate pair on its own becomes the replacement character U+FFFD.
    EXPECT_EQ(decodeXmlEscapes("_xD800_"), "\xEF\xBF\xBD");
    EXPECT_EQ(decodeXmlEscapes("_x00G1_ _x41_"), "_x00G1_ _x41_");
    EXPECT_EQ(decodeXmlEscapes("_X0041_ _x0041_ _x004a_"), "_X0041_ A J");  // only a lower-case x
    std::string inPlace = "_X000D_";
    decodeXmlEscapesInPlace(inPlace);
    EXPECT_EQ(inPlace, "_X000D_");
    // Columns count from 0 and rows from 1, so A1 is column 0, row 1. XFD is 24*676 + 6*26 + 4 =
    // 16384, the last column, index 16383; XFE and row 1048577 lie just beyond the sheet. Dollar
    // signs and lower case are accepted, ranges are not.
    struct Case {
        const char* ref;
        bool ok;
        std::uint32_t column, row;
    } cases[] = {
        {"A1", true, 0, 1},     {"l20", true, 11, 20},  {"XFD1048576", true, 16383, 1048576},
        {"$B$3", true, 1, 3},   {"XFE1", false, 0, 0},  {"A1048577", false, 0, 0},
        {"A0", false, 0, 0},    {"1A", false, 0, 0},    {"A", false, 0, 0},
        {"AAAA1", false, 0, 0}, {"A1:B2", false, 0, 0}, {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t col = 0, row = 0;
        EXPECT_EQ(parseCellReference(c.ref, col, row), c.ok) << c.ref;
        if (c.ok) {
            EXPECT_EQ(col, c.column) << c.ref;
            EXPECT_EQ(row, c.row) << c.ref;
        }
    }
}

// Every workbook from the field either reads or is refused with a message,
// without a crash and within a bounded time.
TEST(WorkbookReader, ReadsOrRefusesEveryWorkbookFromTheField) {
    ZOR_NEED_SHARED_WORKBOOKS("realworld");
    const fs::path root = test::sharedWorkbooks("realworld");
    int files = 0, read = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::string path = entry.path().string();
        // launch::async forces a thread of its own; a deferred call would not start until get(),
        // and wait_for would report it as deferred at once. The path is captured by value, so the
        // thread owns its copy.
        auto result = std::async(std::launch::async, [path] { return readActiveSheet(path); });
        // Leaving the loop would not help after a timeout: the destructor of a future from
        // std::async waits for its thread, hence the exit that runs no destructors.
        if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "reading hangs: " << path;
            std::_Exit(1);  // the reading thread cannot be stopped
        }
        // get() rethrows what the reader threw, so an escaping exception fails the test as well.
        SheetRows rows = result.get();
        if (rows.error.empty()) {
            ++read;
        } else {
            // A refusal must name the file and hand over no rows, so that a caller cannot take
            // part of a sheet for the whole.
            EXPECT_NE(rows.error.find(path), std::string::npos) << rows.error;
            EXPECT_TRUE(rows.rows.empty()) << path;
        }
    }
    // Without these two counts the test would pass on an empty directory, or with a reader that
    // refuses everything.
    EXPECT_GT(files, 100);
    EXPECT_GT(read, files / 2);  // most are sound workbooks
}

}  // namespace
}  // namespace zor
