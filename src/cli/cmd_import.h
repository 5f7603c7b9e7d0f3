#pragma once
// zor-cli import FILE: the rows "导入文件" would load from a workbook (header
// skipped), one tab-separated field per student column, on standard output.
#include <string>

#include "cli/cli_command.h"

namespace zor {

class ImportCommand : public CliCommand {
  public:
    const char* name() const override { return "import"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string file_;
    std::string columns_;
};

}  // namespace zor
