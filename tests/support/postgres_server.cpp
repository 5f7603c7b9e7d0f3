#include "support/postgres_server.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "data/store/odbc.h"

namespace zor::test {

namespace fs = std::filesystem;

namespace {

// Bumped whenever the template's contents change, so an old one is not reused.
constexpr std::string_view kTemplateVersion = "v2";

struct ServerUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Root may not run a server; it hands it to the postgres system user.
std::optional<ServerUser> serverUser(std::string& why) {
    if (geteuid() != 0) return ServerUser{geteuid(), getegid()};
    const passwd* pw = getpwnam("postgres");
    if (!pw) {
        why = "以 root 运行测试时需要系统用户 postgres（Debian 软件包 postgresql 会建立它）";
        return std::nullopt;
    }
    return ServerUser{pw->pw_uid, pw->pw_gid};
}

// In a forked child: becomes the server user (when root), stdin from
// `input` (or /dev/null), stdout and stderr to `log`.
[[noreturn]] void execAs(const ServerUser& user, const std::vector<std::string>& argv,
                         const fs::path& input, const fs::path& log, bool dieWithParent) {
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
            _exit(126);
    }
    // Set after the change of user, which clears it: a test run that dies
    // takes its server with it.
    if (dieWithParent) prctl(PR_SET_PDEATHSIG, SIGQUIT);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

pid_t spawn(const ServerUser& user, const std::vector<std::string>& argv, const fs::path& input,
            const fs::path& log, bool dieWithParent) {
    const pid_t pid = fork();
    if (pid == 0) execAs(user, argv, input, log, dieWithParent);
    return pid;
}

// Runs a program to its end; its exit status, -1 when it could not run.
int runProgram(const ServerUser& user, const std::vector<std::string>& argv, const fs::path& log,
               const fs::path& input = {}) {
    const pid_t pid = spawn(user, argv, input, log, false);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool handTo(const ServerUser& user, const fs::path& p) {
    return geteuid() != 0 || chown(p.c_str(), user.uid, user.gid) == 0;
}

// A new folder in the temporary directory, owned by the server user.
std::optional<fs::path> makeFolder(const ServerUser& user, const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return std::nullopt;
    if (!handTo(user, pattern)) {
        fs::remove_all(pattern);
        return std::nullopt;
    }
    return fs::path(pattern);
}

// The roles and the database every copy starts with, created in single-user
// mode so that making the template needs no running server. The database
// sorts and compares in the Chinese way by default, as a school's server may:
// the system's tables must not depend on that.
constexpr std::string_view kTemplateSetup =
    "CREATE ROLE zor LOGIN\n"
    "CREATE ROLE zor_secret LOGIN PASSWORD 'zor-secret-pw'\n"
    "CREATE DATABASE zor OWNER zor ENCODING 'UTF8' LOCALE_PROVIDER icu ICU_LOCALE 'zh' "
    "TEMPLATE template0\n";

// Only the socket, trusted, except for the role that must give its password.
constexpr std::string_view kHba =
    "local all zor_secret scram-sha-256\n"
    "local all all trust\n";

// An initialised cluster copied for every server, made once per machine and
// server version: initdb costs a second, a copy a tenth of that.
std::optional<fs::path> clusterTemplate(const ServerUser& user, const fs::path& bin,
                                        std::string& why) {
    const fs::path target =
        fs::temp_directory_path() /
        ("zor-pg-template-" + std::string(kTemplateVersion) + "-" + std::to_string(geteuid()) +
         "-" + bin.parent_path().filename().string());
    std::error_code ec;
    if (fs::exists(target / "data" / "PG_VERSION", ec)) return target;
    const auto work = makeFolder(user, target.filename().string() + ".new-");
    if (!work) {
        why = "无法建立临时文件夹";
        return std::nullopt;
    }
    const fs::path data = *work / "data";
    const fs::path log = *work / "initdb.log";
    const fs::path setup = *work / "setup.sql";
    std::ofstream(setup) << kTemplateSetup;
    handTo(user, setup);
    const bool made =
        runProgram(user,
                   {(bin / "initdb").string(), "-D", data.string(), "-U", "postgres",
                    "--auth=trust", "-E", "UTF8", "--locale=C.UTF-8", "-N"},
                   log) == 0 &&
        runProgram(user, {(bin / "postgres").string(), "--single", "-D", data.string(), "postgres"},
                   log, setup) == 0;
    if (made) {
        std::ofstream(data / "pg_hba.conf", std::ios::trunc) << kHba;
        // Another test executable may have finished its own first: keep that one.
        fs::rename(*work, target, ec);
        if (!ec) return target;
        if (fs::exists(target / "data" / "PG_VERSION")) {
            fs::remove_all(*work, ec);
            return target;
        }
    }
    why = "无法初始化 PostgreSQL 数据库集群：\n" + readText(log);
    fs::remove_all(*work, ec);
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> PostgresServer::programFolder() {
    // Debian keeps each major version's programs apart; the newest wins.
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it("/usr/lib/postgresql", ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path bin = it->path() / "bin";
        if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "postgres", ec) &&
            fs::exists(bin / "pg_isready", ec))
            found.push_back(bin);
    }
    if (found.empty()) return std::nullopt;
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) <
               std::atoi(b.parent_path().filename().c_str());
    });
    return found.back();
}

