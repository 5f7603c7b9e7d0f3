#pragma once
// zor-cli load FILE [--errors OUT.xlsx] [--today YYYY-MM-DD]: imports a workbook, runs "数据校验"
// and stores the correct rows through the data source zor exactly as "保存" does.
#include <string>

#include "cli/cli_command.h"

namespace zor {

class LoadCommand : public CliCommand {
  public:
    const char* name() const override { return "load"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string file_;
    std::string columns_;
    std::string errors_;
    std::string today_;
};

}  // namespace zor
