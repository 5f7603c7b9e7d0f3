// Whole-file replacement: stale temporary files of killed exports are removed
// by the next export of the same target, running exports' files are kept, and
// every failure of the flush or the rename is reported.
#include "exchange/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/tables/schema.h"
#include "exchange/workbook_writer.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zor-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path touch(const std::string& name) const {
        std::ofstream(dir_ / name) << "PK";  // as a killed export leaves it, part-written
        return dir_ / name;
    }
    static void makeOld(const fs::path& p) {
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(48));
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string exportOneStudent(const fs::path& target) const {
        std::vector<Text> row(col::kStudentCount);
        row[col::kName] = "张三";
        return exportStudents({row}, target.string());
    }

    fs::path dir_;
};

// The id of a process that has ended: it cannot be running any more.
pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

std::string tmpName(const std::string& target, pid_t pid, int n) {
    return "." + target + "." + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
}

TEST_F(AtomicFileTest, TheNextExportRemovesWhatKilledExportsLeftOfTheSameTarget) {
    const pid_t ended = endedProcess();
    const pid_t running = ::getppid();
    struct Case {
        std::string name;
        bool old;
        bool removed;
    };
    const std::vector<Case> cases = {
        {tmpName("list.xlsx", ended, 0), false, true},        // its process was killed
        {tmpName("list.xlsx", ::getpid(), 77), false, true},  // this process's id, not its file
        {tmpName("list.xlsx", running, 0), false, false},     // its process may still be writing
        {tmpName("list.xlsx", running, 1), true, true},       // two days without a change
        {tmpName("other.xlsx", ended, 0), true, false},       // another target's
        {tmpName("list.xlsx.bak", ended, 0), true, false},
        {".list.xlsx.tmp", true, false},
        {".list.xlsx." + std::to_string(ended) + ".tmp", true, false},
        {".list.xlsx.x-0.tmp", true, false},
        {tmpName("list.xlsx", ended, 0).substr(1), true, false},  // not hidden
    };
    std::vector<std::string> kept = {"list.xlsx"};
    for (const Case& c : cases) {
        const fs::path p = touch(c.name);
        if (c.old) makeOld(p);
        if (!c.removed) kept.push_back(c.name);
    }
    // A folder of a matching name is nobody's temporary file.
    fs::create_directory(dir_ / tmpName("list.xlsx", ended, 5));
    kept.push_back(tmpName("list.xlsx", ended, 5));
    std::sort(kept.begin(), kept.end());

    ASSERT_EQ(exportOneStudent(dir_ / "list.xlsx"), "");
    EXPECT_EQ(filesInFolder(), kept);
    EXPECT_GT(fs::file_size(dir_ / "list.xlsx"), 100u);
}

TEST_F(AtomicFileTest, ATemporaryFileOfARunningExportIsKeptHoweverOld) {
    // Another process writing the same target holds its temporary file locked.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    const std::string name = tmpName("list.xlsx", writer == 0 ? ::getpid() : writer, 0);
    if (writer == 0) {
        const int fd = ::open((dir_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        char c = locked ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    makeOld(dir_ / name);

    // And this process has an export of its own under way.
    std::string reason;
    const std::unique_ptr<AtomicFile> own = AtomicFile::create(dir_ / "list.xlsx", reason);
    ASSERT_TRUE(own) << reason;

    EXPECT_EQ(exportOneStudent(dir_ / "list.xlsx"), "");
    EXPECT_TRUE(fs::exists(dir_ / name));
    EXPECT_TRUE(fs::exists(own->temporaryPath()));

    // Once the other writer is killed, its file is stale.
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    ::waitpid(writer, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    EXPECT_EQ(exportOneStudent(dir_ / "list.xlsx"), "");
    EXPECT_FALSE(fs::exists(dir_ / name));
    EXPECT_TRUE(fs::exists(own->temporaryPath()));
}

// Fake system calls: they log what they were called on, and fail the call
// numbered `failAt` (counting from 1) with `failWith`.
struct FakeCalls {
    static inline std::vector<std::string> log;
    static inline int failAt = 0;
    static inline int failWith = 0;

    static bool failsNow() {
        if (static_cast<int>(log.size()) != failAt) return false;
        errno = failWith;
        return true;
    }
    static int fsync(int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        log.push_back(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
        return failsNow() ? -1 : ::fsync(fd);
    }
    static int rename(const char* from, const char* to) {
        log.push_back("rename");
        return failsNow() ? -1 : std::rename(from, to);
    }
};

TEST_F(AtomicFileTest, TheFileIsOnDiskBeforeTheRenameAndTheFolderAfterIt) {
    const fs::path target = dir_ / "list.xlsx";
    struct Case {
        const char* what;
        int failAt;
        int failWith;
        std::string reasonHas;  // empty: success
        std::string contents;   // of the target afterwards
    };
    const std::vector<Case> cases = {
        {"all goes well", 0, 0, "", "new"},
        {"the file cannot be flushed", 1, EIO,
         "无法把文件“" + target.string() + "”写入磁盘：磁盘读写出错", "old"},
        {"the disk is full at the flush", 1, ENOSPC, "磁盘空间不足", "old"},
        {"the rename fails", 2, EACCES, "无法写入文件“" + target.string() + "”：没有写入权限",
         "old"},
        {"the folder cannot be flushed", 3, EIO, "已写入，但无法确认已保存到磁盘", "new"},
        {"a file system that cannot flush at all", 1, EINVAL, "", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(target) << "old";
        FakeCalls::log.clear();
        FakeCalls::failAt = c.failAt;
        FakeCalls::failWith = c.failWith;
        std::string reason;
        auto file = AtomicFile::create(target, reason,
                                       FileSystemCalls{FakeCalls::fsync, FakeCalls::rename});
        ASSERT_TRUE(file) << reason;
        std::ofstream(file->temporaryPath()) << "new";
        reason = file->commit();
        if (c.reasonHas.empty()) {
            EXPECT_EQ(reason, "");
        } else {
            EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << reason;
        }
        EXPECT_EQ(slurp(target), c.contents);
        EXPECT_EQ(filesInFolder(), std::vector<std::string>{"list.xlsx"});
        if (c.failAt == 0 || c.failAt == 3) {
            EXPECT_EQ(FakeCalls::log,
                      (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
        }
    }
}

}  // namespace
}  // namespace zor
