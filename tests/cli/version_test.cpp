// zor-cli --version prints the build's one version, and --help offers it.
#include <gtest/gtest.h>

#include <sstream>

#include "app/version.h"
#include "cli/cli_app.h"

namespace zor {
namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun runWith(std::vector<const char*> argv) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = runCli(int(argv.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

TEST(CliVersion, PrintsTheVersionWithoutACommand) {
    const CliRun r = runWith({"zor-cli", "--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "zor-cli " + std::string(kVersion) + "\n");
    EXPECT_NE(runWith({"zor-cli", "--help"}).out.find("--version"), std::string::npos);
    // Still a usage error without a command, as before.
    EXPECT_EQ(runWith({"zor-cli"}).status, 1);
}

}  // namespace
}  // namespace zor
