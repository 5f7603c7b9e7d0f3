#include "data/store/database_backup.h"

#include <sys/stat.h>

#include <ctime>
#include <vector>

#include "data/store/backup_folder.h"
#include "data/store/odbc.h"
#include "data/store/page_cache_scope.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"

namespace zor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "zor-";
constexpr std::string_view kSuffix = ".mdb";

// "20240131" and "154500" of the local time now.
struct Stamp {
    std::string day;
    std::string time;
};
Stamp now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char day[16] = {}, time[16] = {};
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    std::strftime(time, sizeof time, "%H%M%S", &local);
    return {day, time};
}

BackupResult failed(std::string error, std::string details = {}) {
    BackupResult r;
    r.error = std::move(error);
    r.details = std::move(details);
    return r;
}

// The file of the connection's main database; empty, with the reason in
// `failure`, when it has none or the store cannot be read.
fs::path databaseFile(Transaction& trans, BackupResult& failure) {
    std::vector<PackedRow> rows;
    const ColumnType text[] = {ColumnType::String};
    if (trans.query("SELECT file FROM pragma_database_list WHERE name = 'main'", {}, text, rows) !=
        1) {
        const ReadFailure read = storeReadFailure(trans.dialect(), trans.SQLErrText);
        failure = failed("无法确定数据库文件的位置：" + read.text, read.details);
        return {};
    }
    const TextView file = rows.front().get(0);
    if (!file || file->empty()) failure = failed("无法确定数据库文件的位置：数据库不是一个文件");
    return file ? fs::path(*file) : fs::path();
}

// A file name of `folder` not yet taken, for a copy made now.
fs::path freshName(const fs::path& folder) {
    const Stamp stamp = now();
    const std::string base = std::string(kPrefix) + stamp.day + "-" + stamp.time;
    fs::path file = folder / (base + std::string(kSuffix));
    std::error_code ec;
    for (int n = 2; fs::exists(file, ec) || fs::exists(file.string() + ".part", ec); ++n)
        file = folder / (base + "-" + std::to_string(n) + std::string(kSuffix));
    return file;
}

// Whether the copy at `file` reads back as a whole database holding as many
// students as the one it was made of; empty when it does, else why.
std::string readBackFault(Transaction& trans, const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return "备份文件 " + file.string() + " 不在了";
    const SqlParam path[] = {{file.string()}};
    if (trans.execute("ATTACH DATABASE ? AS zor_copy", path) < 0)
        return "无法打开备份文件 " + file.string() + "：" + trans.SQLErrText;
    const ColumnType text[] = {ColumnType::String, ColumnType::String};
    const std::span<const ColumnType> one(text, 1);
    std::vector<PackedRow> check, counts;
    const std::string students = quotedName(studentTable().name);
    std::string fault;
    if (trans.query("PRAGMA zor_copy.quick_check", {}, one, check) != 1 ||
        check.front().get(0).value_or("") != "ok")
        fault = "备份文件 " + file.string() + " 读回时不完整";
    else if (trans.query("SELECT (SELECT COUNT(*) FROM main." + students +
                             "), (SELECT COUNT(*) FROM zor_copy." + students + ")",
                         {}, text, counts) != 1 ||
             counts.front().get(0) != counts.front().get(1))
        fault = "备份文件 " + file.string() + " 中的学生人数与数据库不同";
    trans.execute("DETACH DATABASE zor_copy");
    return fault;
}

std::function<void(const fs::path&)>& copyWrittenHook() {
    static std::function<void(const fs::path&)> hook;
    return hook;
}

}  // namespace

void setCopyWrittenHook(std::function<void(const fs::path&)> hook) {
    copyWrittenHook() = std::move(hook);
}

bool isEmbeddedStore(Transaction& trans) {
    return trans.isConnected() && trans.dialect().isDeskFile();
}

fs::path backupFolderFor(const fs::path& databaseFile) {
    return databaseFile.parent_path() / std::string(kBackupFolderName);
}

BackupResult backupDatabase(Transaction& trans, const fs::path& folder) {
    if (!trans.isConnected()) return failed("数据库未连接");
    if (!isEmbeddedStore(trans))
        return failed("数据库服务器的备份由服务器管理员负责，本程序不备份");
    BackupResult result;
    const fs::path database = databaseFile(trans, result);
    if (database.empty()) return result;
    const bool ownFolder = folder.empty();
    const fs::path target = ownFolder ? backupFolderFor(database) : folder;
    std::error_code ec;
    // A folder named by the operator keeps its mode, unless made here.
    if (const std::string why = prepareBackupFolder(target, ownFolder || !fs::exists(target, ec));
        !why.empty())
        return failed(why);

    // Written under a name no copy has, then renamed: an interrupted copy is
    // never taken for one. The copies hold what the database holds: no one
    // may read them whom the database's own mode keeps out.
    struct stat st {};
    const unsigned databaseMode = ::stat(database.c_str(), &st) == 0 ? st.st_mode : 0600;
    const fs::path file = freshName(target);
    std::string why;
    PartialCopy partial(file, copyModeFor(databaseMode), why);
    if (!partial.ok()) return failed(why);
    const SqlParam into[] = {{partial.path().string()}};
    // The copy reads every page once and writes it once, with a cache of the
    // connection's size on either side: the usual one would keep 64 MB of
    // pages of each file in memory on top of the rows the program holds.
    bool copied = false;
    {
        PageCacheScope cache(trans, kSinglePassCacheKib);
        copied = trans.execute("VACUUM INTO ?", into) >= 0;
    }
    if (!copied) {
        // A named cause in the operator's words, the driver's behind it.
        const std::string diagnostics = trans.SQLErrText;
        const std::string_view words = storeFaultMessage(trans.dialect().fault(diagnostics));
        const std::string cannot = "无法把数据库备份到 " + target.string() + "：";
        if (words.empty()) return failed(cannot + diagnostics);
        return failed(cannot + std::string(words), diagnostics);
    }
    if (why = partial.finish(file); !why.empty()) return failed(why);
    if (const auto& hook = copyWrittenHook()) hook(file);
    // Told made only once it reads back; a copy that does not is none.
    if (why = readBackFault(trans, file); !why.empty()) {
        fs::remove(file, ec);
        return failed(why);
    }
    if (ownFolder) removeOldCopies(target, file, kBackupsKept);
    result.ok = true;
    result.made = file;
    return result;
}

BackupResult backupBeforeDeleting(Transaction& trans, std::size_t storedRowsDeleted) {
    if (storedRowsDeleted < kDeletionsNeedingBackup || !isEmbeddedStore(trans)) {
        BackupResult none;
        none.ok = true;
        return none;
    }
    BackupResult r = backupDatabase(trans);
    if (!r.ok)
        r.error = "删除 " + std::to_string(storedRowsDeleted) +
                  " 条已保存的学生信息之前要先备份数据库，但备份失败，因此未删除任何数据。\n" +
                  r.error;
    return r;
}

BackupResult backupAtFirstStartOfDay(Transaction& trans) {
    BackupResult none;
    none.ok = true;
    if (!isEmbeddedStore(trans)) return none;
    BackupResult failure;
    const fs::path database = databaseFile(trans, failure);
    if (database.empty()) return failure;
    const std::string today = std::string(kPrefix) + now().day + "-";
    for (const fs::path& copy : backupCopiesIn(backupFolderFor(database)))
        if (copy.filename().string().starts_with(today)) return none;
    return backupDatabase(trans);
}

}  // namespace zor
