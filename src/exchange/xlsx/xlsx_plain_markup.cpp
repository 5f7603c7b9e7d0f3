#include "exchange/xlsx/xlsx_plain_markup.h"

#include <array>
#include <cstring>

#include "data/text/text_codec.h"

namespace zor::xlsx {

namespace {

// What a byte may be, for the scans below.
enum : std::uint8_t {
    // Each class is a bit of its own, since a byte can belong to several: a space is both kSpace
    // and kPlainText.
    kNameStart = 1,  // A-Z a-z _
    kNameChar = 2,   // the above, 0-9 . - :
    kSpace = 4,      // space, tab, LF, CR
    kPlainText = 8,  // text that needs no second look: printable ASCII but < & > ]
};

// The order matters: the printable range is set first, then the four markup characters are
// cleared, and the later steps add bits with |=. So 'A' ends as 8|1|2 = 11, '-' as 8|2 = 10, a
// space as 12, a tab as 4 and '<' as 0. Other controls and the bytes from 0x7F up stay 0, which
// sends them to the slower branches of the scans.
constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[static_cast<std::size_t>(c)] = kPlainText;
    for (char c : {'<', '&', '>', ']'}) t[static_cast<unsigned char>(c)] = 0;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] |= kNameStart | kNameChar;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] |= kNameStart | kNameChar;
    t['_'] |= kNameStart | kNameChar;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] |= kNameChar;
    for (char c : {'.', '-', ':'}) t[static_cast<unsigned char>(c)] |= kNameChar;
    for (char c : {' ', '\t', '\n', '\r'}) t[static_cast<unsigned char>(c)] |= kSpace;
    return t;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

// Where char is signed, a byte from 0x80 up would be a negative index without the cast.
inline std::uint8_t classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// Steps over one UTF-8 sequence of a character XML allows; false when the
// bytes are no such character (or are cut off by the end).
bool skipUtf8Char(const char*& p, const char* end) {
    const auto b0 = static_cast<unsigned char>(*p);
    // Past the end this yields 0, which fails every range test below, so a sequence cut short is
    // refused without a length check.
    auto at = [&](std::ptrdiff_t i) { return p + i < end ? static_cast<unsigned char>(p[i]) : 0u; };
    auto cont = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
    // The lead bytes 0xC0 and 0xC1 could only begin overlong forms of ASCII, so the range starts
    // at 0xC2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(at(1))) return false;
        p += 2;
        return true;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned b1 = at(1), b2 = at(2);
        // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one above
        // 0x9F would be a surrogate (ED A0 80 is U+D800).
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 < lo || b1 > hi || !cont(b2)) return false;
        if (b0 == 0xEF && b1 == 0xBF && b2 >= 0xBE) return false;  // U+FFFE, U+FFFF
        p += 3;
        return true;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned b1 = at(1);
        // The same narrowing for four bytes: 0xF0 must lead to at least U+10000, and 0xF4 to at
        // most U+10FFFF.
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (b1 < lo || b1 > hi || !cont(at(2)) || !cont(at(3))) return false;
        p += 4;
        return true;
    }
    return false;
}

// Judges the number from a character reference; raw bytes are held to the same limits by
// skipUtf8Char.
bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Steps over a name of ASCII letters, digits and . - : _ that starts with a
// letter or _; false when there is none.
bool skipName(const char*& p, const char* end) {
    if (p >= end || !(classOf(*p) & kNameStart)) return false;
    ++p;
    while (p < end && (classOf(*p) & kNameChar)) ++p;
    return true;
}

// Steps over white space; whether there was any.
bool skipSpace(const char*& p, const char* end) {
    const char* from = p;
    while (p < end && (classOf(*p) & kSpace)) ++p;
    return p != from;
}

// The names of a sheet's tags and attributes are a few letters: compared in
// line, not by a call to memcmp for each tag.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// More attributes than this on one tag: expat's check for repeated names is
// left to expat.
constexpr std::size_t kMaxAttributes = 32;
// Deeper than this: not the plain markup of a sheet.
constexpr std::size_t kMaxDepth = 64;

}  // namespace

PlainMarkupReader::Result PlainMarkupReader::read(std::string_view input, bool final) {
    final_ = final;
    const Result result = readTokens(input.data(), input.data() + input.size());
    // Must come before every return, as views left in open_ would dangle once the caller changes
    // or frees the text.
    keepOpenNames();
    // An empty document fails here too, since rootClosed_ is set only when an element closes.
    if (result == Result::Read && final && !(open_.empty() && rootClosed_)) return Result::Unsure;
    return result;
}

// The text may go once read: the names still open move to names_.
void PlainMarkupReader::keepOpenNames() {
    // Built apart from names_, because some of the views being copied may already point into it.
    std::string kept;
    for (std::string_view name : open_) kept.append(name);
    names_ = std::move(kept);
    std::size_t at = 0;
    // The views are cut only after the move, in the order of the copy: "sst" and "si" become
    // "sstsi", with views at 0 and 3.
    for (std::string_view& name : open_) {
        name = std::string_view(names_).substr(at, name.size());
        at += name.size();
    }
}

