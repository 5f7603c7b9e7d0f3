#pragma once
// Writes a student list as an .xlsx workbook in the exchange layout that the
// import reads back: the twelve column names of 表1 in row 1 (A1 centred),
// one student per row below, columns A:L formatted as text "@", every value a
// string cell (codes stay codes, "=1+1" stays text, identity numbers keep all
// their digits), an empty cell for null, 出生日期 as "yyyy-MM-dd", and column
// widths fitted to the content.
//
// The workbook is written to a temporary file beside the target and renamed
// over it only once complete, so a failed write leaves an existing file as it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/row_buffer.h"
#include "data/value.h"

namespace zor {

// Data rows a worksheet can hold below the header row.
inline constexpr std::size_t kMaxExportRows = 1048575;

// The header of the note that says why a check set a row apart.
inline constexpr std::string_view kReasonHeader = "错误原因";

enum class ExportLayout {
    Students,            // columns A to L
    StudentsAndReasons,  // and in M each row's reason (the import reads A to L only)
};

// Writes the rows (twelve columns in table order; missing cells count as null,
// extra ones are ignored) to `path`. Returns an empty string on success, else
// the reason in Chinese (the window puts "导出失败：" before it).
std::string exportStudents(const RowBuffer& rows, const std::string& path,
                           ExportLayout layout = ExportLayout::Students);
std::string exportStudents(const std::vector<std::vector<Text>>& rows, const std::string& path);

// Column width, in characters of the default font, that shows `text` in full:
// ASCII and other narrow characters count one, CJK and other wide characters two.
std::size_t displayWidth(std::string_view utf8);

}  // namespace zor
