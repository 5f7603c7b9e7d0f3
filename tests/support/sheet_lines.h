#pragma once
// A SheetSink that writes down what a reader reported, one line each, so that
// a test compares a whole sheet at once: "3:a|<>|c|" for row 3 (an empty cell
// as <>), "merge 1-2 0-1" for rows 1-2, columns A-B merged.
#include <string>
#include <vector>

#include "exchange/workbook_reader.h"

namespace zor::test {

class SheetLines : public SheetSink {
  public:
    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        std::string line = std::to_string(sheetRow) + ":";
        for (const auto& c : cells) line += (c.kind == Cell::Kind::Empty ? "<>" : c.text) + "|";
        lines.push_back(line);
        return true;
    }
    void merged(const MergedRange& m) override {
        lines.push_back("merge " + std::to_string(m.firstRow) + "-" + std::to_string(m.lastRow) +
                        " " + std::to_string(m.firstColumn) + "-" + std::to_string(m.lastColumn));
    }
    std::vector<std::string> lines;
};

}  // namespace zor::test
