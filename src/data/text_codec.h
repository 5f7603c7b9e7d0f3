#pragma once
// Text encodings met in the field: UTF-8 inside the system, GBK/GB18030 and
// UTF-16 in files written by other programs. Lengths are counted as GBK bytes,
// the way the staff's older tools count them.
#include <optional>
#include <string>
#include <string_view>

namespace zor {

bool isValidUtf8(std::string_view s);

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
