// The first look at a text file: UTF-8 or not, NULs and line feeds, by the
// 32-byte vectors and a character at a time, at every place in a block.
#include "exchange/text/text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zor {
namespace {

void expectScan(const std::string& text, bool utf8, bool nul, std::size_t newlines,
                const std::string& what) {
    for (const bool wide : {true, false}) {
        if (wide && !wideScanAvailable()) continue;
        const TextScan scan = wide ? scanText(text, nullptr) : scanTextBytewise(text, nullptr);
        const std::string how = what + (wide ? " (wide)" : " (bytewise)");
        EXPECT_EQ(scan.utf8, utf8) << how;
        EXPECT_EQ(scan.nul, nul) << how;
        if (!nul) {
            EXPECT_EQ(scan.newlines, newlines) << how;
        }
    }
}

std::string hex(const std::string& bytes) {
    std::string out;
    for (const unsigned char b : bytes)
        out += "0123456789ABCDEF"[b >> 4], out += "0123456789ABCDEF"[b & 15];
    return out;
}

// Each sequence at every offset of two blocks, between ASCII and at the very
// end of the text, where a cut-off character has nothing after it.
TEST(TextScan, EverySequenceAtEveryOffset) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"\xC3\xA9", true},
        {"\xE4\xB8\xAD", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xEF\xBF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xEE\x80\x80", true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xF0\x90\x80\x80", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},
        {"\xBF", false},
        {"\xC3", false},
        {"\xE4\xB8", false},
        {"\xF0\x9F\x98", false},
        {"\xE4\x41\x42", false},
        {"\xC3\xA9\xA9", false},
        {"\xCF\xB5\xC4\xEA", false},
        {"\xF0\x9F\x98\x80\x80", false},
    };
    for (const auto& c : cases) {
        for (std::size_t offset = 0; offset <= 70; ++offset) {
            const std::string before(offset, 'a');
            expectScan(before + c.bytes + "b\n" + std::string(40, 'b') + "\n", c.valid, false, 2,
                       hex(c.bytes) + " at " + std::to_string(offset));
            // Cut after its first byte, or at the end of the text.
            if (c.valid && c.bytes.size() > 1)
                expectScan(before + c.bytes.substr(0, c.bytes.size() - 1), false, false, 0,
                           hex(c.bytes) + " cut at the end, at " + std::to_string(offset));
            expectScan(before + c.bytes, c.valid, false, 0,
                       hex(c.bytes) + " ending the text at " + std::to_string(offset));
        }
    }
}

TEST(TextScan, NulsAndLineFeedsAnywhere) {
    for (std::size_t at = 0; at < 100; ++at) {
        std::string text = std::string(100, 'x') + "中文";
        text[at] = '\0';
        expectScan(text, true, true, 0, "NUL at " + std::to_string(at));
        text[at] = '\n';
        expectScan(text, true, false, 1, "line feed at " + std::to_string(at));
    }
    expectScan(std::string(10000, '\n'), true, false, 10000, "only line feeds");
    // A byte one above the line feed right after one is no line feed.
    expectScan("\n\v\n\v\n\v\n\v\n\v\n\v\n\v\n\v", true, false, 8, "line feeds and vertical tabs");
    expectScan("\n\v\n\v\n\v\n\v\xCF", false, false, 4, "the same before a stray byte");
    expectScan("", true, false, 0, "nothing");
    for (const bool wide : {true, false}) {
        if (wide && !wideScanAvailable()) continue;
        const TextScan scan =
            wide ? scanText({}, nullptr) : scanTextBytewise(std::string_view{}, nullptr);
        EXPECT_TRUE(scan.utf8 && !scan.nul && scan.newlines == 0) << "no data, wide " << wide;
    }
}

// Random mixes of ASCII, characters and stray bytes: both ways agree.
TEST(TextScan, WideAndBytewiseAgree) {
    if (!wideScanAvailable()) GTEST_SKIP() << "no AVX2 here";
    const std::string pieces[] = {
        "a",    "\n",   "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", std::string(1, '\0'),
        "\x80", "\xE4", "\xF4\x90", "\xED\xA0"};
    std::mt19937 random(14);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            const auto pick = random() % 100;
            // Mostly valid, so that a stray byte is rare and the rest is checked too.
            text += pieces[pick < 40 ? 0 : pick < 50 ? 1 : pick < 97 ? 2 + pick % 3 : 5 + pick % 5];
        }
        const TextScan wide = scanText(text, nullptr);
        const TextScan bytewise = scanTextBytewise(text, nullptr);
        ASSERT_EQ(wide.utf8, bytewise.utf8) << hex(text);
        ASSERT_EQ(wide.nul, bytewise.nul) << hex(text);
        ASSERT_EQ(wide.newlines, bytewise.newlines) << hex(text);
    }
}

// Text that is no UTF-8 is still looked at to its end, for NULs and lines.
TEST(TextScan, LineFeedsOfOtherEncodings) {
    expectScan(std::string(1, '\xCF') + std::string(10000, '\n'), false, false, 10000,
               "line feeds after a stray byte");
    for (std::size_t at = 1; at < 5000; at += at < 70 ? 1 : 997) {
        std::string text(5000, '\xCF');
        text[at] = '\n';
        expectScan(text, false, false, 1, "line feed at " + std::to_string(at));
        text[at] = '\0';
        expectScan(text, false, true, 0, "NUL at " + std::to_string(at));
    }
}

}  // namespace
}  // namespace zor
