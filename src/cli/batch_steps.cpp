#include "cli/batch_steps.h"

#include "data/schema.h"
#include "exchange/student_import.h"
#include "exchange/workbook_writer.h"

namespace zor {

bool importInto(const std::string& file, RowBuffer& rows, std::ostream& err) {
    StudentImport imported = importStudentFile(file);
    if (!imported.error.empty()) {
        err << "导入失败：" << imported.error << '\n';
        return false;
    }
    rows.appendRows(std::move(imported.rows), imported.sourceLines);
    return true;
}

bool exportIfWanted(const RowBuffer& rows, const std::string& path, std::ostream& err) {
    if (path.empty()) return true;
    const std::string error = exportStudents(rows, path);
    if (error.empty()) return true;
    err << "导出失败：" << error << '\n';
    return false;
}

std::optional<Date> todayOption(const std::string& text, std::ostream& err) {
    if (text.empty()) return localToday();
    if (text.size() == 10)
        if (auto d = parseIsoDate(text)) return d;
    err << "--today 需要 YYYY-MM-DD 格式的日期: " << text << '\n';
    return std::nullopt;
}

}  // namespace zor
