#include "exchange/line_wrap.h"

#include <algorithm>
#include <cstddef>

#include "data/text/text_codec.h"

namespace zor {

namespace {

struct CodePoint {
    std::size_t begin;  // byte offsets in the text
    std::size_t end;
    char32_t value;
};

// Invalid bytes count as one character each, so that every byte lands on a line.
std::vector<CodePoint> decode(std::string_view s) {
    std::vector<CodePoint> out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        std::size_t n = decodeUtf8At(s, i, cp);
        if (n == 0) {
            n = 1;
            cp = static_cast<unsigned char>(s[i]);
        }
        out.push_back({i, i + n, cp});
        i += n;
    }
    return out;
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\u3000'; }

// A wide character is a word of its own.
bool isWide(char32_t c) { return displayColumns(c) == 2; }

bool neverStartsLine(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"，。、；：？！）」』》〉】〕〗〙〛｝］’”…‥·・ー～,.;:?!)]}%";
    return kClosing.find(c) != std::u32string_view::npos;
}

bool neverEndsLine(char32_t c) {
    static constexpr std::u32string_view kOpening = U"（「『《〈【〔〖〘〚｛［‘“([{";
    return kOpening.find(c) != std::u32string_view::npos;
}

// Whether a line may end between characters i - 1 and i.
bool mayBreakBefore(const std::vector<CodePoint>& cps, std::size_t i) {
    const char32_t before = cps[i - 1].value;
    const char32_t after = cps[i].value;
    if (isSpace(after)) return false;  // the break comes after the spaces
    if (neverStartsLine(after) || neverEndsLine(before)) return false;
    return isSpace(before) || isWide(before) || isWide(after);
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, double room, const TextWidth& width) {
    std::vector<std::string> lines;
    const std::vector<CodePoint> cps = decode(text);
    const std::size_t n = cps.size();
    // Characters [from, to) without their trailing spaces.
    auto slice = [&](std::size_t from, std::size_t to) {
        while (to > from && isSpace(cps[to - 1].value)) --to;
        if (to == from) return std::string_view();
        return text.substr(cps[from].begin, cps[to - 1].end - cps[from].begin);
    };
    std::size_t start = 0;
    while (start < n) {
        // A line always takes at least one character, however narrow the room.
        std::size_t fits = start + 1;
        std::size_t lastBreak = start;
        for (std::size_t end = start + 1; end <= n; ++end) {
            if (end > start + 1 && width(slice(start, end)) > room) break;
            fits = end;
            if (end == n || mayBreakBefore(cps, end)) lastBreak = end;
        }
        const std::size_t end = fits == n || lastBreak == start ? fits : lastBreak;
        const std::string_view line = slice(start, end);
        if (!line.empty() || lines.empty()) lines.emplace_back(line);
        start = end;
        while (start < n && isSpace(cps[start].value)) ++start;
    }
    return lines;
}

}  // namespace zor
