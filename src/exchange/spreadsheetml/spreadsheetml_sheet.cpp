/*
 * Reads one worksheet through two Expat handlers that share parse(). ActiveFinder goes through the
 * whole document to choose the sheet, so malformed XML is found before any row reaches the sink.
 * WorksheetRows then collects the number formats of the styles, gathers the cells of the chosen
 * sheet row by row, and hands each row over when it ends. Merged ranges are held back and
 * delivered after the last row.
 */
#include "exchange/spreadsheetml/spreadsheetml_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

#include "data/text/date.h"
#include "data/text/value.h"
#include "exchange/cell_text.h"
#include "exchange/xlsx/xlsx_package.h"

namespace zor::spreadsheetml {

namespace {

using xlsx::attribute;
using xlsx::XmlAttribute;

constexpr std::size_t kMaxCellBytes = 1u << 20;

// A positive number attribute (ss:Index, ss:MergeAcross), capped at `most`;
// `otherwise` when absent or no number.
std::uint32_t numberAttribute(std::span<const XmlAttribute> attrs, std::string_view name,
                              std::uint32_t otherwise, std::uint32_t most) {
    // Reads leading digits only: "3abc" gives 3, while "-1" or an empty value gives `otherwise`. A
    // written "0" does return 0, so callers must handle it. Capping at each digit keeps a long
    // number from overflowing.
    const std::string_view* v = attribute(attrs, name);
    if (!v) return otherwise;
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i)
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>((*v)[i] - '0'), most);
    return i == 0 ? otherwise : static_cast<std::uint32_t>(n);
}

// What the named formats of Excel 2003 show; other names are format codes.
FormatKind namedFormatKind(std::string_view format) {
    static constexpr std::string_view kDates[] = {"General Date", "Short Date", "Medium Date",
                                                  "Long Date"};
    static constexpr std::string_view kTimes[] = {"Short Time", "Medium Time", "Long Time"};
    if (std::find(std::begin(kDates), std::end(kDates), format) != std::end(kDates))
        return FormatKind::Date;
    if (std::find(std::begin(kTimes), std::end(kTimes), format) != std::end(kTimes))
        return FormatKind::Time;
    // Listed so that these names do not fall through and get read as format codes.
    static constexpr std::string_view kNumbers[] = {
        "General",  "General Number", "Fixed",  "Standard",   "Percent", "Scientific",
        "Currency", "Euro Currency",  "Yes/No", "True/False", "On/Off"};
    if (std::find(std::begin(kNumbers), std::end(kNumbers), format) != std::end(kNumbers))
        return FormatKind::Number;
    return formatCodeKind(format);
}

// Parses the document through the handler; empty on success, else the fault.
std::string parse(std::string_view document, const char* encoding, xlsx::XmlHandler& handler) {
    XML_Parser parser = XML_ParserCreate(encoding);
    if (!parser) return std::string(faultText(ReadFault::OutOfMemory));
    xlsx::attachHandler(parser, handler);
    std::string fault;
    // A handler that stops the parser also makes XML_Parse report an error, so stopped() must be
    // asked before calling the XML wrong. A stop without a fault counts as success.
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) !=
            XML_STATUS_OK &&
        !handler.stopped())
        fault = "第 " + std::to_string(XML_GetCurrentLineNumber(parser)) + " 行不是正确的 XML（" +
                XML_ErrorString(XML_GetErrorCode(parser)) + "）";
    else if (handler.stopped())
        fault = handler.fault();
    XML_ParserFree(parser);
    // The handler outlives the parser and must not keep a pointer to freed memory.
    handler.parser_ = nullptr;
    return fault;
}

// Counts the worksheets and notes two hints of the active one: the number in ActiveSheet, and the
// first sheet that holds a Selected element. The number's text is collected until the end tag,
// since Expat may deliver it in pieces; without digits, `active` stays unset.
class ActiveFinder : public xlsx::XmlViewHandler {
  public:
    void startElement(std::string_view name, std::span<const XmlAttribute>) override {
        if (name == "Worksheet") {
            ++sheets;
            inSheet_ = true;
        } else if (name == "ActiveSheet") {
            inActive_ = true;
            active_.clear();
        } else if (name == "Selected" && inSheet_ && !selected) {
            selected = sheets - 1;
        }
    }
    void endElement(std::string_view name) override {
        if (name == "Worksheet") inSheet_ = false;
        if (name == "ActiveSheet") {
            inActive_ = false;
            char* end = nullptr;
            const unsigned long v = std::strtoul(active_.c_str(), &end, 10);
            if (end != active_.c_str()) active = v;
        }
    }
    void text(const char* s, int len) override {
        if (inActive_ && active_.size() < 32) active_.append(s, static_cast<std::size_t>(len));
    }

