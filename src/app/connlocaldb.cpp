#include "app/connlocaldb.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/datasource_definition.h"
#include "app/operator.h"
#include "data/schema.h"
#include "data/transaction.h"

namespace zor {

namespace {
constexpr std::string_view kProvisionTitle = "ODBC设置提示";
constexpr std::string_view kProvisionText = "本地数据库不存在，程序将自动重新进行本地数据库!";
constexpr std::string_view kRestartTitle = "提示";
constexpr std::string_view kRestartText = "本程序所需要使用的本地数据库配置完毕，请重新启动程序!";

// Access files carry their engine's name near the start of the first page.
bool isAccessFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string head(64, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    return head.find("Standard Jet DB") != std::string::npos ||
           head.find("Standard ACE DB") != std::string::npos;
}

std::string missingTable(Transaction& sqlca) {
    const auto names = sqlca.tableNames();
    for (const Table* t : {&studentTable(), &departmentTable()})
        if (std::find(names.begin(), names.end(), t->name) == names.end())
            return std::string(t->name);
    return {};
}
}  // namespace

std::string localDatabasePath() { return std::filesystem::current_path().string() + "/zor.mdb"; }

int connlocaldb(Transaction& sqlca, Operator& op) {
    const std::string databasePath = localDatabasePath();
    if (isAccessFile(databasePath)) {
        op.message(kRestartTitle,
                   "工作目录中的 zor.mdb 是 Access 数据库文件，本程序无法打开这种格式。"
                   "请换用本程序自己的数据库文件（或移走该文件）后重新启动程序!");
        return 1;
    }
    const std::string registeredPath = dataSourceValue("DBQ");

    sqlca.DBMS = "ODBC";
    sqlca.AutoCommit = false;
    sqlca.DBParm = "ConnectString='DSN=zor;UID=;PWD='";
    sqlca.connect();

    if (sqlca.SQLCode == 0 && databasePath == registeredPath) {
        const std::string missing = missingTable(sqlca);
        if (!missing.empty()) {
            op.message(kRestartTitle, "本地数据库 zor.mdb 中缺少表“" + missing +
                                          "”，程序无法使用该数据库。请换用完整的数据库文件后"
                                          "重新启动程序!");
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
