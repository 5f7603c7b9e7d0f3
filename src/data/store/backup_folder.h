#pragma once
// The folder of the database's copies and the files in it: owner-only, since
// every copy holds the students' names, numbers and addresses; the copies
// told by their own time (a name may carry a clock's wrong date); and the
// partial file a copy is written into, which a killed copy leaves behind.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zor {

// Makes `folder` (and its parents) when missing and takes the group's and
// others' access from it when `ownerOnly` (a stricter mode stays). Empty on
// success, else the reason in words.
std::string prepareBackupFolder(const std::filesystem::path& folder, bool ownerOnly);

// The copies this system made in `folder` (zor-YYYYMMDD-HHMMSS[-N].mdb),
// oldest first by their modification time, ties by name.
std::vector<std::filesystem::path> backupCopiesIn(const std::filesystem::path& folder);

// Removes all but the newest `kept` copies of `folder`, never `justMade`,
// which is kept besides them.
void removeOldCopies(const std::filesystem::path& folder, const std::filesystem::path& justMade,
                     std::size_t kept);

// A partial copy being written: created empty with the owner's access only
// (or less, as `mode` says), held locked while it is written, so that no
// other copy takes it for a stale one. Removed unless released.
class PartialCopy {
  public:
    // Creates "`final`.part"; first removes partial copies in the folder that
    // no copy holds any more. ok() false, with `reason`, when it cannot.
    PartialCopy(const std::filesystem::path& final, unsigned mode, std::string& reason);
    ~PartialCopy();
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // Renames the partial copy to its final name; empty on success, else why.
    std::string finish(const std::filesystem::path& final);

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// The mode of a copy of a database file of mode `databaseMode`: owner-only,
// and no more than the owner allows the database itself.
unsigned copyModeFor(unsigned databaseMode);

}  // namespace zor
