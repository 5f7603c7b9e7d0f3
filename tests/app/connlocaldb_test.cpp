// Start-up check of the data source "zor" with the real driver manager and
// driver. Every start runs in a process of its own, as real starts do: the
// driver manager keeps what it read of odbc.ini for 20 seconds, so a second
// start inside one process would still see the first one's data source.
#include "app/connlocaldb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/datasource_definition.h"
#include "data/store/odbc.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "support/file_access.h"
#include "support/odbc_sandbox.h"
#include "support/scripted_operator.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutcomeVariable = "ZOR_START_OUTCOME";
constexpr const char* kBoundByPermissionsVariable = "ZOR_START_BOUND_BY_PERMISSIONS";

// The child side: one start, its result and messages written to a file.
TEST(ConnLocalDbChild, Start) {
    const char* outcome = std::getenv(kOutcomeVariable);
    if (!outcome) GTEST_SKIP() << "runs only as a start of its own";
    if (std::getenv(kBoundByPermissionsVariable)) {
        ASSERT_TRUE(test::dropPermissionOverride());
    }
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

// A start in `dir`; its outcome is written to `outcomeDir` (`dir` when empty).
// `boundByPermissions`: read-only files and folders bind the start even when
// the tests run as root.
Start startIn(const fs::path& dir, bool boundByPermissions = false, fs::path outcomeDir = {}) {
    const fs::path outcome = (outcomeDir.empty() ? dir : outcomeDir) / "start-outcome.txt";
    fs::remove(outcome);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv(kOutcomeVariable, outcome.c_str(), 1);
        if (boundByPermissions) setenv(kBoundByPermissionsVariable, "1", 1);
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

// The database holds the students' personal data: the first start makes it
// owner-only under Debian's umask, and a save's journal file takes its mode.
TEST_F(ConnLocalDbTest, TheDatabaseIsMadeOwnerOnlyWhateverTheUmask) {
    const mode_t mask = ::umask(022);
    const Start first = startIn(dir);
    ::umask(mask);
    ASSERT_EQ(first.code, 1);
    struct stat st {};
    ASSERT_EQ(::stat(dbPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A link to a file that is gone: told, and nothing made where it points.
TEST_F(ConnLocalDbTest, ADatabaseLinkToNothingIsReported) {
    const fs::path target = dir / "moved-away" / "zor.mdb";
    fs::create_symlink(target, dbPath);
    const Start s = startIn(dir);
    EXPECT_EQ(s.code, 1);
    ASSERT_EQ(s.shown.size(), 1u);
    EXPECT_NE(s.shown[0].text.find("链接"), std::string::npos) << s.shown[0].text;
    EXPECT_NE(s.shown[0].text.find(target.string()), std::string::npos) << s.shown[0].text;
    EXPECT_FALSE(fs::exists(target));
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

// Each way the data source file can refuse the definition is said, and the
// start ends without claiming a configuration it did not make.
TEST_F(ConnLocalDbTest, ADataSourceFileThatTakesNoWritesIsReported) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
        std::string inReason;
    };
    const std::vector<Case> cases = {
        {"read-only",
         [](const fs::path& ini) {
             std::ofstream(ini) << "[zor]\nDBQ=/elsewhere/zor.mdb\n";
             fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read);
         },
         "无法写入"},
        {"binary",
         [](const fs::path& ini) {
             std::string bytes(
                 "\x7f"
                 "ELF\x02\x01\x01\0\0\0",
                 10);
             for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 37 % 256));
             std::ofstream(ini, std::ios::binary) << bytes;
         },
         "不是可以读写的配置文本文件"},
        {"folder", [](const fs::path& ini) { fs::create_directory(ini); }, "是一个文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path ini = sandbox.odbcIni();
        fs::remove_all(ini);
        c.make(ini);
        const std::string before = fs::is_directory(ini) ? std::string() : readFile(ini);
        for (int start = 0; start < 2; ++start) {
            const Start s = startIn(dir, true);
            EXPECT_EQ(s.code, 1);
            ASSERT_EQ(s.shown.size(), 2u);
            EXPECT_EQ(s.shown[0], kProvisionMessages[0]);
            EXPECT_EQ(s.shown[1].text.rfind("无法写入数据源配置：", 0), 0u) << s.shown[1].text;
            EXPECT_NE(s.shown[1].text.find(c.inReason), std::string::npos) << s.shown[1].text;
            EXPECT_NE(s.shown[1].text.find(ini.string()), std::string::npos) << s.shown[1].text;
        }
        if (!fs::is_directory(ini)) {
            EXPECT_EQ(readFile(ini), before);
        }
        fs::permissions(ini, fs::perms::owner_all);
    }
}

TEST_F(ConnLocalDbTest, ADatabaseThatIsAFolderIsReportedAndNothingConfigured) {
    fs::create_directory(dbPath);
    for (int start = 0; start < 2; ++start) {
        const Start s = startIn(dir);
        EXPECT_EQ(s.code, 1);
        ASSERT_EQ(s.shown.size(), 1u);
        EXPECT_NE(s.shown[0].text.find("zor.mdb 是一个文件夹"), std::string::npos)
            << s.shown[0].text;
    }
    EXPECT_FALSE(fs::exists(sandbox.odbcIni()));
    EXPECT_TRUE(fs::is_empty(dbPath));
}

// A line end in the folder's name would write lines of its own into odbc.ini.
TEST_F(ConnLocalDbTest, AFolderNameWithAControlCharacterIsRefused) {
    for (const std::string name : {"班级\nDriver=evil", "a\rb", "tab\there"}) {
        SCOPED_TRACE(name);
        const fs::path odd = dir / name;
        fs::create_directory(odd);
        const Start s = startIn(odd);
        EXPECT_EQ(s.code, 1);
        ASSERT_EQ(s.shown.size(), 1u);
        EXPECT_NE(s.shown[0].text.find("控制字符"), std::string::npos) << s.shown[0].text;
        EXPECT_FALSE(fs::exists(sandbox.odbcIni()));
        EXPECT_FALSE(fs::exists(odd / "zor.mdb"));
    }
}

// The values are refused by the writer itself, whoever gives them.
TEST_F(ConnLocalDbTest, TheWriterRefusesAValueWithALineEnd) {
    std::string reason;
    EXPECT_FALSE(writeDataSourceDefinition({{"zor", "DBQ", "/a\nDriver=/tmp/evil.so"}}, &reason));
    EXPECT_NE(reason.find("控制字符"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(sandbox.odbcIni()));
}

// A healthy database another program holds, a read-only one, a damaged one
// and one truly lacking a table each get their own words; only the last is
// told to replace the file for a missing table.
TEST_F(ConnLocalDbTest, ALockedDatabaseIsNotReportedAsMissingATable) {
    provisioned();
    const test::ExclusiveLock lock(dbPath);
    ASSERT_TRUE(lock.held());
    const Start s = startIn(dir);
    EXPECT_EQ(s.code, 1);
    ASSERT_EQ(s.shown.size(), 1u);
    EXPECT_EQ(s.shown[0].text, kLockedAtStartMessage);
}

TEST_F(ConnLocalDbTest, AReadOnlyDatabaseOpensWithAWarning) {
    struct Case {
        std::string what;
        bool folder;  // the folder is read-only, else the file
        std::string inMessage;
    };
    const std::vector<Case> cases = {
        {"folder", true, "所在的文件夹"},
        {"file", false, "数据库文件 zor.mdb 不允许写入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path desk = dir / c.what;
        fs::create_directory(desk);
        ASSERT_EQ(startIn(desk).code, 1);
        ASSERT_EQ(startIn(desk).code, 0);
        const fs::path locked = c.folder ? desk : desk / "zor.mdb";
        const fs::perms old = fs::status(locked).permissions();
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        const Start s = startIn(desk, true, dir);
        fs::permissions(locked, old);
        EXPECT_EQ(s.code, 0);
        ASSERT_EQ(s.shown.size(), 1u);
        EXPECT_NE(s.shown[0].text.find(c.inMessage), std::string::npos) << s.shown[0].text;
        EXPECT_NE(s.shown[0].text.find("无法保存"), std::string::npos) << s.shown[0].text;
        EXPECT_EQ(s.shown[0].text.find("缺少"), std::string::npos) << s.shown[0].text;
    }
}

// A store of an older version that takes no writes cannot be upgraded: the
// start says so and ends, and the file stays as it was.
TEST_F(ConnLocalDbTest, AReadOnlyDatabaseOfAnOlderVersionIsRefusedUnchanged) {
    provisioned();
    fs::copy_file(fs::path(ZOR_FIXTURES) / "schema" / "zor-v0.mdb", dbPath,
                  fs::copy_options::overwrite_existing);
    const std::string before = readFile(dbPath);
    const fs::perms old = fs::status(dbPath).permissions();
    fs::permissions(dbPath, fs::perms::owner_read);
    const Start s = startIn(dir, true);
    fs::permissions(dbPath, old);
    EXPECT_EQ(s.code, 1);
    // One message; the driver's words on its last line come back as a line of their own.
    ASSERT_FALSE(s.shown.empty());
    EXPECT_TRUE(s.shown[0].text.starts_with("数据库无法从版本 0 升级到版本 ")) << s.shown[0].text;
    EXPECT_NE(s.shown[0].text.find(kReadOnlyMessage), std::string::npos) << s.shown[0].text;
    EXPECT_EQ(readFile(dbPath), before);
}

TEST_F(ConnLocalDbTest, ADamagedDatabaseIsNotReportedAsMissingATable) {
    provisioned();
    {
        // The header stays a database's; the page holding the tables' definitions breaks.
        std::fstream f(dbPath, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(100);
        const std::string garbage(400, '\x5a');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const Start s = startIn(dir);
    EXPECT_EQ(s.code, 1);
    ASSERT_EQ(s.shown.size(), 1u);
    EXPECT_EQ(s.shown[0].text, kDamagedMessage);
}

// The day's first start keeps a copy of the database; later starts that day add none.
TEST_F(ConnLocalDbTest, TheDaysFirstStartKeepsACopy) {
    ASSERT_EQ(startIn(dir).code, 1);
    EXPECT_FALSE(fs::exists(dir / "zor-backup"));  // nothing to copy yet at the first start
    for (int start = 0; start < 2; ++start) {
        const Start s = startIn(dir);
        EXPECT_EQ(s.code, 0);
        EXPECT_TRUE(s.shown.empty());
    }
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(dir / "zor-backup")) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(copies.front()).rfind("SQLite format 3", 0), 0u);
}

// A copy that cannot be made is told, and the work of the day goes on.
TEST_F(ConnLocalDbTest, ADaysCopyThatFailsIsToldAndTheStartGoesOn) {
    ASSERT_EQ(startIn(dir).code, 1);
    std::ofstream(dir / "zor-backup") << "a file where the folder should be";
    const Start s = startIn(dir);
    EXPECT_EQ(s.code, 0);
    ASSERT_EQ(s.shown.size(), 1u);
    EXPECT_EQ(s.shown[0].text.rfind("今天的数据库备份未能完成：", 0), 0u) << s.shown[0].text;
}

}  // namespace
}  // namespace zor
