#pragma once
// Copies of the embedded database, so that a deletion can be undone by hand:
// before a write that deletes many stored rows, at the first start of each
// day, and on demand. Each copy is made through the connection itself
// (VACUUM INTO), so it is consistent even while others read. A shared
// server's backups are its administrator's matter: nothing is copied there.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zor {

class Transaction;

inline constexpr std::string_view kBackupFolderName = "zor-backup";
// Copies kept in the backup folder besides the one just made; older ones (by
// their own time) are removed after each new one.
inline constexpr std::size_t kBackupsKept = 20;
// A write deleting at least this many stored rows is preceded by a backup.
inline constexpr std::size_t kDeletionsNeedingBackup = 10;

struct BackupResult {
    bool ok = false;
    std::filesystem::path made;  // the new copy; empty when none was needed
    std::string error;           // why the copy failed, in words
    std::string details;         // the driver's own words behind `error`, if any
};

// True when `trans` is connected to the embedded SQLite file.
bool isEmbeddedStore(Transaction& trans);

// The folder for the copies: zor-backup beside the database file.
std::filesystem::path backupFolderFor(const std::filesystem::path& databaseFile);

// A copy named by the local date and time (zor-20240131-154500.mdb) in
// `folder`, or in the backup folder beside the database when `folder` is
// empty, keeping the newest kBackupsKept copies there besides it. The copy is
// owner-only and counts as made once it reads back whole with as many
// students as the database. Fails on a server. Must run outside a transaction.
BackupResult backupDatabase(Transaction& trans, const std::filesystem::path& folder = {});

// Before a write deleting `storedRowsDeleted` stored rows: a copy when they
// are kDeletionsNeedingBackup or more and the store is the embedded one.
// ok when the write may go ahead; otherwise `error` holds the message that
// stops it.
BackupResult backupBeforeDeleting(Transaction& trans, std::size_t storedRowsDeleted);

// A copy unless the backup folder already holds one of today's.
BackupResult backupAtFirstStartOfDay(Transaction& trans);

// For tests: called with each copy once it is written and named, before it
// reads back, so that a test can damage it as a failing disk would. None by
// default; an empty function removes it.
void setCopyWrittenHook(std::function<void(const std::filesystem::path&)> hook);

}  // namespace zor
