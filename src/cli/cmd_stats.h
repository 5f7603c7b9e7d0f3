#pragma once
// zor-cli stats [--by 系,年级] [--out FILE.xlsx]: the stored students counted
// by one or two columns, as the window's "统计" counts them, printed as
// tab-separated text (and written as a workbook when asked).
#include <string>

#include "cli/cli_command.h"

namespace zor {

class StatsCommand : public CliCommand {
  public:
    const char* name() const override { return "stats"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string by_ = "系";
    std::string out_;
};

}  // namespace zor
