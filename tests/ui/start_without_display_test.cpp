// The window program on a machine without a display says so and ends, instead
// of letting Qt abort. It ends before the start-up check, so no data source is touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/shell_command.h"

namespace {

std::string zorProgram() {
    return (std::filesystem::path(ZOR_CLI_PATH).parent_path() / "zor").string();
}

TEST(StartWithoutDisplay, SaysHowToRunUnderXvfb) {
    ASSERT_TRUE(std::filesystem::exists(zorProgram()));
    // No platform chosen, and the X11 platform chosen without its display.
    for (const std::string platform : {"", "xcb"}) {
        SCOPED_TRACE(platform);
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=" + platform +
            " ODBCINI=/nonexistent/odbc.ini '" + zorProgram() + "' 2>&1";
        const zor::test::ShellOutcome run = zor::test::runShell(command);
        const std::string& output = run.output;
        const int status = run.status;
        EXPECT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 2) << output;
        EXPECT_NE(output.find("Xvfb"), std::string::npos) << output;
    }
}

}  // namespace
