/*
 * Turns the parse events of a worksheet into rows of cells and hands them to a RowOutput. The
 * start of a cell fixes its column, type and number format, text events fill a buffer, and the end
 * of the cell converts that buffer. The end of the row trims it and passes it on. Cell slots are
 * reused from row to row, so stale contents must be cleared before a row goes out. Looking up a
 * shared string may block until the table has it, and a table that failed stops the sheet at the
 * end of the row.
 */
#include "exchange/xlsx/xlsx_worksheet.h"

#include <cstdlib>
#include <optional>

#include "exchange/xlsx/xlsx_sheet_scan.h"

namespace zor::xlsx {

namespace {

// An empty string leaves the cell untouched. endCell() has cleared it before, so it stays Empty
// and can be trimmed from the end of the row.
void setText(Cell& cell, std::string_view s) {
    if (s.empty()) return;
    cell.kind = Cell::Kind::String;
    cell.text.assign(s.data(), s.size());
}
void clear(Cell& cell) {
    cell.kind = Cell::Kind::Empty;
    cell.text.clear();
}

// What std::strtoul(text, &end, 10) gives, and how many bytes it read (0:
// none). The short runs of digits of row numbers, styles and string indexes
// are read here; anything else goes to the C library, which has the last word.
struct LeadingNumber {
    unsigned long value;
    std::size_t used;
};
// Nine digits give at most 999,999,999, which fits even a 32-bit unsigned long, so the fast loop
// cannot overflow. "12x" falls through to strtoul and gives value 12 with used 2; a caller that
// needs a pure number must compare `used` with the length.
LeadingNumber leadingUnsigned(std::string_view s) {
    if (!s.empty() && s.size() <= 9) {
        unsigned long v = 0;
        bool digits = true;
        for (char c : s) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            v = v * 10 + static_cast<unsigned long>(c - '0');
        }
        if (digits) return {v, s.size()};
    }
    // strtoul needs a terminating null, which a view does not promise.
    const std::string copy(s);
    char* end = nullptr;
    const unsigned long v = std::strtoul(copy.c_str(), &end, 10);
    return {v, static_cast<std::size_t>(end - copy.c_str())};
}

}  // namespace

// Row 0 continues the count: after row 7 it becomes 8. The limit is tested after that step, so a
// row counted past the end of the sheet is refused as well as one numbered past it.
bool RowDelivery::row(std::uint32_t number, std::span<Cell> cells,
                      std::span<const std::string_view>) {
    if (number == 0) number = last_ + 1;
    if (number > kMaxSheetRows) {
        fault_ = "工作表超过 1048576 行的上限";
        return false;
    }
    last_ = number;
    // Empty rows stop here, but last_ has already moved, so a following row without a number still
    // lands in the right place.
    if (cells.empty()) return true;
    ++delivered_;
    if (!sink_.row(number, cells)) {
        cancelled_ = true;
        return false;
    }
    return true;
}

// The string table and the format list are kept by reference and must outlive the handler. Whether
// the output takes views is asked once, here, and holds for all rows.
SheetHandler::SheetHandler(RowOutput& out, const SheetContext& context, std::uint32_t maxColumns,
                           SheetSink* estimates, std::uint64_t partBytes)
    : out_(out),
      strings_(context.strings),
      xfKinds_(context.xfKinds),
      date1904_(context.date1904),
      maxColumns_(maxColumns),
      estimates_(estimates),
      partBytes_(partBytes),
      viewsOut_(out.takesSharedViews()) {}

void SheetHandler::startElement(std::string_view name, std::span<const XmlAttribute> attrs) {
    // Inside a cell only its own children matter. Text under "rPh" is a phonetic guide and not
    // part of the string, so "t" counts only while phonetic_ is 0.
    if (inCell_) {
        if (skipCell_) return;
        if (name == "v") {
            inValue_ = true;
        } else if (name == "is") {
            hasInline_ = true;
        } else if (name == "rPh") {
            ++phonetic_;
        } else if (name == "t" && hasInline_ && phonetic_ == 0) {
            inInlineText_ = true;
        }
        return;
    }
    if (name == "c") {
        startCell(attrs);
    } else if (name == "row") {
        startRow(attrs);
    } else if (name == "dimension") {
        if (const std::string_view* ref = attribute(attrs, "ref")) dimension(*ref);
    } else if (name == "mergeCell") {
        if (const std::string_view* ref = attribute(attrs, "ref")) mergeCell(*ref);
    }
}

