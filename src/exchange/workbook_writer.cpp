#include "exchange/workbook_writer.h"

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <memory>
#include <new>

#include "data/tables/schema.h"
#include "data/text/date.h"
#include "data/text/text_codec.h"
#include "exchange/atomic_file.h"
#include "exchange/workbook_reader.h"
#include "exchange/xlsx/xlsx_checksum.h"
#include "exchange/xlsx_write/parallel_deflate.h"
#include "exchange/xlsx_write/sheet_xml.h"
#include "exchange/xlsx_write/workbook_parts.h"
#include "exchange/xlsx_write/zip_writer.h"
#include "parallel/worker_pool.h"

namespace zor {

namespace {

// A cell holds at most this many characters in the file format.
constexpr std::size_t kMaxCellChars = 32767;
// Widths in characters: room for the text plus a margin, within sensible bounds
// so that one long address does not push the other columns off screen.
constexpr double kWidthPadding = 2;
constexpr double kMinWidth = 4;
constexpr double kMaxWidth = 80;

struct Utf8Scan {
    bool valid = true;
    std::size_t chars = 0;  // code points
    std::size_t width = 0;  // widest line, wide characters counting two
};

Utf8Scan scanUtf8(std::string_view s) {
    Utf8Scan r;
    std::size_t line = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        const std::size_t n = decodeUtf8At(s, i, cp);
        if (n == 0) {
            r.valid = false;
            return r;
        }
        i += n;
        ++r.chars;
        if (cp == '\n') {
            line = 0;
            continue;
        }
        line += static_cast<std::size_t>(displayColumns(cp));
        r.width = std::max(r.width, line);
    }
    return r;
}

// The text of a cell for libxlsxwriter, which writes the markup's entities itself.
void assignCellText(std::string& out, std::string_view v) {
    out.clear();
    appendCellText(out, v, false);
}

std::string libraryReason(lxw_error err) {
    switch (err) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return "内存不足";
        case LXW_ERROR_CREATING_XLSX_FILE:
            return "无法建立文件";
        case LXW_ERROR_CREATING_TMPFILE:
            return "无法建立临时文件（临时文件夹不可写？）";
        case LXW_ERROR_READING_TMPFILE:
            return "无法读取临时文件";
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_PARAMETER_ERROR:
        case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        case LXW_ERROR_ZIP_INTERNAL_ERROR:
        case LXW_ERROR_ZIP_FILE_ADD:
            return "写入文件时出错（磁盘已满或没有写入权限？）";
        default:
            return std::string("工作簿写入出错（") + lxw_strerror(err) + "）";
    }
}

struct WorkbookCloser {
    lxw_workbook* wb;
    ~WorkbookCloser() {
        if (wb) workbook_close(wb);
    }
};

// The header of column c: a student column's name, or that of the reasons.
std::string_view headerText(int c) {
    return c < col::kStudentCount ? studentTable().columns[static_cast<std::size_t>(c)].name
                                  : kReasonHeader;
}

}  // namespace

namespace {

// Room before the sheet's rows in its deflated text: the head, the
// largest it can be, as one stored block (five bytes of block header), and
// at least ten bytes for the empty blocks that fill what the head leaves free.
constexpr std::size_t kStoredHeader = 5, kLeastFill = 10;

// Empty deflate blocks of `bytes` bytes (10 or more), from a byte boundary
// to one: stored ones of five bytes, one or two empty fixed-code blocks
// before a stored one for six and seven.
void appendEmptyBlocks(std::string& out, std::size_t bytes) {
    static constexpr char kFive[] = {0x00, 0x00, 0x00, '\xFF', '\xFF'};
    static constexpr char kSix[] = {0x02, 0x00, 0x00, 0x00, '\xFF', '\xFF'};
    static constexpr char kSeven[] = {0x02, 0x08, 0x00, 0x00, 0x00, '\xFF', '\xFF'};
    for (; bytes > 14; bytes -= 5) out.append(kFive, 5);
    // 10 to 14: two blocks of five to seven bytes.
    const std::size_t first = bytes / 2, second = bytes - first;
    for (std::size_t n : {first, second}) {
        if (n == 5) out.append(kFive, 5);
        if (n == 6) out.append(kSix, 6);
        if (n == 7) out.append(kSeven, 7);
    }
}

}  // namespace

