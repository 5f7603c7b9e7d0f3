// zor-cli setup-server and setup-local, run as programs of their own against
// a throwaway PostgreSQL server and the user data source file of a sandbox.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/odbc_sandbox.h"
#include "support/postgres_server.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::runZorCli;

// Reads the bytes unchanged, line ends included; a file that cannot be opened gives an empty text.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of odbc.ini that hold a key, in order.
std::vector<std::string> keyLines(const fs::path& ini) {
    // Section lines such as [zor] hold no equals sign and drop out, so a comparison covers the
    // keys and their order but not the section they stand in.
    std::vector<std::string> out;
    std::istringstream in(readFile(ini));
    for (std::string line; std::getline(in, line);)
        if (line.find('=') != std::string::npos) out.push_back(line);
    return out;
}

std::vector<std::string> serverArgs(const std::string& host, const std::string& database,
                                    const std::string& user) {
    // The order matters to the refusal test, which takes host, database and user from positions 2,
    // 4 and 6 for its trace.
    return {"setup-server", "--host", host, "--database", database, "--user", user};
}

TEST(SetupServer, ValuesThatWouldChangeTheFileAreRefused) {
    test::OdbcSandbox sandbox;
    struct Case {
        std::vector<std::string> args;
        std::string inMessage;
    };
    // PostgreSQL names hold at most 63 bytes by default, so 64 is the shortest length that is too
    // long.
    const std::string longName(64, 'a');
    // The file is read line by line, so a line break inside a value would start a key of its own,
    // such as Password, and brackets could open a section. Semicolons, equals signs and braces
    // have a meaning in connection strings. A host that begins with a slash is a socket folder and
    // gets a message of its own. Ports 0 and 65536 lie just outside the range 1 to 65535.
    const std::vector<Case> cases = {
        {serverArgs("db.example\nPassword=x", "zor", "zor"), "服务器地址"},
        {serverArgs("db;Database=other", "zor", "zor"), "服务器地址"},
        {serverArgs("db example", "zor", "zor"), "服务器地址"},
        {serverArgs("/run/sock\n[evil]", "zor", "zor"), "套接字文件夹"},
        {serverArgs("", "zor", "zor"), "服务器地址"},
        {serverArgs("db", "zor\r\nUsername=postgres", "zor"), "数据库名"},
        {serverArgs("db", "zor;Username=postgres", "zor"), "数据库名"},
        {serverArgs("db", "[zor]", "zor"), "数据库名"},
        {serverArgs("db", " zor", "zor"), "数据库名"},
        {serverArgs("db", longName, "zor"), "数据库名"},
        {serverArgs("db", "zor", "a=b"), "用户名"},
        {serverArgs("db", "zor", "{zor}"), "用户名"},
        {{"setup-server", "--host", "db", "--database", "zor", "--user", "zor", "--port", "0"},
         "端口"},
        {{"setup-server", "--host", "db", "--database", "zor", "--user", "zor", "--port", "65536"},
         "端口"},
        {{"setup-server", "--host", "db", "--database", "zor", "--user", "zor", "--sslmode",
          "verify-full"},
         "SSL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2] + "|" + c.args[4] + "|" + c.args[6]);
        const auto r = runZorCli(c.args, sandbox.dir());
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
        // The values must be refused before anything is written. The sandbox is shared by the
        // cases, so a file left by one of them would fail those after it as well.
        EXPECT_FALSE(fs::exists(sandbox.odbcIni()));
    }
}

class SetupServerOnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ZOR_REQUIRE_POSTGRES(found);
        server = found;
    }
    // Borrowed: the fixture never deletes the server, while the sandbox below is new for each
    // test.
    test::PostgresServer* server = nullptr;
    test::OdbcSandbox sandbox;
};

// Debian's odbcinst.ini turns the PostgreSQL driver's log on: a run on the
// server leaves no log of it, readable by all, in the temporary folder.
TEST_F(SetupServerOnServer, ARunOnTheServerLeavesNoDriverLog) {
    auto args = serverArgs(server->socketFolder().string(), "zor", "zor");
    args.insert(args.end(), {"--port", std::to_string(server->port()), "--sslmode", "disable"});
    ASSERT_EQ(runZorCli(args, sandbox.dir()).code, 0);
    // A data source written by hand, as an administrator may, without the
    // driver's log settings: those of odbcinst.ini apply.
    std::istringstream written(readFile(sandbox.odbcIni()));
    std::string byHand;
    for (std::string line; std::getline(written, line);)
        if (!line.starts_with("CommLog") && !line.starts_with("Debug")) byHand += line + "\n";
    std::ofstream(sandbox.odbcIni(), std::ios::trunc) << byHand;
    std::vector<std::string> logs;
    for (const auto& run : {std::vector<std::string>{"dump"}, std::vector<std::string>{"backup"}}) {
        test::CliProcess cli(run, sandbox.dir());
        // (appended rather than added: GCC 12 warns falsely of overlap for "_" + text at -O3)
        std::string ownLog = "_";
        ownLog += std::to_string(cli.pid());
        ownLog += ".log";
        cli.wait();
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
            const std::string name = e.path().filename().string();
            // psqlodbc_<program>_<user><pid>.log
            if (name.starts_with("psqlodbc_") &&
                name.ends_with(std::to_string(cli.pid()) + ".log") &&
                !std::isdigit(static_cast<unsigned char>(name[name.size() - ownLog.size()])))
                logs.push_back(name);
        }
    }
    EXPECT_EQ(logs, std::vector<std::string>{});
}

