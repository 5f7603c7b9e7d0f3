/*
 * Feeds identity numbers, one per line, to zor-cli's check-id command and compares the
 * tab-separated answers with the expected text. runCheckId runs the command in-process with the
 * day set to 2024-06-15 unless a test passes its own options, so the birth date range does not
 * move with the calendar. A faulty number is an ordinary answer and leaves the exit code at 0; a
 * wrong option or date gives 1 and no answers. The last test sends a larger input through the
 * built program and takes the in-process run as its reference.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "support/cli_in_process.h"
#include "support/shell_command.h"

namespace zor {
namespace {

test::CliOutcome runCheckId(const std::string& input,
                            std::vector<const char*> extra = {"--today", "2024-06-15"}) {
    std::vector<std::string> args{"check-id"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::runCliInProcess(std::move(args), input);
}

// The fields are result, fault, 15-character form, 18-character form, birth date and sex. The
// short form leaves out the century and the check character: 000000 19900101 001 8 becomes 000000
// 900101 001. An odd sequence number such as 001 gives sex 1, and 002 gives 2.
const char* const kOk18 = "ok\t\t000000900101001\t000000199001010018\t1990-01-01\t1\n";
const char* const kLength = "fault\t长度错误\t\t\t\t\n";
const char* const kFormat = "fault\t格式错误\t\t\t\t\n";

TEST(CheckIdCommand, Lines) {
    struct Case {
        const char* what;
        std::string input;
        std::string output;
    };
    // Length is judged before form, and in GBK bytes. 中国 with 14 zeros is 4 + 14 = 18 bytes, a
    // valid length, so the form is at fault; 中 with 12 zeros is 14 bytes, a wrong length, though
    // in UTF-8 it would be 15. The number with a lone CR also has 15 bytes and so fails on its
    // form.
    const std::vector<Case> cases = {
        {"check character fault keeps birth and sex", "000000199001010019\n",
         "fault\t校验位不正确\t\t\t1990-01-01\t1\n"},
        {"valid 18", "000000199001010018\n", kOk18},
        {"15 converted, lower-case x kept", "000000900101001\n00000019991231002x\n",
         std::string(kOk18) + "ok\t\t000000991231002\t00000019991231002x\t1999-12-31\t2\n"},
        {"null line", "<NULL>\n", "null\t\t\t\t\t\n"},
        {"null line with CRLF", "<NULL>\r\n", "null\t\t\t\t\t\n"},
        {"not exactly the null marker", " <NULL>\n<null>\n", std::string(kLength) + kLength},
        {"CRLF endings", "000000199001010018\r\n000000199001010018\r\n",
         std::string(kOk18) + kOk18},
        {"spaces trimmed", "  000000199001010018  \n", kOk18},
        {"last line without newline", "000000199001010018\n000000199001010018",
         std::string(kOk18) + kOk18},
        {"empty input", "", ""},
        {"empty lines", "\n\r\n", std::string(kLength) + kLength},
        {"a lone CR stays in the number", "000000\r90010100\n", kFormat},
        {"invalid UTF-8, and the run goes on", "\xff\n0000001990\xc3\n000000199001010018\n",
         std::string(kFormat) + kFormat + kOk18},
        {"invalid UTF-8 of a wrong length is still a format fault", "\xff\xfe\n", kFormat},
        {"Chinese characters counted as GBK bytes", "中国00000000000000\n中000000000000\n",
         std::string(kFormat) + kLength},
        {"today allowed, tomorrow not", "000000202406150013\n000000202406160019\n",
         "ok\t\t000000240615001\t000000202406150013\t2024-06-15\t1\n"
         "fault\t出生日期范围错误\t\t\t\t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::CliOutcome r = runCheckId(c.input);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.output);
        EXPECT_EQ(r.err, "");
    }
}

TEST(CheckIdCommand, TodayOptionMovesTheRange) {
    const std::string tomorrow = "000000202406160019\n";
    // The same number is refused in the table above, where today is one day earlier; the day
    // itself is still allowed.
    EXPECT_EQ(runCheckId(tomorrow, {"--today", "2024-06-16"}).out,
              "ok\t\t000000240616001\t000000202406160019\t2024-06-16\t1\n");
    // Without --today the local date applies, which lies after 2024.
    EXPECT_EQ(runCheckId(tomorrow, {}).out.substr(0, 3), "ok\t");
}

TEST(CheckIdCommand, UsageErrors) {
    const std::vector<std::vector<const char*>> cases = {
        {"--today", "2024-02-30"},
        {"--today", "2024-6-15"},
        {"--today", "2024-06-15 00:00:00"},
        {"--today", "today"},
        {"--today"},
        {"--bogus"},
        {"extra-argument"},
    };
    for (const auto& extra : cases) {
        SCOPED_TRACE(extra.back());
        const test::CliOutcome r = runCheckId("000000199001010018\n", extra);
        EXPECT_EQ(r.code, 1);
        // The input holds a valid number, so empty output shows that the options are checked
        // before any line is answered.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

TEST(CliApp, NoCommandIsAUsageError) {
    const char* argv[] = {"zor-cli"};
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(runCli(1, argv, in, out, err), 1);
    EXPECT_NE(err.str(), "");
}

TEST(CliApp, HelpNamesTheCommand) {
    const char* argv[] = {"zor-cli", "--help"};
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(runCli(2, argv, in, out, err), 0);
    EXPECT_NE(out.str().find("check-id"), std::string::npos);
}

// Many lines cross the reader's blocks, and a line longer than a block makes it grow.
TEST(CheckIdCommand, InputLargerThanTheReadBlock) {
    std::string input, expected;
    // Lines of 20 and 7 bytes alternate unevenly, so block edges fall at varying places, also
    // between a CR and its LF.
    for (int i = 0; i < 150000; ++i) {
        input += i % 3 ? "000000199001010018\r\n" : "<NULL>\n";
        expected += i % 3 ? kOk18 : "null\t\t\t\t\t\n";
    }
    // 3 << 20 is 3145728 digits in one line. It must be a single length fault, and the last
    // number, without a newline, must still be answered.
    input += std::string(3 << 20, '1') + "\n000000199001010018";
    expected += std::string(kLength) + kOk18;
    const test::CliOutcome r = runCheckId(input);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out == expected)
        << "outputs differ; sizes " << r.out.size() << " and " << expected.size();
}

// The built program, fed through a real pipe, gives what the in-process run gives.
TEST(CheckIdProgram, ThroughAPipe) {
    std::string input;
    const char* const lines[] = {
        "000000199001010018", "000000199001010019\r", "<NULL>", "000000900101000",
        "\xff\xfe",           "中国00000000000000",   "",       "00000019991231002x"};
    // The eight lines repeat 5000 times. The one ending in \r becomes a CRLF line, and none holds
    // a newline, so 40000 answers are due.
    for (int i = 0; i < 40000; ++i) (input += lines[i % 8]) += '\n';

    char path[] = "/tmp/zor_check_id_XXXXXX";
    // mkstemp creates the file and writes its name into path; the descriptor is closed because the
    // file is reopened by name.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(path, std::ios::binary) << input;

    // The date must match runCheckId's default, or the two outputs could not be compared.
    const std::string command =
        std::string("cat '") + path + "' | '" + ZOR_CLI_PATH + "' check-id --today 2024-06-15";
    const test::ShellOutcome run = test::runShell(command);
    const std::string& output = run.output;
    const int status = run.status;
    // Removed before the checks, so a failed one leaves no file behind.
    std::remove(path);

    EXPECT_EQ(status, 0);
    const test::CliOutcome expected = runCheckId(input);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 40000);
    EXPECT_TRUE(output == expected.out) << "program output differs from the in-process run";
}

}  // namespace
}  // namespace zor
