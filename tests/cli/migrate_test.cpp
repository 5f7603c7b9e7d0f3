// zor-cli migrate: an Access database's students and departments taken over
// into either store, the working directory's Access zor.mdb converted in
// place, and a conversion killed half way leaving the Access file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/store/transaction.h"
#include "support/cli_process.h"
#include "support/legacy_databases.h"
#include "support/odbc_sandbox.h"
#include "support/store_fixture.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::runZorCli;
fs::path legacy(const std::string& name) { return test::legacyDatabase(name); }

void copyWritable(const fs::path& from, const fs::path& to) {
    std::ofstream(to, std::ios::binary | std::ios::trunc) << fileBytes(from);
}

std::vector<std::string> column(Transaction& db, const std::string& sql) {
    std::vector<PackedRow> rows;
    const ColumnType types[] = {ColumnType::String};
    EXPECT_GE(db.query(sql, {}, types, rows), 0) << db.SQLErrText;
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(std::string(r.get(0).value_or("<null>")));
    return out;
}

// The eleven students of the small database that pass every check, by number
// (the 15-digit number in its 18-digit form).
const std::vector<std::string> kTakenOver = {
    "120101200010157331", "120101200101026716", "150102200111099849", "220102200408316179",
    "230103200210234862", "33010619050802504X", "410105200209288034", "42011120020102931X",
    "430104200110097825", "45010320060908203X", "460105200008155664"};

class MigrateCommand : public test::StoreTest {};

TEST_P(MigrateCommand, TakesOverStudentsAndDepartmentsAndSetsTheRestAside) {
    ZOR_NEED_LEGACY_DATABASES();
    const fs::path old = sandbox->dir() / "old" / "学校.mdb";
    fs::create_directories(old.parent_path());
    copyWritable(legacy("zor-legacy-small.mdb"), old);
    const std::string before = fileBytes(old);

    const auto r = runZorCli({"migrate", old.string(), "--today", "2025-01-01"}, sandbox->dir());
    const fs::path setAside = old.parent_path() / "zor-access-erroneous-20250101.xlsx";
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.out,
              "students 11 set-aside 9 departments 4\nset-aside " + setAside.string() + "\n");
    EXPECT_TRUE(fs::exists(setAside));
    EXPECT_EQ(fileBytes(old), before);  // another file than zor.mdb is only read

    EXPECT_EQ(column(db(), R"(SELECT "身份证号" FROM "表1" ORDER BY "身份证号")"), kTakenOver);
    EXPECT_EQ(column(db(), R"(SELECT "姓名" FROM "表1" WHERE "身份证号" = '220102200408316179')"),
              std::vector<std::string>{"张华\U0002CC56"});
    std::vector<std::string> departments = column(db(), R"(SELECT "系" FROM "表2")");
    std::sort(departments.begin(), departments.end());
    EXPECT_EQ(departments, (std::vector<std::string>{"会计系", "外语系", "机械工程系", "法学系"}));

    // Again: every student is stored already, every department there.
    const auto again =
        runZorCli({"migrate", old.string(), "--today", "2025-01-01"}, sandbox->dir());
    EXPECT_EQ(again.code, 3) << again.err;
    EXPECT_EQ(again.out.substr(0, again.out.find('\n')), "students 0 set-aside 20 departments 0");
    EXPECT_EQ(column(db(), R"(SELECT "身份证号" FROM "表1" ORDER BY "身份证号")"), kTakenOver);
}

// zor-cli load of an Access database stores 表2's missing departments too.
TEST_P(MigrateCommand, LoadOfAnAccessDatabaseBringsItsDepartments) {
    ZOR_NEED_LEGACY_DATABASES();
    const auto r = runZorCli(
        {"load", legacy("zor-legacy-10000.mdb").string(), "--today", "2025-01-01"}, sandbox->dir());
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.out, "rows 10000 correct 9466 erroneous 534\nsaved 9466\ndepartments 16\n");
    EXPECT_EQ(column(db(), R"(SELECT COUNT(*) FROM "表2")"), std::vector<std::string>{"16"});
    const auto again =
        runZorCli({"load", legacy("zor-legacy-extra-cols.mdb").string(), "--today", "2025-01-01"},
                  sandbox->dir());
    EXPECT_NE(again.out.find("departments 0\n"), std::string::npos) << again.out << again.err;
}

TEST_P(MigrateCommand, RefusesWhatIsNoAccessDatabase) {
    const fs::path text = sandbox->dir() / "students.mdb";
    std::ofstream(text) << "系,年级\n";
    const auto r = runZorCli({"migrate", text.string()}, sandbox->dir());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("不是 Access 数据库文件"), std::string::npos) << r.err;
}

ZOR_ON_BOTH_STORES(MigrateCommand);

