#pragma once
// The workbook globals of a BIFF stream: the sheets and where they start,
// the active sheet, the date system, code page, number formats, cell styles
// and the shared strings. BIFF2-BIFF4 worksheets keep the same records at the
// start of their only sheet.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/xls/biff_strings.h"
#include "exchange/xls/shared_strings.h"
#include "exchange/xls/xls_formats.h"

namespace zor::xls {

// The substream types a BOF record names.
inline constexpr std::uint16_t kGlobalsSubstream = 0x0005, kWorksheetSubstream = 0x0010,
                               kChartSubstream = 0x0020, kMacroSubstream = 0x0040,
                               kWorkspaceSubstream = 0x0100;

struct Bof {
    int biff = 8;  // 2, 3, 4, 5 (also BIFF7) or 8
    std::uint16_t substream = 0;
};
// The BOF record at `at`; false when there is none.
bool readBof(std::string_view stream, std::size_t at, Bof& out);

struct BoundSheet {
    std::string name;
    std::uint32_t offset = 0;  // of the sheet's BOF in the stream
    bool hidden = false;
    std::uint8_t type = 0;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
};

struct WorkbookGlobals {
    int biff = 8;
    std::vector<BoundSheet> sheets;
    int activeTab = -1;  // from WINDOW1; -1 when the file names none
    bool date1904 = false;
    bool encrypted = false;
    FormatTable formats;
    // The shared strings: where the SST record is (BIFF8), read with the sheet.
    static constexpr std::size_t kNoStrings = ~std::size_t{0};
    std::size_t stringsOffset = kNoStrings;
    SharedStringTable strings;
    std::uint16_t codePage = 1252;  // of the byte strings before BIFF8
};

// Reads the records from the BOF at the start of `stream` to its EOF.
void readGlobals(std::string_view stream, const Bof& bof, WorkbookGlobals& out);

// The sheet to read: the active one when it is a worksheet, else the first
// visible worksheet, else the first worksheet; -1 when there is none.
int chooseSheet(const WorkbookGlobals& globals);

}  // namespace zor::xls
