// The initials a clerk types to find a name.
#include "data/text/pinyin_initials.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

TEST(PinyinInitials, HanCharactersGiveTheirFirstLetterOthersStayOrGo) {
    const struct {
        const char* text;
        const char* initials;
    } cases[] = {
        {"张三", "zs"},
        {"欧阳修", "oyx"},
        {"李 Lei 2", "llei2"},  // Latin letters and digits as they are, lower case
        {"王·芳", "wf"},        // punctuation left out
        {"", ""},
        {"\xff\xfe", ""},  // malformed UTF-8 gives nothing, and no crash
    };
    for (const auto& c : cases) EXPECT_EQ(pinyinInitials(c.text), c.initials) << c.text;
}

}  // namespace
}  // namespace zor