void SheetHandler::endElement(std::string_view name) {
    // The end of "is" is not handled: hasInline_ has to stay set until endCell() picks the buffer.
    if (inCell_) {
        if (name == "c") {
            endCell();
        } else if (name == "v") {
            inValue_ = false;
        } else if (name == "t") {
            inInlineText_ = false;
        } else if (name == "rPh") {
            if (phonetic_ > 0) --phonetic_;
        }
        return;
    }
    if (name == "row") endRow();
}

// The parser may deliver one value in several pieces, so they are appended. The size is tested
// before the append: with 1,048,000 bytes held, 576 more are accepted and 577 stop the read. Text
// outside a value, or in a skipped cell, finds no buffer and is dropped.
void SheetHandler::text(const char* s, int len) {
    std::string* into = inValue_ ? &value_ : inInlineText_ ? &inline_ : nullptr;
    if (!into) return;
    if (into->size() + static_cast<std::size_t>(len) > kMaxCellBytes) {
        stop("工作表中有超过 1 MiB 的单元格，拒绝读取");
        return;
    }
    into->append(s, static_cast<std::size_t>(len));
}

// With 500 rows after 1,000,000 of 10,000,000 bytes the estimate is 5,000. Empty rows are in the
// count too.
bool SheetHandler::chunkDone(std::uint64_t bytesRead) {
    // Without a dimension tag, estimate the rows from the share of the part read.
    if (estimates_ && !hasDimension_ && rowsReported_ > 0 && partBytes_ > 0 && bytesRead > 0)
        estimates_->rowEstimate(static_cast<std::size_t>(static_cast<double>(rowsReported_) *
                                                         static_cast<double>(partBytes_) /
                                                         static_cast<double>(bytesRead)));
    return true;
}