// The workbook being written: its temporary file, the zip, the sheet's
// deflated text, and the widest text of each column so far.
struct StudentWorkbookWriter::State {
    std::unique_ptr<AtomicFile> file;
    ZipWriter zip;
    std::unique_ptr<ParallelDeflate> rows;  // ended before `zip` and `file` go
    std::size_t reserved = 0;
    std::array<std::size_t, col::kStudentCount + 1> widest{};
    int columns = col::kStudentCount;  // and one more for the reasons
    std::size_t count = 0;             // rows added
    std::size_t lastRow = 1;           // the last sheet row that holds a cell
    std::string value;
    std::string fault;  // the first failure; every later step returns it

    std::string deflateFault() {
        return rows->outOfMemory() ? "内存不足" : "写入文件时出错（磁盘已满或没有写入权限？）";
    }
};

StudentWorkbookWriter::StudentWorkbookWriter() = default;
StudentWorkbookWriter::~StudentWorkbookWriter() = default;

std::string StudentWorkbookWriter::open(const std::string& path, bool large, ExportLayout layout) {
    s_ = std::make_unique<State>();
    State& s = *s_;
    if (layout == ExportLayout::StudentsAndReasons) s.columns = col::kStudentCount + 1;
    s.file = AtomicFile::create(path, s.fault);
    if (!s.file) return s.fault;
    try {
        if (!(s.fault = s.zip.open(s.file->temporaryPath().string())).empty()) return s.fault;
        for (const WorkbookPart& part : fixedWorkbookParts(std::time(nullptr)))
            if (!(s.fault = s.zip.addWhole(part.name, part.content)).empty()) return s.fault;
        s.reserved = kStoredHeader + longestSheetHead(s.columns) + kLeastFill;
        if (!(s.fault = s.zip.beginStreamed(kSheetPartName, large, s.reserved)).empty())
            return s.fault;
        s.rows = std::make_unique<ParallelDeflate>(WorkerPool::shared(),
                                                   [&s](std::string_view deflated) {
                                                       if (s.fault.empty())
                                                           s.fault = s.zip.append(deflated);
                                                       return s.fault.empty();
                                                   });
        std::string& xml = s.rows->text();
        xml += "<row r=\"1\">";
        for (int c = 0; c < s.columns; ++c) {
            s.widest[static_cast<std::size_t>(c)] = scanUtf8(headerText(c)).width;
            appendTextCell(xml, c, 1, c == 0 ? kHeaderStyle : kTextStyle, headerText(c));
        }
        xml += "</row>";
    } catch (const std::bad_alloc&) {
        return s.fault = "内存不足";
    }
    return {};
}

std::string StudentWorkbookWriter::add(std::span<const TextView> fields) {
    State& s = *s_;
    if (!s.fault.empty()) return s.fault;
    if (s.count == kMaxExportRows)
        return s.fault = "超过了工作簿能容纳的" + std::to_string(kMaxExportRows) + "条，没有导出";
    ++s.count;
    const std::size_t sheetRow = s.count + 1;
    std::string& xml = s.rows->text();
    const std::size_t rowStart = xml.size();
    bool any = false;
    try {
        for (int c = 0; c < s.columns; ++c) {
            const auto i = static_cast<std::size_t>(c);
            if (i >= fields.size() || !fields[i]) continue;
            const bool date =
                c < col::kStudentCount && kStudentColumns[i].type == ColumnType::DateTime;
            const std::string_view v = date ? dayPart(*fields[i]) : *fields[i];
            if (v.empty()) continue;  // null: the cell stays empty
            // A value the file cannot hold is refused, naming the record; the
            // temporary file goes, and an existing workbook stays as it was.
            const Utf8Scan scan = scanUtf8(v);
            if (!scan.valid || scan.chars > kMaxCellChars) {
                xml.resize(rowStart);
                const std::string where =
                    "第" + std::to_string(s.count) + "条记录的“" + std::string(headerText(c)) + "”";
                if (!scan.valid) return s.fault = where + "不是有效的UTF-8文本，无法写入工作簿";
                return s.fault = where + "超过" + std::to_string(kMaxCellChars) +
                                 "个字符，工作簿的单元格放不下";
            }
            s.widest[i] = std::max(s.widest[i], scan.width);
            if (!any) {
                xml += "<row r=\"";
                xml += std::to_string(sheetRow);
                xml += "\">";
                any = true;
            }
            appendTextCell(xml, c, sheetRow, kTextStyle, v);
        }
        if (!any) return {};  // a row of nulls is no row in the sheet
        xml += "</row>";
        s.lastRow = sheetRow;
        if (!s.rows->flushFull()) return s.fault.empty() ? s.fault = s.deflateFault() : s.fault;
    } catch (const std::bad_alloc&) {
        return s.fault = "内存不足";
    }
    return {};
}

