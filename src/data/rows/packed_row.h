#pragma once
// One row's cells in one allocation, the form in which rows are held.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "data/text/value.h"

namespace zor {

// The cells of one row packed into one allocation: the byte count, then per
// cell a length prefix (or a null mark) followed by its UTF-8 bytes. Eight
// bytes in the row itself; an empty PackedRow (no allocation) holds no cells.
class PackedRow {
  public:
    PackedRow() = default;
    explicit PackedRow(int columns);
    explicit PackedRow(std::span<const Text> cells);
    explicit PackedRow(std::span<const TextView> cells);
    PackedRow(const PackedRow& other);
    PackedRow& operator=(const PackedRow& other);
    PackedRow(PackedRow&&) noexcept = default;
    PackedRow& operator=(PackedRow&&) noexcept = default;

    TextView get(int column) const;
    void set(int column, TextView value);
    int columnCount() const;
    std::vector<Text> unpack() const;
    // The first out.size() cells in one pass (those past the row's end null),
    // as views into the row: reading a whole row cell by cell with get() would
    // walk its cells once for each.
    void views(std::span<TextView> out) const;
    // Asks the processor to load the row's cells ahead of their use: a pass
    // over a million sorted rows meets them in no order the memory knows.
    void prefetch() const { __builtin_prefetch(data_.get()); }
    bool operator==(const PackedRow& other) const { return bytes() == other.bytes(); }
    // Whether the row holds an allocation at all (a moved-from or default row does not).
    bool allocated() const { return data_ != nullptr; }

  private:
    std::string_view bytes() const;
    void assign(std::string_view bytes);

    std::unique_ptr<char[]> data_;
};

}  // namespace zor
