#include "data/database_backup.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "data/odbc.h"
#include "data/page_cache_scope.h"
#include "data/store_fault.h"
#include "data/transaction.h"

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

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name without ".mdb" of a copy this system made ("zor-20240131-154500",
// maybe "-2" after it); empty for any other file.
std::string backupStem(const fs::path& file) {
    const std::string name = file.filename().string();
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return {};
    const std::string stem = name.substr(0, name.size() - kSuffix.size());
    const std::string_view rest = std::string_view(stem).substr(kPrefix.size());
    if (rest.size() < 15 || !allDigits(rest.substr(0, 8)) || rest[8] != '-' ||
        !allDigits(rest.substr(9, 6)))
        return {};
    return stem;
}

// The copies in `folder`, oldest first (their names sort by date and time).
std::vector<fs::path> copiesIn(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (const std::string stem = backupStem(it->path()); !stem.empty() && it->is_regular_file())
            found.emplace_back(stem, it->path());
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

void removeOldCopies(const fs::path& folder) {
    const std::vector<fs::path> copies = copiesIn(folder);
    std::error_code ec;
    for (std::size_t i = 0; i + kBackupsKept < copies.size(); ++i) fs::remove(copies[i], ec);
}

// The file of the connection's main database; empty when it has none.
fs::path databaseFile(Transaction& trans) {
    std::vector<PackedRow> rows;
    const ColumnType text[] = {ColumnType::String};
    if (trans.query("SELECT file FROM pragma_database_list WHERE name = 'main'", {}, text, rows) !=
        1)
        return {};
    const TextView file = rows.front().get(0);
    return file ? fs::path(*file) : fs::path();
}

BackupResult failed(std::string error) {
    BackupResult r;
    r.error = std::move(error);
    return r;
}

// A file name of `folder` not yet taken, for a copy made now.
fs::path freshName(const fs::path& folder) {
    const Stamp stamp = now();
    const std::string base = std::string(kPrefix) + stamp.day + "-" + stamp.time;
    fs::path file = folder / (base + std::string(kSuffix));
    std::error_code ec;
    for (int n = 2; fs::exists(file, ec); ++n)
        file = folder / (base + "-" + std::to_string(n) + std::string(kSuffix));
    return file;
}

}  // namespace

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
    const fs::path database = databaseFile(trans);
    if (database.empty()) return failed("无法确定数据库文件的位置：" + trans.SQLErrText);
    const bool ownFolder = folder.empty();
    const fs::path target = ownFolder ? backupFolderFor(database) : folder;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec || !fs::is_directory(target, ec))
        return failed("无法建立备份文件夹 " + target.string() + "：" + ec.message());

    // Written under a name no copy has, then renamed: an interrupted copy is
    // never taken for one.
    const fs::path file = freshName(target);
    const fs::path partial = file.string() + ".part";
    fs::remove(partial, ec);
    const SqlParam into[] = {{partial.string()}};
    // The copy reads every page once and writes it once, with a cache of the
    // connection's size on either side: the usual one would keep 64 MB of
    // pages of each file in memory on top of the rows the program holds.
    bool copied = false;
    {
        PageCacheScope cache(trans, kSinglePassCacheKib);
        copied = trans.execute("VACUUM INTO ?", into) >= 0;
    }
    if (!copied) {
        const std::string reason = storeFailureText(trans.dialect(), trans.SQLErrText);
        fs::remove(partial, ec);
        return failed("无法把数据库备份到 " + target.string() + "：" + reason);
    }
    fs::rename(partial, file, ec);
    if (ec) {
        fs::remove(partial, ec);
        return failed("无法建立备份文件 " + file.string() + "：" + ec.message());
    }
    if (ownFolder) removeOldCopies(target);
    BackupResult r;
    r.ok = true;
    r.made = file;
    return r;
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
    const fs::path database = databaseFile(trans);
    if (database.empty()) return failed("无法确定数据库文件的位置：" + trans.SQLErrText);
    const std::string today = std::string(kPrefix) + now().day + "-";
    for (const fs::path& copy : copiesIn(backupFolderFor(database)))
        if (copy.filename().string().starts_with(today)) return none;
    return backupDatabase(trans);
}

}  // namespace zor
