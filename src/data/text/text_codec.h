#pragma once
// Text encodings met in the field: UTF-8 inside the system, GBK/GB18030 and
// UTF-16 in files written by other programs. Lengths are counted as GBK bytes,
// the way the staff's older tools count them.
#include <optional>
#include <string>
#include <string_view>

namespace zor {

bool isValidUtf8(std::string_view s);

// Decodes the UTF-8 sequence starting at s[i] into `cp`; returns its length in
// bytes, or 0 when it is malformed (overlong, a surrogate, past U+10FFFF, cut off).
std::size_t decodeUtf8At(std::string_view s, std::size_t i, char32_t& cp);

// Appends the UTF-8 encoding of a code point (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t cp);

// Columns a character takes in a fixed-pitch reckoning of widths: scripts below
// U+1100 (Latin, Greek, Cyrillic, ...) one; from the Hangul Jamo on, the
// characters met here (CJK, kana, full-width forms) two.
constexpr int displayColumns(char32_t cp) { return cp < 0x1100 ? 1 : 2; }

// A byte that continues a character rather than starting one (10xxxxxx).
constexpr bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes of the text once encoded as GBK: an ASCII character 1, a character GBK
// encodes 2, a character GBK cannot encode 1 (the "?" it would become).
// Invalid UTF-8 bytes count 1 each.
std::size_t gbkByteLength(std::string_view utf8);

// Whole-text conversions; nullopt when the input is not valid in its encoding.
std::optional<std::string> gb18030ToUtf8(std::string_view bytes);
std::optional<std::string> utf8ToGb18030(std::string_view utf8);
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Valid UTF-8 as it is, anything else read as GB18030 (which decodes every byte
// sequence GBK produces).
std::string decodeUtf8OrGb18030(std::string_view bytes);

}  // namespace zor
