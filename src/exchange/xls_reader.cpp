/*
 * Reads one worksheet of an .xls through the FreeXL library and sends its rows to a sink. The
 * steps depend on each other: open the file, check for a password and for sheets, select a
 * worksheet, then ask for its dimensions and cells, which FreeXL answers for the selected sheet. A
 * failure before the first row ends the read with a message tied to the path. After that, a cell
 * that cannot be fetched merely counts as empty.
 */
#include "exchange/xls_reader.h"

#include <freexl.h>

#include <vector>

#include "exchange/cell_text.h"

namespace zor {

namespace {

// Groups FreeXL's codes by what the user can be told. A code not listed keeps its number in the
// message, so it can still be looked up.
std::string freexlFault(int rc) {
    switch (rc) {
        case FREEXL_FILE_NOT_FOUND:
            return "无法打开";
        case FREEXL_INSUFFICIENT_MEMORY:
            return "太大，内存不足";
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
        case FREEXL_CFBF_INVALID_SECTOR_SIZE:
            return "不是 Excel 97-2003 工作簿（OLE 文件头不正确）";
        case FREEXL_CFBF_READ_ERROR:
        case FREEXL_CFBF_SEEK_ERROR:
            return "不完整或已损坏（读取 OLE 文件失败）";
        case FREEXL_CFBF_EMPTY_FAT_CHAIN:
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
        case FREEXL_INVALID_MINI_STREAM:
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
            return "已损坏（OLE 文件的扇区表不正确）";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return "不是 Excel 工作簿（OLE 文件中没有工作簿数据，可能是 Word 文档或加密的工作簿）";
        case FREEXL_BIFF_INVALID_BOF:
        case FREEXL_BIFF_INVALID_SST:
        case FREEXL_BIFF_ILLEGAL_SST_INDEX:
            return "已损坏（工作簿记录不正确）";
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return "使用了无法转换的字符集";
        case FREEXL_CRAFTED_FILE:
            return "已严重损坏（记录结构异常），拒绝读取";
        default:
            return "无法读取（错误代码 " + std::to_string(rc) + "）";
    }
}

// Closes the workbook on every way out of readXlsSheet, including the early failures. It must not
// be copied, since each copy would close the same handle.
class Handle {
  public:
    ~Handle() {
        if (h_) freexl_close(h_);
    }
    // For freexl_open to fill in, once per Handle: a second open would overwrite the first
    // pointer, which would then never be closed.
    const void** out() { return &h_; }
    const void* get() const { return h_; }

  private:
    const void* h_ = nullptr;
};

}  // namespace

SheetReadResult readXlsSheet(const std::string& path, SheetSink& sink,
                             const SheetReadOptions& options) {
    SheetReadResult result;
    // Stores the message in `result` and returns a copy, so a failing step can leave in one
    // statement.
    auto fail = [&](const std::string& fault) {
        result.error = fileFault(path, fault);
        return result;
    };
    Handle xls;
    if (int rc = freexl_open(path.c_str(), xls.out()); rc != FREEXL_OK)
        return fail(freexlFault(rc));
    // freexl reports success without a handle for workbooks it gave up on
    // (early BIFF versions, damaged records).
    if (!xls.get()) return fail("格式过旧或已损坏，无法读取（请在表格程序中另存为 xlsx 后再导入）");
    unsigned int password = 0;
    // Only a positive answer stops the read; when the query itself fails, reading goes on.
    if (freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        return fail("已设置密码保护，无法读取");
    unsigned int sheets = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return fail("工作簿中没有工作表");
    // Takes the worksheet at index 0, whichever tab was active when the workbook was saved.
    if (int rc = freexl_select_active_worksheet(xls.get(), 0); rc != FREEXL_OK)
        return fail(freexlFault(rc));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (int rc = freexl_worksheet_dimensions(xls.get(), &rows, &columns); rc != FREEXL_OK)
        return fail(freexlFault(rc));
    if (rows > kMaxSheetRows) return fail("工作表超过 1048576 行的上限");
    unsigned int width = columns;
    // A maxColumns of 0 means no limit. With 30 columns in the sheet and a limit of 12, columns 12
    // to 29 are never fetched.
    if (options.maxColumns && width > options.maxColumns) width = options.maxColumns;
    // An upper bound: blank rows are counted here but skipped below.
    sink.rowEstimate(rows);

    // One row buffer serves the whole sheet, so the sink must take what it needs before row()
    // returns.
    std::vector<Cell> cells(width);
    for (unsigned int r = 0; r < rows; ++r) {
        std::size_t used = 0;
        for (unsigned int c = 0; c < width; ++c) {
            Cell& cell = cells[c];
            // Clears what the previous row left here; otherwise a cell that is now empty or
            // unreadable would show the old value.
            cell.kind = Cell::Kind::Empty;
            cell.text.clear();
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(xls.get(), r, static_cast<unsigned short>(c), &v) !=
                FREEXL_OK)
                continue;
            switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.kind = Cell::Kind::Number;
                    cell.text = numberText(double(v.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = Cell::Kind::Number;
                    cell.text = numberText(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TIME:
                    // A null or empty text leaves the cell Empty, so it does not extend the row.
                    // Times pass through as the text FreeXL gives.
                    if (v.value.text_value && *v.value.text_value) {
                        cell.kind = Cell::Kind::Text;
                        cell.text = v.value.text_value;
                    }
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    if (v.value.text_value) {
                        // A date that parses gets its text rewritten by formatCellDate. One that
                        // does not keeps FreeXL's text as a Text cell, so the value is not lost.
                        if (auto d = parseIsoDate(v.value.text_value)) {
                            cell.kind = Cell::Kind::Date;
                            cell.date = *d;
                            cell.text = formatCellDate(*d);
                        } else if (*v.value.text_value) {
                            cell.kind = Cell::Kind::Text;
                            cell.text = v.value.text_value;
                        }
                    }
                    break;
                default:
                    break;
            }
            // Ends up one past the last filled column. With cells in columns 0 and 3 of eight,
            // used is 4: the gaps at 1 and 2 go out as Empty cells and the last four are dropped.
            if (cell.kind != Cell::Kind::Empty) used = c + 1;
        }
        // Blank rows are not delivered, so the 1-based row numbers the sink sees can jump.
        if (used == 0) continue;
        // The sink returning false ends the read as cancelled, with no error text; rows already
        // delivered stay with the sink.
        if (!sink.row(r + 1, std::span<Cell>(cells.data(), used))) {
            result.cancelled = true;
            return result;
        }
    }
    return result;
}

}  // namespace zor
