#pragma once
// Breaks a text into lines that fit a given width, the way Chinese text is set:
// a line may end between any two CJK characters and at a space, but a run of
// Latin letters or digits is kept whole unless it alone is wider than a line;
// closing punctuation ("，" "。" "）" "·" ...) never starts a line and opening
// punctuation ("（" "《" ...) never ends one.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// Width of a text set in one font, in the caller's units.
using TextWidth = std::function<double(std::string_view)>;

// The lines of `text` (UTF-8), each no wider than `room` but where a single
// character is wider still. Spaces at a break are dropped; an empty text has
// no lines.
std::vector<std::string> wrapText(std::string_view text, double room, const TextWidth& width);

}  // namespace zor
