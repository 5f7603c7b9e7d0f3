/*
 * Turns the XML events of an OpenDocument file into the name of the active table and the rows of
 * one table. The start of a cell resets its state, text and paragraph events fill it, and its end
 * gives it a type and places it in a row buffer; the row's end hands that buffer to the sink, once
 * per repeat. Merged ranges are gathered on the side for the caller to send.
 */
#include "exchange/ods/ods_table.h"

#include <algorithm>

#include "data/text/date.h"
#include "data/text/value.h"
#include "exchange/cell_text.h"
#include "exchange/student_import.h"

namespace zor::ods {

namespace {

using xlsx::attribute;
using xlsx::XmlAttribute;

constexpr std::size_t kMaxCellBytes = 1u << 20;
// Rows repeated with their cells stand for so many cells at most: a file
// that asks for more is hostile (a row repeated a million times, a cell
// across every column).
constexpr std::uint64_t kMostCellsDelivered = 1ull << 27;

// A count attribute (number-rows-repeated, ...): at least 1, at most `most`.
std::uint32_t countOf(std::span<const XmlAttribute> attrs, std::string_view name,
                      std::uint32_t most) {
    const std::string_view* v = attribute(attrs, name);
    if (!v) return 1;
    std::uint64_t n = 0;
    for (char c : *v) {
        if (c < '0' || c > '9') break;
        // Capped at every digit, so n * 10 cannot overflow on a long number. A value of 0, or one
        // that does not start with a digit, counts as 1.
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), most);
    }
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(n, 1));
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void ActiveTableSetting::startElement(std::string_view name, std::span<const XmlAttribute> attrs) {
    if (name != "config-item") return;
    const std::string_view* n = attribute(attrs, "name");
    inItem_ = n && *n == "ActiveTable";
    if (inItem_) activeTable.clear();
}

void ActiveTableSetting::endElement(std::string_view name) {
    if (name == "config-item") inItem_ = false;
}

void ActiveTableSetting::text(const char* s, int len) {
    // Pieces are appended, since one name may come in several calls; once 1024 bytes are held no
    // more is taken.
    if (inItem_ && activeTable.size() < 1024) activeTable.append(s, static_cast<std::size_t>(len));
}

// A maxColumns of 0 sets no limit of its own: the width is then kMaxSheetColumns.
TableRows::TableRows(std::string table, SheetSink& sink, const SheetReadOptions& options)
    : table_(std::move(table)),
      sink_(sink),
      width_(options.maxColumns ? std::min(options.maxColumns, kMaxSheetColumns)
                                : kMaxSheetColumns) {}

void TableRows::startElement(std::string_view name, std::span<const XmlAttribute> attrs) {
    if (done_) return;
    if (name == "table") {
        // A table inside a cell is only counted, so that its rows and cells do not mix with the
        // outer ones and its end does not end the outer table.
        if (inTable_) {
            ++nested_;
            return;
        }
        const std::string_view* n = attribute(attrs, "name");
        if (table_.empty() || (n && *n == table_)) {
            inTable_ = found_ = true;
            row_ = 1;
        }
        return;
    }
    if (!inTable_ || nested_ > 0) return;
    if (name == "table-row") {
        finishRow();
        inRow_ = true;
        rowRepeat_ = countOf(attrs, "number-rows-repeated", kMaxSheetRows);
        column_ = 0;
        used_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
        if (inRow_) startCell(attrs, name == "covered-table-cell");
    } else if (inCell_) {
        if (name == "annotation") {
            annotation_ = true;  // a comment: not what the cell shows
        } else if (annotation_) {
            return;
        } else if (name == "p" || name == "h") {
            if (++paragraphs_ > 1) shown_.push_back('\n');
        } else if (name == "s") {
            shown_.append(countOf(attrs, "c", 1024), ' ');
        } else if (name == "tab") {
            shown_.push_back('\t');
        } else if (name == "line-break") {
            shown_.push_back('\n');
        }
    }
}

void TableRows::endElement(std::string_view name) {
    if (done_ || !inTable_) return;
    if (name == "table") {
        if (nested_ > 0) {
            --nested_;
            return;
        }
        finishRow();
        done_ = true;
        stop();  // the rest of the document holds nothing of this table
        return;
    }
    if (nested_ > 0) return;
    if (name == "annotation") {
        annotation_ = false;
    } else if (name == "table-cell" || name == "covered-table-cell") {
        finishCell();
    } else if (name == "table-row") {
        finishRow();
    }
}

void TableRows::text(const char* s, int len) {
    // Text before the cell's first paragraph, such as the indentation between tags, is not shown.
    if (!inCell_ || annotation_ || paragraphs_ == 0) return;
    shown_.append(s, static_cast<std::size_t>(len));
    if (shown_.size() > kMaxCellBytes)
        stop("第 " + std::to_string(row_) + " 行有超过 1 MiB 的单元格，拒绝读取");
}

