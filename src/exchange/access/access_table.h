#pragma once
// Table definitions and the rows of a table's data pages, as Jet 4 and ACE
// store them. Only reads; indexes and usage maps are not needed for a full
// scan (the data pages name the table they belong to).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/access/access_file.h"

namespace zor::access {

// Column types as the table definition numbers them.
namespace type {
inline constexpr std::uint8_t kBoolean = 1, kByte = 2, kInteger = 3, kLong = 4, kMoney = 5,
                              kFloat = 6, kDouble = 7, kDateTime = 8, kBinary = 9, kText = 10,
                              kOle = 11, kMemo = 12, kGuid = 15, kNumeric = 16;
}

struct ColumnDef {
    std::string name;  // UTF-8
    std::uint8_t type = 0;
    std::uint16_t number = 0;    // its bit in a row's null mask
    std::uint16_t varIndex = 0;  // its place among the variable-length fields
    std::uint16_t fixedOffset = 0;
    std::uint16_t length = 0;  // bytes of a fixed-length field
    bool fixed = false;
};

struct TableDef {
    std::string name;
    std::uint32_t page = 0;          // the definition's first page
    std::uint32_t rowCount = 0;      // as the definition records it
    std::vector<ColumnDef> columns;  // in the order the table shows them

    int columnIndex(std::string_view name) const;  // -1 when absent
};

// Reads the definition at `page` (and the pages it continues on).
TableDef readTableDef(const AccessFile& file, std::uint32_t page, std::string name);

// One field of a row: null, or the bytes stored in the row (a memo's are its
// long-value reference, see memoBytes). A boolean's value is `set`.
struct Field {
    bool null = true;
    bool set = false;
    std::string_view bytes;
};

// Calls `row` with the fields of every row of the table (indexed as
// table.columns), in the order of its pages and their rows; rows moved to
// another page are read there. false from `row` stops the scan (returns false).
bool forEachRow(const AccessFile& file, const TableDef& table,
                const std::function<bool(std::span<const Field>)>& row);

// The bytes of a row given by a long-value or overflow reference: row number
// in the low byte, page in the upper three.
std::string_view rowAt(const AccessFile& file, std::uint32_t reference);

}  // namespace zor::access
