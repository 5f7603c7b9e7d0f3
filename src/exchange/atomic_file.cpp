#include "exchange/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

namespace zor {

namespace {

// A temporary file this old is left over whatever its process: no export runs for a day.
constexpr auto kStaleAge = std::chrono::hours(24);

// The temporary files this process is writing, by path, guarded by the mutex.
// The process's own files are told by this list rather than by their locks,
// which not every file system keeps.
struct LiveFiles {
    std::mutex mutex;
    std::set<std::string> paths;
};
LiveFiles& liveFiles() {
    static LiveFiles live;
    return live;
}

std::string temporaryPrefix(const std::filesystem::path& target) {
    std::string prefix(".");
    prefix.append(target.filename().string()).append(".");
    return prefix;
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in the name of a temporary file of the target
// (prefix + "PID-N.tmp"), nullopt for any other name.
std::optional<pid_t> temporaryOwner(std::string_view name, std::string_view prefix) {
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() <= prefix.size() + kSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view middle =
        name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || !allDigits(middle.substr(0, dash)) ||
        !allDigits(middle.substr(dash + 1)) || dash > 9)
        return std::nullopt;
    return static_cast<pid_t>(std::stol(std::string(middle.substr(0, dash))));
}

bool processIsGone(pid_t pid) { return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH); }

// Whether the temporary file at `path`, named with `owner`, was left by a
// writer that is no more. A file whose lock is held is in use; an unlocked one
// is stale when its process is gone, when it bears this process's id but is
// none of its live files (an earlier process had the same id), or when it is a
// day old. Called with the live files' mutex held.
bool isStale(const std::filesystem::path& path, pid_t owner) {
    if (owner == ::getpid() && liveFiles().paths.contains(path.string())) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool stale = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        const auto modified = std::chrono::system_clock::from_time_t(st.st_mtime);
        stale = !locked && (owner == ::getpid() || processIsGone(owner) ||
                            std::chrono::system_clock::now() - modified > kStaleAge);
    }
    ::close(fd);
    return stale;
}

void removeStaleTemporaries(const std::filesystem::path& dir, const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<pid_t> owner = temporaryOwner(name, prefix);
        if (owner && isStale(it->path(), *owner)) ::unlink(it->path().c_str());
    }
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// File systems that cannot flush say EINVAL; there is nothing more to be done there.
bool flushFailed(int result) { return result != 0 && errno != EINVAL; }

}  // namespace

FileSystemCalls systemFileCalls() { return FileSystemCalls{::fsync, std::rename}; }

std::string systemReason(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return "没有写入权限";
        case ENOENT:
            return "文件夹不存在";
        case ENOSPC:
        case EDQUOT:
            return "磁盘空间不足";
        case EROFS:
            return "磁盘只读";
        case EISDIR:
            return "同名的文件夹已经存在";
        case ENAMETOOLONG:
            return "文件名太长";
        case EIO:
            return "磁盘读写出错";
        default:
            return std::strerror(err);
    }
}

std::string quotedPath(const std::filesystem::path& p) { return "“" + p.string() + "”"; }

std::unique_ptr<AtomicFile> AtomicFile::create(const std::filesystem::path& target,
                                               std::string& reason, const FileSystemCalls& calls) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path dir = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    const std::lock_guard lock(liveFiles().mutex);
    removeStaleTemporaries(dir, target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path tmp =
            dir / (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
        // Owner-only whatever the umask: the students' personal data. A file
        // it replaces passes its own mode on at the commit.
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            // Where locks are not supported the process id and age still tell.
            ::flock(fd, LOCK_EX | LOCK_NB);
            liveFiles().paths.insert(tmp.string());
            return std::unique_ptr<AtomicFile>(new AtomicFile(target, tmp, fd, calls));
        }
        if (errno != EEXIST) {
            reason = "无法在文件夹" + quotedPath(dir) + "中建立文件：" + systemReason(errno);
            return nullptr;
        }
    }
    reason = "无法在文件夹" + quotedPath(dir) + "中建立临时文件";
    return nullptr;
}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temporary, int fd,
                       const FileSystemCalls& calls)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd), calls_(calls) {}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (fd_ < 0) return;
    ::unlink(temporary_.c_str());
    close();
}

void AtomicFile::close() {
    ::close(fd_);
    fd_ = -1;
    const std::lock_guard lock(liveFiles().mutex);
    liveFiles().paths.erase(temporary_.string());
}

std::string AtomicFile::commit() {
    if (fd_ < 0) return "临时文件已经不在";
    // The replacement keeps the permissions of the file it replaces.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
    // Flushed before the rename: otherwise a power cut can leave the new name
    // on an empty file.
    if (flushFailed(calls_.fsync(fd_))) {
        const int e = errno;
        discard();
        return "无法把文件" + quotedPath(target_) + "写入磁盘：" + systemReason(e);
    }
    if (calls_.rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int e = errno;
        discard();
        return "无法写入文件" + quotedPath(target_) + "：" + systemReason(e);
    }
    close();  // releases the lock; the file has its final name now
    // The rename itself is on disk only once the folder is.
    const std::filesystem::path dir = folderOf(target_);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int e = errno;
    const bool failed = dirFd < 0 || flushFailed(calls_.fsync(dirFd));
    if (dirFd >= 0) {
        e = errno;
        ::close(dirFd);
    }
    if (failed)
        return "文件" + quotedPath(target_) + "已写入，但无法确认已保存到磁盘：" + systemReason(e);
    return {};
}

}  // namespace zor