    std::size_t sheets = 0;
    std::optional<std::size_t> active, selected;

  private:
    bool inSheet_ = false, inActive_ = false;
    std::string active_;
};

// Builds the rows of the worksheet at a zero-based index. The first used_ entries of cells_ belong
// to the current row; those beyond may still hold an earlier row's cells, because the buffer is
// reused. Rows count from 1 and columns from 0.
class WorksheetRows : public xlsx::XmlViewHandler {
  public:
    WorksheetRows(std::size_t index, SheetSink& sink, const SheetReadOptions& options)
        : index_(index),
          sink_(sink),
          width_(options.maxColumns ? std::min(options.maxColumns, kMaxSheetColumns)
                                    : kMaxSheetColumns) {}

    void startElement(std::string_view name, std::span<const XmlAttribute> attrs) override {
        // Styles stand outside the worksheets, so they are handled before the inSheet_ test.
        // style_ links a NumberFormat to the Style around it.
        if (name == "Style") {
            if (const std::string_view* id = attribute(attrs, "ID")) style_ = std::string(*id);
        } else if (name == "NumberFormat") {
            if (const std::string_view* f = attribute(attrs, "Format"))
                formats_[style_] = namedFormatKind(*f);
        } else if (name == "Worksheet") {
            inSheet_ = sheet_++ == index_;
        } else if (!inSheet_) {
            return;
        } else if (name == "Row") {
            startRow(attrs);
        } else if (name == "Cell") {
            startCell(attrs);
        } else if (name == "Comment") {
            // A comment has a Data element of its own, which must not replace the cell's value.
            ++comment_;
        } else if (name == "Data" && inCell_ && comment_ == 0) {
            inData_ = true;
            const std::string_view* type = attribute(attrs, "Type");
            type_ = type ? std::string(*type) : std::string("String");
            data_.clear();
        }
    }

    void endElement(std::string_view name) override {
        if (!inSheet_) return;
        if (name == "Worksheet") {
            inSheet_ = false;
            // Flushes a row still open; after a normal row end this does nothing. The sink may
            // cancel here and stop the parser, hence the test before stopping again.
            finishRow();
            if (!stopped()) stop();  // the rest of the document holds nothing of this sheet
        } else if (name == "Row") {
            finishRow();
        } else if (name == "Cell") {
            inCell_ = false;
        } else if (name == "Comment") {
            if (comment_ > 0) --comment_;
        } else if (name == "Data" && inData_) {
            inData_ = false;
            finishData();
        }
    }

    void text(const char* s, int len) override {
        if (!inData_) return;
        data_.append(s, static_cast<std::size_t>(len));
        if (data_.size() > kMaxCellBytes)
            stop("第 " + std::to_string(row_) + " 行有超过 1 MiB 的单元格，拒绝读取");
    }

    bool cancelled = false;
    std::vector<MergedRange> merges;

  private:
    void startRow(std::span<const XmlAttribute> attrs) {
        finishRow();
        // The cap is one above the limit, so a row too far down is refused below instead of
        // landing on the last row. Without an Index the row follows the previous one and its Span:
        // after row 5 with Span 2 comes row 8.
        row_ = numberAttribute(attrs, "Index", next_, kMaxSheetRows + 1);
        if (row_ == 0) row_ = next_;
        if (row_ > kMaxSheetRows) {
            stop("工作表超过 1048576 行的上限");
            return;
        }
        // Span: so many more rows like this one, not written out.
        next_ = row_ + 1 + numberAttribute(attrs, "Span", 0, kMaxSheetRows);
        inRow_ = true;
        column_ = 0;
        // The old cells stay in the buffer; finishData blanks the gaps as it fills the row.
        used_ = 0;
    }

    void startCell(std::span<const XmlAttribute> attrs) {
        if (!inRow_) startRow({});
        if (stopped()) return;
        // Index counts from 1, so 0 can stand for its absence: Index 4 means column_ 3. Without it
        // the cell goes where the last one left off.
        const std::uint32_t index = numberAttribute(attrs, "Index", 0, kMaxSheetColumns + 1);
        if (index > 0) column_ = index - 1;
        if (column_ >= kMaxSheetColumns) {
            stop("第 " + std::to_string(row_) + " 行超过 16384 列的上限");
            return;
        }
        const std::uint32_t across = numberAttribute(attrs, "MergeAcross", 0, kMaxSheetColumns);
        const std::uint32_t down = numberAttribute(attrs, "MergeDown", 0, kMaxSheetRows);
        cellColumn_ = column_;
        inCell_ = true;
        format_ = FormatKind::Number;
        if (const std::string_view* style = attribute(attrs, "StyleID"))
            if (auto f = formats_.find(std::string(*style)); f != formats_.end())
                format_ = f->second;
        // At row 3, column 1, MergeAcross 2 and MergeDown 1 give rows 3 to 4 and columns 1 to 3,
        // both ends included. The right edge is clipped to the columns being read.
        if ((across > 0 || down > 0) && column_ < width_)
            merges.push_back({row_, std::min(row_ + down, kMaxSheetRows), column_,
                              std::min(column_ + across, width_ - 1)});
        // Skips the covered columns: column 1 with MergeAcross 2 puts the next cell at 4. The
        // clamp means that only a further cell, not a wide merge, breaks the column limit.
        column_ = std::min(column_ + across + 1, kMaxSheetColumns);
    }

