/*
 * Decodes table definitions and walks the rows stored on data pages. readTableDef() joins a
 * definition's pages and reads the columns from them; forEachRow() then tries every page of the
 * file, keeps those that name the table's definition page as owner, and has crackRow() cut each
 * row into fields. The fields are views into the AccessFile's bytes, so that object must outlive
 * them. Counts and offsets come from the file and are checked before use, with a Fault for those
 * that do not fit.
 */
#include "exchange/access/access_table.h"

#include <algorithm>

#include "exchange/access/access_values.h"

namespace zor::access {

namespace {
constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kTableDefPage = 0x02;

// Offsets in a table definition.
constexpr std::size_t kNextPage = 4;
constexpr std::size_t kRowCount = 16;
constexpr std::size_t kColumnCount = 45;
constexpr std::size_t kRealIndexCount = 51;
constexpr std::size_t kIndexEntriesStart = 63;
constexpr std::size_t kIndexEntrySize = 12;
constexpr std::size_t kColumnEntrySize = 25;
constexpr std::uint8_t kFixedLengthFlag = 0x01;
// Access's own limits: 255 columns a table, names of 64 characters.
constexpr std::size_t kMaxColumns = 255;
constexpr std::size_t kMaxNameBytes = 2 * 64 + 2;

// Offsets in a data page.
constexpr std::size_t kOwner = 4;
constexpr std::size_t kRowsOnPage = 12;
constexpr std::size_t kRowOffsets = 14;
constexpr std::uint16_t kDeletedRow = 0x8000;
constexpr std::uint16_t kMovedRow = 0x4000;
// The low 13 bits reach 8191, enough for any place in a 4096-byte page; the bits above them are
// flags.
constexpr std::uint16_t kOffsetMask = 0x1fff;

// The definition's bytes: its first page whole, then each page it continues
// on after that page's 8-byte header.
std::string definitionBytes(const AccessFile& file, std::uint32_t first) {
    std::string bytes(file.page(first));
    std::uint32_t next = u32(bytes, kNextPage);
    for (std::uint32_t hops = 0; next != 0; ++hops) {
        // A chain without repeats cannot be longer than the file has pages, so passing that number
        // means it runs in a circle.
        if (hops > file.pageCount()) throw Fault(kDamaged);
        const std::string_view page = file.page(next);
        if (u8(page, 0) != kTableDefPage) throw Fault(kDamaged);
        bytes.append(page.substr(8));
        next = u32(page, kNextPage);
    }
    return bytes;
}

// The bytes of row `index` of a data page, and its flags.
struct RowSpan {
    std::string_view bytes;
    std::uint16_t flags = 0;
};
// Rows fill a page from its end backwards, so each one ends where the row before it starts. With
// offsets 4000 and 3900, row 0 is bytes 4000 to 4095 and row 1 is bytes 3900 to 3999. A stored
// 0x8f3c is offset 3900 with the deleted flag.
RowSpan rowOnPage(std::string_view page, std::uint16_t index) {
    const std::uint16_t start = u16(page, kRowOffsets + 2u * index);
    const std::size_t end =
        index == 0 ? page.size() : (u16(page, kRowOffsets + 2u * (index - 1u)) & kOffsetMask);
    const std::size_t from = start & kOffsetMask;
    const auto flags = static_cast<std::uint16_t>(start & ~kOffsetMask);
    if (from >= end || end > page.size()) {
        // A deleted row may have given up its bytes to its neighbour.
        if (flags & kDeletedRow) return {{}, flags};
        throw Fault(kDamaged);
    }
    return {page.substr(from, end - from), flags};
}

// Splits one row into its fields.
void crackRow(std::string_view row, const TableDef& table, std::size_t varColumns,
              std::vector<Field>& fields) {
    // A row starts with its own column count and ends with the null mask, one bit a column: 12
    // columns take 2 bytes. Before the mask stand the count of variable fields and, running
    // backwards, their offsets.
    const std::size_t rowColumns = u16(row, 0);
    const std::size_t maskSize = (rowColumns + 7) / 8;
    if (maskSize + 2 > row.size()) throw Fault(kDamaged);
    const std::string_view mask = row.substr(row.size() - maskSize);
    std::size_t rowVarColumns = 0;
    std::vector<std::uint16_t> varOffsets;
    if (varColumns > 0) {
        rowVarColumns = u16(row, row.size() - maskSize - 2);
        if (rowVarColumns > rowColumns) throw Fault(kDamaged);
        // One more than the fields, because the last entry is where the last field ends.
        varOffsets.resize(rowVarColumns + 1);
        for (std::size_t i = 0; i <= rowVarColumns; ++i) {
            // In a 60-byte row with a 2-byte mask, the count is at 56, offset 0 at 54 and offset 1
            // at 52.
            const std::size_t at = row.size() - maskSize - 4 - 2 * i;
            // Going below zero wraps to a huge number, which this test catches.
            if (at > row.size()) throw Fault(kDamaged);
            varOffsets[i] = u16(row, at);
        }
    }
    // The row's own counts decide, not the table's: a column the row has no place for keeps the
    // null of a fresh Field.
    const std::size_t rowFixedColumns = rowColumns - rowVarColumns;
    std::size_t fixedSeen = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        Field& f = fields[i];
        f = Field{};
        // A set bit means the field has a value: column 10 is bit 2 of byte 1.
        const std::size_t byte = c.number / 8u;
        const bool present =
            byte < mask.size() && (static_cast<unsigned char>(mask[byte]) >> (c.number % 8u) & 1u);
        // A boolean has no bytes in the row; its mask bit is the value itself, so it is never
        // null.
        if (c.type == type::kBoolean) {
            f.null = false;
            f.set = present;
            continue;
        }
        if (c.fixed) {
            // The increment comes first in the condition so that a null column is counted too.
            if (fixedSeen++ >= rowFixedColumns || !present) continue;
            // Fixed offsets count from after the 2-byte column count.
            f.bytes = slice(row, 2u + c.fixedOffset, c.length);
        } else {
            if (c.varIndex >= rowVarColumns || !present) continue;
            const std::size_t from = varOffsets[c.varIndex];
            const std::size_t to = varOffsets[c.varIndex + 1u];
            if (to < from) throw Fault(kDamaged);
            f.bytes = slice(row, from, to - from);
        }
        f.null = false;
    }
}
}  // namespace

