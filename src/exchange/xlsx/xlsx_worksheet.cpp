#include "exchange/xlsx/xlsx_worksheet.h"

#include <cstdlib>
#include <optional>

#include "exchange/xlsx/xlsx_sheet_scan.h"

namespace zor::xlsx {

namespace {

void setText(Cell& cell, std::string_view s) {
    if (s.empty()) return;
    cell.kind = Cell::Kind::String;
    cell.text.assign(s.data(), s.size());
}
void clear(Cell& cell) {
    cell.kind = Cell::Kind::Empty;
    cell.text.clear();
}

}  // namespace

bool RowDelivery::row(std::uint32_t number, std::span<Cell> cells) {
    if (number == 0) number = last_ + 1;
    if (number > kMaxSheetRows) {
        fault_ = "工作表超过 1048576 行的上限";
        return false;
    }
    last_ = number;
    if (cells.empty()) return true;
    ++delivered_;
    if (!sink_.row(number, cells)) {
        cancelled_ = true;
        return false;
    }
    return true;
}

SheetHandler::SheetHandler(RowOutput& out, const SheetContext& context, std::uint32_t maxColumns,
                           SheetSink* estimates, std::uint64_t partBytes)
    : out_(out),
      strings_(context.strings),
      xfKinds_(context.xfKinds),
      date1904_(context.date1904),
      maxColumns_(maxColumns),
      estimates_(estimates),
      partBytes_(partBytes) {}

void SheetHandler::start(const char* name, const XML_Char** attrs) {
    if (inCell_) {
        if (skipCell_) return;
        if (is(name, "v")) {
            inValue_ = true;
        } else if (is(name, "is")) {
            hasInline_ = true;
        } else if (is(name, "rPh")) {
            ++phonetic_;
        } else if (is(name, "t") && hasInline_ && phonetic_ == 0) {
            inInlineText_ = true;
        }
        return;
    }
    if (is(name, "c")) {
        startCell(attrs);
    } else if (is(name, "row")) {
        startRow(attrs);
    } else if (is(name, "dimension")) {
        if (const char* ref = attribute(attrs, "ref")) dimension(ref);
    } else if (is(name, "mergeCell")) {
        if (const char* ref = attribute(attrs, "ref")) mergeCell(ref);
    }
}

void SheetHandler::end(const char* name) {
    if (inCell_) {
        if (is(name, "c")) {
            endCell();
        } else if (is(name, "v")) {
            inValue_ = false;
        } else if (is(name, "t")) {
            inInlineText_ = false;
        } else if (is(name, "rPh")) {
            if (phonetic_ > 0) --phonetic_;
        }
        return;
    }
    if (is(name, "row")) endRow();
}

void SheetHandler::text(const char* s, int len) {
    std::string* into = inValue_ ? &value_ : inInlineText_ ? &inline_ : nullptr;
    if (!into) return;
    if (into->size() + static_cast<std::size_t>(len) > kMaxCellBytes) {
        stop("工作表中有超过 1 MiB 的单元格，拒绝读取");
        return;
    }
    into->append(s, static_cast<std::size_t>(len));
}

bool SheetHandler::chunkDone(std::uint64_t bytesRead) {
    // Without a dimension tag, estimate the rows from the share of the part read.
    if (estimates_ && !hasDimension_ && rowsReported_ > 0 && partBytes_ > 0 && bytesRead > 0)
        estimates_->rowEstimate(static_cast<std::size_t>(static_cast<double>(rowsReported_) *
                                                         static_cast<double>(partBytes_) /
                                                         static_cast<double>(bytesRead)));
    return true;
}

void SheetHandler::startRow(const XML_Char** attrs) {
    std::uint32_t number = 0;  // 0: the row after the previous one
    if (const char* r = attribute(attrs, "r")) {
        char* end = nullptr;
        unsigned long v = std::strtoul(r, &end, 10);
        if (end == r || *end != '\0' || v == 0) {
            stop("工作表的行号“" + std::string(r) + "”不正确");
            return;
        }
        number = v > kMaxSheetRows ? kMaxSheetRows + 1 : static_cast<std::uint32_t>(v);
    }
    if (number > kMaxSheetRows) {
        stop("工作表超过 1048576 行的上限");
        return;
    }
    row_ = number;
    inRow_ = true;
    used_ = 0;
    column_ = -1;
}

void SheetHandler::endRow() {
    if (!inRow_) return;
    inRow_ = false;
    // A row may have looked for strings the table then failed to bring.
    if (strings_.failed()) {
        stop(strings_.fault());
        return;
    }
    while (used_ > 0 && cells_[used_ - 1].kind == Cell::Kind::Empty) --used_;
    ++rowsReported_;
    // Empty rows go out too: they count for the numbers of the rows after them.
    if (!out_.row(row_, std::span<Cell>(cells_.data(), used_))) {
        cancelled = out_.cancelled();
        stop(out_.fault());
    }
}

void SheetHandler::startCell(const XML_Char** attrs) {
    if (!inRow_) {  // a cell outside any row: start one
        const XML_Char* none[] = {nullptr};
        startRow(none);
        if (stopped()) return;
        implicitRow_ = true;
    }
    const char* ref = nullptr;
    const char* type = nullptr;
    const char* style = nullptr;
    for (const XML_Char** a = attrs; *a; a += 2) {
        const char* n = localName(a[0]);
        if (n[0] == 'r' && n[1] == '\0')
            ref = a[1];
        else if (n[0] == 't' && n[1] == '\0')
            type = a[1];
        else if (n[0] == 's' && n[1] == '\0')
            style = a[1];
    }
    std::uint32_t column = static_cast<std::uint32_t>(column_ + 1);
    if (ref) {
        std::uint32_t r = 0;
        if (!parseCellReference(ref, column, r)) {
            stop("单元格引用“" + std::string(ref) + "”不正确或超出工作表范围");
            return;
        }
    }
    if (column >= kMaxSheetColumns) {
        stop("工作表超过 16384 列的上限");
        return;
    }
    column_ = static_cast<int>(column);
    inCell_ = true;
    skipCell_ = maxColumns_ != 0 && column >= maxColumns_;
    if (skipCell_) return;
    type_ = Type::Number;
    if (type) {
        if (is(type, "s"))
            type_ = Type::Shared;
        else if (is(type, "inlineStr"))
            type_ = Type::Inline;
        else if (is(type, "str"))
            type_ = Type::String;
        else if (is(type, "b"))
            type_ = Type::Boolean;
        else if (is(type, "e"))
            type_ = Type::Error;
        else if (is(type, "d"))
            type_ = Type::IsoDate;
    }
    format_ = FormatKind::Number;
    if (style) {
        unsigned long s = std::strtoul(style, nullptr, 10);
        if (s < xfKinds_.size()) format_ = xfKinds_[s];
    }
    value_.clear();
    inline_.clear();
    hasInline_ = false;
    phonetic_ = 0;
}

void SheetHandler::endCell() {
    inCell_ = false;
    inValue_ = inInlineText_ = false;
    if (skipCell_) return;
    std::uint32_t column = static_cast<std::uint32_t>(column_);
    if (column >= cells_.size()) cells_.resize(column + 1);
    for (std::size_t k = used_; k < column; ++k) clear(cells_[k]);
    if (used_ < column + 1) used_ = column + 1;
    Cell& cell = cells_[column];
    clear(cell);
    switch (type_) {
        case Type::Shared: {
            char* end = nullptr;
            unsigned long i = std::strtoul(value_.c_str(), &end, 10);
            if (end != value_.c_str())
                if (std::optional<std::string_view> s = strings_.find(i)) setText(cell, *s);
            break;
        }
        case Type::Inline:
            if (hasInline_) {
                decodeXmlEscapesInPlace(inline_);
                setText(cell, inline_);
            } else {
                decodeXmlEscapesInPlace(value_);
                setText(cell, value_);
            }
            break;
        case Type::String:
            decodeXmlEscapesInPlace(value_);
            setText(cell, value_);
            break;
        case Type::Boolean:
            if (!value_.empty()) {
                cell.kind = Cell::Kind::Boolean;
                cell.text = (value_ == "0" || value_ == "false") ? "FALSE" : "TRUE";
            }
            break;
        case Type::Error:
            if (!value_.empty()) {
                cell.kind = Cell::Kind::Error;
                cell.text = value_;
            }
            break;
        case Type::IsoDate:
            if (auto d = parseIsoDate(value_)) {
                cell.kind = Cell::Kind::Date;
                cell.date = *d;
                cell.text = formatCellDate(*d);
            } else {
                setText(cell, value_);
            }
            break;
        case Type::Number:
            setNumber(cell);
            break;
    }
    if (implicitRow_) {  // a cell outside any row is a row of its own
        implicitRow_ = false;
        endRow();
    }
}

void SheetHandler::setNumber(Cell& cell) {
    std::string_view v = value_;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\n' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\t'))
        v.remove_suffix(1);
    if (v.empty()) return;
    if (format_ != FormatKind::Number) {
        char* end = nullptr;
        double serial = std::strtod(value_.c_str(), &end);
        if (end != value_.c_str() && fillFormattedSerial(serial, format_, date1904_, cell)) return;
    }
    cell.kind = Cell::Kind::Number;
    cell.text = numberText(v);
}

