#pragma once
// The pinyin initials of a Chinese text ("张三" gives "zs"), as a clerk types
// them to find a name: each Han character by the first letter of the reading
// ICU's Han-Latin transliteration gives it (one reading for a character of
// several); letters and digits as they are, lower case; anything else left out.
#include <string>
#include <string_view>

namespace zor {

// The initials of a UTF-8 text; empty when ICU has no transliteration.
std::string pinyinInitials(std::string_view utf8);

}  // namespace zor