std::string StudentWorkbookWriter::finish() {
    State& s = *s_;
    if (!s.fault.empty()) return s.fault;
    try {
        s.rows->text() += kSheetTail;
        if (!s.rows->finish()) return s.fault.empty() ? s.fault = s.deflateFault() : s.fault;
        // The widths and the used range go into the sheet's head, the room
        // kept for it before the rows: one stored block, then empty ones.
        std::array<std::size_t, col::kStudentCount + 1> widths{};
        for (int c = 0; c < s.columns; ++c) {
            const auto i = static_cast<std::size_t>(c);
            widths[i] = static_cast<std::size_t>(
                std::clamp(static_cast<double>(s.widest[i]) + kWidthPadding, kMinWidth, kMaxWidth));
        }
        const std::string head = sheetHead(s.columns, s.lastRow, widths);
        std::string room;
        room.push_back(0);  // a stored block, not the last
        room.push_back(static_cast<char>(head.size() & 0xFF));
        room.push_back(static_cast<char>(head.size() >> 8));
        room.push_back(static_cast<char>(~head.size() & 0xFF));
        room.push_back(static_cast<char>((~head.size() >> 8) & 0xFF));
        room += head;
        appendEmptyBlocks(room, s.reserved - room.size());
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32_combine(
            xlsx::crc32Of(head), s.rows->crc(), static_cast<z_off_t>(s.rows->textBytes())));
        s.fault = s.zip.endStreamed(room, crc, s.reserved + s.rows->deflatedBytes(),
                                    head.size() + s.rows->textBytes());
        if (s.fault.empty()) s.fault = s.zip.finish();
    } catch (const std::bad_alloc&) {
        s.fault = "内存不足";
    }
    s.rows.reset();
    if (!s.fault.empty()) return s.fault;  // the temporary file goes with `file`
    return s.fault = s.file->commit();
}

