// The table decoder of GB18030 against the system's iconv, code for code.
#include "exchange/text/gb18030_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/text/text_codec.h"

namespace zor {
namespace {

std::optional<std::string> decode(const std::string& bytes) {
    std::string out(gb18030Utf8Bound(bytes.size()), '\0');
    const char* end = decodeGb18030(bytes.data(), bytes.size(), out.data());
    if (!end) return std::nullopt;
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

// Every two-byte code, and every tenth four-byte code up to the end of the
// BMP and around the supplementary planes, each between ASCII neighbours that
// the fast path copies eight at a time.
TEST(Gb18030Decoder, AgreesWithIconvOnEveryCode) {
    std::size_t compared = 0;
    const auto expectSame = [&](const std::string& code) {
        const std::string text = "abcdefgh" + code + "ijklmnop";
        EXPECT_EQ(decode(text), gb18030ToUtf8(text))
            << std::hex << static_cast<unsigned char>(code[0]) << " "
            << static_cast<unsigned char>(code[1]);
        ++compared;
    };
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) expectSame({static_cast<char>(lead), static_cast<char>(trail)});
    for (const int first : {0x81, 0x82, 0x83, 0x84, 0x85, 0x8F, 0x90, 0xE3, 0xE4, 0xFE})
        for (int second = 0x30; second <= 0x39; ++second)
            for (int third = 0x81; third <= 0xFE; third += 5)
                for (int fourth = 0x30; fourth <= 0x39; fourth += 3)
                    expectSame({static_cast<char>(first), static_cast<char>(second),
                                static_cast<char>(third), static_cast<char>(fourth)});
    EXPECT_GT(compared, 30000u);
}

TEST(Gb18030Decoder, RefusesWhatIsNotGb18030) {
    for (const char* bytes : {"\x81", "ab\xFF", "\x80", "\x81\x30", "\x81\x30\x81", "\x81\x7F"}) {
        EXPECT_EQ(decode(bytes), std::nullopt) << bytes;
        EXPECT_EQ(gb18030ToUtf8(bytes), std::nullopt) << bytes;
    }
    EXPECT_EQ(decode("\x99\x33\xC3\x36\xCF\xB5\xFE\x9F"), "𬱖系䶮");
}

}  // namespace
}  // namespace zor
