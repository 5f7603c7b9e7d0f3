// The store's version at connection, on both stores: a new store is made at
// today's version, an older one (tests/fixtures/schema/, as the program made
// them before stores kept a version) is upgraded at the start and keeps its
// rows, a newer one is refused by the window and by zor-cli, and a step the
// store refuses leaves the store as it was.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

#include "app/connlocaldb.h"
#include "data/store/journal.h"
#include "data/store/schema_upgrades.h"
#include "data/store/schema_version.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"
#include "support/cli_process.h"
#include "support/scripted_operator.h"
#include "support/store_fixture.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(ZOR_FIXTURES) / "schema";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts of a query's rows, the cells joined by '|'; `types` the cells' types.
std::vector<std::string> rowTexts(Transaction& t, const std::string& sql,
                                  const std::vector<ColumnType>& types) {
    std::vector<PackedRow> found;
    EXPECT_GE(t.query(sql, {}, types, found), 0) << t.SQLErrText;
    std::vector<std::string> out;
    for (const auto& r : found) {
        std::string line;
        for (int c = 0; c < static_cast<int>(types.size()); ++c) {
            if (c) line += '|';
            line += r.get(c).value_or("NULL");
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> rowTexts(Transaction& t, const std::string& sql, int columns) {
    return rowTexts(t, sql, std::vector(static_cast<std::size_t>(columns), ColumnType::String));
}

int storedVersion(Transaction& t) {
    int version = -1;
    EXPECT_TRUE(readSchemaVersion(t, version)) << t.SQLErrText;
    return version;
}

class SchemaUpgradeTest : public test::StoreTest {
  protected:
    // The server outlives each test: the table the test steps make goes first.
    void SetUp() override {
        StoreTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_GE(db().execute(R"(DROP TABLE IF EXISTS "临时")"), 0) << db().SQLErrText;
    }
    // Replaces the store by one of version `version` (a fixture) with two
    // students and two departments.
    void makeStoreOfVersion(int version) {
        db().disconnect();
        const std::string v = std::to_string(version);
        if (onServer()) {
            std::string error;
            ASSERT_TRUE(server->dropTables(error)) << error;
            // Made by the desk's user, as a desk's start made them.
            const std::string script = "SET ROLE " + std::string(test::kServerUser) + ";\n" +
                                       readFile(kFixtures / ("server-v" + v + ".sql"));
            ASSERT_TRUE(server->execute(script, error)) << error;
            return;
        }
        fs::copy_file(kFixtures / ("zor-v" + v + ".mdb"), sandbox->databasePath(),
                      fs::copy_options::overwrite_existing);
    }
    void makeVersionZeroStore() { makeStoreOfVersion(0); }
    // A start of the window program: its result, SQLErrText and the messages shown.
    int start(Transaction& t, std::string& shown) {
        ScriptedOperator op;
        const int code = connlocaldb(t, op);
        for (const auto& text : op.texts()) shown += text + "\n";
        return code;
    }
    // The columns of `table` as the store describes them: name and type.
    std::vector<std::string> columns(Transaction& t, std::string_view table) {
        const std::string name(table);
        if (onServer())
            return rowTexts(t,
                            "SELECT column_name, data_type, character_maximum_length "
                            "FROM information_schema.columns WHERE table_name = '" +
                                name + "' ORDER BY ordinal_position",
                            3);
        return rowTexts(t, "SELECT name, type, pk FROM pragma_table_info('" + name + "')", 3);
    }
    // Every table of the store, by name, with its columns.
    using Layout = std::map<std::string, std::vector<std::string>>;
    Layout layout(Transaction& t) {
        Layout tables;
        for (const std::string& name : t.tableNames()) tables[name] = columns(t, name);
        EXPECT_EQ(t.SQLCode, 0) << t.SQLErrText;
        return tables;
    }
};

TEST_P(SchemaUpgradeTest, ANewStoreIsMadeAtTheCurrentVersion) {
    EXPECT_EQ(storedVersion(db()), currentSchemaVersion());
    // And a second start finds nothing to do.
    auto desk = anotherDesk();
    EXPECT_EQ(storedVersion(*desk), currentSchemaVersion());
}

// The step of each version is tested on a store made by the version before
// it; the upgraded store must then have every column a new store has.
TEST_P(SchemaUpgradeTest, AVersionZeroStoreIsUpgradedAtTheStartAndKeepsItsRows) {
    const Layout newStore = layout(db());
    EXPECT_TRUE(newStore.contains(std::string(studentTable().name)));
    makeVersionZeroStore();
    Transaction t;
    std::string shown;
    ASSERT_EQ(start(t, shown), 0) << t.SQLErrText << shown;
    EXPECT_EQ(shown, "");
    EXPECT_EQ(storedVersion(t), currentSchemaVersion());
    // A table or column today's stores have and no step gives is missed here.
    EXPECT_EQ(layout(t), newStore);
    constexpr auto kText = ColumnType::String;
    EXPECT_EQ(
        rowTexts(t,
                 R"(SELECT "姓名", "身份证号", "出生日期", "缴费年限" FROM "表1" ORDER BY "姓名")",
                 {kText, kText, ColumnType::DateTime, kText}),
        (std::vector<std::string>{"张三|410105198001011239|1980-01-01|3",
                                  "李四|41010519810202002X|1981-02-02|4"}));
    EXPECT_EQ(rowTexts(t, R"(SELECT "系" FROM "表2" ORDER BY "系")", 1),
              (std::vector<std::string>{"数学系", "计算机系"}));
}

// Version 1 -> 2 gives the store its journal, which the next deletion fills.
TEST_P(SchemaUpgradeTest, AVersionOneStoreGetsTheJournalThatTheNextDeletionFills) {
    const Layout newStore = layout(db());
    makeStoreOfVersion(1);
    Transaction t;
    std::string shown;
    ASSERT_EQ(start(t, shown), 0) << t.SQLErrText << shown;
    EXPECT_EQ(storedVersion(t), currentSchemaVersion());
    EXPECT_EQ(layout(t), newStore);
    ASSERT_GE(t.execute(R"(DELETE FROM "表1" WHERE "姓名" = '李四')"), 0) << t.SQLErrText;
    std::vector<PackedRow> journal;
    ASSERT_EQ(readJournal(t, std::nullopt, std::nullopt, journal), 1) << t.SQLErrText;
    EXPECT_EQ(journal[0].get(3), TextView("删除"));
    EXPECT_EQ(journal[0].get(4), TextView("41010519810202002X"));
    EXPECT_EQ(journal[0].get(kJournalLeadingColumns + col::kAddress), TextView("郑州市花园路2号"));
}

TEST_P(SchemaUpgradeTest, ANewerStoreIsRefusedByTheWindowAndByTheCommandLine) {
    const int newer = currentSchemaVersion() + 1;
    for (const std::string& sql : db().dialect().versionMarking(newer))
        ASSERT_GE(db().execute(sql), 0) << db().SQLErrText;
    db().disconnect();
    const std::string expected = newerStoreText(newer, currentSchemaVersion());
    EXPECT_NE(expected.find(std::to_string(newer)), std::string::npos);
    EXPECT_NE(expected.find(std::to_string(currentSchemaVersion())), std::string::npos);

    Transaction t;
    std::string shown;
    EXPECT_EQ(start(t, shown), 1);
    EXPECT_EQ(shown, expected + "\n");
    EXPECT_FALSE(t.isConnected());

    const test::CliOutcome dump = test::runZorCli({"dump"}, sandbox->dir());
    EXPECT_EQ(dump.code, 1);
    EXPECT_EQ(dump.err, expected + "\n");

    // Nothing was written to it: a newer program still finds its own version.
    Transaction check;
    check.DBParm = db().DBParm;
    ASSERT_TRUE(check.connect()) << check.SQLErrText;
    EXPECT_EQ(storedVersion(check), newer);
}

// Steps of the test's own: the first makes a table, the second is refused.
bool makeTable(Transaction& t) { return t.execute(R"(CREATE TABLE "临时" ("甲" INTEGER))") >= 0; }
bool refuse(Transaction& t) { return t.execute(R"(SELECT * FROM "无此表")") >= 0; }
constexpr std::array kRefusedUpgrade{
    SchemaUpgrade{"第一步", makeTable},
    SchemaUpgrade{"第二步", makeTable},
    SchemaUpgrade{"被拒绝的一步", refuse},
};

TEST_P(SchemaUpgradeTest, AStepTheStoreRefusesLeavesTheStoreAsItWas) {
    for (const std::string& sql : db().dialect().versionMarking(1))
        ASSERT_GE(db().execute(sql), 0) << db().SQLErrText;
    const std::span<const SchemaUpgrade> steps(kRefusedUpgrade);
    // From version 1 on: the first step is not run again.
    EXPECT_FALSE(upgradeSchema(db(), steps.first(3)));
    const std::string& text = db().SQLErrText;
    EXPECT_TRUE(
        text.starts_with("数据库无法从版本 1 升级到版本 3（被拒绝的一步），数据库未作任何改动："))
        << text;
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(storedVersion(db()), 1);
    EXPECT_LT(db().execute(R"(SELECT * FROM "临时")"), 0) << "the second step's table was kept";

    EXPECT_TRUE(upgradeSchema(db(), steps.first(2))) << db().SQLErrText;
    EXPECT_EQ(storedVersion(db()), 2);
    EXPECT_GE(db().execute(R"(SELECT * FROM "临时")"), 0) << db().SQLErrText;
}

// Two desks starting at once on a store of an older version: one upgrades,
// the other waits for it and finds the store upgraded; no step runs twice
// (the last one could not).
bool noStep(Transaction&) { return true; }
constexpr std::array kTwoDesksUpgrade{
    SchemaUpgrade{"第一步", noStep},
    SchemaUpgrade{"第二步", noStep},
    SchemaUpgrade{"只能做一次的一步", makeTable},
};

TEST_P(SchemaUpgradeTest, TwoDesksUpgradingAtOnceUpgradeOnce) {
    auto other = anotherDesk();
    std::latch ready(2);
    std::array<bool, 2> upgraded{};
    std::array<std::string, 2> why;
    std::array<Transaction*, 2> desks{&db(), other.get()};
    std::vector<std::thread> starts;
    for (std::size_t d = 0; d < desks.size(); ++d)
        starts.emplace_back([&, d] {
            ready.arrive_and_wait();
            upgraded[d] = upgradeSchema(*desks[d], kTwoDesksUpgrade);
            why[d] = desks[d]->SQLErrText;
        });
    for (auto& s : starts) s.join();
    EXPECT_TRUE(upgraded[0]) << why[0];
    EXPECT_TRUE(upgraded[1]) << why[1];
    EXPECT_EQ(storedVersion(db()), 3);
    EXPECT_GE(db().execute(R"(SELECT * FROM "临时")"), 0) << db().SQLErrText;
}

// A store without the students' table takes no step: the server's new
// database gets its tables in today's layout right after.
TEST_P(SchemaUpgradeTest, AStoreWithoutTheStudentsTableIsOnlyMarked) {
    ASSERT_GE(db().execute(R"(DROP TABLE "表1")"), 0) << db().SQLErrText;
    for (const std::string& sql : db().dialect().versionMarking(0))
        ASSERT_GE(db().execute(sql), 0) << db().SQLErrText;
    const std::array failing{SchemaUpgrade{"被拒绝的一步", refuse}};
    EXPECT_TRUE(upgradeSchema(db(), failing)) << db().SQLErrText;
    EXPECT_EQ(storedVersion(db()), 1);
}

ZOR_ON_BOTH_STORES(SchemaUpgradeTest);

}  // namespace
}  // namespace zor
