#include "exchange/text/gb18030_decoder.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace zor {

namespace {

// A table entry: the character's UTF-8 bytes, first byte lowest; 0 for a
// code that stands for no character. The first byte tells the length.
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

std::size_t lengthOf(Utf8Code code) {
    const auto first = code & 0xFF;
    return first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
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
            twoByte_[static_cast<unsigned char>(code[0]) << 8 |
                     static_cast<unsigned char>(code[1])] = lookUp(cd, code, 2);
        }
        for (std::size_t i = 0; i < kFourByteBmp; ++i) {
            const char code[4] = {
                static_cast<char>(0x81 + i / 12600), static_cast<char>(0x30 + i / 1260 % 10),
                static_cast<char>(0x81 + i / 10 % 126), static_cast<char>(0x30 + i % 10)};
            fourByte_[i] = lookUp(cd, code, 4);
        }
        iconv_close(cd);
    }
    // By the two bytes (lead << 8 | trail); 0 for anything else, four-byte leads too.
    Utf8Code twoByte(unsigned first, unsigned second) const {
        return twoByte_[first << 8 | second];
    }
    Utf8Code fourByte(std::size_t i) const { return fourByte_[i]; }

  private:
    static Utf8Code lookUp(iconv_t cd, const char* code, std::size_t size) {
        char* in = const_cast<char*>(code);
        unsigned char out[8];
        char* o = reinterpret_cast<char*>(out);
        std::size_t inLeft = size, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) ||
            sizeof out - outLeft != 4)
            return 0;
        const char32_t cp =
            static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        return cp == 0 ? 0 : encode(cp);
    }

    std::vector<Utf8Code> twoByte_, fourByte_;
};

const Tables& tables() {
    static const Tables t;
    return t;
}

bool inRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

}  // namespace

char* decodeGb18030(const char* in, std::size_t n, char* o) {
    const Tables& t = tables();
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
        const unsigned char b1 = p[0];
        if (b1 < 0x80) {
            *o++ = static_cast<char>(b1);
            ++p;
            continue;
        }
        if (end - p < 2) return nullptr;
        const unsigned char b2 = p[1];
        Utf8Code code = t.twoByte(b1, b2);
        if (code != 0) {
            p += 2;
        } else if (inRange(b1, 0x81, 0xFE) && inRange(b2, 0x30, 0x39) && end - p >= 4 &&
                   inRange(p[2], 0x81, 0xFE) && inRange(p[3], 0x30, 0x39)) {
            const std::uint32_t linear =
                ((static_cast<std::uint32_t>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 +
                 static_cast<std::uint32_t>(p[2] - 0x81)) *
                    10 +
                static_cast<std::uint32_t>(p[3] - 0x30);
            p += 4;
            if (linear < kFourByteBmp) {
                code = t.fourByte(linear);
            } else if (linear >= kSupplementaryStart && linear - kSupplementaryStart <= 0xFFFFF) {
                code = encode(0x10000 + (linear - kSupplementaryStart));
            }
        }
        if (code == 0) return nullptr;
        // Four bytes written, as many kept: the spare ones are overwritten next.
        std::memcpy(o, &code, 4);
        o += lengthOf(code);
    }
    return o;
}

}  // namespace zor
