#pragma once
// zor-cli check FILE [--today YYYY-MM-DD] [--correct OUT.xlsx] [--errors OUT.xlsx]:
// imports a workbook and runs "数据校验" on its rows, without the database.
#include <string>

#include "cli/cli_command.h"

namespace zor {

class CheckCommand : public CliCommand {
  public:
    const char* name() const override { return "check"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string file_;
    std::string columns_;
    std::string today_;
    std::string correct_;
    std::string errors_;
};

}  // namespace zor