void SheetHandler::startRow(std::span<const XmlAttribute> attrs) {
    std::uint32_t number = 0;  // 0: the row after the previous one
    if (const std::string_view* r = attribute(attrs, "r")) {
        const auto [v, used] = leadingUnsigned(*r);
        // A written 0 is refused because 0 stands for "no number given" from here on.
        if (used == 0 || used != r->size() || v == 0) {
            stop("工作表的行号“" + std::string(*r) + "”不正确");
            return;
        }
        // Clamped before the cast: where unsigned long has 64 bits, 4294967297 would otherwise
        // become row 1 and pass the limit.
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

// Trailing cells are trimmed by kind and not by text, because a cell whose string goes out as a
// view has kind String and an empty text. With values in A and C and an empty E, used_ drops from
// 5 to 3.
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
    const std::span<const std::string_view> shared =
        viewsOut_ ? std::span<const std::string_view>(shared_.data(), used_)
                  : std::span<const std::string_view>();
    // A refused row means either a fault or a cancelled read. RowDelivery leaves the fault empty
    // when cancelled, so the flag must be copied as well to tell the two apart.
    if (!out_.row(row_, std::span<Cell>(cells_.data(), used_), shared)) {
        cancelled = out_.cancelled();
        stop(out_.fault());
    }
}

void SheetHandler::startCell(std::span<const XmlAttribute> attrs) {
    if (!inRow_) {  // a cell outside any row: start one
        startRow({});
        if (stopped()) return;
        implicitRow_ = true;
    }
    const std::string_view* ref = nullptr;
    const std::string_view* type = nullptr;
    const std::string_view* style = nullptr;
    // The attributes may come in any order, so they are collected first and interpreted
    // afterwards.
    for (const XmlAttribute& a : attrs) {
        const std::string_view n = localName(a.name);
        if (n == "r")
            ref = &a.value;
        else if (n == "t")
            type = &a.value;
        else if (n == "s")
            style = &a.value;
    }
    // A cell without a reference takes the column after the previous one; column_ starts at -1, so
    // the first gets 0. Of a given reference only the column is used, as the row number comes from
    // the row itself.
    std::uint32_t column = static_cast<std::uint32_t>(column_ + 1);
    if (ref) {
        std::uint32_t r = 0;
        if (!parseCellReference(*ref, column, r)) {
            stop("单元格引用“" + std::string(*ref) + "”不正确或超出工作表范围");
            return;
        }
    }
    if (column >= kMaxSheetColumns) {
        stop("工作表超过 16384 列的上限");
        return;
    }
    column_ = static_cast<int>(column);
    inCell_ = true;
    // With maxColumns_ 3, columns 0 to 2 are kept. inCell_ and column_ are set even for a skipped
    // cell, so that its children are ignored and the next cell without a reference is still placed
    // correctly.
    skipCell_ = maxColumns_ != 0 && column >= maxColumns_;
    if (skipCell_) return;
    // A missing or unknown type is read as a number.
    type_ = Type::Number;
    if (type) {
        if (*type == "s")
            type_ = Type::Shared;
        else if (*type == "inlineStr")
            type_ = Type::Inline;
        else if (*type == "str")
            type_ = Type::String;
        else if (*type == "b")
            type_ = Type::Boolean;
        else if (*type == "e")
            type_ = Type::Error;
        else if (*type == "d")
            type_ = Type::IsoDate;
    }
    // A style index beyond the list keeps the plain number format.
    format_ = FormatKind::Number;
    if (style) {
        const unsigned long s = leadingUnsigned(*style).value;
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
    // The vectors grow but do not shrink between rows; used_ marks how much belongs to the current
    // row.
    if (column >= cells_.size()) {
        cells_.resize(column + 1);
        if (viewsOut_) shared_.resize(column + 1);
    }
    // Columns jumped over still hold cells of an earlier row. After A, a cell in D finds used_ 1
    // and column 3, so slots 1 and 2 are cleared and used_ becomes 4.
    for (std::size_t k = used_; k < column; ++k) {
        clear(cells_[k]);
        if (viewsOut_) shared_[k] = {};
    }
    // A cell left of one already read must not shorten the row. If a column comes twice, the later
    // cell replaces the earlier one.
    if (used_ < column + 1) used_ = column + 1;
    Cell& cell = cells_[column];
    clear(cell);
    if (viewsOut_) shared_[column] = {};
    switch (type_) {
        case Type::Shared: {
            // An unreadable index, or one past the end of the table, leaves the cell Empty.
            // endRow() then asks whether the table failed, so text missing for that reason is not
            // passed off as an empty cell.
            const auto [i, used] = leadingUnsigned(value_);
            if (used > 0)
                if (std::optional<std::string_view> s = strings_.find(i)) {
                    // The view replaces the copy: the kind says String while the cell's own text
                    // stays empty. An empty string takes the other branch and leaves the cell
                    // Empty.
                    if (viewsOut_ && !s->empty()) {
                        cell.kind = Cell::Kind::String;
                        shared_[column] = *s;
                    } else {
                        setText(cell, *s);
                    }
                }
            break;
        }
        case Type::Inline:
            // An inline cell without an "is" element falls back to the text of its "v".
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
                // Anything but "0" and "false" counts as true, so "2" gives TRUE.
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
            // A date that cannot be parsed is kept as text.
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

// Blank values leave the cell Empty. strtod reads value_ rather than the trimmed view because it
// needs the terminating null, and it skips leading blanks itself. If it reads nothing, or the
// format cannot be applied to the serial, the cell falls back to a plain number.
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

void SheetHandler::dimension(std::string_view ref) {
    std::uint32_t rows = dimensionLastRow(ref);
    // "A1:L21" reports 21 rows. A reference that ends in row 1 or cannot be read counts as no
    // dimension, so chunkDone() goes on estimating.
    if (rows > 1) {
        hasDimension_ = true;
        if (estimates_) estimates_->rowEstimate(rows);
    }
}

void SheetHandler::mergeCell(std::string_view ref) {
    MergedRange m;
    // A range that cannot be parsed is left out without stopping the sheet.
    if (parseRangeReference(ref, m)) merges.push_back(m);
}

// The handler keeps a reference to `delivery`, which is therefore declared first. A fault is
// looked at before cancellation, and merged ranges reach the sink only after a read that ended
// with neither, behind all the rows.
ReadOutcome sequentialRead(ZipArchive& zip, const ZipArchive::Entry& entry,
                           const SheetContext& context, SheetSink& sink,
                           const SheetReadOptions& options) {
    ReadOutcome outcome;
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