TEST_F(SetupServerOnServer, WritesTheServerDataSourceWithoutAPassword) {
    auto args = serverArgs(server->socketFolder().string(), "zor", "zor");
    args.insert(args.end(), {"--port", std::to_string(server->port()), "--sslmode", "disable"});
    const auto r = runZorCli(args, sandbox.dir());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("已连接数据库服务器"), std::string::npos) << r.out;
    // The whole list is compared, so an added key, a missing one or another order fails.
    // UseDeclareFetch makes the driver read results through a cursor, 10000 rows at a time as
    // Fetch says, instead of loading a large result at once.
    const std::vector<std::string> expected = {
        "zor=PostgreSQL ODBC driver (Unicode version)",
        "Driver=PostgreSQL Unicode",
        "Description=zor 共享数据库",
        "Servername=" + server->socketFolder().string(),
        "Port=" + std::to_string(server->port()),
        "Database=zor",
        "Username=zor",
        "SSLmode=disable",
        "UseDeclareFetch=1",
        "Fetch=10000",
        "CommLog=0",
        "Debug=0",
    };
    EXPECT_EQ(keyLines(sandbox.odbcIni()), expected);
}

TEST_F(SetupServerOnServer, ThePasswordComesFromTheEnvironmentAndIsNeverWritten) {
    // A check below looks for Username=zor_secret, so kSecretUser must hold just that name.
    auto args = serverArgs(server->socketFolder().string(), "zor", std::string(test::kSecretUser));
    args.insert(args.end(), {"--sslmode", "disable"});
    // PGPASSWORD is set to an empty value and not merely left out, so a password in the
    // environment of whoever runs the tests cannot let this connection succeed.
    const auto without = runZorCli(args, sandbox.dir(), {{"PGPASSWORD", ""}});
    EXPECT_EQ(without.code, 1);
    EXPECT_NE(without.err.find("无法连接数据库服务器："), std::string::npos) << without.err;
    // The data source is written all the same: the password may come later.
    EXPECT_NE(readFile(sandbox.odbcIni()).find("Username=zor_secret"), std::string::npos);

    const auto with =
        runZorCli(args, sandbox.dir(), {{"PGPASSWORD", std::string(test::kSecretPassword)}});
    EXPECT_EQ(with.code, 0) << with.err;
    const std::string ini = readFile(sandbox.odbcIni());
    // Neither the password's value nor a Password key may appear, so an empty entry for it would
    // fail too.
    EXPECT_EQ(ini.find(test::kSecretPassword), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Password"), std::string::npos) << ini;
}

TEST_F(SetupServerOnServer, UnreachableServerIsReportedWithItsReason) {
    // The host is an absolute path, which makes it a socket folder, and no server listens there.
    // The reason must name that folder, so the user sees which address failed.
    const auto r =
        runZorCli(serverArgs((sandbox.dir() / "no-server").string(), "zor", "zor"), sandbox.dir());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("无法连接数据库服务器："), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no-server"), std::string::npos) << r.err;
}

TEST_F(SetupServerOnServer, SetupLocalPutsBackTheEmbeddedStoreAlone) {
    auto args = serverArgs(server->socketFolder().string(), "zor", "zor");
    // A server data source has to exist first; otherwise there would be nothing for setup-local to
    // replace.
    ASSERT_EQ(runZorCli(args, sandbox.dir()).code, 0);
    const auto r = runZorCli({"setup-local"}, sandbox.dir());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string ini = readFile(sandbox.odbcIni());
    // The newline in the search makes the path the whole value of the key, not just its beginning.
    EXPECT_NE(ini.find("DBQ=" + sandbox.databasePath() + "\n"), std::string::npos) << ini;
    // The first three are keys of the server's entry, and PostgreSQL would show a driver line that
    // was left behind.
    for (const char* serverKey : {"Servername", "Username", "UseDeclareFetch", "PostgreSQL"})
        EXPECT_EQ(ini.find(serverKey), std::string::npos) << serverKey << " in\n" << ini;
    EXPECT_TRUE(fs::exists(sandbox.databasePath()));
    // And back again: no key of the embedded store stays with the server.
    ASSERT_EQ(runZorCli(args, sandbox.dir()).code, 0);
    EXPECT_EQ(readFile(sandbox.odbcIni()).find("DBQ"), std::string::npos);
}

}  // namespace
}  // namespace zor

namespace zor {
namespace {

// A file system of a few pages in a folder of its own, filled to the last
// byte, for the life of the object; only root may mount one.
class FullDisk {
  public:
    explicit FullDisk(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_);
        const std::string mount =
            "mount -t tmpfs -o size=64k tmpfs '" + folder_.string() + "' 2>/dev/null";
        if (::geteuid() != 0 || std::system(mount.c_str()) != 0) return;
        mounted_ = true;
        std::ofstream fill(folder_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), std::streamsize(block.size())) && fill.flush()) {
        }
    }
    ~FullDisk() {
        if (mounted_) (void)std::system(("umount '" + folder_.string() + "'").c_str());
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    fs::path folder_;
    bool mounted_ = false;
};

// On a full disk the driver manager says yes to writes that never reach
// odbc.ini: the data source is read back before it is said to be written.
TEST(SetupLocal, ADataSourceThatNeverReachedTheDiskIsNotTakenAsWritten) {
    test::OdbcSandbox sandbox;
    const fs::path full = sandbox.dir() / "full";
    FullDisk disk(full);
    if (!disk.mounted()) GTEST_SKIP() << "a full disk needs root to mount a small tmpfs";
    const fs::path ini = full / "odbc.ini";
    const auto r = runZorCli({"setup-local"}, sandbox.dir(), {{"ODBCINI", ini.string()}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("已指向"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("无法写入数据源 zor 的设置：设置没有写进磁盘"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("磁盘已满"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zor
