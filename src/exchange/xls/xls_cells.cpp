/*
 * Turns worksheet cell records into typed cells with their text. decode() looks up the target in a
 * RowCells by column and fills it according to the record type. Numbers go through setNumber(),
 * where the cell's style decides between a date and a plain number. A formula's text lies in
 * records after the formula, so the decoder keeps the whole stream, and the offsets of decoded
 * records must refer to that same stream.
 */
#include "exchange/xls/xls_cells.h"

#include <cstring>

#include "exchange/cell_text.h"
#include "exchange/xls/byte_order.h"

namespace zor::xls {

// The pointer holds only until a call for a higher column makes the vector grow. used_ advances
// even if the cell then stays empty.
Cell* RowCells::at(std::uint32_t column) {
    if (column >= limit_) return nullptr;
    if (column >= cells_.size()) cells_.resize(column + 1);
    if (column >= used_) used_ = column + 1;
    return &cells_[column];
}

// Empty cells between filled ones stay, so a position in the span is the column: values in columns
// 0 and 3 and an empty cell in column 5 give a span of 4.
std::span<Cell> RowCells::filled() {
    std::uint32_t last = used_;
    while (last > 0 && cells_[last - 1].kind == Cell::Kind::Empty) --last;
    return std::span<Cell>(cells_.data(), last);
}

// cells_ keeps its size, so the next row reuses the cells. Those from used_ on were not handed out
// since the last clear and need no reset.
void RowCells::clear() {
    for (std::uint32_t i = 0; i < used_; ++i) {
        cells_[i].kind = Cell::Kind::Empty;
        cells_[i].text.clear();
    }
    used_ = 0;
}

std::string_view errorText(std::uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#N/A";
        case 0x2B:
            return "#GETTING_DATA";
        default:
            return "#N/A";
    }
}

