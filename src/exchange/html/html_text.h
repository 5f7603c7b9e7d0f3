#pragma once
// The text of a web page as a browser takes it: its bytes decoded by the
// charset it declares, and character references turned into characters.
#include <optional>
#include <string>
#include <string_view>

namespace zor::html {

// The page as UTF-8: by its byte order mark, else by the charset a <meta>
// names near its start (GBK, GB2312 and GB18030 by the GB18030 decoder), else
// UTF-8 when it is valid UTF-8, else GB18030. nullopt when the bytes are not
// in the encoding chosen.
std::optional<std::string> decodePage(std::string_view bytes);

// The charset a <meta charset="…"> or <meta http-equiv content="…; charset=…">
// names in the text, lowercased; empty when none.
std::string declaredCharset(std::string_view head);

// Appends the character of the reference at text[i] ('&'), moving i past it;
// false (nothing consumed) when it is no reference a browser knows.
bool appendCharacterReference(std::string_view text, std::size_t& i, std::string& out);

// Whether the start of a file (as text: FileProbe::textHead) looks like a
// web page holding a table.
bool looksLikeTablePage(std::string_view head);

}  // namespace zor::html