PostgresServer::~PostgresServer() { stop(); }

bool PostgresServer::start(std::string& error) {
    stop();
    const auto bin = programFolder();
    if (!bin) {
        error =
            "没有找到 PostgreSQL 服务器程序（Debian 软件包 postgresql；tools/install-deps.sh "
            "会安装它）";
        return false;
    }
    const auto user = serverUser(error);
    if (!user) return false;
    const auto templ = clusterTemplate(*user, *bin, error);
    if (!templ) return false;
    const auto dir = makeFolder(*user, "zor-pg-");
    if (!dir) {
        error = "无法建立临时文件夹";
        return false;
    }
    dir_ = *dir;
    const fs::path data = dir_ / "data";
    const fs::path log = dir_ / "server.log";
    std::error_code ec;
    fs::copy(*templ / "data", data, fs::copy_options::recursive, ec);
    if (!ec && geteuid() == 0) {
        for (auto it = fs::recursive_directory_iterator(data, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            handTo(*user, it->path());
        handTo(*user, data);
    }
    fs::permissions(data, fs::perms::owner_all, ec);
    // Only our own socket; the data thrown away at the end needs no flushing.
    std::ofstream(data / "postgresql.conf", std::ios::app)
        << "listen_addresses = ''\n"
        << "unix_socket_directories = '" << dir_.string() << "'\n"
        << "port = " << kPort << "\n"
        << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
        << "max_connections = 40\n";
    pid_ = spawn(*user, {(*bin / "postgres").string(), "-D", data.string()}, {}, log, true);
    if (pid_ <= 0) {
        error = "无法启动 PostgreSQL 服务器";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        if (runProgram(*user,
                       {(*bin / "pg_isready").string(), "-q", "-h", dir_.string(), "-p",
                        std::to_string(kPort)},
                       dir_ / "isready.log") == 0) {
            running_ = true;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = "PostgreSQL 服务器没有启动：\n" + readText(log);
    stop();
    return false;
}

void PostgresServer::stop() {
    if (pid_ > 0) {
        // A fast shutdown: open sessions are ended, nothing is kept.
        kill(pid_, SIGINT);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }
    running_ = false;
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        dir_.clear();
    }
}

std::string PostgresServer::connectString(std::string_view database, std::string_view user) const {
    return "Driver={PostgreSQL Unicode};Servername=" + dir_.string() +
           ";Port=" + std::to_string(kPort) + ";Database=" + std::string(database) +
           ";Username=" + std::string(user) + ";SSLmode=disable;CommLog=0;Debug=0";
}

bool PostgresServer::execute(std::string_view sql, std::string& error,
                             std::string_view database) const {
    odbc::Environment env;
    odbc::Connection conn(env);
    if (!conn.connect(connectString(database, "postgres"))) {
        error = conn.error();
        return false;
    }
    odbc::Statement stmt(conn);
    if (!stmt.executeDirect(sql)) {
        error = stmt.error();
        return false;
    }
    return true;
}

bool PostgresServer::dropTables(std::string& error) const {
    return execute(
        R"(DROP TABLE IF EXISTS "表1"; DROP TABLE IF EXISTS "表2"; DROP TABLE IF EXISTS zor_schema; )"
        R"(DROP TABLE IF EXISTS "操作日志")",
        error);
}

fs::path PostgresServer::psqlPath() const {
    const auto bin = programFolder();
    return bin ? *bin / "psql" : fs::path("psql");
}

namespace {

struct Shared {
    std::unique_ptr<PostgresServer> server;
    std::string why;
    bool tried = false;
};

Shared& shared() {
    static Shared s;
    return s;
}

// Stops the shared server once every test of the executable has run.
class StopSharedServer : public ::testing::Environment {
  public:
    void TearDown() override {
        shared().server.reset();
        removeDriverLog(getpid());
    }
};

[[maybe_unused]] const ::testing::Environment* const kStopAtEnd =
    ::testing::AddGlobalTestEnvironment(new StopSharedServer);

}  // namespace

PostgresServer* sharedPostgresServer(std::string& why) {
    Shared& s = shared();
    if (!s.tried) {
        s.tried = true;
        auto server = std::make_unique<PostgresServer>();
        if (server->start(s.why))
            s.server = std::move(server);
        else
            s.why = "PostgreSQL 用例未运行：" + s.why;
    }
    why = s.why;
    return s.server.get();
}

void removeDriverLog(long pid) {
    // psqlodbc_<program>_<user><pid>.log
    const passwd* pw = getpwuid(geteuid());
    const std::string suffix = std::string(pw ? pw->pw_name : "") + std::to_string(pid) + ".log";
    std::error_code ec;
    for (fs::directory_iterator it(fs::temp_directory_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("psqlodbc_") && name.ends_with("_" + suffix))
            fs::remove(it->path(), ec);
    }
}

bool postgresRequired() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string_view(ci) != "0" && std::string_view(ci) != "false";
}

}  // namespace zor::test
