// zor-cli --version prints the build's one version, and --help offers it.
#include <gtest/gtest.h>

#include <string>

#include "app/version.h"
#include "support/cli_in_process.h"

namespace zor {
namespace {

using test::runCliInProcess;

TEST(CliVersion, PrintsTheVersionWithoutACommand) {
    const test::CliOutcome r = runCliInProcess({"--version"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "zor-cli " + std::string(kVersion) + "\n");
    EXPECT_NE(runCliInProcess({"--help"}).out.find("--version"), std::string::npos);
    // Still a usage error without a command, as before.
    EXPECT_EQ(runCliInProcess({}).code, 1);
}

}  // namespace
}  // namespace zor
