#pragma once
// The parts of the export's workbook besides its worksheet: the package's
// content types and relationships, the workbook with its one sheet, the
// styles (text format "@", A1 centred), the theme and the document properties.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

struct WorkbookPart {
    std::string_view name;
    std::string content;
};

inline constexpr std::string_view kSheetPartName = "xl/worksheets/sheet1.xml";

// The parts in the order they go into the zip; the properties dated `now`.
std::vector<WorkbookPart> fixedWorkbookParts(std::time_t now);

}  // namespace zor