PlainMarkupReader::Result PlainMarkupReader::readTokens(const char* p, const char* end) {
    while (p < end) {
        if (*p != '<') {
            if (!text(p, end)) return Result::Unsure;
        } else if (p + 1 < end && p[1] == '/') {
            if (!endTag(p, end)) return Result::Unsure;
        } else {
            if (p + 1 < end && p[1] == 'c') {
                const Cell cell = plainCell(p, end);
                if (cell == Cell::Read) continue;
                if (cell == Cell::Stopped) return Result::Stopped;
            }
            if (!startTag(p, end)) return Result::Unsure;
        }
        if (handler_.stopped()) return Result::Stopped;
    }
    return Result::Read;
}

// The handler hears what the tags read one by one would tell it; nothing is
// read when the text is not of exactly this shape (one space before each
// attribute, names of small letters, values of name characters, a value of
// plain text), and the tags are then read one by one.
PlainMarkupReader::Cell PlainMarkupReader::plainCell(const char*& p, const char* end) {
    if (rootClosed_ || open_.empty() || open_.size() + 1 >= kMaxDepth) return Cell::NotOne;
    const char* q = p + 2;  // "<c"
    attributes_.clear();
    for (;;) {
        if (q >= end) return Cell::NotOne;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q != ' ' || attributes_.size() >= kMaxAttributes) return Cell::NotOne;
        const char* name = ++q;
        while (q < end && *q >= 'a' && *q <= 'z') ++q;
        if (q == name || end - q < 2 || q[0] != '=' || q[1] != '"') return Cell::NotOne;
        const std::string_view attr(name, static_cast<std::size_t>(q - name));
        q += 2;
        const char* value = q;
        while (q < end && (classOf(*q) & kNameChar)) ++q;
        if (q >= end || *q != '"') return Cell::NotOne;
        for (const XmlAttribute& a : attributes_)
            if (sameName(a.name, attr)) return Cell::NotOne;
        attributes_.push_back({attr, std::string_view(value, static_cast<std::size_t>(q - value))});
        ++q;
    }
    if (attributes_.empty() || end - q < 3 || q[0] != '<' || q[1] != 'v' || q[2] != '>')
        return Cell::NotOne;
    q += 3;
    const char* text = q;
    while (q < end && (classOf(*q) & kPlainText)) ++q;
    const std::string_view closing = "</v></c>";
    if (static_cast<std::size_t>(end - q) < closing.size() ||
        std::string_view(q, closing.size()) != closing)
        return Cell::NotOne;
    const int textLength = static_cast<int>(q - text);
    p = q + closing.size();

    ++handler_.depth_;
    handler_.startElement("c", attributes_);
    if (handler_.stopped()) return Cell::Stopped;
    ++handler_.depth_;
    handler_.startElement("v", {});
    if (handler_.stopped()) return Cell::Stopped;
    if (textLength > 0) {
        handler_.text(text, textLength);
        if (handler_.stopped()) return Cell::Stopped;
    }
    --handler_.depth_;
    handler_.endElement("v");
    if (handler_.stopped()) return Cell::Stopped;
    --handler_.depth_;
    handler_.endElement("c");
    return handler_.stopped() ? Cell::Stopped : Cell::Read;
}

bool PlainMarkupReader::startTag(const char*& p, const char* end) {
    if (rootClosed_ || open_.size() >= kMaxDepth) return false;
    const char* nameStart = ++p;
    if (!skipName(p, end)) return false;  // also "<!" and "<?"
    const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
    attributes_.clear();
    bool empty = false;
    for (;;) {
        const bool spaced = skipSpace(p, end);
        if (p >= end) return false;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 >= end || p[1] != '>') return false;
            p += 2;
            empty = true;
            break;
        }
        if (!spaced || attributes_.size() >= kMaxAttributes) return false;
        const char* attrName = p;
        if (!skipName(p, end)) return false;
        const std::string_view attr(attrName, static_cast<std::size_t>(p - attrName));
        for (const XmlAttribute& a : attributes_)
            if (sameName(a.name, attr)) return false;
        skipSpace(p, end);
        if (p >= end || *p != '=') return false;
        ++p;
        skipSpace(p, end);
        std::string_view value;
        if (!attributeValue(p, end, value)) return false;
        attributes_.push_back({attr, value});
    }

    const std::string_view local = localName(name);
    ++handler_.depth_;
    handler_.startElement(local, attributes_);
    if (empty && !handler_.stopped()) {
        --handler_.depth_;
        handler_.endElement(local);
        if (open_.empty()) rootClosed_ = true;
    } else {
        open_.push_back(name);
    }
    return true;
}

