#include "app/datasource_definition.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ini_profile.h"
#include "data/store/odbc.h"
#include "data/store/schema_upgrades.h"
#include "data/store/sql_dialect.h"
#include "data/tables/schema.h"

namespace zor {

namespace {
// Switches odbcinst to the user data source file for one scope, then back.
class UserMode {
  public:
    UserMode() {
        if (!SQLGetConfigMode(&saved_)) saved_ = ODBC_BOTH_DSN;
        SQLSetConfigMode(ODBC_USER_DSN);
    }
    ~UserMode() { SQLSetConfigMode(saved_); }
    UserMode(const UserMode&) = delete;
    UserMode& operator=(const UserMode&) = delete;

  private:
    UWORD saved_ = ODBC_BOTH_DSN;
};

std::string profileString(const std::string& section, const char* key, const char* file) {
    char buffer[1024] = {};
    SQLGetPrivateProfileString(section.c_str(), key, "", buffer, static_cast<int>(sizeof buffer),
                               file);
    return buffer;
}

std::string folderNotFile(const std::string& named) { return named + "是一个文件夹，不是配置文件"; }

// Why the user data source file takes no writes, in words: the driver manager
// itself only says that the request failed.
std::string unwritableReason(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string named = "“" + file + "”";
    if (fs::is_directory(file, ec)) return folderNotFile(named);
    if (!fs::exists(file, ec)) {
        const fs::path folder = fs::path(file).parent_path();
        if (access(folder.c_str(), W_OK) != 0)
            return "无法在文件夹“" + folder.string() + "”中建立" + named + "：" +
                   std::strerror(errno);
        return "无法建立" + named;
    }
    if (access(file.c_str(), W_OK) != 0) return "无法写入" + named + "：" + std::strerror(errno);
    return named + "不是可以读写的配置文本文件（可能已损坏），请检查或移走该文件";
}

// The first of `entries` that the file at `path` does not hold as written, as
// a reason in words; empty when the file holds them all.
std::string unwrittenEntry(const std::vector<DataSourceEntry>& entries, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string named = "“" + path + "”";
    std::string why;
    if (text.empty())
        why = "写入后" + named + "是空的";
    else
        for (const auto& e : entries) {
            constexpr std::string_view kAbsent = "\x01";
            const std::string found = profileValue(text, e.section, e.key, kAbsent);
            if (found == e.value) continue;
            why = "写入后" + named + "中的 " + e.key + (found == kAbsent ? " 不在" : " 不对");
            break;
        }
    if (why.empty()) return {};
    struct statvfs fs {};
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_bavail == 0)
        why += "：磁盘已满";
    return "设置没有写进磁盘（" + why + "）";
}

std::vector<std::string> installedDriverNames() {
    // A list of names, each ended by a null, the list by a second null.
    std::vector<char> buffer(8192, '\0');
    WORD used = 0;
    std::vector<std::string> names;
    if (!SQLGetInstalledDrivers(buffer.data(), static_cast<WORD>(buffer.size() - 1), &used))
        return names;
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
    return names;
}

// The file as a connection string can name it. A ';' ends the value there and
// this driver reads no braces, so "/a;b/zor.mdb" would create "/a" instead: such
// a path is given relative to the working directory, or refused. Empty: refused.
std::string pathForConnectString(const std::string& path) {
    if (path.find(';') == std::string::npos) return path;
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return {};
    const std::string relative = std::filesystem::path(path).lexically_relative(cwd).string();
    return relative.find(';') == std::string::npos ? relative : std::string();
}
}  // namespace

InstalledDriver installedDriver(std::string_view library, const InstalledDriver& fallback) {
    for (const auto& name : installedDriverNames()) {
        const std::string driver = profileString(name, "Driver", "odbcinst.ini");
        if (driver.find(library) == std::string::npos) continue;
        std::string description = profileString(name, "Description", "odbcinst.ini");
        if (description.empty()) description = name;
        return {name, description, driver};
    }
    return fallback;
}

std::string installedDriverValue(const std::string& name, const char* key) {
    return profileString(name, key, "odbcinst.ini");
}

InstalledDriver installedSqliteDriver() {
    return installedDriver("libsqlite3odbc",
                           {"SQLite3", "SQLite3 ODBC Driver", "libsqlite3odbc.so"});
}

