#pragma once
// zor-cli export [--from TSV] OUT.xlsx: a workbook in the export layout from
// tab-separated rows (standard input by default).
#include <string>

#include "cli/cli_command.h"

namespace zor {

class ExportCommand : public CliCommand {
  public:
    const char* name() const override { return "export"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string from_;
    std::string out_;
};

}  // namespace zor