namespace {

// Writes `rowCount` rows whose cells `rowAt(row, fields)` puts into the
// fields (TextView, all null to begin with): the student columns, and with
// the reasons' layout the reason after them.
// Rows written between two reports to the progress.
constexpr std::size_t kRowsPerReport = 4096;

using Fields = std::array<TextView, col::kStudentCount + 1>;

template <typename RowAt>
std::string writeStudents(std::size_t rowCount, RowAt rowAt, const std::string& path,
                          ExportLayout layout = ExportLayout::Students,
                          ImportProgress* progress = nullptr) {
    if (rowCount > kMaxExportRows)
        return "共" + std::to_string(rowCount) + "条记录，超过了工作簿能容纳的" +
               std::to_string(kMaxExportRows) + "条，没有导出";
    Fields fields{};
    std::size_t totalBytes = 0;
    for (std::size_t r = 0; r < rowCount && totalBytes <= kZip64Threshold; ++r) {
        rowAt(r, fields);
        for (int c = 0; c < col::kStudentCount; ++c)
            if (const TextView v = fields[static_cast<std::size_t>(c)]) totalBytes += v->size();
    }
    StudentWorkbookWriter writer;
    if (std::string reason = writer.open(path, totalBytes > kZip64Threshold, layout);
        !reason.empty())
        return reason;
    for (std::size_t r = 0; r < rowCount; ++r) {
        rowAt(r, fields);
        if (std::string reason = writer.add(fields); !reason.empty()) return reason;
        if (progress && (r + 1) % kRowsPerReport == 0 && !progress->progress(r + 1, rowCount))
            return std::string(kExportCancelled);
    }
    // The last word before the file is closed and renamed over the target.
    if (progress && !progress->progress(rowCount, rowCount)) return std::string(kExportCancelled);
    return writer.finish();
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) { return scanUtf8(utf8).width; }

std::string exportCountTable(std::string_view title, std::string_view date,
                             const std::vector<std::vector<std::string>>& grid,
                             const std::string& path) {
    std::string reason;
    std::unique_ptr<AtomicFile> file = AtomicFile::create(path, reason);
    if (!file) return reason;
    WorkbookCloser closer{workbook_new(file->temporaryPath().c_str())};
    lxw_worksheet* sheet = closer.wb ? workbook_add_worksheet(closer.wb, nullptr) : nullptr;
    if (!sheet) return libraryReason(LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_format* bold = workbook_add_format(closer.wb);
    format_set_bold(bold);
    std::size_t columns = 2;
    for (const auto& row : grid) columns = std::max(columns, row.size());
    std::vector<std::size_t> widest(columns, 0);
    std::string text;
    auto writeText = [&](lxw_row_t r, std::size_t c, std::string_view v, lxw_format* f) {
        assignCellText(text, v);
        return worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c), text.c_str(), f);
    };
    lxw_error err = writeText(0, 0, title, bold);
    if (!err) err = writeText(0, columns - 1, date, nullptr);
    for (std::size_t r = 0; r < grid.size() && !err; ++r) {
        const auto sheetRow = static_cast<lxw_row_t>(r + 1);
        for (std::size_t c = 0; c < grid[r].size() && !err; ++c) {
            const std::string& v = grid[r][c];
            widest[c] = std::max(widest[c], scanUtf8(v).width);
            double n = 0;
            const auto parsed = std::from_chars(v.data(), v.data() + v.size(), n);
            const bool number =
                r > 0 && c > 0 && parsed.ec == std::errc() && parsed.ptr == v.data() + v.size();
            err = number ? worksheet_write_number(sheet, sheetRow, static_cast<lxw_col_t>(c), n,
                                                  nullptr)
                         : writeText(sheetRow, c, v, r == 0 || c == 0 ? bold : nullptr);
        }
    }
    for (std::size_t c = 0; c < columns && !err; ++c)
        err = worksheet_set_column(
            sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
            std::clamp(static_cast<double>(widest[c]) + kWidthPadding, kMinWidth, kMaxWidth),
            nullptr);
    const lxw_error closed = workbook_close(closer.wb);
    closer.wb = nullptr;
    if (!err) err = closed;
    if (err) return libraryReason(err);
    return file->commit();
}

std::string exportStudents(const RowBuffer& rows, const std::string& path, ExportLayout layout,
                           ImportProgress* progress) {
    const auto columns = static_cast<std::size_t>(
        std::min(rows.columnCount(), static_cast<int>(col::kStudentCount)));
    return writeStudents(
        rows.rowCount(),
        [&](std::size_t r, Fields& fields) {
            // Every cell of the row in one walk over it.
            rows.views(r, std::span<TextView>(fields.data(), columns));
            const std::string& reason = rows.reason(r);
            fields[col::kStudentCount] =
                reason.empty() ? TextView() : TextView(std::string_view(reason));
        },
        path, layout, progress);
}

std::string exportStudents(const std::vector<std::vector<Text>>& rows, const std::string& path) {
    return writeStudents(
        rows.size(),
        [&](std::size_t r, Fields& fields) {
            const auto& row = rows[r];
            for (std::size_t c = 0; c < fields.size(); ++c)
                fields[c] = c < row.size() && row[c] ? TextView(*row[c]) : TextView();
        },
        path);
}

}  // namespace zor
