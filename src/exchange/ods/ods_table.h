#pragma once
// The rows of one table of an OpenDocument content.xml: repeated rows and
// cells (number-rows-repeated, number-columns-repeated) as the rows and cells
// they stand for, each cell by its office:value-type (a date as a date, a
// number as the number, or as the digits it shows when they carry leading
// zeros, a text as its paragraphs joined by line breaks), and spanned cells
// as merged ranges (the covered cells are empty).
#include <string>
#include <string_view>
#include <vector>

#include "exchange/workbook_reader.h"
#include "exchange/xlsx/xlsx_package.h"

namespace zor::ods {

// The name of the table settings.xml names active (ActiveTable).
class ActiveTableSetting : public xlsx::XmlViewHandler {
  public:
    void startElement(std::string_view name, std::span<const xlsx::XmlAttribute> attrs) override;
    void endElement(std::string_view name) override;
    void text(const char* s, int len) override;
    std::string activeTable;

  private:
    bool inItem_ = false;
};

class TableRows : public xlsx::XmlViewHandler {
  public:
    // Reads the table named `table`; the first when `table` is empty.
    TableRows(std::string table, SheetSink& sink, const SheetReadOptions& options);

    void startElement(std::string_view name, std::span<const xlsx::XmlAttribute> attrs) override;
    void endElement(std::string_view name) override;
    void text(const char* s, int len) override;

    bool found() const { return found_; }  // the table was there
    bool cancelled = false;
    std::vector<MergedRange> merges;

  private:
    void startCell(std::span<const xlsx::XmlAttribute> attrs, bool covered);
    void finishCell();
    void finishRow();

    std::string table_;
    SheetSink& sink_;
    std::uint32_t width_;
    bool inTable_ = false, done_ = false, found_ = false;
    int nested_ = 0;  // tables inside a cell
    bool inRow_ = false, inCell_ = false;
    std::uint32_t row_ = 1, rowRepeat_ = 1, column_ = 0;
    // the cell being read
    std::uint32_t cellRepeat_ = 1;
    std::string type_, value_, shown_;
    int paragraphs_ = 0;
    bool covered_ = false, annotation_ = false;
    std::vector<Cell> cells_;
    std::size_t used_ = 0;
    std::uint64_t delivered_ = 0;  // cells given to the sink
};

}  // namespace zor::ods
