#include "exchange/workbook_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "data/date.h"
#include "data/schema.h"
#include "data/text_codec.h"
#include "exchange/atomic_file.h"
#include "exchange/workbook_reader.h"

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

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character the XML of a cell cannot hold as it is: C0 controls but tab and
// line feed (a carriage return would come back as a line feed), U+FFFE and
// U+FFFF. `bytes` is 0 when the character at v[i] is none of them.
struct Unwritable {
    std::size_t bytes = 0;
    unsigned code = 0;
};

Unwritable unwritableAt(std::string_view v, std::size_t i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c < 0x20 && c != '\t' && c != '\n') return {1, c};
    if (c == 0xEF && i + 2 < v.size() && v[i + 1] == '\xBF' &&
        (v[i + 2] == '\xBE' || v[i + 2] == '\xBF'))
        return {3, v[i + 2] == '\xBE' ? 0xFFFEu : 0xFFFFu};
    return {};
}

// Whether "_xHHHH" starts at v[i] and what follows would close it as an
// escape: an underscore, or the escape of an unwritable character.
bool startsEscapeLookalike(std::string_view v, std::size_t i) {
    if (i + 7 > v.size() || v[i] != '_' || v[i + 1] != 'x' ||
        !std::all_of(v.begin() + static_cast<std::ptrdiff_t>(i + 2),
                     v.begin() + static_cast<std::ptrdiff_t>(i + 6), isHex))
        return false;
    return v[i + 6] == '_' || unwritableAt(v, i + 6).bytes > 0;
}

// The text of a cell as the file stores it. Readers decode "_xHHHH_" (lower-
// case x) as the character HHHH: characters the XML cannot hold are written
// that way, and an underscore that would start such an escape in the text
// itself is written "_x005F_", so that every text comes back unchanged (but
// NUL, which no cell holds).
void assignCellText(std::string& out, std::string_view v) {
    out.clear();
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size();) {
        if (const Unwritable u = unwritableAt(v, i); u.bytes > 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "_x%04X_", u.code);
            out.append(escape);
            i += u.bytes;
            continue;
        }
        if (startsEscapeLookalike(v, i)) out.append("_x005F");
        out.push_back(v[i++]);
    }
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

// The workbook being written: its temporary file, the library's handles, and
// the widest text of each column so far.
struct StudentWorkbookWriter::State {
    std::unique_ptr<AtomicFile> file;
    WorkbookCloser closer{nullptr};  // closed before `file` removes its temporary
    lxw_worksheet* sheet = nullptr;
    lxw_format* text = nullptr;
    std::array<std::size_t, col::kStudentCount + 1> widest{};
    int columns = col::kStudentCount;  // and one more for the reasons
    std::size_t rows = 0;
    std::string value;
    std::string fault;  // the first failure; every later step returns it
};

StudentWorkbookWriter::StudentWorkbookWriter() = default;
StudentWorkbookWriter::~StudentWorkbookWriter() = default;

std::string StudentWorkbookWriter::open(const std::string& path, bool large, ExportLayout layout) {
    s_ = std::make_unique<State>();
    State& s = *s_;
    if (layout == ExportLayout::StudentsAndReasons) s.columns = col::kStudentCount + 1;
    s.file = AtomicFile::create(path, s.fault);
    if (!s.file) return s.fault;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = large ? LXW_TRUE : LXW_FALSE;
    s.closer.wb = workbook_new_opt(s.file->temporaryPath().c_str(), &options);
    s.sheet = s.closer.wb ? workbook_add_worksheet(s.closer.wb, nullptr) : nullptr;
    if (!s.sheet) return s.fault = libraryReason(LXW_ERROR_MEMORY_MALLOC_FAILED);
    s.text = workbook_add_format(s.closer.wb);
    format_set_num_format(s.text, "@");
    lxw_format* header = workbook_add_format(s.closer.wb);
    format_set_num_format(header, "@");
    format_set_align(header, LXW_ALIGN_CENTER);
    for (int c = 0; c < s.columns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        s.widest[i] = scanUtf8(headerText(c)).width;
        s.value.assign(headerText(c));
        if (const lxw_error err = worksheet_write_string(s.sheet, 0, static_cast<lxw_col_t>(c),
                                                         s.value.c_str(), c == 0 ? header : s.text))
            return s.fault = libraryReason(err);
    }
    return {};
}

