/*
 * Runs one zor-cli command from the arguments to the exit status. Every command object registers
 * its own subcommand and options with the parser, then the one named on the command line runs on
 * the streams passed in. Parsing ends early through an exception, for help as well as for errors,
 * and is turned into an exit status here.
 */
#include "cli/cli_app.h"

#include <CLI/CLI.hpp>

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/version.h"
#include "cli/cli_command.h"
#include "cli/cmd_backup.h"
#include "cli/cmd_check.h"
#include "cli/cmd_check_id.h"
#include "cli/cmd_dump.h"
#include "cli/cmd_export.h"
#include "cli/cmd_import.h"
#include "cli/cmd_journal.h"
#include "cli/cmd_load.h"
#include "cli/cmd_migrate.h"
#include "cli/cmd_setup_server.h"
#include "cli/cmd_stats.h"
#include "cli/exit_codes.h"

namespace zor {

namespace {

// Every command of zor-cli. A new command is a cmd_<name>.{h,cpp} pair and one line here.
std::vector<std::unique_ptr<CliCommand>> allCommands() {
    std::vector<std::unique_ptr<CliCommand>> commands;
    commands.push_back(std::make_unique<CheckIdCommand>());
    commands.push_back(std::make_unique<ImportCommand>());
    commands.push_back(std::make_unique<ExportCommand>());
    commands.push_back(std::make_unique<CheckCommand>());
    commands.push_back(std::make_unique<LoadCommand>());
    commands.push_back(std::make_unique<MigrateCommand>());
    commands.push_back(std::make_unique<DumpCommand>());
    commands.push_back(std::make_unique<StatsCommand>());
    commands.push_back(std::make_unique<SetupServerCommand>());
    commands.push_back(std::make_unique<SetupLocalCommand>());
    commands.push_back(std::make_unique<BackupCommand>());
    commands.push_back(std::make_unique<JournalCommand>());
    return commands;
}

}  // namespace

int runCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err) {
    CLI::App app{"zor 学生信息采集工具的命令行程序", "zor-cli"};
    // Exactly one command per run; a line without one fails in parse and ends as a usage error.
    app.require_subcommand(1);
    app.set_version_flag("--version", "zor-cli " + std::string(kVersion), "显示版本号并退出");

    auto commands = allCommands();
    // Kept in step with commands: subs[i] is the parser of commands[i], which the search after
    // parsing relies on.
    std::vector<CLI::App*> subs;
    for (auto& command : commands) {
        CLI::App* sub = app.add_subcommand(command->name(), command->description());
        command->configure(*sub);
        subs.push_back(sub);
    }

    static const char* const kNoArgs[] = {"zor-cli"};
    if (argc < 1 || !argv) argc = 1, argv = kNoArgs;
    // CLI11 also throws for --help and --version; app.exit prints the fitting text and returns 0
    // for these, which becomes kExitOk.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is a success; every other parse error is a usage error.
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    }

    // The command gets only the streams here, so whatever it needs from the arguments must have
    // reached it through configure.
    CliIo io{in, out, err};
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (subs[i]->parsed()) return commands[i]->run(io);
    return kExitUsage;  // unreachable: a subcommand is required
}

}  // namespace zor
