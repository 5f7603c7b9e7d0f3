#include "exchange/text/gb18030_decoder.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace zor {

namespace {

// A character's UTF-8 bytes, first byte lowest.
using Utf8Code = std::uint32_t;
constexpr std::size_t kTwoByteCodes = 126 * 190;       // lead 81..FE, trail 40..7E and 80..FE
constexpr std::size_t kFourByteBmp = 39420;            // 81308130 .. 8431A439
constexpr std::uint32_t kSupplementaryStart = 189000;  // the linear index of 90308130

Utf8Code encode(char32_t cp) {
    if (cp < 0x80) return cp;
    if (cp < 0x800) return (0x80 | (cp & 0x3F)) << 8 | (0xC0 | cp >> 6);
    if (cp < 0x10000)
        return (0x80 | (cp & 0x3F)) << 16 | (0x80 | (cp >> 6 & 0x3F)) << 8 | (0xE0 | cp >> 12);
    return (0x80 | (cp & 0x3F)) << 24 | (0x80 | (cp >> 6 & 0x3F)) << 16 |
           (0x80 | (cp >> 12 & 0x3F)) << 8 | (0xF0 | cp >> 18);
}

// A table entry: a character of the BMP as its UTF-8 bytes with their count
// in the top byte, so that a code costs one look-up; 0 for a code that
// stands for no character (or, never seen, one beyond the BMP).
using Entry = std::uint32_t;
constexpr std::size_t kLengthShift = 24;

Entry entryOf(char32_t cp) {
    if (cp == 0 || cp >= 0x10000) return 0;
    const std::uint32_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
    return encode(cp) | length << kLengthShift;
}

class Tables {
  public:
    Tables() : twoByte_(0x10000, 0), fourByte_(kFourByteBmp, 0) {
        iconv_t cd = iconv_open("UTF-32LE", "GB18030");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (std::size_t i = 0; i < kTwoByteCodes; ++i) {
            const auto trail = static_cast<unsigned>(i % 190);
            const char code[2] = {static_cast<char>(0x81 + i / 190),
                                  static_cast<char>(trail < 63 ? 0x40 + trail : 0x80 + trail - 63)};
            const auto index = static_cast<std::uint16_t>(static_cast<unsigned char>(code[0]) << 8 |
                                                          static_cast<unsigned char>(code[1]));
            const char32_t cp = lookUp(cd, code, 2);
            twoByte_[index] = entryOf(cp);
            if (cp >= 0x10000) twoByteBeyondBmp_.push_back({index, encode(cp)});
        }
        for (std::size_t i = 0; i < kFourByteBmp; ++i) {
            const char code[4] = {
                static_cast<char>(0x81 + i / 12600), static_cast<char>(0x30 + i / 1260 % 10),
                static_cast<char>(0x81 + i / 10 % 126), static_cast<char>(0x30 + i % 10)};
            fourByte_[i] = entryOf(lookUp(cd, code, 4));
        }
        iconv_close(cd);
    }
    // By the two bytes (lead << 8 | trail); 0 for anything else, four-byte leads too.
    const Entry* twoByte() const { return twoByte_.data(); }
    Entry fourByte(std::size_t i) const { return fourByte_[i]; }
    // The UTF-8 of a two-byte code beyond the BMP; 0 for none.
    Utf8Code twoByteBeyondBmp(std::uint16_t index) const {
        for (const auto& [code, utf8] : twoByteBeyondBmp_)
            if (code == index) return utf8;
        return 0;
    }

  private:
    // The code point, 0 for none.
    static char32_t lookUp(iconv_t cd, const char* code, std::size_t size) {
        char* in = const_cast<char*>(code);
        unsigned char out[8];
        char* o = reinterpret_cast<char*>(out);
        std::size_t inLeft = size, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) ||
            sizeof out - outLeft != 4)
            return 0;
        return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }

    std::vector<Entry> twoByte_, fourByte_;
    std::vector<std::pair<std::uint16_t, Utf8Code>> twoByteBeyondBmp_;
};

const Tables& tables() {
    static const Tables t;
    return t;
}

bool inRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

}  // namespace

char* decodeGb18030(const char* in, std::size_t n, char* o) {
    const Tables& t = tables();
    const Entry* const twoByte = t.twoByte();
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* end = p + n;
    while (p < end) {
        // Runs of ASCII go across as they are, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull) break;
            std::memcpy(o, p, 8);
            o += 8;
            p += 8;
        }
        if (p == end) break;
        if (p[0] < 0x80) {
            *o++ = static_cast<char>(*p++);
            continue;
        }
        // Runs of two-byte codes, one look-up each. Four bytes written, as
        // many as the entry counts kept: the others are overwritten next.
        while (end - p >= 2) {
            const Entry entry = twoByte[p[0] << 8 | p[1]];
            if (entry == 0) break;
            std::memcpy(o, &entry, 4);
            o += entry >> kLengthShift;
            p += 2;
        }
        if (p == end || p[0] < 0x80) continue;
        if (end - p < 2) return nullptr;
        const unsigned char b1 = p[0], b2 = p[1];
        Utf8Code code = 0;
        std::size_t length = 4;
        if (inRange(b2, 0x30, 0x39)) {
            if (!inRange(b1, 0x81, 0xFE) || end - p < 4 || !inRange(p[2], 0x81, 0xFE) ||
                !inRange(p[3], 0x30, 0x39))
                return nullptr;
            const std::uint32_t linear =
                ((static_cast<std::uint32_t>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 +
                 static_cast<std::uint32_t>(p[2] - 0x81)) *
                    10 +
                static_cast<std::uint32_t>(p[3] - 0x30);
            p += 4;
            if (linear < kFourByteBmp) {
                const Entry entry = t.fourByte(linear);
                code = entry & 0xFFFFFF;
                length = entry >> kLengthShift;
            } else if (linear >= kSupplementaryStart && linear - kSupplementaryStart <= 0xFFFFF) {
                code = encode(0x10000 + (linear - kSupplementaryStart));
            }
        } else {
            code = t.twoByteBeyondBmp(static_cast<std::uint16_t>(b1 << 8 | b2));
            p += 2;
        }
        if (code == 0) return nullptr;
        std::memcpy(o, &code, 4);
        o += length;
    }
    return o;
}

bool namesGb18030Family(std::string_view charset) {
    return charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "x-gbk" ||
           charset == "cp936" || charset == "euc-cn";
}

}  // namespace zor
