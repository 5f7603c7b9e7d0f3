#pragma once
// Loading students from a workbook: the rows of its active sheet after the
// header row, fields mapped to the twelve student columns by position.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/date.h"
#include "data/value.h"
#include "exchange/workbook_reader.h"

namespace zor {

struct StudentImport {
    std::vector<std::vector<Text>> rows;  // twelve fields each, in table order, header row skipped
    std::vector<int> sourceLines;         // sheet row number (1-based) of each row
    std::string error;  // empty on success; otherwise the reason, naming the file and the fault
    bool cancelled = false;
};

// Reads the file (any format readActiveSheet knows). Fewer than twelve fields
// leave the rest null, more are ignored, rows without any value are skipped,
// merged cells are empty but their first. `出生日期` is read as a date
// ("yyyy-MM-dd"; null when the cell holds no readable date), a date in
// `入学年月`/`毕业年月` becomes "yyyyMM". On an error or a cancel, rows is empty.
StudentImport importStudentFile(const std::string& path, ImportProgress* progress = nullptr);

// A birth date typed as text: "2005-03-01", "2005/3/1", "2005.03.01",
// "2005年3月1日", "20050301" (a time after the day is ignored).
std::optional<Date> parseTypedDate(std::string_view text);

}  // namespace zor
