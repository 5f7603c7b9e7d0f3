#pragma once
// zor-cli migrate [OLD.mdb] [--today YYYY-MM-DD]: takes over the students and
// departments of an Access database through the checks of zor-cli load. The
// working directory's Access zor.mdb (the default) is converted into the
// system's own store in its place, the Access file kept as
// zor-access-YYYYMMDD.mdb; any other Access file, or any file while the data
// source names a server, goes into the data source zor and is left as it is.
#include <string>

#include "cli/cli_command.h"

namespace zor {

class MigrateCommand : public CliCommand {
  public:
    const char* name() const override { return "migrate"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    std::string file_;
    std::string today_;
};

}  // namespace zor
