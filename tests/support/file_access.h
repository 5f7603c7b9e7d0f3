#pragma once
// Helpers for tests of files the system cannot use: another process holding
// the database locked, and permissions that bind even a test run as root.
#include <sys/types.h>

#include <filesystem>

namespace zor::test {

// Root passes every permission check; this drops that power from the calling
// process (meant for a forked child), so that a read-only file or folder is
// read-only to it as well. False when the process could not drop it.
bool dropPermissionOverride();

// Holds an exclusive lock on an SQLite file from a second process (the sqlite3
// program, as another program at the same desk would) for the object's life.
class ExclusiveLock {
  public:
    explicit ExclusiveLock(const std::filesystem::path& database);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    // True once the other process holds the lock.
    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool held_ = false;
};

}  // namespace zor::test
