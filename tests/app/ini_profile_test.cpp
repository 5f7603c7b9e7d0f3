// Reading "tavikon.INI" the way the Windows profile functions read it.
#include "app/ini_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "data/text/text_codec.h"

namespace zor {
namespace {

TEST(ProfileValue, ReadsLikeTheWindowsProfileFunctions) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"plain", "[configer]\nxi=计算机系\n", "计算机系"},
        {"names in any case", "[CONFIGER]\nXI=数学系\n", "数学系"},
        {"spaces around names and value", "  [ configer ]  \r\n  xi  =  物理系  \r\n", "物理系"},
        {"quotes taken off", "[configer]\nxi=\" 化学系 \"\n", " 化学系 "},
        {"byte order mark", "\xEF\xBB\xBF[configer]\nxi=外语系\n", "外语系"},
        {"first key wins", "[configer]\nxi=一\nxi=二\n", "一"},
        {"first section wins", "[configer]\nnianji=1\n[configer]\nxi=二\n", "<none>"},
        {"comment lines skipped", "[configer]\n;xi=注释\nxi=真\n", "真"},
        {"empty value", "[configer]\nxi=\n", ""},
        {"key in another section", "[other]\nxi=别处\n", "<none>"},
        {"no section", "xi=无节\n", "<none>"},
        {"longer key", "[configer]\nxi2=不是\n", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileValue(c.text, "configer", "xi", "<none>"), c.expected) << c.name;
}

TEST(ProfileString, FindsTheFileInAnyCaseAndDecodesGbk) {
    // mkdtemp writes the folder's name over the X's, so the pattern must be a writable array and
    // dir is built after the call.
    char pattern[] = "/tmp/zor-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir(pattern);
    EXPECT_TRUE(findProfileFile(dir, "tavikon.INI").empty());
    // The empty path of a failed search goes straight into the read, which must then answer with
    // the default.
    EXPECT_EQ(profileString(findProfileFile(dir, "tavikon.INI"), "configer", "xi", ""), "");

    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // search.
    std::ofstream(dir / "TAVIKON.ini", std::ios::binary)
        << *utf8ToGb18030("[configer]\nxi=计算机系\nnianji=2023级\n");
    const auto file = findProfileFile(dir, "tavikon.INI");
    EXPECT_EQ(file.filename(), "TAVIKON.ini");
    EXPECT_EQ(profileString(file, "configer", "xi", ""), "计算机系");
    EXPECT_EQ(profileString(file, "configer", "nianji", ""), "2023级");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zor
