#pragma once
// zor-cli journal [--since DATE] [--id NUMBER]: who stored, changed or deleted
// which student and when (data/store/journal.h), oldest first, as tab-separated
// rows under a header line.
#include <string>

#include "cli/cli_command.h"

namespace zor {

class JournalCommand : public CliCommand {
  public:
    const char* name() const override { return "journal"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string since_;
    std::string id_;
};

}  // namespace zor
