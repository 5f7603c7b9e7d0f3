#include "app/connlocaldb.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/data_source_connection.h"
#include "app/datasource_definition.h"
#include "app/operator.h"
#include "app/server_database.h"
#include "app/server_datasource.h"
#include "data/schema.h"
#include "data/transaction.h"

namespace zor {

namespace {
constexpr std::string_view kProvisionTitle = "ODBC设置提示";
constexpr std::string_view kProvisionText = "本地数据库不存在，程序将自动重新进行本地数据库!";
constexpr std::string_view kRestartTitle = "提示";
constexpr std::string_view kRestartText = "本程序所需要使用的本地数据库配置完毕，请重新启动程序!";

enum class FileKind { AbsentOrEmpty, Sqlite, Access, Other };

// What the database file holds, judged by its first bytes: Access files carry
// their engine's name near the start of the first page, SQLite files begin with
// their format's name. An empty file is an empty SQLite database to the driver.
FileKind databaseFileKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileKind::AbsentOrEmpty;
    std::string head(64, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.empty()) return FileKind::AbsentOrEmpty;
    if (head.starts_with(std::string_view("SQLite format 3\0", 16))) return FileKind::Sqlite;
    if (head.find("Standard Jet DB") != std::string::npos ||
        head.find("Standard ACE DB") != std::string::npos)
        return FileKind::Access;
    return FileKind::Other;
}

// The table the connected database lacks, in a message; empty when both are there.
std::string missingTableMessage(Transaction& sqlca) {
    const auto names = sqlca.tableNames();
    for (const Table* t : {&studentTable(), &departmentTable()})
        if (std::find(names.begin(), names.end(), t->name) == names.end())
            return "本地数据库 zor.mdb 中缺少表“" + std::string(t->name) +
                   "”，程序无法使用该数据库。请换用完整的数据库文件后重新启动程序!";
    return {};
}
}  // namespace

std::string localDatabasePath() { return std::filesystem::current_path().string() + "/zor.mdb"; }

int connlocaldb(Transaction& sqlca, Operator& op) {
    // A shared server: no file of the working directory is involved.
    if (isServerDataSource()) return connectServerAtStart(sqlca, op);
    const std::string databasePath = localDatabasePath();
    // A file the driver cannot read is left as it is: provisioning would not
    // mend it, and every start would provision again.
    switch (databaseFileKind(databasePath)) {
        case FileKind::Access:
            op.message(kRestartTitle,
                       "工作目录中的 zor.mdb 是 Access 数据库文件，本程序无法打开这种格式。"
                       "请换用本程序自己的数据库文件（或移走该文件）后重新启动程序!");
            return 1;
        case FileKind::Other:
            op.message(kRestartTitle,
                       "工作目录中的 zor.mdb 不是本程序的数据库文件或已损坏，无法打开。"
                       "请换用完整的数据库文件（或移走该文件）后重新启动程序!");
            return 1;
        case FileKind::AbsentOrEmpty:
        case FileKind::Sqlite:
            break;
    }
    const std::string registeredPath = dataSourceValue("DBQ");

    if (connectDataSource(sqlca) && databasePath == registeredPath) {
        const std::string missing = missingTableMessage(sqlca);
        if (!missing.empty()) {
            op.message(kRestartTitle, missing);
            return 1;
        }
        return 0;
    }

    op.message(kProvisionTitle, kProvisionText);
    const InstalledDriver driver = installedSqliteDriver();
    writeDataSourceDefinition(dataSourceDefinition(databasePath, driver));
    std::error_code ec;
    if (!std::filesystem::exists(databasePath, ec)) {
        std::string error;
        if (!createLocalDatabase(databasePath, driver, error)) {
            op.message(kRestartTitle, "无法创建本地数据库文件 " + databasePath + "：" + error);
            return 1;
        }
    }
    op.message(kRestartTitle, kRestartText);
    return 1;
}

}  // namespace zor
