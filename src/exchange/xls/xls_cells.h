#pragma once
// The cell records of a worksheet turned into the cells a person sees: texts
// from the shared strings or the record itself, numbers and date-styled
// numbers, booleans and error codes, the cached results of formulas.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "exchange/workbook_reader.h"
#include "exchange/xls/biff_records.h"
#include "exchange/xls/xls_globals.h"

namespace zor::xls {

// The cells of one row as they are filled in, column by column.
class RowCells {
  public:
    explicit RowCells(std::uint32_t columnLimit) : limit_(columnLimit) {}
    // The cell at a column, or nullptr right of the limit.
    Cell* at(std::uint32_t column);
    // The cells up to the last one that is not empty.
    std::span<Cell> filled();
    bool empty() const { return used_ == 0; }
    void clear();

  private:
    std::vector<Cell> cells_;
    std::uint32_t limit_;
    std::uint32_t used_ = 0;  // cells_ from 0 to used_ may hold values
};

// The row (0-based) a record puts cells in; false for records that hold no cell.
bool cellRecordRow(const Record& r, int biff, std::uint32_t& row);

class CellDecoder {
  public:
    CellDecoder(const WorkbookGlobals& globals, std::string_view stream)
        : globals_(globals), stream_(stream) {
        codePage_.setCodePage(globals.codePage);
    }
    // Puts the cells of a cell record into `row`.
    void decode(const Record& r, RowCells& row);

  private:
    void setNumber(Cell& cell, double value, std::uint16_t xf) const;
    void setFormulaResult(const Record& r, std::size_t resultAt, std::uint16_t xf, Cell& cell);
    void setStoredText(std::string_view data, std::size_t at, Cell& cell);
    void formulaString(const Record& formula, Cell& cell);

    const WorkbookGlobals& globals_;
    std::string_view stream_;
    CodePageDecoder codePage_;  // one for each decoder: it keeps conversion state
};

// The text Excel shows for a BIFF error code ("#N/A", "#DIV/0!" ...).
std::string_view errorText(std::uint8_t code);

}  // namespace zor::xls
