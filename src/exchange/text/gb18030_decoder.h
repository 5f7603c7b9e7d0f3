#pragma once
// GB18030 (and so GBK) text to UTF-8 by table, for files of a million rows:
// each two-byte code and each four-byte code of the BMP looked up as its
// ready UTF-8 bytes, the rest worked out. The tables are filled once, on
// first use, from the system's iconv, so both agree on every code.
#include <cstddef>
#include <string_view>

namespace zor {

// Room the UTF-8 of n GB18030 bytes may take: up to four bytes for a two-byte code
// and one spare byte for the four-byte writes of the decoder.
constexpr std::size_t gb18030Utf8Bound(std::size_t n) { return 2 * n + 4; }

// Whether a charset's name (lowercase, from a web page or an XML
// declaration) is one the GB18030 decoder reads: GBK, GB2312, GB18030 and
// their aliases.
bool namesGb18030Family(std::string_view charset);

// Writes the UTF-8 form of the n bytes at `in` to `out` (room for
// gb18030Utf8Bound(n) bytes) and returns its end; nullptr when the bytes are
// not GB18030.
char* decodeGb18030(const char* in, std::size_t n, char* out);

}  // namespace zor
