#include "app/connlocaldb.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/access_startup.h"
#include "app/data_source_connection.h"
#include "app/database_file.h"
#include "app/datasource_definition.h"
#include "app/operator.h"
#include "app/server_database.h"
#include "app/server_datasource.h"
#include "data/store/database_backup.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"

namespace zor {

namespace {
constexpr std::string_view kProvisionTitle = "ODBC设置提示";
constexpr std::string_view kProvisionText = "本地数据库不存在，程序将自动重新进行本地数据库!";
constexpr std::string_view kRestartTitle = "提示";
constexpr std::string_view kRestartText = "本程序所需要使用的本地数据库配置完毕，请重新启动程序!";

// Why the connected database cannot be used, in a message; empty when both
// tables can be read. Each table is read rather than looked up in the catalog:
// the driver's catalog answers "no tables" for a locked or damaged file.
std::string unreadableDatabaseMessage(Transaction& sqlca) {
    for (const Table* t : {&studentTable(), &departmentTable()}) {
        if (sqlca.execute("SELECT 1 FROM " + quotedName(t->name) + " WHERE 1 = 0") >= 0) continue;
        switch (sqlca.dialect().fault(sqlca.SQLErrText)) {
            case StoreFault::MissingTable:
                return "本地数据库 zor.mdb 中缺少表“" + std::string(t->name) +
                       "”，程序无法使用该数据库。请换用完整的数据库文件后重新启动程序!";
            case StoreFault::Busy:
                return std::string(kLockedAtStartMessage);
            case StoreFault::Damaged:
                return std::string(kDamagedMessage);
            case StoreFault::NotOurs:
                return "本地数据库 zor.mdb 不是本程序的数据库文件或已损坏，无法打开。"
                       "请换用完整的数据库文件（或移走该文件）后重新启动程序!";
            default:
                return "无法读取本地数据库 zor.mdb：" + sqlca.SQLErrText;
        }
    }
    return {};
}

// The warning for a database that can be read but takes no writes: the file
// or its folder (where the journal of every write is made) is read-only.
std::string readOnlyWarning(const std::string& databasePath) {
    const std::string folder = std::filesystem::path(databasePath).parent_path().string();
    std::string why;
    if (access(databasePath.c_str(), W_OK) != 0)
        why = "数据库文件 zor.mdb 不允许写入（" + std::string(std::strerror(errno)) + "）";
    else if (access(folder.c_str(), W_OK) != 0)
        why = "zor.mdb 所在的文件夹 " + folder + " 不允许写入（" + std::strerror(errno) +
              "），而每次保存都要在其中建立日志文件";
    if (why.empty()) return {};
    return why + "。可以查询学生信息，但无法保存、删除或备份。";
}
}  // namespace

std::string localDatabasePath() { return std::filesystem::current_path().string() + "/zor.mdb"; }

bool localDatabaseRefusesWrites() {
    if (isServerDataSource()) return false;
    const std::string path = localDatabasePath();
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !readOnlyWarning(path).empty();
}

int connlocaldb(Transaction& sqlca, Operator& op) {
    // A shared server: no file of the working directory is involved.
    if (isServerDataSource()) return connectServerAtStart(sqlca, op);
    const std::string databasePath = localDatabasePath();
    // Such a path written into odbc.ini would end its line there.
    if (holdsControlCharacter(databasePath)) {
        op.message(kRestartTitle,
                   "工作目录的路径中含有控制字符（如换行符），无法在此配置本地数据库。"
                   "请换用名称中没有这种字符的文件夹后重新启动程序!");
        return 1;
    }
    // A file the driver cannot read is left as it is: provisioning would not
    // mend it, and every start would provision again.
    if (const DatabaseFileCheck file = checkDatabaseFile(databasePath);
        file.kind == DatabaseFileKind::Access) {
        // The earlier installation's database: offered for conversion instead.
        if (!offerAccessConversion(databasePath, op)) return 1;
    } else if (!file.fault.empty()) {
        op.message(kRestartTitle, file.fault + "后重新启动程序!");
        return 1;
    }
    const std::string registeredPath = dataSourceValue("DBQ");

    // Only the working directory's own database is connected: another one is
    // neither upgraded nor used.
    const StoreConnection connection =
        databasePath == registeredPath ? connectStore(sqlca) : StoreConnection::Unreachable;
    if (connection == StoreConnection::Unusable) {
        op.message(kRestartTitle, sqlca.SQLErrText);
        return 1;
    }
    if (connection == StoreConnection::Connected) {
        const std::string unreadable = unreadableDatabaseMessage(sqlca);
        if (!unreadable.empty()) {
            op.message(kRestartTitle, unreadable);
            return 1;
        }
        if (const std::string readOnly = readOnlyWarning(databasePath); !readOnly.empty()) {
            op.message(kRestartTitle, readOnly);
            return 0;
        }
        // The day's copy; a failure is told, but the work of the day may go on.
        if (const BackupResult backup = backupAtFirstStartOfDay(sqlca); !backup.ok)
            op.failure(kRestartTitle, "今天的数据库备份未能完成：" + backup.error, backup.details);
        return 0;
    }

    op.message(kProvisionTitle, kProvisionText);
    const InstalledDriver driver = installedSqliteDriver();
    std::string reason;
    if (!writeDataSourceDefinition(dataSourceDefinition(databasePath, driver), &reason)) {
        op.message(kRestartTitle, "无法写入数据源配置：" + reason);
        return 1;
    }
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