void TableRows::startCell(std::span<const XmlAttribute> attrs, bool covered) {
    inCell_ = true;
    covered_ = covered;
    cellRepeat_ = countOf(attrs, "number-columns-repeated", kMaxSheetColumns);
    type_.clear();
    value_.clear();
    shown_.clear();
    paragraphs_ = 0;
    annotation_ = false;
    for (const XmlAttribute& a : attrs) {
        const std::string_view n = xlsx::localName(a.name);
        // The first value-type stays, so the same name under a second prefix does not replace it.
        if (n == "value-type" && type_.empty())
            type_ = a.value;
        else if (n == "value" || n == "date-value" || n == "boolean-value")
            value_ = a.value;
    }
    const std::uint32_t across = countOf(attrs, "number-columns-spanned", kMaxSheetColumns);
    const std::uint32_t down = countOf(attrs, "number-rows-spanned", kMaxSheetRows);
    // Rows count from 1 and columns from 0: a cell at row 3, column 1 that spans 2 columns and 3
    // rows gives rows 3 to 5, columns 1 to 2. Ranges are cut at the sheet's last row and at
    // width_, and one that starts beyond width_ is left out.
    if (!covered && (across > 1 || down > 1) && column_ < width_)
        merges.push_back({row_, std::min(row_ + down - 1, kMaxSheetRows), column_,
                          std::min(column_ + across - 1, width_ - 1)});
}

void TableRows::finishCell() {
    if (!inCell_) return;
    inCell_ = false;
    Cell cell;
    // A covered cell stays empty but still moves column_ on, or the cells after it would land too
    // far left.
    if (!covered_) {
        if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
            // Digits with leading zeros are what its format shows (000000), and
            // so is a date some writers give a bare number (SheetJS).
            if (const auto d = parseTypedDate(shown_); d && !allDigits(shown_)) {
                cell.kind = Cell::Kind::Date;
                cell.date = *d;
                cell.text = formatCellDate(*d);
            } else {
                cell.kind = Cell::Kind::Number;
                cell.text = allDigits(shown_) && shown_.size() > 1 && shown_[0] == '0'
                                ? shown_
                                : numberText(trimSpaces(value_));
            }
        } else if (type_ == "date") {
            if (auto d = parseIsoDate(value_)) {
                cell.kind = Cell::Kind::Date;
                cell.date = *d;
                cell.text = formatCellDate(*d);
            }
        } else if (type_ == "boolean") {
            cell.kind = Cell::Kind::Boolean;
            cell.text = value_ == "true" || value_ == "1" ? "TRUE" : "FALSE";
        }
        // Whatever gave no text above falls back to the shown text as a string: a cell of type
        // string or of none, or a date that does not parse.
        if (cell.text.empty() && !shown_.empty()) {
            cell.kind = Cell::Kind::String;
            cell.text = shown_;
        }
    }
    const std::uint32_t first = column_;
    column_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t(column_) + cellRepeat_, kMaxSheetColumns));
    // Empty cells do not extend the row, so a long empty tail costs nothing.
    if (cell.text.empty()) return;
    const std::uint32_t end = std::min(column_, width_);
    if (first >= end) return;
    if (cells_.size() < end) cells_.resize(end);
    // cells_ is not cleared between rows: with used_ at 2 and this cell at column 5, columns 2 to
    // 4 are blanked, else values of an earlier row would show through.
    for (std::size_t k = used_; k < first; ++k) cells_[k] = Cell{};
    for (std::uint32_t c = first; c < end; ++c) cells_[c] = cell;
    used_ = end;
}

void TableRows::finishRow() {
    if (!inRow_) return;
    inRow_ = false;
    const std::uint32_t first = row_;
    // Row 4 repeated 3 times moves row_ to 7 and delivers rows 4 to 6. The cap of one past the
    // last sheet row makes rows beyond the sheet drop out: first is then greater than last.
    row_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t(row_) + rowRepeat_, kMaxSheetRows + 1ull));
    // An empty row is not sent, however often it is repeated, but its numbers are used up.
    if (used_ == 0) return;
    const std::uint32_t last = std::min(row_ - 1, kMaxSheetRows);
    std::vector<Cell> copy;
    for (std::uint32_t r = first; r <= last; ++r) {
        // Counted over the whole table, not per row, and checked before the row goes out.
        delivered_ += used_;
        if (delivered_ > kMostCellsDelivered) {
            stop("重复的行和单元格太多，拒绝读取");
            return;
        }
        // The sink may take the texts away: a repeated row goes out as copies.
        if (r < last)
            copy.assign(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(used_));
        std::span<Cell> cells =
            r < last ? std::span<Cell>(copy) : std::span<Cell>(cells_.data(), used_);
        if (!sink_.row(r, cells)) {
            cancelled = true;
            stop();
            return;
        }
    }
}

}  // namespace zor::ods
