// Start-up check of the data source "zor" with the real driver manager and
// driver. Every start runs in a process of its own, as real starts do: the
// driver manager keeps what it read of odbc.ini for 20 seconds, so a second
// start inside one process would still see the first one's data source.
#include "app/connlocaldb.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/datasource_definition.h"
#include "data/odbc.h"
#include "data/transaction.h"
#include "support/odbc_sandbox.h"
#include "support/scripted_operator.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutcomeVariable = "ZOR_START_OUTCOME";

// The child side: one start, its result and messages written to a file.
TEST(ConnLocalDbChild, Start) {
    const char* outcome = std::getenv(kOutcomeVariable);
    if (!outcome) GTEST_SKIP() << "runs only as a start of its own";
    prepareLocaleForOdbc();
    ScriptedOperator op;
    Transaction t;
    const int code = connlocaldb(t, op);
    std::ofstream out(outcome);
    out << code << '\n';
    for (const auto& s : op.shown()) out << s.title << '\t' << s.text << '\n';
}

struct Start {
    int code = -1;
    std::vector<ScriptedOperator::Shown> shown;
};

Start startIn(const fs::path& dir) {
    const fs::path outcome = dir / "start-outcome.txt";
    fs::remove(outcome);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv(kOutcomeVariable, outcome.c_str(), 1);
        // The child's own test report would only clutter this one's.
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        execl("/proc/self/exe", "connlocaldb_start", "--gtest_filter=ConnLocalDbChild.Start",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Start s;
    std::ifstream in(outcome);
    std::string line;
    if (!std::getline(in, line)) return s;
    s.code = std::stoi(line);
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        s.shown.push_back({line.substr(0, tab), line.substr(tab + 1), false});
    }
    return s;
}

const std::vector<ScriptedOperator::Shown> kProvisionMessages = {
    {"ODBC设置提示", "本地数据库不存在，程序将自动重新进行本地数据库!", false},
    {"提示", "本程序所需要使用的本地数据库配置完毕，请重新启动程序!", false},
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets one key of the data source straight in the file, as a person might.
void setIniValue(const fs::path& ini, const std::string& key, const std::string& value) {
    std::istringstream in(readFile(ini));
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) line = key + "=" + value;
        out << line << '\n';
    }
    std::ofstream(ini, std::ios::trunc) << out.str();
}

class ConnLocalDbTest : public ::testing::Test {
  protected:
    test::OdbcSandbox sandbox;
    fs::path dir = sandbox.dir();
    std::string dbPath = sandbox.databasePath();

    void provisioned() {
        ASSERT_EQ(startIn(dir).code, 1);
        ASSERT_EQ(startIn(dir).code, 0);
    }
};

TEST_F(ConnLocalDbTest, FirstStartProvisionsAndTheNextOneConnects) {
    const Start first = startIn(dir);
    EXPECT_EQ(first.code, 1);
    EXPECT_EQ(first.shown, kProvisionMessages);

    // The definition, in its order, in the user data source file.
    const std::string ini = readFile(sandbox.odbcIni());
    const InstalledDriver driver = installedSqliteDriver();
    std::size_t at = 0;
    for (const std::string& expected : std::vector<std::string>{
             "[ODBC Data Sources]", "zor=" + driver.description, "[zor]", "Driver=" + driver.name,
             "DBQ=" + dbPath, "Database=" + dbPath, "NoCreat=1", "Timeout=2000", "DriverId=25",
             "FIL=MS Access;", "SafeTransactions=0", "UID=", "ImplicitCommitSync=",
             "MaxBufferSize=2048", "PageTimeout=5", "Threads=10", "UserCommitSync=Yes"}) {
        const auto found = ini.find(expected + "\n", at);
        ASSERT_NE(found, std::string::npos) << expected << " in\n" << ini;
        at = found + expected.size();
    }
    EXPECT_TRUE(fs::exists(dbPath));

    const Start next = startIn(dir);
    EXPECT_EQ(next.code, 0);
    EXPECT_TRUE(next.shown.empty());
}