void SheetHandler::dimension(const char* ref) {
    std::uint32_t rows = dimensionLastRow(ref);
    if (rows > 1) {
        hasDimension_ = true;
        if (estimates_) estimates_->rowEstimate(rows);
    }
}

void SheetHandler::mergeCell(const char* ref) {
    std::string_view r = ref;
    std::size_t colon = r.find(':');
    if (colon == std::string_view::npos) return;
    MergedRange m;
    if (parseCellReference(r.substr(0, colon), m.firstColumn, m.firstRow) &&
        parseCellReference(r.substr(colon + 1), m.lastColumn, m.lastRow) &&
        m.firstRow <= m.lastRow && m.firstColumn <= m.lastColumn)
        merges.push_back(m);
}

SheetOutcome sequentialRead(ZipArchive& zip, const ZipArchive::Entry& entry,
                            const SheetContext& context, SheetSink& sink,
                            const SheetReadOptions& options) {
    SheetOutcome outcome;
    RowDelivery delivery(sink);
    SheetHandler sheet(delivery, context, options.maxColumns, &sink, entry.uncompressed);
    outcome.fault = parseEntry(zip, entry, sheet);
    if (!outcome.fault.empty()) return outcome;
    if (sheet.cancelled) {
        outcome.cancelled = true;
        return outcome;
    }
    for (const auto& merge : sheet.merges) sink.merged(merge);
    return outcome;
}

}  // namespace zor::xlsx