std::string StudentWorkbookWriter::add(std::span<const TextView> fields) {
    State& s = *s_;
    if (!s.fault.empty()) return s.fault;
    if (s.rows == kMaxExportRows)
        return s.fault = "超过了工作簿能容纳的" + std::to_string(kMaxExportRows) + "条，没有导出";
    ++s.rows;
    for (int c = 0; c < s.columns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (i >= fields.size() || !fields[i]) continue;
        const bool date = c < col::kStudentCount && kStudentColumns[i].type == ColumnType::DateTime;
        const std::string_view v = date ? dayPart(*fields[i]) : *fields[i];
        if (v.empty()) continue;  // null: the cell stays empty
        // A value the file cannot hold is refused, naming the record; the
        // temporary file goes, and an existing workbook stays as it was.
        const Utf8Scan scan = scanUtf8(v);
        if (!scan.valid || scan.chars > kMaxCellChars) {
            const std::string where =
                "第" + std::to_string(s.rows) + "条记录的“" + std::string(headerText(c)) + "”";
            if (!scan.valid) return s.fault = where + "不是有效的UTF-8文本，无法写入工作簿";
            return s.fault = where + "超过" + std::to_string(kMaxCellChars) +
                             "个字符，工作簿的单元格放不下";
        }
        s.widest[i] = std::max(s.widest[i], scan.width);
        assignCellText(s.value, v);
        if (const lxw_error err =
                worksheet_write_string(s.sheet, static_cast<lxw_row_t>(s.rows),
                                       static_cast<lxw_col_t>(c), s.value.c_str(), s.text))
            return s.fault = libraryReason(err);
    }
    return {};
}

std::string StudentWorkbookWriter::finish() {
    State& s = *s_;
    if (!s.fault.empty()) return s.fault;
    // The widths go into the sheet's head when the workbook is closed, so
    // they can be set once every row was measured.
    lxw_error err = LXW_NO_ERROR;
    for (int c = 0; c < s.columns && !err; ++c) {
        const double width =
            std::clamp(static_cast<double>(s.widest[static_cast<std::size_t>(c)]) + kWidthPadding,
                       kMinWidth, kMaxWidth);
        err = worksheet_set_column(s.sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   width, s.text);
    }
    const lxw_error closed = workbook_close(s.closer.wb);
    s.closer.wb = nullptr;
    if (!err) err = closed;
    if (err) return s.fault = libraryReason(err);  // the temporary file goes with `file`
    return s.fault = s.file->commit();
}

namespace {

// Writes `rowCount` rows whose cells `cellAt(row, column)` yields (TextView):
// the student columns, and with the reasons' layout the reason after them.
// Rows written between two reports to the progress.
constexpr std::size_t kRowsPerReport = 4096;

template <typename CellAt>
std::string writeStudents(std::size_t rowCount, CellAt cellAt, const std::string& path,
                          ExportLayout layout = ExportLayout::Students,
                          ImportProgress* progress = nullptr) {
    if (rowCount > kMaxExportRows)
        return "共" + std::to_string(rowCount) + "条记录，超过了工作簿能容纳的" +
               std::to_string(kMaxExportRows) + "条，没有导出";
    std::size_t totalBytes = 0;
    for (std::size_t r = 0; r < rowCount && totalBytes <= kZip64Threshold; ++r)
        for (int c = 0; c < col::kStudentCount; ++c)
            if (const TextView v = cellAt(r, c)) totalBytes += v->size();
    StudentWorkbookWriter writer;
    if (std::string reason = writer.open(path, totalBytes > kZip64Threshold, layout);
        !reason.empty())
        return reason;
    std::array<TextView, col::kStudentCount + 1> fields{};
    for (std::size_t r = 0; r < rowCount; ++r) {
        for (int c = 0; c <= col::kStudentCount; ++c)
            fields[static_cast<std::size_t>(c)] = cellAt(r, c);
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
    const int columns = std::min(rows.columnCount(), static_cast<int>(col::kStudentCount));
    return writeStudents(
        rows.rowCount(),
        [&](std::size_t r, int c) -> TextView {
            if (c < columns) return rows.get(r, c);
            if (c == col::kStudentCount && !rows.reason(r).empty()) return rows.reason(r);
            return std::nullopt;
        },
        path, layout, progress);
}

std::string exportStudents(const std::vector<std::vector<Text>>& rows, const std::string& path) {
    return writeStudents(
        rows.size(),
        [&](std::size_t r, int c) -> TextView {
            const auto& row = rows[r];
            if (std::size_t(c) >= row.size() || !row[c]) return std::nullopt;
            return TextView(*row[c]);
        },
        path);
}

}  // namespace zor
