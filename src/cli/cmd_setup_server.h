#pragma once
// zor-cli setup-server --host H [--port P] --database D --user U [--sslmode M]:
// points the user data source zor at a shared PostgreSQL server (the password
// comes from ~/.pgpass or PGPASSWORD, never from odbc.ini), then tries it.
// zor-cli setup-local: points it back at zor.mdb of the working directory,
// creating that file when it is missing.
#include <string>

#include "app/server_datasource.h"
#include "cli/cli_command.h"

namespace zor {

class SetupServerCommand : public CliCommand {
  public:
    const char* name() const override { return "setup-server"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;

  private:
    ServerSettings settings_;
};

class SetupLocalCommand : public CliCommand {
  public:
    const char* name() const override { return "setup-local"; }
    const char* description() const override;
    void configure(CLI::App& sub) override;
    int run(CliIo& io) override;
};

}  // namespace zor
