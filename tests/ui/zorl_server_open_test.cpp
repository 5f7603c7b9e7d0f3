// The window program on a data source that names the shared PostgreSQL
// server: the start opens the main window at once (no provisioning, no restart),
// and the window lists and saves on the server what another desk sees.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "app/connlocaldb.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "support/odbc_sandbox.h"
#include "support/postgres_server.h"
#include "support/scripted_operator.h"
#include "support/store_fixture.h"
#include "support/student_row.h"
#include "ui/zorl_window.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZorlOnServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZOR_REQUIRE_POSTGRES(found);
        server = found;
        std::string error;
        ASSERT_TRUE(pointAtServer(*server, error)) << error;
        ini = readFile(sandbox.odbcIni());
    }

    OdbcSandbox sandbox;
    PostgresServer* server = nullptr;
    std::string ini;
};

TEST_F(ZorlOnServerTest, OpensTheMainWindowAndSharesTheRowsWithAnotherDesk) {
    ScriptedOperator op;
    Transaction sqlca;
    ASSERT_EQ(connlocaldb(sqlca, op), 0) << sqlca.SQLErrText;
    EXPECT_TRUE(op.shown().empty());

    // Another desk stores a student meanwhile.
    Transaction other;
    ScriptedOperator otherOp;
    ASSERT_EQ(connlocaldb(other, otherOp), 0);
    DataView entry(viewD3());
    entry.setTransObject(other);
    entry.rows().appendRows({test::studentRow({{col::kName, "李四"},
                                               {col::kSex, "2"},
                                               {col::kPeopleId, "410105200102030025"},
                                               {col::kBirthDate, "2001-02-03"}})});
    ASSERT_EQ(entry.update(), 1) << other.SQLErrText;

    ZorlWindow window(op, sqlca);
    window.show();
    QPushButton* listAll = window.findChild<QPushButton*>(QStringLiteral("cb_1"));  // 查询全部
    ASSERT_NE(listAll, nullptr);
    QTest::mouseClick(listAll, Qt::LeftButton);
    ASSERT_EQ(window.entryView().rows().rowCount(), 1u);
    EXPECT_EQ(window.entryView().rows().get(0, col::kName), TextView("李四"));
    EXPECT_TRUE(op.shown().empty()) << op.texts().front();
    EXPECT_EQ(readFile(sandbox.odbcIni()), ini);
    EXPECT_FALSE(fs::exists(sandbox.databasePath()));
}

// The program itself, started as an operator starts it, on the offscreen
// platform: it pictures its windows and ends (the unattended mode of
// tools/screenshot.sh), saying nothing of a local database.
TEST_F(ZorlOnServerTest, TheProgramStartsWithoutARestart) {
    const fs::path pictures = sandbox.dir() / "pictures";
    fs::create_directory(pictures);
    const fs::path zor = fs::path(ZOR_CLI_PATH).parent_path() / "zor";
    const std::string command =
        "cd '" + sandbox.dir().string() + "' && XDG_CONFIG_HOME='" + sandbox.dir().string() +
        "/config' QT_QPA_PLATFORM=offscreen ZOR_SCREENSHOT_DIR='" + pictures.string() +
        "' timeout 60 '" + zor.string() + "' >start.log 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = readFile(sandbox.dir() / "start.log");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_TRUE(fs::exists(pictures / "zorl.png")) << log;
    EXPECT_EQ(log.find("ODBC设置提示"), std::string::npos) << log;
    EXPECT_EQ(log.find("重新启动"), std::string::npos) << log;
    EXPECT_EQ(readFile(sandbox.odbcIni()), ini);
    EXPECT_FALSE(fs::exists(sandbox.databasePath()));
}

}  // namespace
}  // namespace zor::test
