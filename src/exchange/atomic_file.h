#pragma once
// Replaces a file all at once: the new content goes into a hidden file beside
// the target, ".NAME.PID-N.tmp", which is flushed to disk and then renamed over
// the target, and the folder is flushed after the rename. A reader, a crash or
// a power cut thus finds either the old file or the complete new one, never an
// empty or half-written file under the target's name.
//
// The writing process holds a lock on its temporary file. Temporary files that
// a killed process left behind (unlocked, and their process gone or the file a
// day old) are removed the next time the same target is written.
#include <filesystem>
#include <memory>
#include <string>

namespace zor {

// The system calls a commit goes through; tests put failing ones in their place.
struct FileSystemCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
FileSystemCalls systemFileCalls();

class AtomicFile {
  public:
    // Creates the temporary file beside `target`, first removing stale ones of
    // the same target. nullptr with `reason` set (in Chinese) when it cannot.
    static std::unique_ptr<AtomicFile> create(const std::filesystem::path& target,
                                              std::string& reason,
                                              const FileSystemCalls& calls = systemFileCalls());
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Where the new content is to be written (by path; the file exists, empty).
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    // Puts the written file in the target's place, with the permissions of the
    // file it replaces, or owner-only (0600) when there was none. Returns an empty string on
    // success, else the reason in Chinese; on failure before the rename the target is left as it
    // was. Either way the temporary file is gone afterwards.
    std::string commit();

  private:
    AtomicFile(std::filesystem::path target, std::filesystem::path temporary, int fd,
               const FileSystemCalls& calls);
    void discard();
    void close();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_;  // open and locked while the file is being written
    FileSystemCalls calls_;
};

// The operator's words for an errno value: "没有写入权限", "磁盘空间不足", ...
std::string systemReason(int err);

// A path between Chinese quotation marks, as the messages show it.
std::string quotedPath(const std::filesystem::path& p);

}  // namespace zor
