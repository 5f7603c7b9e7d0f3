/*
 * Looks after the folder of database copies: sets its access, lists the finished copies by name
 * pattern and age, deletes surplus ones and guards the file a copy is being written into.
 * PartialCopy creates that file beside the final name and keeps an flock on it; finish() renames
 * it, and without that the destructor deletes it. The lock is what tells a copy in progress from
 * one left by a dead process, which the next PartialCopy sweeps away.
 */
#include "data/store/backup_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace zor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "zor-";
constexpr std::string_view kSuffix = ".mdb";
constexpr std::string_view kPartialSuffix = ".part";

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "zor-20240131-154500" and maybe "-2" after it, between kPrefix and `suffix`.
bool isCopyName(std::string_view name, std::string_view suffix) {
    if (!name.starts_with(kPrefix) || !name.ends_with(suffix)) return false;
    // The prefix holds no '.', with which the suffix begins, so the two cannot overlap and this
    // length does not fall below zero.
    const std::string_view rest =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
    // Eight digits, a dash and six digits make the 15 characters. They need not form a real date,
    // and whatever follows them is accepted.
    return rest.size() >= 15 && allDigits(rest.substr(0, 8)) && rest[8] == '-' &&
           allDigits(rest.substr(9, 6));
}

std::string systemWords(int err) { return std::strerror(err); }

// A partial copy whose writer is gone: nobody holds its lock.
bool isAbandoned(const fs::path& file) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the call from hanging on a pipe
    // that bears such a name.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Getting the exclusive lock shows that no process holds it; LOCK_NB gives the answer at once
    // instead of waiting for a running copy to end.
    const bool abandoned =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return abandoned;
}

void removeAbandonedPartials(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name without ".part" must itself be a copy's name, so other programs' partial files
        // stay.
        if (name.ends_with(kPartialSuffix) &&
            isCopyName(std::string_view(name).substr(0, name.size() - kPartialSuffix.size()),
                       kSuffix) &&
            isAbandoned(it->path()))
            ::unlink(it->path().c_str());
    }
}

}  // namespace

std::string prepareBackupFolder(const fs::path& folder, bool ownerOnly) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return "无法建立备份文件夹 " + folder.string() + "：" + ec.message();
    // Only the bits of the group and others are cleared: 0755 becomes 0700, while 0500 has none of
    // them and is left alone.
    struct stat st {};
    if (ownerOnly && ::stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) &&
        ::chmod(folder.c_str(), st.st_mode & 0700) != 0)
        return "无法把备份文件夹 " + folder.string() + " 设为仅本人可以访问：" + systemWords(errno);
    return {};
}

std::vector<fs::path> backupCopiesIn(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, which ends the loop: a file that cannot be examined is skipped and
        // the rest are still listed.
        std::error_code own;
        if (!isCopyName(it->path().filename().string(), kSuffix) || !it->is_regular_file(own))
            continue;
        const fs::file_time_type written = fs::last_write_time(it->path(), own);
        if (!own) found.emplace_back(written, it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

void removeOldCopies(const fs::path& folder, const fs::path& justMade, std::size_t kept) {
    std::vector<fs::path> others = backupCopiesIn(folder);
    std::erase_if(others, [&](const fs::path& p) { return p.filename() == justMade.filename(); });
    std::error_code ec;
    // With three to keep and five others, the two oldest go. Adding to `i` avoids size() - kept,
    // which would wrap around when there are fewer copies than that.
    for (std::size_t i = 0; i + kept < others.size(); ++i) fs::remove(others[i], ec);
}

// A database of mode 0644 gives 0600 and one of 0444 gives 0400; the owner's read bit is set in
// any case.
unsigned copyModeFor(unsigned databaseMode) { return (databaseMode & 0600) | 0400; }

PartialCopy::PartialCopy(const fs::path& final, unsigned mode, std::string& reason)
    : path_(final.string() + std::string(kPartialSuffix)) {
    removeAbandonedPartials(final.parent_path());
    // The attempts serve only the case where the new file is lost before it is locked. A failing
    // open(), as for a partial copy still held by another process, gives up at once.
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
        const int fd =
            ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            reason = "无法建立备份文件 " + path_.string() + "：" + systemWords(errno);
            return;
        }
        ::fchmod(fd, mode);  // whatever the umask
        ::flock(fd, LOCK_EX | LOCK_NB);
        // Another copy may have taken it for abandoned between its making and
        // its lock: then it is gone, and made again.
        struct stat mine {
        }, named{};
        // The same inode and device mean that the path still names the file locked here. Otherwise
        // the descriptor is closed without an unlink, since the path may by now belong to another
        // copy.
        if (::fstat(fd, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
            fd_ = fd;
        else
            ::close(fd);
    }
    if (fd_ < 0) reason = "无法建立备份文件 " + path_.string();
}

// Unlinked before it is closed, so that the name disappears while the lock is still held.
PartialCopy::~PartialCopy() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

// A rename replaces a file already at `final` in one step. If it fails, fd_ keeps its value and
// the destructor still removes the partial copy.
std::string PartialCopy::finish(const fs::path& final) {
    if (::rename(path_.c_str(), final.c_str()) != 0)
        return "无法建立备份文件 " + final.string() + "：" + systemWords(errno);
    ::close(fd_);
    // Tells the destructor that there is nothing left to remove; ok() is false from here on.
    fd_ = -1;
    return {};
}

}  // namespace zor
