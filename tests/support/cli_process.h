#pragma once
// zor-cli run as a program of its own, as an operator's desk runs it: in a
// working directory, with the caller's environment plus a few variables, its
// output captured. Several may run at once.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zor::test {

struct CliOutcome {
    int code = -1;  // the exit status; -1 when it did not end normally
    std::string out;
    std::string err;
};

class CliProcess {
  public:
    // Starts zor-cli with `args` in `dir`; `env` adds or replaces variables
    // (an empty value removes one).
    CliProcess(std::vector<std::string> args, const std::filesystem::path& dir,
               const std::map<std::string, std::string>& env = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Waits for the end; the outcome.
    CliOutcome wait();
    // The process's id (which names files it leaves behind).
    pid_t pid() const { return pid_; }
    // Sends the program a signal (SIGKILL: a desk switched off half way).
    void signal(int number);

  private:
    pid_t pid_ = -1;
    std::filesystem::path out_;
    std::filesystem::path err_;
    bool waited_ = false;
    CliOutcome outcome_;
};

// Runs zor-cli to its end.
CliOutcome runZorCli(std::vector<std::string> args, const std::filesystem::path& dir,
                     const std::map<std::string, std::string>& env = {});

}  // namespace zor::test