TEST_F(ConnLocalDbTest, SecondDirectoryIsRegisteredAnew) {
    provisioned();
    const fs::path second = dir / "second";
    fs::create_directory(second);
    fs::copy_file(dbPath, second / "zor.mdb");
    const Start s = startIn(second);
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.shown, kProvisionMessages);
    EXPECT_NE(readFile(sandbox.odbcIni()).find("DBQ=" + (second / "zor.mdb").string() + "\n"),
              std::string::npos);
    EXPECT_EQ(startIn(second).code, 0);
    // The first directory is now the other one.
    EXPECT_EQ(startIn(dir).code, 1);
}

TEST_F(ConnLocalDbTest, RegisteredPathDifferingInCaseProvisions) {
    provisioned();
    setIniValue(sandbox.odbcIni(), "DBQ", (dir / "ZOR.mdb").string());
    const Start s = startIn(dir);
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.shown, kProvisionMessages);
    EXPECT_EQ(startIn(dir).code, 0);
}

TEST_F(ConnLocalDbTest, MissingFileIsCreatedWithBothTables) {
    provisioned();
    fs::remove(dbPath);
    const Start s = startIn(dir);
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.shown, kProvisionMessages);
    EXPECT_EQ(startIn(dir).code, 0);  // the tables are there: no message
}

TEST_F(ConnLocalDbTest, FileTheDriverCannotReadIsLeftAloneWithAMessage) {
    struct Case {
        std::string what;
        std::string head;
        std::string inMessage;
    };
    const std::vector<Case> cases = {
        {"Jet", std::string("\x00\x01\x00\x00", 4) + "Standard Jet DB", "Access"},
        {"ACE", std::string("\x00\x01\x00\x00", 4) + "Standard ACE DB", "Access"},
        {"neither", "PK\x03\x04 a workbook renamed", "损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = c.head;
        file.resize(2048, '\0');
        std::ofstream(dbPath, std::ios::binary | std::ios::trunc) << file;
        const Start s = startIn(dir);
        EXPECT_EQ(s.code, 1);
        ASSERT_EQ(s.shown.size(), 1u);
        EXPECT_NE(s.shown[0].text.find(c.inMessage), std::string::npos) << s.shown[0].text;
        EXPECT_EQ(readFile(dbPath), file);
        EXPECT_FALSE(fs::exists(sandbox.odbcIni()));
    }
}

// A ';' ends a value in a connection string; the database must still be made
// in the working directory, not at the path cut short there.
TEST_F(ConnLocalDbTest, DirectoryWithASemicolonStartsOnTheSecondRun) {
    const fs::path odd = dir / "班级;2024";
    fs::create_directory(odd);
    const Start first = startIn(odd);
    EXPECT_EQ(first.code, 1);
    EXPECT_EQ(first.shown, kProvisionMessages);
    EXPECT_TRUE(fs::exists(odd / "zor.mdb"));
    EXPECT_FALSE(fs::exists(dir / "班级"));
    EXPECT_EQ(startIn(odd).code, 0);
}

TEST_F(ConnLocalDbTest, MissingTableIsReported) {
    provisioned();
    {
        odbc::Environment env;
        odbc::Connection conn(env);
        ASSERT_TRUE(conn.connect("DSN=zor")) << conn.error();
        odbc::Statement drop(conn);
        ASSERT_TRUE(drop.executeDirect(R"(DROP TABLE "表2")")) << drop.error();
    }
    const Start s = startIn(dir);
    EXPECT_EQ(s.code, 1);
    ASSERT_EQ(s.shown.size(), 1u);
    EXPECT_NE(s.shown[0].text.find("表2"), std::string::npos) << s.shown[0].text;
}

}  // namespace
}  // namespace zor
