// Failures that belong to no row, through zor-cli as a desk runs it: each is
// told by its cause in Chinese, with the driver's words after it on standard
// error, never as a row the database refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/store/odbc.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "support/cli_process.h"
#include "support/file_access.h"
#include "support/identity_number.h"
#include "support/odbc_sandbox.h"
#include "support/postgres_server.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::CliOutcome;
using test::runZorCli;

constexpr const char* kHeader =
    "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,低保标志,"
    "缴费年限\n";

// `count` correct students (valid numbers of 1 January 2001 and on) as CSV.
fs::path writeStudents(const fs::path& dir, int count) {
    const fs::path file = dir / "students.csv";
    std::ofstream out(file, std::ios::binary);
    out << kHeader;
    for (int i = 0; i < count; ++i) {
        char day[16], birth[16];
        std::snprintf(day, sizeof day, "2001%02d%02d", 1 + i / 28 % 12, 1 + i % 28);
        std::snprintf(birth, sizeof birth, "2001-%02d-%02d", 1 + i / 28 % 12, 1 + i % 28);
        const std::string id = test::identityNumber(day, i / 336);
        out << "数学系,2023,学生" << i << ',' << ((id[16] - '0') % 2 ? "1" : "2") << ',' << id
            << ',' << birth << ",202309,202707,郑州市金水路" << i << "号,1,0,3\n";
    }
    return file;
}

bool holds(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

class EmbeddedFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.provisionAndConnect(probe)) << probe.SQLErrText;
        probe.disconnect();
    }
    fs::path database() const { return sandbox.databasePath(); }
    Transaction probe;  // outlives the sandbox, which disconnects it
    test::OdbcSandbox sandbox;
};

// The driver says "connect failed" for each of these: the file is named instead.
TEST_F(EmbeddedFailureTest, ADatabaseFileTheDriverCannotOpenIsNamed) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* inMessage;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "是一个文件夹"},
        {"a link to nothing",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone.mdb", p); },
         "gone.mdb 不存在"},
        {"gone", [](const fs::path&) {}, "不存在"},
        {"a workbook renamed",
         [](const fs::path& p) { std::ofstream(p) << "PK\x03\x04 a workbook"; },
         "不是本程序的数据库文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(database());
        c.make(database());
        for (const char* command : {"dump", "backup"}) {
            const CliOutcome r = runZorCli({command}, sandbox.dir());
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(holds(r.err, c.inMessage)) << r.err;
            EXPECT_FALSE(holds(r.err, "connect failed")) << r.err;
        }
    }
}

// A settings file that cannot be read is told as such, not as a data source
// never set up nor as a database that refused something.
TEST_F(EmbeddedFailureTest, AnUnreadableDataSourceFileIsNamed) {
    fs::remove(sandbox.odbcIni());
    fs::create_directory(sandbox.odbcIni());
    const CliOutcome dump = runZorCli({"dump"}, sandbox.dir());
    EXPECT_EQ(dump.code, 1);
    EXPECT_TRUE(holds(dump.err, "无法读取数据源 zor 的设置：")) << dump.err;
    EXPECT_TRUE(holds(dump.err, sandbox.odbcIni().string() + "”是一个文件夹")) << dump.err;
    EXPECT_FALSE(holds(dump.err, "尚未配置")) << dump.err;
}

// A database without the system's tables (an empty file, another program's
// SQLite file) refuses the save as a whole, not the first row.
TEST_F(EmbeddedFailureTest, ADatabaseWithoutItsTablesIsNotBlamedOnARow) {
    const fs::path students = writeStudents(sandbox.dir(), 5);
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "an empty file" : "another program's database");
        fs::remove(database());
        std::ofstream{database()};
        if (!empty) {
            test::OdbcSandbox other;
            odbc::Environment env;
            odbc::Connection conn(env);
            ASSERT_TRUE(conn.connect("DRIVER={SQLite3};Database=" + database().string()))
                << conn.error();
            odbc::Statement stmt(conn);
            ASSERT_TRUE(stmt.executeDirect("CREATE TABLE photos (name TEXT)")) << stmt.error();
        }
        const CliOutcome load = runZorCli({"load", students.string()}, sandbox.dir());
        EXPECT_EQ(load.code, 1);
        EXPECT_TRUE(holds(load.err, kMissingTableMessage)) << load.err;
        EXPECT_FALSE(holds(load.err, "第 1 行")) << load.err;
        EXPECT_TRUE(holds(load.err, "详细信息：")) << load.err;
        EXPECT_TRUE(holds(load.err, "no such table")) << load.err;
    }
}

