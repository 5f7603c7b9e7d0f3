// A database that can be read but takes no writes (its file and folder are
// read-only): the window says so in its title for as long as it is open, and a
// save it refuses leaves "保存" enabled for when the database takes writes again.
// (A file of its own: the test gives up the power of root to ignore permissions.)
#include <filesystem>

#include "support/file_access.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

class ZorlReadOnlyTest : public ZorlTest {
  protected:
    void TearDown() override {
        window.reset();
        // The owner may give the permissions back without any power of root.
        fs::permissions(sandbox->dir(), fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(sandbox->dir() / "zor.mdb", fs::perms::owner_write, fs::perm_options::add);
        ZorlTest::TearDown();
    }
};

TEST_F(ZorlReadOnlyTest, TheTitleSaysReadOnlyAndASaveKeepsSaveEnabled) {
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(sandbox->dir() / "zor.mdb", readOnly);
    fs::permissions(sandbox->dir(), readOnly | fs::perms::owner_exec | fs::perms::group_exec |
                                        fs::perms::others_exec);
    ASSERT_TRUE(dropPermissionOverride());

    ZorlWindow& w = openWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("学生信息采集（只读）"));
    fill(0, student("数学系", "2023", "李四", kId2));
    w.enableSaveAfterCheck();
    button("cb_3")->click();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_TRUE(texts()[0].starts_with("保存失败")) << texts()[0];
    EXPECT_TRUE(button("cb_3")->isEnabled());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("学生信息采集（只读）"));
}

// A database that takes writes: the plain title.
TEST_F(ZorlReadOnlyTest, AWritableDatabaseKeepsThePlainTitle) {
    EXPECT_EQ(openWindow().windowTitle(), QStringLiteral("学生信息采集"));
}

}  // namespace
}  // namespace zor::test
