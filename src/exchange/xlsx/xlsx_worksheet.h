#pragma once
// The XML of a worksheet turned into rows of cells: cell types, shared and
// inline strings, dates by the cell's number format, merged ranges and the row
// estimate of the dimension tag.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/cell_text.h"
#include "exchange/workbook_reader.h"
#include "exchange/xlsx/xlsx_package.h"
#include "exchange/xlsx/xlsx_string_table.h"
#include "exchange/xlsx/xlsx_workbook_parts.h"

namespace zor::xlsx {

// What the cells of a sheet need from the rest of the workbook.
struct SheetContext {
    const SharedStringTable& strings;        // may still be filling
    const std::vector<FormatKind>& xfKinds;  // by cellXfs index
    bool date1904 = false;
};

// Where a sheet handler puts its rows.
class RowOutput {
  public:
    virtual ~RowOutput() = default;
    // number 0: the row after the previous one. false stops the parse.
    // `shared`: empty, unless the output takes shared strings as views; then
    // for each cell its shared string (the cell's own text left empty), or an
    // empty view when the cell holds its text itself.
    virtual bool row(std::uint32_t number, std::span<Cell> cells,
                     std::span<const std::string_view> shared) = 0;
    // Whether the output may keep views into the table of shared strings,
    // which outlives it, instead of copies of them.
    virtual bool takesSharedViews() const { return false; }
    virtual bool cancelled() const { return false; }
    virtual std::string fault() const { return {}; }
};

// Gives rows their numbers and passes the non-empty ones to the sink.
class RowDelivery : public RowOutput {
  public:
    explicit RowDelivery(SheetSink& sink) : sink_(sink) {}
    bool row(std::uint32_t number, std::span<Cell> cells,
             std::span<const std::string_view> shared) override;
    bool cancelled() const override { return cancelled_; }
    std::string fault() const override { return fault_; }
    std::size_t delivered() const { return delivered_; }
    // Rows given past it, to the last one's number, `withCells` of them
    // delivered (a block of rows that went to the sink whole).
    void taken(std::uint32_t last, std::size_t withCells) {
        last_ = last;
        delivered_ += withCells;
    }

  private:
    SheetSink& sink_;
    std::uint32_t last_ = 0;
    std::size_t delivered_ = 0;
    bool cancelled_ = false;
    std::string fault_;
};

// The rows of one worksheet (or of a block of its rows), passed on row by row.
class SheetHandler : public XmlViewHandler {
  public:
    // Cells from column `maxColumns` on are skipped (0: none). `estimates`,
    // when given, hears the row estimates: from the dimension tag, else from
    // the share of the `partBytes` read so far.
    SheetHandler(RowOutput& out, const SheetContext& context, std::uint32_t maxColumns,
                 SheetSink* estimates, std::uint64_t partBytes);

    bool cancelled = false;
    std::vector<MergedRange> merges;

    void startElement(std::string_view name, std::span<const XmlAttribute> attrs) override;
    void endElement(std::string_view name) override;
    void text(const char* s, int len) override;
    bool chunkDone(std::uint64_t bytesRead) override;

  private:
    enum class Type { Number, Shared, Inline, String, Boolean, Error, IsoDate };

    void startRow(std::span<const XmlAttribute> attrs);
    void endRow();
    void startCell(std::span<const XmlAttribute> attrs);
    void endCell();
    void setNumber(Cell& cell);
    void dimension(std::string_view ref);
    void mergeCell(std::string_view ref);

    RowOutput& out_;
    const SharedStringTable& strings_;
    const std::vector<FormatKind>& xfKinds_;
    bool date1904_;
    std::uint32_t maxColumns_;
    SheetSink* estimates_;
    std::uint64_t partBytes_;

    std::vector<Cell> cells_;
    std::vector<std::string_view> shared_;  // by column, when the output takes views
    bool viewsOut_ = false;
    std::size_t used_ = 0;
    std::uint32_t row_ = 0;
    int column_ = -1;
    bool inRow_ = false, implicitRow_ = false;
    bool inCell_ = false, skipCell_ = false, inValue_ = false, inInlineText_ = false,
         hasInline_ = false;
    int phonetic_ = 0;
    Type type_ = Type::Number;
    FormatKind format_ = FormatKind::Number;
    std::string value_, inline_;
    bool hasDimension_ = false;
    std::size_t rowsReported_ = 0;
};

// The whole sheet part on one parser, on the calling thread.
ReadOutcome sequentialRead(ZipArchive& zip, const ZipArchive::Entry& entry,
                           const SheetContext& context, SheetSink& sink,
                           const SheetReadOptions& options);

}  // namespace zor::xlsx