class ConvertCommand : public ::testing::Test {
  protected:
    test::OdbcSandbox sandbox;
    fs::path zorMdb() const { return sandbox.dir() / "zor.mdb"; }
    fs::path kept() const { return sandbox.dir() / "zor-access-20250101.mdb"; }
    fs::path building() const { return sandbox.dir() / ".zor-access-converting.mdb"; }
    std::vector<std::string> stored(const std::string& sql) {
        Transaction t;
        t.DBParm = "DRIVER={SQLite3};Database=" + zorMdb().string() + ";NoCreat=1";
        EXPECT_TRUE(t.connect()) << t.SQLErrText;
        return column(t, sql);
    }
};

TEST_F(ConvertCommand, TurnsTheAccessZorMdbIntoTheStoreAndKeepsTheOriginal) {
    ZOR_NEED_LEGACY_DATABASES();
    copyWritable(legacy("zor-legacy-small.accdb"), zorMdb());
    const auto r = runZorCli({"migrate", "--today", "2025-01-01"}, sandbox.dir());
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.out.find("students 11 set-aside 9 departments 4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kept " + kept().string()), std::string::npos) << r.out;
    EXPECT_EQ(fileBytes(kept()), fileBytes(legacy("zor-legacy-small.accdb")));
    EXPECT_TRUE(fileBytes(zorMdb()).starts_with("SQLite format 3"));
    EXPECT_EQ(stored(R"(SELECT "身份证号" FROM "表1" ORDER BY "身份证号")"), kTakenOver);
    EXPECT_FALSE(fs::exists(building()));
    // zor.mdb is the system's own now: nothing more to convert.
    const auto again = runZorCli({"migrate"}, sandbox.dir());
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(again.err.find("不是 Access 数据库文件"), std::string::npos) << again.err;
}

TEST_F(ConvertCommand, AnUnreadableAccessFileChangesNothing) {
    ZOR_NEED_LEGACY_DATABASES();
    const std::string cut = fileBytes(legacy("zor-legacy-small.mdb")).substr(0, 40000);
    std::ofstream(zorMdb(), std::ios::binary) << cut;
    const auto r = runZorCli({"migrate", "--today", "2025-01-01"}, sandbox.dir());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("不完整"), std::string::npos) << r.err;
    EXPECT_EQ(fileBytes(zorMdb()), cut);
    EXPECT_FALSE(fs::exists(kept()));
    EXPECT_FALSE(fs::exists(building()));
}

// Killed at many points of its work, the conversion leaves zor.mdb the Access
// file byte for byte or the whole new store, never anything between; a run
// to the end after the kills converts it all.
TEST_F(ConvertCommand, AConversionKilledHalfWayLeavesTheAccessFileAndCanRunAgain) {
    ZOR_NEED_LEGACY_DATABASES();
    const std::string original = fileBytes(legacy("zor-legacy-10000.mdb"));
    copyWritable(legacy("zor-legacy-10000.mdb"), zorMdb());
    int interrupted = 0;
    // Kills soon after the start, and kills a while after the new store was
    // begun (found by its file, however slow the machine, e.g. under a sanitizer).
    struct Kill {
        bool afterStoreBegun;
        int ms;
    };
    const Kill kills[] = {{false, 0}, {false, 2}, {false, 5}, {true, 0},  {true, 1},  {true, 3},
                          {true, 6},  {true, 10}, {true, 15}, {true, 25}, {true, 40}, {true, 60}};
    for (const Kill& kill : kills) {
        // What the kill before left is the program's to clear, but not before
        // it is seen here as the sign of a new store begun.
        std::error_code ec;
        fs::remove(building(), ec);
        test::CliProcess run({"migrate", "--today", "2025-01-01"}, sandbox.dir());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (kill.afterStoreBegun && !fs::exists(building()) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(kill.ms));
        run.signal(SIGKILL);
        const int code = run.wait().code;
        if (fileBytes(zorMdb()) == original) {
            if (code == -1 && fs::exists(building())) ++interrupted;
            if (fs::exists(kept())) {
                EXPECT_EQ(fileBytes(kept()), original);
            }
            continue;
        }
        // It got to the end before the kill: the whole store; start over.
        ASSERT_EQ(stored(R"(SELECT COUNT(*) FROM "表1")"), std::vector<std::string>{"9466"});
        ASSERT_EQ(fileBytes(kept()), original);
        fs::remove(zorMdb());
        fs::rename(kept(), zorMdb());
    }
    EXPECT_GT(interrupted, 0) << "no kill came while the new store was being built";
    // A half-built store left by the last kill, as a power cut leaves one.
    std::ofstream(building(), std::ios::binary) << "SQLite format 3";

    const auto r = runZorCli({"migrate", "--today", "2025-01-01"}, sandbox.dir());
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.out.find("students 9466 set-aside 534 departments 16\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(fileBytes(kept()), original);
    EXPECT_EQ(stored(R"(SELECT COUNT(*) FROM "表1")"), std::vector<std::string>{"9466"});
    EXPECT_EQ(stored(R"(SELECT COUNT(*) FROM "表2")"), std::vector<std::string>{"16"});
    EXPECT_FALSE(fs::exists(building()));
}

}  // namespace
}  // namespace zor
