#include "app/server_datasource.h"

#include <array>
#include <filesystem>

#include "data/text/text_codec.h"

namespace zor {

namespace {

constexpr std::array<std::string_view, 3> kSslModes{"prefer", "require", "disable"};

// Rows the driver reads from the server per block of a large result: the
// students are never all held by the driver at once.
constexpr std::string_view kFetchBlock = "10000";

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters no value may hold: line ends and other control characters would
// end the line in odbc.ini; ';' '{' '}' end or quote a value of a connection
// string; '[' ']' '=' belong to the ini layout; quotes and backslashes are
// quoting of the driver's own connection text.
bool isForbidden(char c) {
    constexpr std::string_view kSyntax = ";{}[]=\"'\\";
    return holdsControlCharacter(std::string_view(&c, 1)) ||
           kSyntax.find(c) != std::string_view::npos;
}

// A name or folder as the administrator typed it, up to `maxBytes` bytes.
std::optional<std::string> valueFault(std::string_view what, const std::string& value,
                                      std::size_t maxBytes) {
    if (value.empty()) return std::string(what) + "不可为空";
    if (!isValidUtf8(value)) return std::string(what) + "不是有效的 UTF-8 文本";
    const std::string named = std::string(what) + "“" + value + "”";
    if (value.size() > maxBytes) return named + "超过 " + std::to_string(maxBytes) + " 个字节";
    if (value.front() == ' ' || value.back() == ' ') return named + "首尾不可有空格";
    for (const char c : value)
        if (isForbidden(c)) return named + "含有不允许的字符（控制字符或 ; { } [ ] = 引号 反斜杠）";
    return std::nullopt;
}

// A host name or IP address: letters, digits, '.', '-', ':' (IPv6); or the
// absolute folder of a Unix socket (at most what a socket address holds).
std::optional<std::string> hostFault(const std::string& host) {
    if (host.starts_with('/')) return valueFault("套接字文件夹", host, 107);
    if (host.empty()) return std::string("服务器地址不可为空");
    if (host.size() > 253) return "服务器地址“" + host + "”太长";
    for (const char c : host)
        if (!isAsciiAlnum(c) && c != '.' && c != '-' && c != ':')
            return "服务器地址“" + host +
                   "”无效：只能含字母、数字、点（.）、短横线（-）和冒号（:），"
                   "或是以 / 开头的套接字文件夹";
    return std::nullopt;
}

// The user data source file as the driver manager finds it. Reading a value
// through odbcinst creates a missing file, which a start that ends on an
// unusable zor.mdb must not leave behind.
bool userDataSourceFileExists() {
    std::error_code ec;
    return std::filesystem::exists(userDataSourceFile(), ec);
}

}  // namespace

std::optional<std::string> serverSettingsFault(const ServerSettings& s) {
    if (auto fault = hostFault(s.host)) return fault;
    if (s.port < 1 || s.port > 65535)
        return "端口 " + std::to_string(s.port) + " 无效：应为 1 到 65535 之间的整数";
    if (auto fault = valueFault("数据库名", s.database, 63)) return fault;
    if (auto fault = valueFault("用户名", s.user, 63)) return fault;
    for (const auto mode : kSslModes)
        if (s.sslmode == mode) return std::nullopt;
    return "SSL 模式“" + s.sslmode + "”无效：应为 prefer、require 或 disable";
}

InstalledDriver installedPostgresDriver() {
    return installedDriver(
        "psqlodbcw",
        {"PostgreSQL Unicode", "PostgreSQL ODBC driver (Unicode version)", "psqlodbcw.so"});
}

std::vector<DataSourceEntry> serverDataSourceDefinition(const ServerSettings& s,
                                                        const InstalledDriver& driver) {
    const std::string dsn(kDataSourceName);
    return {
        {std::string(kDataSourcesSection), dsn, driver.description},
        {dsn, "Driver", driver.name},
        {dsn, "Description", "zor 共享数据库"},
        {dsn, "Servername", s.host},
        {dsn, "Port", std::to_string(s.port)},
        {dsn, "Database", s.database},
        {dsn, "Username", s.user},
        {dsn, "SSLmode", s.sslmode},
        // Large results in blocks, through a cursor, instead of all at once.
        {dsn, "UseDeclareFetch", "1"},
        {dsn, "Fetch", std::string(kFetchBlock)},
        // Debian's odbcinst.ini turns the driver's log on; no file per run in /tmp.
        {dsn, "CommLog", "0"},
        {dsn, "Debug", "0"},
    };
}

std::string serverConnectString(const ServerSettings& s, const InstalledDriver& driver) {
    // The values were checked: none holds ';', '{' or '}'.
    return "Driver={" + driver.name + "};Servername=" + s.host + ";Port=" + std::to_string(s.port) +
           ";Database=" + s.database + ";Username=" + s.user + ";SSLmode=" + s.sslmode +
           ";CommLog=0;Debug=0";
}

CopySettings serverCopySettings() {
    constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
        {"Servername", "host"}, {"Port", "port"},       {"Database", "dbname"},
        {"Username", "user"},   {"SSLmode", "sslmode"},
    };
    CopySettings settings;
    for (const auto& [key, keyword] : kKeys)
        if (std::string value = dataSourceValue(key); !value.empty())
            settings.emplace_back(keyword, std::move(value));
    const auto has = [&settings](std::string_view keyword) {
        for (const auto& s : settings)
            if (s.first == keyword) return true;
        return false;
    };
    if (!has("host") || !has("dbname")) return {};
    return settings;
}

bool replaceDataSourceDefinition(const std::vector<DataSourceEntry>& entries, std::string* reason) {
    // The keys of the other kind of store must not stay behind.
    const bool removed = removeDataSource();
    if (!writeDataSourceDefinition(entries, reason)) return false;
    if (!removed && reason) *reason = "无法删除数据源 zor 原有的设置";
    return removed;
}

bool isServerDataSource() {
    if (!userDataSourceFileExists()) return false;
    const std::string driver = dataSourceValue("Driver");
    if (driver.empty()) return false;
    if (driver.find("psqlodbc") != std::string::npos) return true;
    return installedDriverValue(driver, "Driver").find("psqlodbc") != std::string::npos;
}

}  // namespace zor