// One row the save would refuse for a blank required field no longer stops
// the load: the check sets it aside with the save's words, the rest is stored.
TEST_F(EmbeddedFailureTest, ARowWithABlankRequiredFieldIsSetAsideAndTheRestStored) {
    const fs::path students = writeStudents(sandbox.dir(), 5);
    std::ifstream in(students);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::size_t address = text.find("郑州市金水路2号");
    text.erase(address, std::string("郑州市金水路2号").size());
    std::ofstream(students, std::ios::trunc) << text;
    const fs::path errors = sandbox.dir() / "errors.xlsx";
    const CliOutcome load =
        runZorCli({"load", students.string(), "--errors", errors.string()}, sandbox.dir());
    EXPECT_EQ(load.code, 3) << load.err;
    EXPECT_TRUE(holds(load.out, "rows 5 correct 4 erroneous 1")) << load.out;
    EXPECT_TRUE(holds(load.out, "saved 4")) << load.out;
    const CliOutcome dump = runZorCli({"dump"}, sandbox.dir());
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 4);
    EXPECT_FALSE(holds(dump.out, "学生2\t")) << dump.out;
}

// A database another program holds locked: the cause in words after its
// wait (at the connection's first read), the driver's words as the details.
TEST_F(EmbeddedFailureTest, ALockedReadNamesTheLock) {
    const test::ExclusiveLock lock(database());
    ASSERT_TRUE(lock.held());
    const CliOutcome dump = runZorCli({"dump"}, sandbox.dir());
    EXPECT_EQ(dump.code, 1);
    EXPECT_TRUE(holds(dump.err, "数据库正被其他程序使用")) << dump.err;
    EXPECT_TRUE(holds(dump.err, "\n详细信息：")) << dump.err;
    EXPECT_TRUE(holds(dump.err, "database is locked")) << dump.err;
    const CliOutcome backup = runZorCli({"backup"}, sandbox.dir());
    EXPECT_EQ(backup.code, 1);
    EXPECT_TRUE(holds(backup.err, "数据库正被其他程序使用")) << backup.err;
}

// A desk of the server, its tables made.
bool setUpServerDesk(const test::PostgresServer& server, const test::OdbcSandbox& sandbox) {
    std::string error;
    if (!server.dropTables(error)) return false;
    const CliOutcome setup = runZorCli({"setup-server", "--host", server.socketFolder().string(),
                                        "--port", std::to_string(server.port()), "--database",
                                        "zor", "--user", "zor", "--sslmode", "disable"},
                                       sandbox.dir());
    return setup.code == 0 && runZorCli({"dump"}, sandbox.dir()).code == 0;
}

