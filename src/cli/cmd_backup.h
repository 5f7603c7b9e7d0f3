#pragma once
// zor-cli backup [DIR]: a copy of the embedded database through the data
// source zor, into DIR or into zor-backup beside zor.mdb (which keeps the
// newest copies only). Prints the copy's path.
#include <string>

#include "cli/cli_command.h"

namespace zor {

class BackupCommand : public CliCommand {
  public:
    const char* name() const override { return "backup"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string folder_;
};

}  // namespace zor
