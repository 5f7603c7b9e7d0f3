#pragma once
// zor-cli dump [OUT.xlsx]: the stored students, in the order of the student
// list, as a workbook or as tab-separated rows on standard output.
#include <string>

#include "cli/cli_command.h"

namespace zor {

class DumpCommand : public CliCommand {
  public:
    const char* name() const override { return "dump"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string out_;
};

}  // namespace zor
