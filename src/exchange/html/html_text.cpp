/*
 * Turns the bytes of a web page into UTF-8 and its character references into characters, and
 * judges from a file's first bytes whether it is such a page. Decoding goes by the byte order
 * mark, then by the charset a meta tag names, then by whether the bytes are valid UTF-8, and falls
 * back to GB18030. References are left alone while decoding: the caller hands them over one at a
 * time, with a position that moves only on success. Nothing here keeps state between calls.
 */
#include "exchange/html/html_text.h"

#include <algorithm>
#include <cstdint>

#include "data/text/ascii.h"
#include "data/text/text_codec.h"
#include "exchange/text/gb18030_decoder.h"

namespace zor::html {

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Where a charset's name ends: at a quote, a space, ';', '>' or '/'.
std::string charsetAt(std::string_view s, std::size_t i) {
    while (i < s.size() && (isSpace(s[i]) || s[i] == '=' || s[i] == '"' || s[i] == '\'')) ++i;
    std::size_t end = i;
    while (end < s.size() && !isSpace(s[end]) &&
           std::string_view("\"';>/").find(s[end]) == std::string_view::npos)
        ++end;
    return std::string(s.substr(i, end - i));
}

// The references met in the pages offices are handed; a browser knows many
// more, which such pages do not use.
struct NamedReference {
    std::string_view name;
    char32_t character;
};
constexpr NamedReference kNamed[] = {
    {"amp", U'&'},         {"lt", U'<'},          {"gt", U'>'},         {"quot", U'"'},
    {"apos", U'\''},       {"nbsp", U' '},        {"ensp", U' '},       {"emsp", U' '},
    {"thinsp", U' '},      {"copy", U'\u00A9'},   {"reg", U'\u00AE'},   {"middot", U'\u00B7'},
    {"times", U'\u00D7'},  {"divide", U'\u00F7'}, {"yen", U'\u00A5'},   {"deg", U'\u00B0'},
    {"plusmn", U'\u00B1'}, {"ndash", U'\u2013'},  {"mdash", U'\u2014'}, {"lsquo", U'\u2018'},
    {"rsquo", U'\u2019'},  {"ldquo", U'\u201C'},  {"rdquo", U'\u201D'}, {"hellip", U'\u2026'},
    {"bull", U'\u2022'},   {"laquo", U'\u00AB'},  {"raquo", U'\u00BB'}, {"shy", U'\u00AD'},
};

}  // namespace

std::string declaredCharset(std::string_view head) {
    const std::string text = lowered(head);
    for (std::size_t at = text.find("<meta"); at != std::string::npos;
         at = text.find("<meta", at + 5)) {
        // A tag cut off by the end of the text runs to that end.
        const std::size_t close = text.find('>', at);
        const std::string_view tag =
            std::string_view(text).substr(at, close == std::string::npos ? text.npos : close - at);
        if (const std::size_t c = tag.find("charset"); c != std::string_view::npos) {
            // Seven is the length of "charset": charset="GB2312" gives gb2312, as the text is
            // lowercased already. An empty name sends the search on to the next meta tag.
            std::string name = charsetAt(tag, c + 7);
            if (!name.empty()) return name;
        }
    }
    return {};
}

std::optional<std::string> decodePage(std::string_view bytes) {
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    // A mark settles the encoding before any declared charset is looked at; FE first means
    // big-endian.
    if (starts("\xFF\xFE") || starts("\xFE\xFF"))
        return utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
    if (starts("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        if (!isValidUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    // Only the first 4096 bytes are searched, so a charset declared later counts as none.
    const std::string charset = declaredCharset(bytes.substr(0, 4096));
    const bool chinese = namesGb18030Family(charset);
    // Pages that declare UTF-8 but were saved in GBK are common: what is no
    // UTF-8 is read as GB18030, as for a page that declares nothing.
    if (!chinese && isValidUtf8(bytes)) return std::string(bytes);
    return gb18030ToUtf8(bytes);
}

// Numeric references are taken digit by digit, named ones by the whole run of letters; i is
// written only just before returning true, so on false the caller still stands at the '&'.
bool appendCharacterReference(std::string_view text, std::size_t& i, std::string& out) {
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '#') {
        ++j;
        const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
        if (hex) ++j;
        std::uint32_t value = 0;
        const std::size_t digits = j;
        for (; j < text.size(); ++j) {
            const char c = asciiLower(text[j]);
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (d < 0) break;
            // The cap is applied at each digit, so a long number cannot overflow 32 bits: 0x110000
            // * 16 + 15 still fits. Digits past the cap are consumed all the same.
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d),
                                            0x110000);
        }
        // No digits, as in "&#;" or "&#x;", is no reference.
        if (j == digits) return false;
        if (j < text.size() && text[j] == ';') ++j;
        // What a browser puts for NUL, surrogates and numbers past Unicode.
        if (value == 0 || value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
        appendUtf8(out, static_cast<char32_t>(value));
        i = j;
        return true;
    }
    std::size_t end = j;
    while (end < text.size() && end - j < 8 &&
           ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z')))
        ++end;
    const std::string_view name = text.substr(j, end - j);
    for (const NamedReference& r : kNamed) {
        // The common ones are known in capitals too (&NBSP;, &AMP;), as browsers know them.
        if (r.name != name && r.name != lowered(name)) continue;
        appendUtf8(out, r.character);
        // The ';' may be missing: "&lt 5" gives '<' and leaves i at the space.
        i = end < text.size() && text[end] == ';' ? end + 1 : end;
        return true;
    }
    return false;
}

bool looksLikeTablePage(std::string_view head) {
    std::size_t i = 0;
    if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < head.size() && isSpace(head[i])) ++i;
    if (i >= head.size() || head[i] != '<') return false;
    // A NUL byte rules the head out even when it begins with '<'.
    if (head.find('\0') != std::string_view::npos) return false;
    const std::string text = lowered(head.substr(i));
    if (text.find("<html") != std::string::npos || text.find("<table") != std::string::npos)
        return true;
    // A page whose table lies beyond the first bytes, behind a long head.
    for (std::string_view start : {"<!doctype html", "<head", "<meta", "<style", "<title", "<body"})
        if (text.starts_with(start)) return true;
    return false;
}

}  // namespace zor::html