std::vector<DataSourceEntry> dataSourceDefinition(const std::string& databasePath,
                                                  const InstalledDriver& driver) {
    const std::string dsn(kDataSourceName);
    // odbc.ini has no subkeys, so the engine values share the data source's section.
    return {
        {std::string(kDataSourcesSection), dsn, driver.description},
        // The driver's odbcinst.ini name: the driver manager resolves it to the
        // library, which a bare file name outside the library path would not be.
        {dsn, "Driver", driver.name},
        {dsn, "DBQ", databasePath},
        // What this driver reads: the file, never creating a missing one, and a
        // short wait on a locked file instead of the driver's minutes.
        {dsn, "Database", databasePath},
        {dsn, "NoCreat", "1"},
        {dsn, "Timeout", "2000"},
        {dsn, "DriverId", "25"},
        {dsn, "FIL", "MS Access;"},
        {dsn, "SafeTransactions", "0"},
        {dsn, "UID", ""},
        {dsn, "ImplicitCommitSync", ""},
        {dsn, "MaxBufferSize", "2048"},
        {dsn, "PageTimeout", "5"},
        {dsn, "Threads", "10"},
        {dsn, "UserCommitSync", "Yes"},
    };
}

bool holdsControlCharacter(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

std::string userDataSourceFile() {
    if (const char* ini = std::getenv("ODBCINI"); ini && *ini) return ini;
    const passwd* pw = getpwuid(getuid());
    const char* home = pw && pw->pw_dir ? pw->pw_dir : std::getenv("HOME");
    return std::string(home ? home : "") + "/.odbc.ini";
}

std::string unreadableDataSourceFile() {
    const std::string file = userDataSourceFile();
    const std::string named = "“" + file + "”";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    if (std::filesystem::is_directory(file, ec)) return folderNotFile(named);
    if (access(file.c_str(), R_OK) != 0) return "无法读取" + named + "：" + std::strerror(errno);
    return {};
}

bool writeDataSourceDefinition(const std::vector<DataSourceEntry>& entries, std::string* reason) {
    for (const auto& e : entries)
        if (holdsControlCharacter(e.section) || holdsControlCharacter(e.key) ||
            holdsControlCharacter(e.value)) {
            if (reason) *reason = "值“" + e.value + "”中含有控制字符（如换行符）";
            return false;
        }
    UserMode mode;
    bool ok = true;
    for (const auto& e : entries)
        ok = SQLWritePrivateProfileString(e.section.c_str(), e.key.c_str(), e.value.c_str(),
                                          "odbc.ini") &&
             ok;
    if (!ok) {
        if (reason) *reason = unwritableReason(userDataSourceFile());
        return false;
    }
    // The driver manager says yes also to a write that never reached the disk
    // (a full one leaves odbc.ini empty): what is in the file now decides.
    const std::string missing = unwrittenEntry(entries, userDataSourceFile());
    if (!missing.empty() && reason) *reason = missing;
    return missing.empty();
}

bool createLocalDatabase(const std::string& path, const InstalledDriver& driver,
                         std::string& error) {
    const std::string file = pathForConnectString(path);
    if (file.empty()) {
        error = "文件路径中含有分号（;），无法在此创建数据库文件";
        return false;
    }
    // Made here, empty (which the driver takes for a new database), so that
    // it is owner-only whatever the umask: it will hold the students'
    // personal data. The driver's journal files take the same mode.
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    odbc::Environment env;
    odbc::Connection conn(env);
    const std::string connect =
        "DRIVER={" + driver.name + "};Database=" + file + ";NoCreat=0;Timeout=2000";
    if (!conn.connect(connect)) {
        error = conn.error();
        return false;
    }
    // A new store is made in today's layout: it takes no upgrade step.
    std::vector<std::string> statements = newStoreDdl(sqliteDialect());
    for (std::string& mark : sqliteDialect().versionMarking(currentSchemaVersion()))
        statements.push_back(std::move(mark));
    for (const auto& sql : statements) {
        odbc::Statement stmt(conn);
        if (!stmt.executeDirect(sql)) {
            error = stmt.error();
            return false;
        }
    }
    return true;
}

std::string dataSourceValue(std::string_view key) {
    UserMode mode;
    return profileString(std::string(kDataSourceName), std::string(key).c_str(), "odbc.ini");
}

bool removeDataSource() {
    UserMode mode;
    const std::string dsn(kDataSourceName);
    // A null key removes the whole section, a null value one key.
    return SQLWritePrivateProfileString(dsn.c_str(), nullptr, nullptr, "odbc.ini") &&
           SQLWritePrivateProfileString(std::string(kDataSourcesSection).c_str(), dsn.c_str(),
                                        nullptr, "odbc.ini");
}

}  // namespace zor
