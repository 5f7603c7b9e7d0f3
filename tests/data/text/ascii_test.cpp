// ASCII letter case, as profile names, connection string keys and cell
// references compare.
#include "data/text/ascii.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

TEST(AsciiCase, OnlyAsciiLettersFold) {
    EXPECT_TRUE(equalsIgnoringAsciiCase("tavikon.INI", "TAVIKON.ini"));
    EXPECT_TRUE(equalsIgnoringAsciiCase("配置configer", "配置CONFIGER"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("É", "é"));  // U+00C9, U+00E9: other bytes
    EXPECT_FALSE(equalsIgnoringAsciiCase("uid", "uid "));
    // The characters right beside the letters stay as they are.
    for (char c : {'@', '[', '`', '{', '\x80', '\xC3'}) {
        EXPECT_EQ(asciiLower(c), c);
        EXPECT_EQ(asciiUpper(c), c);
    }
    EXPECT_EQ(asciiLower('Z'), 'z');
    EXPECT_EQ(asciiUpper('a'), 'A');
}

}  // namespace
}  // namespace zor