// Ends the desk's backends as a server's shutdown ends them, once they write:
// the first that runs a COPY (the save's bulk copy); with `inserts`, every one
// that runs a COPY and the first that runs an INSERT (the save the usual way).
class BackendCutter {
  public:
    BackendCutter(const test::PostgresServer& server, bool inserts)
        : thread_([this, &server, inserts] {
              odbc::Environment env;
              odbc::Connection admin(env);
              if (!admin.connect(server.connectString("zor", "postgres"))) return;
              while (!done_ && !(insertCut_ && (copyCut_ || !inserts))) {
                  if ((inserts || !copyCut_) && cut(admin, "COPY%")) copyCut_ = true;
                  if (inserts && !insertCut_ && cut(admin, "INSERT%")) insertCut_ = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    // Stops looking; then whether a COPY and an INSERT were cut.
    void stop() {
        done_ = true;
        thread_.join();
    }
    bool copyCut() const { return copyCut_; }
    bool insertCut() const { return insertCut_; }

  private:
    static bool cut(odbc::Connection& admin, const std::string& pattern) {
        odbc::Statement stmt(admin);
        Text result;
        return stmt.executeDirect(
                   "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'zor' "
                   "AND state = 'active' AND query LIKE '" +
                   pattern + "'") &&
               stmt.fetch() && stmt.getText(0, result) && result == "1";
    }
    std::atomic<bool> done_{false}, copyCut_{false}, insertCut_{false};
    std::thread thread_;
};

// The server stops serving this desk in the middle of its save, its bulk copy
// and then its usual writes: the save is told lost as a whole, and nothing of
// it is stored.
TEST(ServerFailureTest, AConnectionLostMidSaveIsToldAsSuch) {
    ZOR_REQUIRE_POSTGRES(server);
    test::OdbcSandbox sandbox;
    ASSERT_TRUE(setUpServerDesk(*server, sandbox));
    BackendCutter cutter(*server, true);
    const CliOutcome load =
        runZorCli({"load", writeStudents(sandbox.dir(), 20000).string()}, sandbox.dir());
    cutter.stop();
    if (!cutter.insertCut()) GTEST_SKIP() << "the save ended before its connection could be cut";
    EXPECT_TRUE(cutter.copyCut());
    EXPECT_EQ(load.code, 1);
    EXPECT_TRUE(holds(load.err, kConnectionLostMessage)) << load.err;
    EXPECT_FALSE(holds(load.err, "行")) << load.err;
    EXPECT_TRUE(holds(load.err, "详细信息：")) << load.err;
    const CliOutcome dump = runZorCli({"dump"}, sandbox.dir());
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out, "");
}

// Only the bulk copy's own connection is lost: the save is made the usual
// way, whole, and said saved.
TEST(ServerFailureTest, ACopyLostMidwayIsSavedTheUsualWay) {
    ZOR_REQUIRE_POSTGRES(server);
    test::OdbcSandbox sandbox;
    ASSERT_TRUE(setUpServerDesk(*server, sandbox));
    BackendCutter cutter(*server, false);
    const CliOutcome load =
        runZorCli({"load", writeStudents(sandbox.dir(), 20000).string()}, sandbox.dir());
    cutter.stop();
    if (!cutter.copyCut()) GTEST_SKIP() << "the copy ended before its connection could be cut";
    EXPECT_EQ(load.code, 0) << load.err;
    EXPECT_TRUE(holds(load.out, "saved 20000")) << load.out;
    const CliOutcome dump = runZorCli({"dump"}, sandbox.dir());
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 20000);
}

// The list's COPY loses its connection midway: the dump reads the list
// through ODBC instead and writes it whole.
TEST(ServerFailureTest, ACopyLostMidDumpIsReadTheUsualWay) {
    ZOR_REQUIRE_POSTGRES(server);
    test::OdbcSandbox sandbox;
    ASSERT_TRUE(setUpServerDesk(*server, sandbox));
    ASSERT_EQ(runZorCli({"load", writeStudents(sandbox.dir(), 60000).string()}, sandbox.dir()).code,
              0);
    const CliOutcome whole = runZorCli({"dump"}, sandbox.dir());
    ASSERT_EQ(whole.code, 0) << whole.err;
    for (int attempt = 0; attempt < 5; ++attempt) {
        BackendCutter cutter(*server, false);
        const CliOutcome dump = runZorCli({"dump"}, sandbox.dir());
        cutter.stop();
        if (!cutter.copyCut()) continue;
        EXPECT_EQ(dump.code, 0) << dump.err;
        EXPECT_EQ(dump.out, whole.out);
        return;
    }
    GTEST_SKIP() << "the dump's copy ended before its connection could be cut";
}

}  // namespace
}  // namespace zor
