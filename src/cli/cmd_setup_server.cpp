/*
 * Rewrites the definition of the data source zor, either for a server or for the local database
 * file. Both commands look up the installed driver, replace the definition and stop if that fails.
 * Only then do they turn to the database itself: the server command tries a connection, the local
 * one creates a missing file. A failure in this last step therefore leaves the new definition in
 * place.
 */
#include "cli/cmd_setup_server.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>

#include "app/connlocaldb.h"
#include "cli/exit_codes.h"
#include "data/store/odbc.h"
#include "data/store/transaction.h"

namespace zor {

const char* SetupServerCommand::description() const {
    return "让数据源 zor 指向共享的 PostgreSQL 数据库服务器（密码取自 ~/.pgpass 或 PGPASSWORD）";
}

void SetupServerCommand::configure(CLI::App& sub) {
    sub.add_option("--host", settings_.host, "服务器地址（主机名、IP 地址或套接字文件夹）")
        ->required();
    sub.add_option("--port", settings_.port, "端口（默认 5432）");
    sub.add_option("--database", settings_.database, "数据库名")->required();
    sub.add_option("--user", settings_.user, "用户名")->required();
    sub.add_option("--sslmode", settings_.sslmode, "prefer、require 或 disable（默认 prefer）");
}

int SetupServerCommand::run(CliIo& io) {
    // Faulty settings end the run before anything is written, so the previous definition survives
    // them.
    if (const auto fault = serverSettingsFault(settings_)) {
        io.err << *fault << '\n';
        return kExitUsage;
    }
    // The same driver goes into the stored definition and the connect string, so the trial below
    // uses what was just written.
    const InstalledDriver driver = installedPostgresDriver();
    if (std::string why;
        !replaceDataSourceDefinition(serverDataSourceDefinition(settings_, driver), &why)) {
        io.err << "无法写入数据源 zor 的设置：" << why << '\n';
        return kExitUsage;
    }
    io.out << "数据源 zor 已指向数据库服务器 " << settings_.host << ':' << settings_.port
           << " 上的数据库 " << settings_.database << "（用户 " << settings_.user << "）\n";
    // The settings, tried at once; the data source stays written either way.
    prepareLocaleForOdbc();
    // Declared before the connection, which is built on it and must be destroyed first.
    odbc::Environment env;
    odbc::Connection conn(env);
    if (!conn.connect(serverConnectString(settings_, driver))) {
        io.err << "无法连接数据库服务器：" << conn.error() << '\n';
        return kExitUsage;
    }
    io.out << "已连接数据库服务器\n";
    return kExitOk;
}

const char* SetupLocalCommand::description() const {
    return "让数据源 zor 重新指向工作目录中的本地数据库 zor.mdb（没有时建立它）";
}

void SetupLocalCommand::configure(CLI::App&) {}

int SetupLocalCommand::run(CliIo& io) {
    prepareLocaleForOdbc();
    const std::string path = localDatabasePath();
    const InstalledDriver driver = installedSqliteDriver();
    if (std::string why; !replaceDataSourceDefinition(dataSourceDefinition(path, driver), &why)) {
        io.err << "无法写入数据源 zor 的设置：" << why << '\n';
        return kExitUsage;
    }
    std::error_code ec;
    // An existing file is left as it is. If the lookup itself fails, exists returns false and
    // creation is attempted, which then reports its own error.
    if (!std::filesystem::exists(path, ec)) {
        std::string error;
        if (!createLocalDatabase(path, driver, error)) {
            io.err << "无法创建本地数据库文件 " << path << "：" << error << '\n';
            return kExitUsage;
        }
    }
    io.out << "数据源 zor 已指向本地数据库 " << path << '\n';
    return kExitOk;
}

}  // namespace zor
