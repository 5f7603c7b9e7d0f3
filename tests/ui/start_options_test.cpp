// The window program's own words on its command line, run as the operator
// runs it: --version and --help need no display, and --data-folder (the menu
// entry's) works in ZOR_DATA_DIR or ~/zor, made owner-only, where the first
// start sets up zor.mdb; without it zor works in its working directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/version.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

std::string zorProgram() { return (fs::path(ZOR_CLI_PATH).parent_path() / "zor").string(); }

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StartOptions, VersionAndHelpNeedNoDisplay) {
    const std::string bare =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + zorProgram();
    const test::ShellOutcome version = test::runShell(bare + "' --version 2>&1");
    EXPECT_EQ(version.status, 0) << version.output;
    EXPECT_EQ(version.output, "zor " + std::string(kVersion) + "\n");
    const test::ShellOutcome help = test::runShell(bare + "' --help 2>&1");
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_NE(help.output.find("--data-folder"), std::string::npos) << help.output;
}

class DataFolderStartTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directory(home / "terminal"); }

    // Starts zor unattended on the offscreen platform in the folder "terminal"
    // with `env` (env's options or assignments) and `args`; its exit status and what it said.
    test::ShellOutcome start(const std::string& env, const std::string& args) {
        return test::runShell("cd '" + (home / "terminal").string() + "' && env " + env +
                              " HOME='" + home.string() + "' ODBCINI='" +
                              (home / "odbc.ini").string() +
                              "' QT_QPA_PLATFORM=offscreen ZOR_SCREENSHOT_DIR='" + home.string() +
                              "' timeout 60 '" + zorProgram() + "' " + args + " 2>&1");
    }
    test::TempFolder temp_{"zor-start"};
    const fs::path home = temp_.path();
};

TEST_F(DataFolderStartTest, TheMenuEntrysStartSetsUpTheDataFolder) {
    struct Case {
        std::string env;
        fs::path folder;
    };
    for (const Case& c :
         {Case{"-u ZOR_DATA_DIR", home / "zor"},
          Case{"ZOR_DATA_DIR=" + (home / "office" / "desk").string(), home / "office" / "desk"}}) {
        SCOPED_TRACE(c.folder);
        const test::ShellOutcome first = start(c.env, "--data-folder");
        EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 1) << first.output;
        EXPECT_NE(first.output.find("请重新启动程序"), std::string::npos) << first.output;
        struct stat st {};
        ASSERT_EQ(stat(c.folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(fs::exists(c.folder / "zor.mdb"));
        EXPECT_NE(readFile(home / "odbc.ini").find((c.folder / "zor.mdb").string()),
                  std::string::npos);
        // The next start from the menu opens the main window.
        const test::ShellOutcome second = start(c.env, "--data-folder");
        EXPECT_EQ(second.status, 0) << second.output;
        EXPECT_TRUE(fs::exists(home / "zorl.png")) << second.output;
        fs::remove(home / "zorl.png");
        EXPECT_FALSE(fs::exists(home / "terminal" / "zor.mdb"));
    }
}

TEST_F(DataFolderStartTest, FromATerminalTheWorkingDirectoryHoldsTheDatabase) {
    const test::ShellOutcome first = start("-u ZOR_DATA_DIR", "students.xlsx");
    EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 1) << first.output;
    EXPECT_TRUE(fs::exists(home / "terminal" / "zor.mdb"));
    EXPECT_FALSE(fs::exists(home / "zor"));
}

TEST_F(DataFolderStartTest, ADataFolderThatCannotBeMadeIsToldAndNothingSetUp) {
    std::ofstream(home / "zor") << "a file where the folder goes";
    const test::ShellOutcome run = start("-u ZOR_DATA_DIR", "--data-folder");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.output;
    EXPECT_NE(run.output.find("不是文件夹"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(home / "odbc.ini"));
}

}  // namespace
}  // namespace zor
