/*
 * Converts whole texts between encodings through iconv and handles UTF-8 by hand where single
 * characters matter. decodeUtf8At is the base of both the validity check and the GBK length count;
 * the count also asks a table of GBK's characters, built at its first use and read-only
 * afterwards. decodeUtf8OrGb18030 ties the two halves together by trying UTF-8, then GB18030, then
 * a plain ASCII rescue.
 */
#include "data/text/text_codec.h"

#include <iconv.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <memory>
#include <mutex>

namespace zor {

namespace {

// Lets a unique_ptr close the descriptor on each way out of convert.
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

std::optional<std::string> convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::unique_ptr<void, IconvCloser> guard(cd);
    std::string out;
    // A first guess only, as the loop grows it; the 16 keeps the size above zero for empty input,
    // so doubling makes room.
    out.resize(in.size() * 2 + 16);
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t done = 0;
    while (true) {
        // Worked out anew on each pass because resize may move the buffer. iconv has already
        // advanced inp and inLeft, so the next call goes on where the last one stopped.
        char* outp = out.data() + done;
        std::size_t outLeft = out.size() - done;
        const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        done = out.size() - outLeft;
        if (r != static_cast<std::size_t>(-1)) break;
        // E2BIG means only that the output is full; any other error is malformed or cut-off input,
        // and the partial result is dropped.
        if (errno != E2BIG) return std::nullopt;
        out.resize(out.size() * 2);
    }
    out.resize(done);
    return out;
}

// Which BMP characters GBK encodes, worked out once with iconv.
class GbkCoverage {
  public:
    GbkCoverage() {
        iconv_t cd = iconv_open("GBK", "UTF-32LE");
        // The set then stays empty, and gbkByteLength counts 1 for each non-ASCII character.
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        // Starts past ASCII, so encodes() answers false for it; gbkByteLength counts ASCII before
        // asking.
        for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            // The bytes are laid out low first to match UTF-32LE whatever the host's order; below
            // 0x10000 the upper two are zero.
            char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), 0, 0};
            char out[8];
            char* ip = in;
            char* op = out;
            std::size_t il = 4, ol = sizeof out;
            // Returns the descriptor to its initial state, so that a character that failed cannot
            // affect the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
                sizeof out - ol == 2)
                encodable_.set(cp);
        }
        iconv_close(cd);
    }
    bool encodes(char32_t cp) const { return cp < 0x10000 && encodable_.test(cp); }

  private:
    std::bitset<0x10000> encodable_;
};

const GbkCoverage& gbkCoverage() {
    static const GbkCoverage coverage;
    return coverage;
}

}  // namespace

// The lead byte gives the length and the top bits, and each further byte adds six: E5 BC A0 goes
// 0x5, 0x17C, 0x5F20. `i` must be inside `s`, and `cp` may hold a partial value when 0 is
// returned.
std::size_t decodeUtf8At(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` is the smallest code point that needs `len` bytes, which rejects overlong forms: C0 80
    // decodes to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool isValidUtf8(std::string_view s) {
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = decodeUtf8At(s, i, cp);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::size_t gbkByteLength(std::string_view s) {
    std::size_t bytes = 0;
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++bytes, ++i;
            continue;
        }
        const std::size_t n = decodeUtf8At(s, i, cp);
        // Moves on by one byte only, so that a valid character right after a bad byte is still
        // recognised.
        if (!n) {
            ++bytes, ++i;
            continue;
        }
        bytes += gbkCoverage().encodes(cp) ? 2 : 1;
        i += n;
    }
    return bytes;
}

std::optional<std::string> gb18030ToUtf8(std::string_view bytes) {
    return convert("UTF-8", "GB18030", bytes);
}

std::optional<std::string> utf8ToGb18030(std::string_view utf8) {
    return convert("GB18030", "UTF-8", utf8);
}

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    return convert("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE", bytes);
}

std::string decodeUtf8OrGb18030(std::string_view bytes) {
    // UTF-8 is tested first because its bytes may also pass as GB18030 and come out as other
    // characters.
    if (isValidUtf8(bytes)) return std::string(bytes);
    if (auto s = gb18030ToUtf8(bytes)) return *std::move(s);
    // Not even GB18030: keep what can be kept rather than lose the text.
    std::string out;
    for (unsigned char c : bytes) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace zor
