/*
 * Produces two kinds of file trouble: permissions that also bind root, and a database locked from
 * outside. The lock belongs to an sqlite3 child that takes SQL through one pipe and answers
 * through another. The constructor blocks until the answer or the end of output, and the
 * destructor until the child has ended.
 */
#include "support/file_access.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zor::test {

bool dropPermissionOverride() {
    if (geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // These capabilities are numbered below 32, so they sit in data[0]; CAP_DAC_OVERRIDE is 1
        // and clears bit 0x2. Clearing the permitted set as well stops the process from raising
        // them again.
        data[0].effective &= ~(1u << cap);
        data[0].permitted &= ~(1u << cap);
        data[0].inheritable &= ~(1u << cap);
    }
    return syscall(SYS_capset, &header, data) == 0;
}

ExclusiveLock::ExclusiveLock(const std::filesystem::path& database) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // If the child kept this write end, closing toChild_ would never give it an end of input.
        close(in[1]);
        close(out[0]);
        execlp("sqlite3", "sqlite3", database.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    // With this copy open, the read loop below would wait forever for a child that exits without
    // answering.
    close(out[1]);
    toChild_ = in[1];
    // The answer comes only once the lock is taken.
    const std::string script = "BEGIN EXCLUSIVE;\nSELECT 'locked';\n";
    if (pid_ > 0 &&
        write(toChild_, script.data(), script.size()) == static_cast<ssize_t>(script.size())) {
        std::string answer;
        char c = 0;
        while (answer.find("locked") == std::string::npos && read(out[0], &c, 1) == 1)
            answer.push_back(c);
        held_ = answer.find("locked") != std::string::npos;
    }
    close(out[0]);
}

ExclusiveLock::~ExclusiveLock() {
    // The end of its input ends the program, and its transaction with it.
    if (toChild_ >= 0) close(toChild_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

}  // namespace zor::test
