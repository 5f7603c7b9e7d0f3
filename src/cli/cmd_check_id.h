#pragma once
// zor-cli check-id: checks identity numbers read from standard input, one a
// line, and writes one tab-separated result line for each:
//   status  message  id15  id18  birth  sex
// status is ok, fault or null (the line "<NULL>"); empty fields for null results.
#include <string>

#include "cli/cli_command.h"
#include "data/text/date.h"

namespace zor {

class CheckIdCommand : public CliCommand {
  public:
    const char* name() const override { return "check-id"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string today_;  // YYYY-MM-DD; empty for the local date
};

}  // namespace zor
