#pragma once
// A shell command run to its end with its standard output read, for tests that
// ask another program (python3 with openpyxl or xlrd, pdftotext, zor itself).
#include <string>

namespace zor::test {

struct ShellOutcome {
    int status = -1;  // as pclose gives it: 0 when the command ended with 0
    std::string output;
};

ShellOutcome runShell(const std::string& command);

}  // namespace zor::test
