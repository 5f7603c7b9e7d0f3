// The copy of the database kept before "全部删除" on the real window: put
// over zor.mdb it brings back every student; a copy that cannot be made
// stops the deletion.
#include "app/data_source_connection.h"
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

TEST_F(ZorlBackupTest, ACopyThatCannotBeMadeStopsDeleteAll) {
    std::ofstream(folder()) << "a file where the folder should be";
    QTest::mouseClick(button("cb_1"), Qt::LeftButton);
    QTest::mouseClick(button("cb_12"), Qt::LeftButton);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].rfind("全部删除失败\n删除 12 条已保存的学生信息之前要先备份数据库", 0), 0u)
        << texts()[0];
    EXPECT_EQ(storedColumn("身份证号"), before);
}

}  // namespace
}  // namespace zor::test
