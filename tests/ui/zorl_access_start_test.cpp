// The window program started in a folder whose zor.mdb is an Access database
// of the earlier installation: the operator is asked whether to convert it;
// 是 converts and opens the main window on the students taken over, 否 ends
// the run touching nothing. And "导入文件" reads Access files like workbooks.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "app/connlocaldb.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"
#include "data/text/date.h"
#include "support/legacy_databases.h"
#include "support/odbc_sandbox.h"
#include "support/scripted_operator.h"
#include "ui/zorl_window.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;
std::string readFile(const fs::path& p) { return fileBytes(p); }

// Drops the hyphens of the ISO day, so 2024-03-05 gives 20240305, the form used in the names of
// the files set aside.
std::string compactToday() {
    std::string day = formatIsoDay(localToday());
    std::erase(day, '-');
    return day;
}

// Sorted because directory iteration has no fixed order. Only paths are listed, so a changed
// content does not show here.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with an Access file lying where the program expects its own database, and keeps
// that file's bytes in original for comparison.
class AccessAtStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZOR_NEED_LEGACY_DATABASES();
        ASSERT_TRUE(sandbox.provisionAndConnect(first));
        // The connection is closed before the file underneath it is overwritten.
        first.disconnect();
        original = readFile(legacyDatabase("zor-legacy-small.mdb"));
        // The temporary stream is closed at the end of the statement, so the whole file is on disk
        // before a test opens it.
        std::ofstream(sandbox.databasePath(), std::ios::binary | std::ios::trunc) << original;
    }
    // Where the Access file is expected after a conversion, under the name the question announces.
    fs::path kept() const { return sandbox.dir() / ("zor-access-" + compactToday() + ".mdb"); }
    std::string question() const {
        return "发现旧版数据库 zor.mdb（Access 格式，20 名学生）。是否转换为新格式？原文件将保留为 "
               "zor-access-" +
               compactToday() + ".mdb";
    }

    // Members are destroyed in reverse order of declaration, so this one has to stay above the
    // sandbox.
    Transaction first;  // outlives the sandbox, which disconnects it
    OdbcSandbox sandbox;
    std::string original;
};

TEST_F(AccessAtStartTest, YesConvertsAndTheWindowListsTheStudentsTakenOver) {
    ScriptedOperator op;
    // The answer is set beforehand because connlocaldb asks its question during the call.
    op.setNextAnswer(true);
    Transaction sqlca;
    ASSERT_EQ(connlocaldb(sqlca, op), 0) << sqlca.SQLErrText;
    // Guards the two indexed reads below; a conversion shows the question first and the result
    // second.
    ASSERT_GE(op.shown().size(), 2u) << op.texts().front();
    EXPECT_EQ(op.shown()[0], (ScriptedOperator::Shown{"提示", question(), true}));
    const fs::path setAside = sandbox.dir() / ("zor-access-erroneous-" + compactToday() + ".xlsx");
    // The 11 taken over and the 9 set aside add up to the 20 students named in the question.
    EXPECT_EQ(op.shown()[1].text,
              "转换完成。已转入 11 名学生，9 名学生的信息有误未转入（连同原因写在 " +
                  setAside.string() + "）；新增 4 个系。原文件保留为 " +
                  kept().filename().string() + "。");
    EXPECT_EQ(readFile(kept()), original);
    EXPECT_TRUE(fs::exists(setAside));

    ZorlWindow window(op, sqlca);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cb_1")), Qt::LeftButton);
    const RowBuffer& rows = window.entryView().rows();
    ASSERT_EQ(rows.rowCount(), 11u);
    bool sawName = false;
    // Searches every row, so the listing order does not matter. The name ends in a character
    // beyond U+FFFF, four bytes in UTF-8, which must survive the conversion and the store.
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        sawName = sawName || rows.get(r, col::kName) == TextView("张华\U0002CC56");
    EXPECT_TRUE(sawName);
}

TEST_F(AccessAtStartTest, NoEndsTheRunTouchingNothing) {
    const std::vector<std::string> before = listing(sandbox.dir());
    ScriptedOperator op;
    op.setNextAnswer(false);
    Transaction sqlca;
    // Refusal returns 1, where a finished conversion returns 0.
    EXPECT_EQ(connlocaldb(sqlca, op), 1);
    EXPECT_EQ(op.shown(), (std::vector<ScriptedOperator::Shown>{{"提示", question(), true}}));
    EXPECT_EQ(readFile(sandbox.databasePath()), original);
    // Together with the byte comparison above: zor.mdb is unchanged, and no file was added,
    // renamed or removed.
    EXPECT_EQ(listing(sandbox.dir()), before);
}

// The program itself, unattended (it answers 是), converts and opens its window.
TEST_F(AccessAtStartTest, TheProgramConvertsAndStarts) {
    const fs::path pictures = sandbox.dir() / "pictures";
    fs::create_directory(pictures);
    const fs::path zor = fs::path(ZOR_CLI_PATH).parent_path() / "zor";
    // The program runs inside the sandbox so that it finds the zor.mdb there, and draws offscreen,
    // so no display is needed. If it hangs, timeout ends it after 60 seconds with status 124,
    // which fails the exit check. Both output streams go to start.log.
    const std::string command =
        "cd '" + sandbox.dir().string() + "' && QT_QPA_PLATFORM=offscreen ZOR_SCREENSHOT_DIR='" +
        pictures.string() + "' timeout 60 '" + zor.string() + "' >start.log 2>&1";
    // system() returns a wait status, so WIFEXITED has to hold before WEXITSTATUS means anything.
    const int status = std::system(command.c_str());
    const std::string log = readFile(sandbox.dir() / "start.log");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find(question()), std::string::npos) << log;
    EXPECT_NE(log.find("转换完成。已转入 11 名学生"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(pictures / "zorl.png")) << log;
    EXPECT_EQ(readFile(kept()), original);
}

TEST_F(AccessAtStartTest, ImportFileReadsAnAccessDatabaseAsItIsStored) {
    ScriptedOperator op;
    Transaction& sqlca = first;
    // SetUp left the Access file at this path; it has to go before a fresh store is provisioned
    // there.
    fs::remove(sandbox.databasePath());  // a store of our own again
    ASSERT_TRUE(sandbox.provisionAndConnect(sqlca)) << sqlca.SQLErrText;
    const fs::path old = sandbox.dir() / "old.accdb";
    std::ofstream(old, std::ios::binary) << readFile(legacyDatabase("zor-legacy-small.accdb"));
    ZorlWindow window(op, sqlca);
    window.show();
    op.setNextFileName(old.string());
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cb_9")), Qt::LeftButton);
    const RowBuffer& rows = window.entryView().rows();
    // All 20 students arrive, including those a conversion would set aside, because the import
    // does not check them. The message text is read only if there is one.
    ASSERT_EQ(rows.rowCount(), 20u) << (op.texts().empty() ? "" : op.texts().front());
    EXPECT_EQ(rows.get(8, col::kName), TextView("张华\U0002CC56"));
    EXPECT_EQ(rows.get(19, col::kName), TextView(""));  // an empty text, not NULL
    // A default TextView stands for NULL, so a missing date stays distinct from the empty name
    // above.
    EXPECT_EQ(rows.get(17, col::kBirthDate), TextView());
    // Nothing unsaved was in the window, so the import asks nothing, and success is not announced.
    EXPECT_TRUE(op.shown().empty());
}

}  // namespace
}  // namespace zor::test
