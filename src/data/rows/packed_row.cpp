/*
 * Keeps a row's cells end to end in one heap block, so reaching a column means walking over the
 * cells before it. The varint helpers encode and decode the lengths, and the cell helpers build on
 * them to measure and write whole cells. A change builds a new block and then replaces the old
 * one, so views taken from the row earlier dangle after it. A row without a block reads as zero
 * bytes and zero columns.
 */
#include "data/rows/packed_row.h"

#include <cstring>

namespace zor {

// ---- PackedRow: a uint32 byte count, then per cell a varint of (length + 1),
// 0 meaning null, then the bytes.

namespace {
constexpr std::size_t kSizeBytes = sizeof(std::uint32_t);

// Must agree with putVarint, as blocks are sized by it before they are written. A text of 126
// bytes stores 127 in one byte; one of 127 bytes stores 128 and needs two.
std::size_t varintSize(std::size_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}
// Low seven bits first, the high bit set while more follow: 300 becomes 0xAC 0x02.
char* putVarint(char* out, std::size_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<char>(v);
    return out;
}
// Leaves `pos` on the first byte after the varint. There is no end check, so `pos` must stand at
// the start of a cell.
std::size_t getVarint(const char* in, std::size_t& pos) {
    std::size_t v = 0;
    int shift = 0;
    while (true) {
        const auto b = static_cast<unsigned char>(in[pos++]);
        v |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
        shift += 7;
    }
}
// Null and empty text both take one byte, 0 and 1, which keeps them distinct.
std::size_t cellSize(TextView v) { return v ? varintSize(v->size() + 1) + v->size() : 1; }
char* putCell(char* out, TextView v) {
    if (!v) {
        *out++ = '\0';
        return out;
    }
    out = putVarint(out, v->size() + 1);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!v->empty()) std::memcpy(out, v->data(), v->size());
    return out + v->size();
}
TextView viewOf(const Text& t) { return t ? TextView(*t) : std::nullopt; }

// A fresh allocation holding `size` bytes of cells, its count written.
std::unique_ptr<char[]> allocateCells(std::size_t size) {
    // The cell bytes start uninitialised; the caller fills all of them.
    std::unique_ptr<char[]> data(new char[kSizeBytes + size]);
    const auto n = static_cast<std::uint32_t>(size);
    std::memcpy(data.get(), &n, kSizeBytes);
    return data;
}

template <typename Cells, typename View>
std::unique_ptr<char[]> packCells(const Cells& cells, View view) {
    std::size_t size = 0;
    for (const auto& c : cells) size += cellSize(view(c));
    std::unique_ptr<char[]> data = allocateCells(size);
    char* out = data.get() + kSizeBytes;
    for (const auto& c : cells) out = putCell(out, view(c));
    return data;
}
}  // namespace

PackedRow::PackedRow(int columns) : data_(allocateCells(static_cast<std::size_t>(columns))) {
    // A zero byte is a null cell, so the row starts with `columns` nulls.
    std::memset(data_.get() + kSizeBytes, 0, static_cast<std::size_t>(columns));
}

PackedRow::PackedRow(std::span<const Text> cells) : data_(packCells(cells, viewOf)) {}

PackedRow::PackedRow(std::span<const TextView> cells)
    : data_(packCells(cells, [](TextView v) { return v; })) {}

PackedRow::PackedRow(const PackedRow& other) {
    if (other.data_) assign(other.bytes());
}

PackedRow& PackedRow::operator=(const PackedRow& other) {
    if (this == &other) return *this;
    if (other.data_)
        assign(other.bytes());
    else
        data_.reset();
    return *this;
}

std::string_view PackedRow::bytes() const {
    if (!data_) return {};
    std::uint32_t n = 0;
    std::memcpy(&n, data_.get(), kSizeBytes);
    return {data_.get() + kSizeBytes, n};
}

// The old block is released only after the copy, so `cells` may point into this row.
void PackedRow::assign(std::string_view cells) {
    std::unique_ptr<char[]> data = allocateCells(cells.size());
    if (!cells.empty()) std::memcpy(data.get() + kSizeBytes, cells.data(), cells.size());
    data_ = std::move(data);
}

// `column` must be one the row has, as the walk does not stop at the end of the bytes.
TextView PackedRow::get(int column) const {
    const std::string_view b = bytes();
    std::size_t pos = 0;
    for (int i = 0; i < column; ++i) {
        const std::size_t n = getVarint(b.data(), pos);
        // The varint is the length plus one, so the text takes n - 1 bytes; a null has none to
        // skip.
        if (n) pos += n - 1;
    }
    const std::size_t n = getVarint(b.data(), pos);
    if (!n) return std::nullopt;
    return b.substr(pos, n - 1);
}

// Splices the new cell between the untouched bytes before `pos` and from `end` on. With cells
// "ab", null, "c" (6 bytes), setting column 1 to "x" gives pos 3, end 4 and a size of 3 + 2 + 2 =
// 7.
void PackedRow::set(int column, TextView value) {
    const std::string_view b = bytes();
    std::size_t pos = 0;
    for (int i = 0; i < column; ++i) {
        const std::size_t n = getVarint(b.data(), pos);
        if (n) pos += n - 1;
    }
    std::size_t end = pos;
    const std::size_t n = getVarint(b.data(), end);
    if (n) end += n - 1;
    const std::size_t size = pos + cellSize(value) + (b.size() - end);
    std::unique_ptr<char[]> data = allocateCells(size);
    char* out = data.get() + kSizeBytes;
    std::memcpy(out, b.data(), pos);
    out = putCell(out + pos, value);
    std::memcpy(out, b.data() + end, b.size() - end);
    // Only now is the old block freed, so `value` may be a view of this same row.
    data_ = std::move(data);
}

int PackedRow::columnCount() const {
    const std::string_view b = bytes();
    int count = 0;
    for (std::size_t pos = 0; pos < b.size(); ++count) {
        const std::size_t n = getVarint(b.data(), pos);
        if (n) pos += n - 1;
    }
    return count;
}

std::vector<Text> PackedRow::unpack() const {
    const std::string_view b = bytes();
    std::vector<Text> out;
    for (std::size_t pos = 0; pos < b.size();) {
        const std::size_t n = getVarint(b.data(), pos);
        if (!n) {
            out.emplace_back();
        } else {
            out.emplace_back(b.substr(pos, n - 1));
            pos += n - 1;
        }
    }
    return out;
}

// Fills `out` in one pass, where a get per column would walk from the start each time. A shorter
// `out` takes just the leading cells; places past the row's last cell become null.
void PackedRow::views(std::span<TextView> out) const {
    const std::string_view b = bytes();
    std::size_t pos = 0;
    for (TextView& cell : out) {
        if (pos >= b.size()) {
            cell.reset();
            continue;
        }
        const std::size_t n = getVarint(b.data(), pos);
        if (!n) {
            cell.reset();
        } else {
            cell = b.substr(pos, n - 1);
            pos += n - 1;
        }
    }
}

}  // namespace zor