int TableDef::columnIndex(std::string_view wanted) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == wanted) return static_cast<int>(i);
    return -1;
}

// The parts of a definition follow one another without a directory, so the position has to advance
// through index entries, column entries and names in exactly that order.
TableDef readTableDef(const AccessFile& file, std::uint32_t page, std::string name) {
    const std::string bytes = definitionBytes(file, page);
    if (u8(bytes, 0) != kTableDefPage) throw Fault(kDamaged);
    TableDef table;
    table.name = std::move(name);
    table.page = page;
    table.rowCount = u32(bytes, kRowCount);
    const std::size_t columnCount = u16(bytes, kColumnCount);
    if (columnCount > kMaxColumns) throw Fault(kDamaged);
    const std::size_t realIndexes = u32(bytes, kRealIndexCount);
    // Each index entry takes 12 bytes, so a count the definition has no room for is refused before
    // it is used to find the columns.
    if (realIndexes > bytes.size() / kIndexEntrySize) throw Fault(kDamaged);
    std::size_t at = kIndexEntriesStart + realIndexes * kIndexEntrySize;
    table.columns.resize(columnCount);
    for (ColumnDef& c : table.columns) {
        const std::string_view entry = slice(bytes, at, kColumnEntrySize);
        c.type = u8(entry, 0);
        c.number = u16(entry, 5);
        c.varIndex = u16(entry, 7);
        c.fixed = (u8(entry, 15) & kFixedLengthFlag) != 0;
        c.fixedOffset = u16(entry, 21);
        c.length = u16(entry, 23);
        at += kColumnEntrySize;
    }
    // All the names come after all the entries, in the same order, so this second pass must run
    // before the columns are sorted.
    for (ColumnDef& c : table.columns) {
        const std::size_t length = u16(bytes, at);
        if (length > kMaxNameBytes) throw Fault(kDamaged);
        c.name = decodeText(slice(bytes, at + 2, length));
        at += 2 + length;
    }
    std::stable_sort(table.columns.begin(), table.columns.end(),
                     [](const ColumnDef& a, const ColumnDef& b) { return a.number < b.number; });
    return table;
}

// For example, reference 0x00012c05 is row 5 on page 300.
std::string_view rowAt(const AccessFile& file, std::uint32_t reference) {
    const std::string_view page = file.page(reference >> 8);
    if (u8(page, 0) != kDataPage) throw Fault(kDamaged);
    const std::uint16_t index = reference & 0xffu;
    if (index >= u16(page, kRowsOnPage)) throw Fault(kDamaged);
    // The far end of a moved row is marked deleted: it is read all the same.
    const std::string_view bytes = rowOnPage(page, index).bytes;
    if (bytes.empty()) throw Fault(kDamaged);
    return bytes;
}

bool forEachRow(const AccessFile& file, const TableDef& table,
                const std::function<bool(std::span<const Field>)>& row) {
    // When this is 0, crackRow() does not look for a variable part at all.
    const std::size_t varColumns = static_cast<std::size_t>(
        std::count_if(table.columns.begin(), table.columns.end(),
                      [](const ColumnDef& c) { return !c.fixed && c.type != type::kBoolean; }));
    // One vector serves every row, so a callback must copy whatever it wants to keep.
    std::vector<Field> fields(table.columns.size());
    for (std::uint32_t p = 0; p < file.pageCount(); ++p) {
        const std::string_view page = file.page(p);
        // The type is tested first because only a data page has an owner at that offset.
        if (page[0] != static_cast<char>(kDataPage) || u32(page, kOwner) != table.page) continue;
        const std::uint16_t rows = u16(page, kRowsOnPage);
        if (kRowOffsets + 2u * rows > page.size()) throw Fault(kDamaged);
        for (std::uint16_t r = 0; r < rows; ++r) {
            const RowSpan stored = rowOnPage(page, r);
            if (stored.flags & kDeletedRow) continue;  // also the far ends of moved rows
            std::string_view bytes = stored.bytes;
            // What is left in the old place is a 4-byte reference to the row's new one. It is
            // followed once, and the flags at the far end are not looked at.
            if (stored.flags & kMovedRow) bytes = rowAt(file, u32(bytes, 0));
            crackRow(bytes, table, varColumns, fields);
            if (!row(fields)) return false;
        }
    }
    return true;
}

}  // namespace zor::access