namespace {

// Bit 1 picks a signed 30-bit integer over the top 30 bits of a double, and bit 0 divides by 100.
// 0xC0E7 has both bits set: shifted right by 2 it is 12345, which gives 123.45.
double rkValue(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // The bits an RK value does not store become zero: 0x3FF00000 gives 1.0.
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

void setBoolean(Cell& cell, bool value) {
    cell.kind = Cell::Kind::Boolean;
    cell.text = value ? "TRUE" : "FALSE";
}

void setError(Cell& cell, std::uint8_t code) {
    cell.kind = Cell::Kind::Error;
    cell.text = errorText(code);
}

}  // namespace

void CellDecoder::setNumber(Cell& cell, double value, std::uint16_t xf) const {
    // The style comes first: when this returns true the cell is already filled and must not be
    // overwritten with the plain number.
    if (fillFormattedSerial(value, globals_.formats.kindOfXf(xf), globals_.date1904, cell)) return;
    cell.kind = Cell::Kind::Number;
    cell.text = numberText(value);
}

void CellDecoder::setStoredText(std::string_view data, std::size_t at, Cell& cell) {
    cell.text.clear();
    if (globals_.biff >= 8) {
        if (!readUnicodeString(data, at, true, cell.text)) cell.text.clear();
    } else {
        codePage_.append(cell.text, byteString(data, at, globals_.biff > 2));
    }
    cell.kind = cell.text.empty() ? Cell::Kind::Empty : Cell::Kind::String;
}

// A formula's text result is the STRING record after it (past any shared
// formula, array or table record); its text may go on in CONTINUE records.
void CellDecoder::formulaString(const Record& formula, Cell& cell) {
    // Skips the formula's 4-byte record header and its data: offset 100 with 22 bytes of data
    // continues at 126.
    RecordCursor cursor(stream_, formula.offset + 4 + formula.data.size());
    Record r;
    while (cursor.next(r)) {
        if (r.type == rec::kShrFmla || r.type == rec::kArray || r.type == rec::kArray2 ||
            r.type == rec::kTable)
            continue;
        break;
    }
    cell.text.clear();
    cell.kind = Cell::Kind::Empty;
    if (r.type == rec::kString2 && globals_.biff <= 2) {
        codePage_.append(cell.text, byteString(r.data, 0, false));
    } else if (r.type == rec::kString && globals_.biff >= 8) {
        // The pieces stay separate because BIFF8 repeats the character width flag where a text is
        // split between records; plain joining would take that byte for text.
        std::vector<std::string_view> segments{r.data};
        for (Record next; cursor.next(next) && next.type == rec::kContinue;)
            segments.push_back(next.data);
        ContinuedBytes in(std::move(segments));
        if (!readUnicodeString(in, true, cell.text)) cell.text.clear();
    } else if (r.type == rec::kString) {
        codePage_.append(cell.text, byteString(r.data, 0, true));
    }
    if (!cell.text.empty()) cell.kind = Cell::Kind::String;
}

void CellDecoder::setFormulaResult(const Record& r, std::size_t resultAt, std::uint16_t xf,
                                   Cell& cell) {
    if (r.data.size() < resultAt + 8) return;
    const unsigned char* v = bytesOf(r.data) + resultAt;
    // 0xFFFF in the last two bytes marks a result that is not a number. Byte 0 then gives its type
    // and byte 2 the boolean or error code.
    if (le16(v + 6) != 0xFFFF) {
        setNumber(cell, leDouble(v), xf);
        return;
    }
    switch (v[0]) {
        case 0:
            formulaString(r, cell);
            break;
        case 1:
            setBoolean(cell, v[2] != 0);
            break;
        case 2:
            setError(cell, v[2]);
            break;
        default:  // 3: an empty text
            break;
    }
}

// Needs a record of at least 6 bytes, as column and style are read before any size check.
void CellDecoder::decode(const Record& r, RowCells& row) {
    const unsigned char* p = bytesOf(r.data);
    const std::size_t n = r.data.size();
    const std::uint32_t column = le16(p + 2);
    const bool biff2 = globals_.biff <= 2;
    // BIFF2 cells carry three attribute bytes; the first names the style.
    const std::uint16_t xf = biff2 ? static_cast<std::uint16_t>(p[4] & 0x3F) : le16(p + 4);
    // The loop stops 2 bytes early, before the closing column number: 18 bytes hold pairs at 4 and
    // 10, so two cells. Columns past the limit are skipped one by one.
    if (r.type == rec::kMulRk) {
        // Pairs of style and RK value from the first column on; the last column closes.
        for (std::size_t at = 4, c = column; at + 6 <= n - 2; at += 6, ++c)
            if (Cell* cell = row.at(static_cast<std::uint32_t>(c)))
                setNumber(*cell, rkValue(le32(p + at + 2)), le16(p + at));
        return;
    }
    Cell* cell = row.at(column);
    if (!cell) return;
    // A second record for the same column replaces the first, and a record too short for its value
    // leaves the cell empty.
    cell->kind = Cell::Kind::Empty;
    cell->text.clear();
    switch (r.type) {
        case rec::kLabelSst:
            if (n >= 10) {
                std::uint32_t index = le32(p + 6);
                if (index < globals_.strings.size()) {
                    cell->text.assign(globals_.strings.at(index));
                    if (!cell->text.empty()) cell->kind = Cell::Kind::String;
                }
            }
            break;
        case rec::kLabel:
        case rec::kRString:
            setStoredText(r.data, 6, *cell);
            break;
        case rec::kLabel2:
            setStoredText(r.data, 7, *cell);
            break;
        case rec::kNumber:
            // The value starts at byte 6, or at 7 in BIFF2 with its extra attribute byte, hence 14
            // and 15 for an 8-byte double.
            if (n >= 14) setNumber(*cell, leDouble(p + 6), xf);
            break;
        case rec::kNumber2:
            if (n >= 15) setNumber(*cell, leDouble(p + 7), xf);
            break;
        case rec::kInteger2:
            if (n >= 9) setNumber(*cell, le16(p + 7), xf);
            break;
        case rec::kRk:
            if (n >= 10) setNumber(*cell, rkValue(le32(p + 6)), xf);
            break;
        case rec::kBoolErr:
        case rec::kBoolErr2: {
            const std::size_t at = r.type == rec::kBoolErr2 ? 7 : 6;
            if (n < at + 2) break;
            // The second byte tells whether the first is an error code or a boolean.
            if (p[at + 1])
                setError(*cell, p[at]);
            else
                setBoolean(*cell, p[at] != 0);
            break;
        }
        case rec::kFormula:
        case rec::kFormula3:
        case rec::kFormula4:
            setFormulaResult(r, biff2 ? 7 : 6, xf, *cell);
            break;
        default:
            break;
    }
}

}  // namespace zor::xls