bool PlainMarkupReader::attributeValue(const char*& p, const char* end, std::string_view& value) {
    if (p >= end || (*p != '"' && *p != '\'')) return false;
    const char quote = *p++;
    const char* from = p;
    while (p < end && *p != quote) {
        const char c = *p;
        // The closing quote never gets here, as the loop condition tests it first; the other kind
        // of quote is plain text within the value.
        if (classOf(c) & kPlainText) {
            ++p;
        } else if (c == '>' || c == ']') {
            ++p;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            if (!skipUtf8Char(p, end)) return false;
        } else {
            // '<' is refused; '&' and the white space expat rewrites are its to read
            return false;
        }
    }
    if (p >= end) return false;
    value = std::string_view(from, static_cast<std::size_t>(p - from));
    ++p;
    return true;
}

bool PlainMarkupReader::endTag(const char*& p, const char* end) {
    p += 2;
    const char* name = p;
    if (open_.empty() || !skipName(p, end)) return false;
    const std::string_view closing(name, static_cast<std::size_t>(p - name));
    skipSpace(p, end);
    if (p >= end || *p != '>') return false;
    ++p;
    if (!sameName(closing, open_.back())) return false;
    --handler_.depth_;
    handler_.endElement(localName(closing));
    open_.pop_back();
    if (open_.empty()) rootClosed_ = true;
    return true;
}

bool PlainMarkupReader::text(const char*& p, const char* end) {
    const char* from = p;
    bool references = false;
    while (p < end && *p != '<') {
        const char c = *p;
        if (classOf(c) & kPlainText) {
            ++p;
        } else if (c == '&') {
            // Only noted here and resolved after the scan, so the handler hears nothing of a run
            // that is refused further on.
            references = true;
            ++p;
        } else if (c == '>') {
            // The length test keeps p[-2] within this run of text.
            if (p - from >= 2 && p[-1] == ']' && p[-2] == ']') return false;  // "]]>"
            ++p;
        } else if (c == ']' || c == '\t' || c == '\n') {
            ++p;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            if (!skipUtf8Char(p, end)) return false;
        } else {
            return false;  // CR, which expat rewrites, and the controls XML forbids
        }
    }
    // expat holds a ']' at the end of a chunk back (it may begin "]]>"), to
    // pass it on with the next: which a read chunk by chunk cannot mimic.
    if (p == end && !final_ && p[-1] == ']') return false;
    if (open_.empty()) {
        // Before and after the root only white space, which expat does not pass on.
        for (const char* q = from; q < p; ++q)
            if (!(classOf(*q) & kSpace)) return false;
        return true;
    }
    // The common case: the handler gets the source bytes themselves, without a copy.
    if (!references) {
        handler_.text(from, static_cast<int>(p - from));
        return true;
    }
    // The run reaches the handler in one call: "a&lt;b" is gathered as "a", "<" and "b", and
    // passed on as "a<b".
    decoded_.clear();
    for (const char* q = from; q < p;) {
        const char* amp =
            static_cast<const char*>(std::memchr(q, '&', static_cast<std::size_t>(p - q)));
        if (!amp) amp = p;
        decoded_.append(q, static_cast<std::size_t>(amp - q));
        q = amp;
        // The limit is the end of the run, not of the piece, so a reference without its ';' cannot
        // reach into the next tag.
        if (q < p && !reference(q, p, decoded_)) return false;
    }
    handler_.text(decoded_.data(), static_cast<int>(decoded_.size()));
    return true;
}

bool PlainMarkupReader::reference(const char*& p, const char* end, std::string& into) {
    ++p;  // '&'
    if (p < end && *p == '#') {
        ++p;
        const bool hex = p < end && *p == 'x';
        if (hex) ++p;
        std::uint32_t value = 0;
        const char* digits = p;
        for (; p < end && *p != ';'; ++p) {
            const char c = *p;
            std::uint32_t d;
            if (c >= '0' && c <= '9')
                d = static_cast<std::uint32_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                d = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                d = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
            value = value * (hex ? 16 : 10) + d;
            // Tested after each digit, so the next multiplication by 16 cannot overflow 32 bits,
            // however many digits follow. For "&#x41;" the value goes 4, then 4*16+1 = 65, which
            // is 'A'.
            if (value > 0x10FFFF) return false;
        }
        // Refuses a missing ';', a reference without digits such as "&#;", and characters XML
        // forbids, such as "&#0;".
        if (p >= end || p == digits || !isXmlChar(value)) return false;
        ++p;  // ';'
        appendUtf8(into, value);
        return true;
    }
    // The longest names known here have four letters, so the search for ';' gives up after a few
    // bytes instead of running through the text.
    const char* name = p;
    while (p < end && *p != ';' && p - name < 5) ++p;
    if (p >= end || *p != ';') return false;
    const std::string_view entity(name, static_cast<std::size_t>(p - name));
    ++p;
    // The result is not scanned again: "&amp;lt;" gives the text "&lt;", not "<".
    if (entity == "amp")
        into.push_back('&');
    else if (entity == "lt")
        into.push_back('<');
    else if (entity == "gt")
        into.push_back('>');
    else if (entity == "quot")
        into.push_back('"');
    else if (entity == "apos")
        into.push_back('\'');
    else
        return false;
    return true;
}

}  // namespace zor::xlsx