    void finishData() {
        if (cellColumn_ >= width_) return;
        Cell cell;
        if (type_ == "Number") {
            char* end = nullptr;
            const double serial = std::strtod(data_.c_str(), &end);
            // Not a number after all, so the content is kept as text rather than lost.
            if (end == data_.c_str()) {
                cell.kind = Cell::Kind::String;
                cell.text = data_;
            } else if (format_ == FormatKind::Number ||
                       !fillFormattedSerial(serial, format_, false, cell)) {
                // The text comes from the digits in the file, not from the parsed double.
                cell.kind = Cell::Kind::Number;
                cell.text = numberText(trimSpaces(data_));
            }
        } else if (type_ == "DateTime") {
            if (auto d = parseIsoDate(data_)) {
                cell.kind = Cell::Kind::Date;
                cell.date = *d;
                cell.text = formatCellDate(*d);
            } else {
                cell.kind = Cell::Kind::String;
                cell.text = data_;
            }
        } else if (type_ == "Boolean") {
            cell.kind = Cell::Kind::Boolean;
            cell.text = trimSpaces(data_) == "0" ? "FALSE" : "TRUE";
        } else {
            cell.kind = type_ == "Error" ? Cell::Kind::Error : Cell::Kind::String;
            cell.text = data_;
        }
        // An empty value leaves used_ alone, so a row with nothing else is not delivered.
        if (cell.text.empty()) return;
        if (cells_.size() <= cellColumn_) cells_.resize(cellColumn_ + 1);
        // Blanks what an earlier row left in the skipped columns. With used_ 1 and a value in
        // column 4, columns 1 to 3 are cleared and used_ becomes 5.
        for (std::size_t k = used_; k < cellColumn_; ++k) cells_[k] = Cell{};
        cells_[cellColumn_] = std::move(cell);
        used_ = std::max<std::size_t>(used_, cellColumn_ + 1);
    }

    // Can be called repeatedly, since inRow_ lets each row through once. When the sink returns
    // false the parser stops without a fault, and only `cancelled` tells this from a normal end.
    void finishRow() {
        if (!inRow_) return;
        inRow_ = false;
        if (used_ == 0) return;
        if (!sink_.row(row_, std::span<Cell>(cells_.data(), used_))) {
            cancelled = true;
            stop();
        }
    }

    std::size_t index_;
    SheetSink& sink_;
    std::uint32_t width_;
    std::unordered_map<std::string, FormatKind> formats_;
    std::string style_;
    std::size_t sheet_ = 0;
    bool inSheet_ = false, inRow_ = false, inCell_ = false, inData_ = false;
    int comment_ = 0;
    std::uint32_t row_ = 0, next_ = 1, column_ = 0, cellColumn_ = 0;
    FormatKind format_ = FormatKind::Number;
    std::string type_, data_;
    std::vector<Cell> cells_;
    std::size_t used_ = 0;
};

}  // namespace

ActiveWorksheet findActiveWorksheet(std::string_view document, const char* encoding) {
    ActiveFinder finder;
    ActiveWorksheet out;
    out.fault = parse(document, encoding, finder);
    // Set only after a clean parse, so that it does not hide an XML error.
    if (finder.sheets == 0 && out.fault.empty()) out.fault = faultText(ReadFault::NoWorksheet);
    // An ActiveSheet number beyond the last worksheet is ignored in favour of the selected sheet;
    // with neither, the index keeps its initial value.
    if (finder.active && *finder.active < finder.sheets)
        out.index = *finder.active;
    else if (finder.selected)
        out.index = *finder.selected;
    return out;
}

ReadOutcome readWorksheet(std::string_view document, const char* encoding, std::size_t index,
                          SheetSink& sink, const SheetReadOptions& options) {
    WorksheetRows rows(index, sink, options);
    ReadOutcome out;
    out.fault = parse(document, encoding, rows);
    out.cancelled = rows.cancelled;
    // A read that failed or was cancelled delivers no merges, though rows before that point have
    // already gone to the sink.
    if (out.fault.empty() && !out.cancelled)
        for (const MergedRange& m : rows.merges) sink.merged(m);
    return out;
}

}  // namespace zor::spreadsheetml
