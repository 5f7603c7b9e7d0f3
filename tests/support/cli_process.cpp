/*
 * Runs zor-cli as a child process and collects its exit status and output. The constructor forks
 * and redirects the child's output to two temporary files; wait() reaps the child, then reads
 * them. The destructor waits too, so the files are removed only after the program has ended.
 */
#include "support/cli_process.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "support/postgres_server.h"

namespace zor::test {

namespace fs = std::filesystem;

namespace {
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path outputFile(const char* what) {
    static std::atomic<int> counter{0};
    // The counter moves on with each call, so one process may get zor-cli-4711-0.out and then
    // zor-cli-4711-1.err.
    return fs::temp_directory_path() /
           ("zor-cli-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "." + what);
}
}  // namespace

CliProcess::CliProcess(std::vector<std::string> args, const fs::path& dir,
                       const std::map<std::string, std::string>& env)
    : out_(outputFile("out")), err_(outputFile("err")) {
    args.insert(args.begin(), ZOR_CLI_PATH);
    pid_ = fork();
    // Also taken when fork() failed: pid_ is then -1, and wait() returns the default outcome.
    if (pid_ != 0) return;
    // The child: nothing but system calls until exec.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output files are opened before chdir(), so a relative temporary path still means the
    // parent's folder.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [name, value] : env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv() failed; _exit() skips the exit handlers inherited from the test
    // process.
    _exit(127);
}

CliProcess::~CliProcess() {
    wait();
    std::error_code ec;
    fs::remove(out_, ec);
    fs::remove(err_, ec);
}

void CliProcess::signal(int number) {
    if (pid_ > 0 && !waited_) ::kill(pid_, number);
}

CliOutcome CliProcess::wait() {
    if (waited_ || pid_ < 0) return outcome_;
    // From here signal() sends nothing: once reaped, the id may belong to another process.
    waited_ = true;
    int status = 0;
    // A program ended by a signal keeps the code -1.
    if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) outcome_.code = WEXITSTATUS(status);
    outcome_.out = readText(out_);
    outcome_.err = readText(err_);
    removeDriverLog(pid_);
    return outcome_;
}

CliOutcome runZorCli(std::vector<std::string> args, const fs::path& dir,
                     const std::map<std::string, std::string>& env) {
    CliProcess p(std::move(args), dir, env);
    return p.wait();
}

}  // namespace zor::test
