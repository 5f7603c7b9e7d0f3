// The copy of the database kept before "全部删除" on the real window: put
// over zor.mdb it brings back every student; a copy that cannot be made, or
// does not read back, stops the deletion.
#include "app/data_source_connection.h"
#include "data/store/database_backup.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

class ZorlBackupTest : public ZorlTest {
  protected:
    void SetUp() override {
        ZorlTest::SetUp();
        fs::remove_all(folder());  // the copy of the day's first start
        std::vector<Row> many;
        for (int n = 0; n < 12; ++n)
            many.push_back(student("计算机系", "2023", "学生" + std::to_string(n),
                                   "41010520000506" + std::to_string(1000 + n)));
        store(many);
        before = storedColumn("身份证号");
        openWindow();
        window->show();
    }
    fs::path folder() const { return sandbox->dir() / "zor-backup"; }
    std::vector<fs::path> copies() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path());
        return out;
    }

    std::vector<Text> before;
};

TEST_F(ZorlBackupTest, TheCopyBeforeDeleteAllBringsEveryStudentBack) {
    QTest::mouseClick(button("cb_1"), Qt::LeftButton);
    ASSERT_EQ(rows().rowCount(), 12u);
    QTest::mouseClick(button("cb_12"), Qt::LeftButton);
    EXPECT_EQ(texts(), std::vector<std::string>{"全部删除成功"});
    EXPECT_TRUE(storedColumn("身份证号").empty());
    const std::vector<fs::path> made = copies();
    ASSERT_EQ(made.size(), 1u);

    // Restoring as the operator would: close zor, copy the file over zor.mdb.
    window.reset();
    db().disconnect();
    fs::copy_file(made.front(), sandbox->databasePath(), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(connectDataSource(db())) << db().SQLErrText;
    EXPECT_EQ(storedColumn("身份证号"), before);
}

// "数据校验" sets apart the listed students whose numbers fail the check: the
// save that follows deletes them from 表1, after keeping a copy.
TEST_F(ZorlBackupTest, TheSaveAfterTheCheckDeletesOnlyAfterACopy) {
    QTest::mouseClick(button("cb_1"), Qt::LeftButton);
    QTest::mouseClick(button("cb_14"), Qt::LeftButton);
    const std::size_t kept = rows().rowCount();
    ASSERT_GE(rows().deletedCount(), 10u);
    op.clear();
    QTest::mouseClick(button("cb_3"), Qt::LeftButton);
    EXPECT_EQ(texts(), std::vector<std::string>{"保存成功"});
    EXPECT_EQ(storedColumn("身份证号").size(), kept);
    ASSERT_EQ(copies().size(), 1u);
}

TEST_F(ZorlBackupTest, ACopyThatCannotBeMadeStopsDeleteAll) {
    std::ofstream(folder()) << "a file where the folder should be";
    QTest::mouseClick(button("cb_1"), Qt::LeftButton);
    QTest::mouseClick(button("cb_12"), Qt::LeftButton);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].rfind("全部删除失败\n删除 12 条已保存的学生信息之前要先备份数据库", 0), 0u)
        << texts()[0];
    EXPECT_EQ(storedColumn("身份证号"), before);
}

// A copy whose pages are damaged on their way to the disk is removed, and the
// students stay.
TEST_F(ZorlBackupTest, ACopyThatDoesNotReadBackStopsDeleteAll) {
    struct HookRemoved {
        ~HookRemoved() { setCopyWrittenHook({}); }
    } removed;
    setCopyWrittenHook([](const fs::path& copy) {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        file << std::string(fs::file_size(copy) - 4096, '\xA5');
    });
    QTest::mouseClick(button("cb_1"), Qt::LeftButton);
    QTest::mouseClick(button("cb_12"), Qt::LeftButton);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].rfind("全部删除失败\n删除 12 条已保存的学生信息之前要先备份数据库", 0), 0u)
        << texts()[0];
    EXPECT_NE(texts()[0].find("读回时不完整"), std::string::npos) << texts()[0];
    EXPECT_EQ(storedColumn("身份证号"), before);
    EXPECT_TRUE(copies().empty());
}

}  // namespace
}  // namespace zor::test
