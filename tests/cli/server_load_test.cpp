// Several desks loading into the shared server at once: zor-cli load as
// programs of their own, started together, against the throwaway server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/identity_number.h"
#include "support/odbc_sandbox.h"
#include "support/postgres_server.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::CliOutcome;
using test::CliProcess;
using test::identityNumber;
using test::runZorCli;

// A CSV file of `count` correct students whose numbers start at `first`.
fs::path writeStudents(const fs::path& dir, const std::string& name, int first, int count) {
    const fs::path file = dir / name;
    std::ofstream out(file, std::ios::binary);
    out << "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,低保标志,"
           "缴费年限\n";
    for (int i = first; i < first + count; ++i) {
        // Days stop at 28, so each month has them: i = 30 gives month 2 and day 3. The dates
        // repeat after 336 students and the sequence digits after 900, so numbers repeat only
        // after 25200.
        const int month = 1 + i / 28 % 12, day = 1 + i % 28;
        char date[16], compact[16];
        std::snprintf(date, sizeof date, "2001-%02d-%02d", month, day);
        std::snprintf(compact, sizeof compact, "2001%02d%02d", month, day);
        const std::string id = identityNumber(compact, i);
        // The sex follows the number's 17th digit.
        const char* sex = (id[16] - '0') % 2 ? "1" : "2";
        out << "数学系,2023,学生" << i << ',' << sex << ',' << id << ',' << date
            << ",202309,202707,郑州市金水路" << i << "号,1,0,3\n";
    }
    // The stream is closed as the function returns, so the file is complete before a caller starts
    // a program that reads it.
    return file;
}

class ServerLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZOR_REQUIRE_POSTGRES(found);
        server = found;
        freshServer();
    }
    void freshServer() {
        std::string error;
        ASSERT_TRUE(server->dropTables(error)) << error;
        const auto setup = runZorCli({"setup-server", "--host", server->socketFolder().string(),
                                      "--port", std::to_string(server->port()), "--database", "zor",
                                      "--user", "zor", "--sslmode", "disable"},
                                     sandbox.dir());
        ASSERT_EQ(setup.code, 0) << setup.err;
    }
    std::vector<std::string> dumpedNumbers() {
        const CliOutcome dump = runZorCli({"dump"}, sandbox.dir());
        EXPECT_EQ(dump.code, 0) << dump.err;
        std::vector<std::string> numbers;
        std::istringstream in(dump.out);
        for (std::string line; std::getline(in, line);) {
            std::size_t at = 0;
            for (int field = 0; field < 4; ++field) at = line.find('\t', at) + 1;
            numbers.push_back(line.substr(at, line.find('\t', at) - at));
        }
        return numbers;
    }
    std::vector<std::string> load(const fs::path& file) {
        return {"load", file.string(), "--today", "2026-12-23"};
    }

    test::OdbcSandbox sandbox;
    test::PostgresServer* server = nullptr;
};

TEST_F(ServerLoadTest, LoadsStartedTogetherStoreEveryRowOnce) {
    // All four processes are created before the first wait, so their loads can overlap. Their
    // students start at 0, 300, 600 and 900 and share no number, so none may be refused.
    std::vector<std::unique_ptr<CliProcess>> desks;
    for (int d = 0; d < 4; ++d)
        desks.push_back(std::make_unique<CliProcess>(
            load(writeStudents(sandbox.dir(), "desk" + std::to_string(d) + ".csv", d * 300, 300)),
            sandbox.dir()));
    for (auto& desk : desks) {
        const CliOutcome r = desk->wait();
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("saved 300"), std::string::npos) << r.out;
    }
    auto numbers = dumpedNumbers();
    EXPECT_EQ(numbers.size(), 1200u);
    std::sort(numbers.begin(), numbers.end());
    // unique drops equal neighbours only, hence the sort before it. It returns the end when it
    // dropped nothing, which means no number is stored twice.
    EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

TEST_F(ServerLoadTest, TheSameRowsLoadedTwiceAtOnceAreStoredOnce) {
    const fs::path file = writeStudents(sandbox.dir(), "same.csv", 0, 500);
    CliProcess first(load(file), sandbox.dir());
    CliProcess second(load(file), sandbox.dir());
    // A braced list is evaluated from left to right, so first is waited for before second. Which
    // of them saves is left open, and the loop accepts either.
    const std::vector<CliOutcome> outcomes{first.wait(), second.wait()};
    int saved = 0;
    for (const CliOutcome& r : outcomes) {
        if (r.code == 0) {
            ++saved;
            EXPECT_NE(r.out.find("saved 500"), std::string::npos) << r.out;
            continue;
        }
        // The later desk: its check found the numbers stored (all set apart),
        // or its save met them, whole, with the row named or the store busy.
        const bool setApart = r.code == 3 && r.out.find("correct 0") != std::string::npos;
        const bool refused =
            r.code == 1 && (r.err.find("已由其他操作员保存") != std::string::npos ||
                            r.err.find("请稍后重试") != std::string::npos);
        EXPECT_TRUE(setApart || refused) << r.code << "\n" << r.out << r.err;
    }
    // Exactly one desk may save. The 500 rows below then show that the other added nothing, not
    // even a part of its file.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(dumpedNumbers().size(), 500u);
}

// Rows the check sets aside are not in the copy sent while the file was
// read: it is given up, and the correct rows are stored, each once.
TEST_F(ServerLoadTest, RowsSetAsideAreNotStored) {
    const fs::path file = writeStudents(sandbox.dir(), "some-wrong.csv", 0, 1500);
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Row 700's identity number loses its last character.
    std::size_t at = 0;
    for (int line = 0; line <= 700; ++line) at = text.find('\n', at) + 1;
    for (int field = 0; field < 5; ++field) at = text.find(',', at) + 1;
    text.erase(at - 2, 1);
    std::ofstream(file, std::ios::binary) << text;
    const CliOutcome r = runZorCli(load(file), sandbox.dir());
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.out.find("correct 1499 erroneous 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("saved 1499"), std::string::npos) << r.out;
    EXPECT_EQ(dumpedNumbers().size(), 1499u);
}

// A workbook the server's list wrote comes back whole through the copy
// begun while it is read, as the list it was.
TEST_F(ServerLoadTest, AWorkbookComesBackAsTheListItWas) {
    ASSERT_EQ(runZorCli(load(writeStudents(sandbox.dir(), "all.csv", 0, 3000)), sandbox.dir()).code,
              0);
    const CliOutcome listed = runZorCli({"dump"}, sandbox.dir());
    const fs::path workbook = sandbox.dir() / "list.xlsx";
    ASSERT_EQ(runZorCli({"dump", workbook.string()}, sandbox.dir()).code, 0);
    freshServer();
    const CliOutcome r = runZorCli(load(workbook), sandbox.dir());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("saved 3000"), std::string::npos) << r.out;
    EXPECT_EQ(runZorCli({"dump"}, sandbox.dir()).out, listed.out);
}

}  // namespace
}  // namespace zor
