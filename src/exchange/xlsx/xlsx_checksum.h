#pragma once
// The CRC-32 of the zip's entries, as zlib computes it, but folded with the
// processor's carry-less multiply where there is one: the inflated text of a
// large sheet is checked at many times zlib's speed.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zor::xlsx {

// Goes on from `crc` (0 to start) over the bytes; the same value as zlib's crc32_z.
std::uint32_t crc32Of(std::uint32_t crc, const void* data, std::size_t size);

inline std::uint32_t crc32Of(std::string_view s) { return crc32Of(0, s.data(), s.size()); }

}  // namespace zor::xlsx
