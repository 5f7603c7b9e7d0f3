/*
 * Opens the data source, has its database copied and prints where the copy went; a failure at
 * either step goes to the error stream and ends in kExitUsage.
 */
#include "cli/cmd_backup.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/batch_steps.h"
#include "cli/exit_codes.h"
#include "data/store/database_backup.h"
#include "data/store/transaction.h"

namespace zor {

const char* BackupCommand::description() const {
    return "把数据源 zor 的本地数据库备份一份（默认放在 zor.mdb 旁的 zor-backup 文件夹中）";
}

void BackupCommand::configure(CLI::App& sub) {
    sub.add_option("DIR", folder_, "放备份的文件夹（省略时为 zor.mdb 旁的 zor-backup）");
}

int BackupCommand::run(CliIo& io) {
    Transaction& sqlca = SQLCA();
    if (!openDataSource(sqlca, io.err)) return kExitUsage;
    // folder_ is still empty when DIR was not given, and it is passed on that way: no default is
    // filled in here.
    const BackupResult backup = backupDatabase(sqlca, folder_);
    if (!backup.ok) {
        reportFailure(io.err, "备份失败：" + backup.error, backup.details);
        return kExitUsage;
    }
    io.out << "backup " << backup.made.string() << '\n';
    return kExitOk;
}

}  // namespace zor
