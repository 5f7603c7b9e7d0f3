#pragma once
// Writes a student list as an .xlsx workbook in the exchange layout that the
// import reads back: the column names of 表1 in row 1 (A1 centred), one
// student per row below, the columns (A:L) formatted as text "@", every value a
// string cell (codes stay codes, "=1+1" stays text, identity numbers keep all
// their digits), an empty cell for null, 出生日期 as "yyyy-MM-dd", and column
// widths fitted to the content.
//
// The workbook is written to a temporary file beside the target and renamed
// over it only once complete, so a failed write leaves an existing file as it was.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/rows/work_progress.h"
#include "data/text/value.h"

namespace zor {

// (workbook_reader.h: rows done so far, and whether to go on)
using ImportProgress = WorkProgress;

// Data rows a worksheet can hold below the header row.
inline constexpr std::size_t kMaxExportRows = 1048575;

// The header of the note that says why a check set a row apart.
inline constexpr std::string_view kReasonHeader = "错误原因";

enum class ExportLayout {
    Students,            // columns A to L
    StudentsAndReasons,  // and in M each row's reason (the import reads A to L only)
};

// What exportStudents returns when `progress` said stop: nothing was written.
inline constexpr std::string_view kExportCancelled = "导出已取消";

// Writes the rows (the student columns in table order; missing cells count as null,
// extra ones are ignored) to `path`. Returns an empty string on success, else
// the reason in Chinese (the window puts "导出失败：" before it). `progress`
// hears of the rows written now and then; its false stops the export before
// the file is put in place, leaving the target as it was (kExportCancelled).
std::string exportStudents(const RowBuffer& rows, const std::string& path,
                           ExportLayout layout = ExportLayout::Students,
                           ImportProgress* progress = nullptr);
std::string exportStudents(const std::vector<std::vector<Text>>& rows, const std::string& path);

// The same a row at a time, for rows that are never all in memory. The widths
// are measured as the rows go and set before the file is closed. Each step
// returns an empty string, or the reason; after a failure nothing more is
// written and the target stays as it was.
class StudentWorkbookWriter {
  public:
    StudentWorkbookWriter();
    ~StudentWorkbookWriter();
    StudentWorkbookWriter(const StudentWorkbookWriter&) = delete;
    StudentWorkbookWriter& operator=(const StudentWorkbookWriter&) = delete;

    // Starts the workbook in a temporary file beside `path`; `large` when the
    // text may pass 1 GiB (the zip then needs 64-bit sizes).
    std::string open(const std::string& path, bool large,
                     ExportLayout layout = ExportLayout::Students);
    // One student's fields in table order (and the reason, for that layout).
    std::string add(std::span<const TextView> fields);
    // Sets the widths, closes the workbook and puts it in place.
    std::string finish();

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// Writes a table of counts (the statistics of the students): `title` in A1
// and `date` at the right end of row 1, then the grid from row 2 on, its first
// row and first column as text, every other cell a number. Written in place
// as the student workbooks are (a temporary file renamed over the target,
// owner-only when new). Returns an empty string, or the reason in Chinese.
std::string exportCountTable(std::string_view title, std::string_view date,
                             const std::vector<std::vector<std::string>>& grid,
                             const std::string& path);

// Beyond about this much text the zip entries may pass 4 GB and need ZIP64.
inline constexpr std::size_t kZip64Threshold = std::size_t(1) << 30;

// Column width, in characters of the default font, that shows `text` in full:
// ASCII and other narrow characters count one, CJK and other wide characters two.
std::size_t displayWidth(std::string_view utf8);

}  // namespace zor
