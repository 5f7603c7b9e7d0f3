#pragma once
// Writes zip files part by part with minizip, for tests and fuzz harnesses
// that need a well-formed container around parts of their own making.
#include <string>
#include <vector>

namespace zor::test {

struct ZipPart {
    std::string name;  // the entry name; minizip takes it up to its first NUL
    std::string data;
};

// Writes the parts, deflated (or stored), to a new zip at `path`. False when
// minizip refused (the file may then be incomplete).
bool writeZip(const std::string& path, const std::vector<ZipPart>& parts, bool deflate = true);

// The parts of a workbook whose one sheet, named S, is `sheetPart` holding
// `sheetXml`.
std::vector<ZipPart> oneSheetWorkbook(const std::string& sheetPart, const std::string& sheetXml);

}  // namespace zor::test
