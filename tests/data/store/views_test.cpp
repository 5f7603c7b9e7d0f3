// The views on both stores (zor.mdb through the SQLite3 driver, the server
// through psqlODBC), the same cases on each: row states
// across retrieve and update, what an update writes, and the query's arguments.
#include "data/store/views.h"

#include <gtest/gtest.h>

#include "data/store/block_fetch.h"

#include "data/store/transaction.h"
#include "support/recorded_progress.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

using Row = std::vector<Text>;

// A student row with the given department, name and identity number; the rest
// filled so that it is a plausible record.
Row student(std::string xi, std::string name, std::string id) {
    return test::studentRow({{col::kDepartment, xi}, {col::kName, name}, {col::kPeopleId, id}});
}

class ViewsTest : public test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        entry.setTransObject(db());
    }
    // Stores rows through the entry form, as the save does.
    void store(std::vector<Row> rows) {
        DataView v(viewD3());
        v.setTransObject(db());
        v.rows().appendRows(std::move(rows));
        ASSERT_EQ(v.update(), 1) << db().SQLErrText;
    }
    // Column values of 表1 straight from the database, ordered by key.
    std::vector<Row> stored() {
        std::vector<ColumnType> types;
        std::string select;
        for (const auto& c : studentTable().columns) {
            types.push_back(c.type);
            select.append(select.empty() ? "SELECT " : ",").append(quotedName(c.name));
        }
        std::vector<PackedRow> rows;
        EXPECT_GE(db().query(select + R"( FROM "表1" ORDER BY "身份证号")", {}, types, rows), 0)
            << db().SQLErrText;
        std::vector<Row> out;
        for (const auto& r : rows) out.push_back(r.unpack());
        return out;
    }
    std::vector<RowState> states(const DataView& v) {
        std::vector<RowState> out;
        for (std::size_t i = 0; i < v.rows().rowCount(); ++i) out.push_back(v.rows().state(i));
        return out;
    }

    DataView entry{viewD3()};
};

TEST_P(ViewsTest, RowStatesThroughInsertRetrieveChangeDeleteUpdate) {
    RowBuffer& rows = entry.rows();
    const std::size_t blank = rows.insertRow();
    const std::size_t given = rows.insertRow();
    rows.set(given, col::kPeopleId, "410105198001010011");
    EXPECT_EQ(states(entry), (std::vector{RowState::New, RowState::NewModified}));
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    // Only the row that was given a value is inserted.
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(states(entry), (std::vector{RowState::New, RowState::Unchanged}));
    // Given a value later, the blank row is inserted, not updated.
    rows.set(blank, col::kPeopleId, "410105198001010033");
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    EXPECT_EQ(stored().size(), 2u);
    ASSERT_EQ(db().execute(R"(DELETE FROM "表1" WHERE "身份证号" = '410105198001010033')"), 1);

    store({student("数学系", "李四", "410105198001010022")});
    ASSERT_EQ(entry.retrieve(), 2);
    EXPECT_EQ(states(entry), (std::vector{RowState::Unchanged, RowState::Unchanged}));

    // d_3 orders by 系 with nulls first: the bare row comes first.
    rows.set(0, col::kName, "王五");
    EXPECT_EQ(rows.state(0), RowState::Changed);
    rows.deleteRow(1);
    EXPECT_EQ(rows.deletedCount(), 1u);
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    EXPECT_EQ(rows.deletedCount(), 0u);
    EXPECT_EQ(states(entry), (std::vector{RowState::Unchanged}));
    const auto now = stored();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0][col::kName], "王五");
    EXPECT_EQ(now[0][col::kPeopleId], "410105198001010011");
}

TEST_P(ViewsTest, ManyRowsAreAllWrittenAndUpdated) {
    // More rows than one statement carries, with a last part of another size.
    std::vector<Row> many;
    for (int i = 0; i < 205; ++i) many.push_back(student("数学系", "甲", std::to_string(1000 + i)));
    entry.rows().appendRows(many);
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    ASSERT_EQ(entry.retrieve(), 205);
    for (std::size_t r = 0; r < 205; ++r) {
        entry.rows().set(r, col::kAddress, "新地址" + std::to_string(r));
        std::string id = "9";
        id += *entry.rows().get(r, col::kPeopleId);
        entry.rows().set(r, col::kPeopleId, id);
    }
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    const auto now = stored();
    ASSERT_EQ(now.size(), 205u);
    EXPECT_EQ(now.front()[col::kPeopleId], "91000");
    EXPECT_EQ(now.back()[col::kPeopleId], "91204");
    EXPECT_EQ(now.back()[col::kAddress].value().rfind("新地址", 0), 0u);
}

TEST_P(ViewsTest, DeletingANewRowWritesNothing) {
    store({student("数学系", "李四", "410105198001010022")});
    entry.rows().appendRows({student("数学系", "李四", "410105198001010022")});
    entry.rows().deleteRow(0);
    EXPECT_EQ(entry.rows().deletedCount(), 0u);
    ASSERT_EQ(entry.update(), 1);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_P(ViewsTest, FailedUpdateKeepsRowsStatesAndDeletions) {
    store({student("数学系", "甲", "410105198001010011"),
           student("数学系", "乙", "410105198001010022")});
    ASSERT_EQ(entry.retrieve(), 2);
    RowBuffer& rows = entry.rows();
    ASSERT_EQ(rows.get(0, col::kName), "甲");                          // jiǎ before yǐ
    rows.deleteRow(0);                                                 // a pending deletion
    rows.set(0, col::kName, "乙改");                                   // a changed row
    rows.appendRows({student("物理系", "丙", "410105198001010022")});  // duplicate key: fails
    const auto before = stored();

    EXPECT_EQ(entry.update(), -1);
    EXPECT_NE(db().SQLCode, 0);
    EXPECT_FALSE(db().SQLErrText.empty());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(stored(), before);  // the deletion done before the failure was rolled back
    EXPECT_EQ(rows.deletedCount(), 1u);
    EXPECT_EQ(states(entry), (std::vector{RowState::Changed, RowState::NewModified}));
    EXPECT_EQ(rows.get(0, col::kName), "乙改");
    EXPECT_EQ(rows.original(0, col::kName), "乙");

    // Corrected, the same rows save.
    rows.set(1, col::kPeopleId, "410105198001010033");
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    EXPECT_EQ(stored().size(), 2u);
}

TEST_P(ViewsTest, OverLongValueFailsTheUpdate) {
    Row r = student("数学系", "甲", "410105198001010011");
    r[col::kEnrolMonth] = "2023091";  // seven characters in a six-character column
    entry.rows().appendRows({r});
    EXPECT_EQ(entry.update(), -1);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(entry.rows().state(0), RowState::NewModified);
}

TEST_P(ViewsTest, ChangedKeyIsFoundByItsFetchedValue) {
    store({student("数学系", "甲", "410105800101001")});
    ASSERT_EQ(entry.retrieve(), 1);
    entry.rows().set(0, col::kPeopleId, "410105198001010011");
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    const auto now = stored();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0][col::kPeopleId], "410105198001010011");
    // Now the new number is the original one.
    entry.rows().set(0, col::kName, "甲二");
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    EXPECT_EQ(stored()[0][col::kName], "甲二");
}

TEST_P(ViewsTest, RowGoneFromTheDatabaseFailsItsUpdate) {
    store({student("数学系", "甲", "410105198001010011")});
    ASSERT_EQ(entry.retrieve(), 1);
    ASSERT_EQ(db().execute(R"(DELETE FROM "表1")"), 1);
    entry.rows().set(0, col::kName, "乙");
    EXPECT_EQ(entry.update(), -1);
    EXPECT_EQ(entry.rows().state(0), RowState::Changed);
}

TEST_P(ViewsTest, EntryFormNeverWritesYearsPaid) {
    store({student("数学系", "甲", "410105198001010011")});
    const SqlParam six[] = {{"6", ColumnType::String}};
    ASSERT_EQ(db().execute(R"(UPDATE "表1" SET "缴费年限" = ?)", six), 1);
    ASSERT_EQ(entry.retrieve(), 1);
    entry.rows().set(0, col::kYearsPaid, "1");
    entry.rows().set(0, col::kName, "乙");
    ASSERT_EQ(entry.update(), 1);
    EXPECT_EQ(stored()[0][col::kYearsPaid], "6");
    EXPECT_EQ(stored()[0][col::kName], "乙");
}

TEST_P(ViewsTest, ValuesRoundTripThroughUpdateAndRetrieve) {
    // Chinese text, the empty text kept apart from null, a date and a date-time.
    Row a = {"计算机科学与技术系",
             "",
             "张三丰",
             std::nullopt,
             "410105198001010011",
             "1980-01-01",
             "",
             std::nullopt,
             "河南省郑州市中原区建设路１２号",
             "9",
             "0",
             "1"};
    Row b = student("数学系", "乙", "410105198001010022");
    b[col::kBirthDate] = "1999-12-31 23:59:58";
    Row c = student("数学系", "丙", "410105198001010033");
    c[col::kBirthDate] = std::nullopt;
    entry.rows().appendRows({a, b, c});
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;

    DataView list(viewD1());
    list.setTransObject(db());
    ASSERT_EQ(list.retrieve(), 3);
    a[col::kYearsPaid] = std::nullopt;  // never written by the form
    b[col::kYearsPaid] = std::nullopt;
    c[col::kYearsPaid] = std::nullopt;
    // d_1 order: 系, 年级, 姓名 as a dictionary orders them, then the key.
    EXPECT_EQ(list.rows().rowValues(0), a);  // 计 (jì) before 数 (shù)
    EXPECT_EQ(list.rows().rowValues(1), c);  // 丙 (bǐng) before 乙 (yǐ)
    EXPECT_EQ(list.rows().rowValues(2), b);
}

TEST_P(ViewsTest, BlankDateIsStoredAsNullAndBadDateFails) {
    Row r = student("数学系", "甲", "410105198001010011");
    r[col::kBirthDate] = "  ";
    entry.rows().appendRows({r});
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    EXPECT_EQ(stored()[0][col::kBirthDate], std::nullopt);

    entry.rows().set(0, col::kBirthDate, "1980-13-01");
    EXPECT_EQ(entry.update(), -1);
    EXPECT_NE(db().SQLErrText.find("1980-13-01"), std::string::npos) << db().SQLErrText;
}

// Texts that mean something inside the server's array and list syntax are
// stored as typed, on both stores; a bad date among many new rows names its row.
TEST_P(ViewsTest, TextsWithQuotesBracesAndSeparatorsAreStoredAsTyped) {
    const std::vector<std::string> texts = {
        "他说\"好\"", "C:\\目录\\", "{1,2}", "a,b", " 前后空格 ", "NULL", "", "\\\"", "'单引号'"};
    std::vector<Row> rows;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Row r = student(texts[i], texts[i], std::to_string(500 + i));
        r[col::kAddress] = texts[i];
        rows.push_back(r);
    }
    entry.rows().appendRows(rows);
    ASSERT_EQ(entry.update(), 1) << db().SQLErrText;
    const auto now = stored();
    ASSERT_EQ(now.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(now[i][col::kDepartment], texts[i]);
        EXPECT_EQ(now[i][col::kName], texts[i]);
        EXPECT_EQ(now[i][col::kAddress], texts[i]);
    }

    DataView more(viewD3());
    more.setTransObject(db());
    std::vector<Row> many;
    for (int i = 0; i < 2100; ++i)
        many.push_back(student("数学系", "乙", std::to_string(9000 + i)));
    many[2050][col::kBirthDate] = "2001-02-30";
    more.rows().appendRows(many);
    EXPECT_EQ(more.update(), -1);
    EXPECT_NE(db().SQLErrText.find("第 2051 行"), std::string::npos) << db().SQLErrText;
    EXPECT_NE(db().SQLErrText.find("2001-02-30"), std::string::npos) << db().SQLErrText;
    EXPECT_EQ(stored().size(), texts.size());
}

TEST_P(ViewsTest, ListOrdersTiesByIdentityNumber) {
    store({student("数学系", "甲", "3"), student("数学系", "甲", "1"), student("数学系", "甲", "2"),
           student("", "乙", "4")});
    Row noDept = student("数学系", "丙", "5");
    noDept[col::kDepartment] = std::nullopt;
    store({noDept});
    DataView list(viewD1());
    list.setTransObject(db());
    ASSERT_EQ(list.retrieve(), 5);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < 5; ++i) ids.emplace_back(*list.rows().get(i, col::kPeopleId));
    // Null department first, then the empty one, then the ties by number.
    EXPECT_EQ(ids, (std::vector<std::string>{"5", "4", "1", "2", "3"}));
}

// Names the dictionary cannot tell apart (a zero-width space is ignored) come
// by their bytes, then by the key: the same order on both stores, whatever
// order the store hands the rows over in.
TEST_P(ViewsTest, NamesThatCollateEqualComeByTheirBytesThenTheKey) {
    store({student("数学系", "张三", "1"), student("数学系", "张\u200B三", "3"),
           student("数学系", "张三", "2")});
    for (const ViewDef* def : {&viewD1(), &viewD2(), &viewD3()}) {
        SCOPED_TRACE(def->name);
        DataView v(*def);
        v.setTransObject(db());
        ASSERT_EQ(v.retrieve(queryArguments("年级", "2023")), 3) << db().SQLErrText;
        std::vector<std::string> ids;
        for (std::size_t r = 0; r < 3; ++r) ids.emplace_back(*v.rows().get(r, col::kPeopleId));
        EXPECT_EQ(ids, (std::vector<std::string>{"3", "1", "2"}));
    }
}

// The byte order of UTF-8 puts 外 (U+5916) before 张 (U+5F20) before 数 (U+6570)
// before 计 (U+8BA1); a dictionary orders by reading: jì, shù, wài and ōu, zhāng.
TEST_P(ViewsTest, FetchedRowsComeInDictionaryOrder) {
    Row late = student("数学系", "欧阳明月", "6");
    late[col::kGrade] = "2024";
    store({student("外国语学院", "张三", "1"), student("数学系", "张三", "2"), late,
           student("计算机科学与技术系", "张三", "4"), student("数学系", "欧阳明月", "5"),
           student("计算机科学与技术系", "王五", "3")});
    auto column = [](const DataView& v, int c) {
        std::vector<std::string> out;
        for (std::size_t r = 0; r < v.rows().rowCount(); ++r)
            out.emplace_back(v.rows().get(r, c).value_or("<null>"));
        return out;
    };
    // d_1 and d_3: by 系, then 年级, then 姓名; equal rows by identity number.
    for (const ViewDef* def : {&viewD1(), &viewD3()}) {
        SCOPED_TRACE(def->name);
        DataView v(*def);
        v.setTransObject(db());
        ASSERT_EQ(v.retrieve(), 6);
        EXPECT_EQ(column(v, col::kPeopleId),
                  (std::vector<std::string>{"3", "4", "5", "2", "6", "1"}));
    }
    // d_2: by 姓名 alone.
    DataView query(viewD2());
    query.setTransObject(db());
    ASSERT_EQ(query.retrieve(queryArguments("年级", "2023")), 5);
    EXPECT_EQ(column(query, col::kName),
              (std::vector<std::string>{"欧阳明月", "王五", "张三", "张三", "张三"}));
    EXPECT_EQ(column(query, col::kPeopleId), (std::vector<std::string>{"5", "3", "1", "2", "4"}));
}

TEST_P(ViewsTest, QueryArgumentsMatchByEqualityJoinedByOr) {
    Row emptyGrade = student("物理系", "乙", "2");
    emptyGrade[col::kGrade] = "";
    Row nullGrade = student("物理系", "丙", "3");
    nullGrade[col::kGrade] = std::nullopt;
    Row emptyId = student("化学系", "丁", "4");
    store({student("数学系", "张三", "1"), emptyGrade, nullGrade, emptyId,
           student("数学系", "张三", "5")});
    ASSERT_EQ(db().execute(R"(UPDATE "表1" SET "系" = '' WHERE "身份证号" = '4')"), 1);

    DataView query(viewD2());
    query.setTransObject(db());
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> ids;  // in the query's order: 姓名, then the key
    };
    const Case cases[] = {
        // A name with the other three empty: that name, and every row whose 系,
        // 年级 or 身份证号 holds an empty text (never a null one).
        {{"", "", "张三", ""}, {"4", "2", "1", "5"}},
        {{"物理系", "-", "-", "-"}, {"3", "2"}},
        {{"-", "-", "-", "5"}, {"5"}},
        {{"-", "2023", "-", "-"}, {"4", "1", "5"}},
        {{"无此系", "无", "无", "无"}, {}},
    };
    for (const auto& c : cases) {
        ASSERT_GE(query.retrieve(c.args), 0) << db().SQLErrText;
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < query.rows().rowCount(); ++i)
            ids.emplace_back(*query.rows().get(i, col::kPeopleId));
        EXPECT_EQ(ids, c.ids) << c.args[0] << "|" << c.args[1] << "|" << c.args[2];
    }
    EXPECT_FALSE(db().inTransaction());
}

TEST(QueryArguments, TheTypedTextGoesToTheCriterionsColumnOnly) {
    struct Case {
        std::string criterion;
        std::string typed;
        std::vector<std::string> args;  // 系, 年级, 姓名, 身份证号
    };
    const Case cases[] = {
        {"系", "数学系", {"数学系", "", "", ""}},
        {"年级", " 2023 ", {"", "2023", "", ""}},
        {"姓名", "  张 三  ", {"", "", "张 三", ""}},
        {"身份证号", "410105198001010011", {"", "", "", "410105198001010011"}},
        // Only spaces are trimmed: a tab or a full-width space stays.
        {"姓名", "\t张三\u3000", {"", "", "\t张三\u3000", ""}},
        // A criterion that is no query column matches through none of them.
        {"家庭住址", "郑州", {"", "", "", ""}},
        {"", "张三", {"", "", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(queryArguments(c.criterion, c.typed), c.args) << c.criterion << " " << c.typed;
}

TEST_P(ViewsTest, QueryByOneCriterionFindsItsRows) {
    Row emptyGrade = student("物理系", "乙", "2");
    emptyGrade[col::kGrade] = "";
    store({student("数学系", "张三", "1"), emptyGrade, student("数学系", "李四", "3")});
    DataView query(viewD2());
    query.setTransObject(db());
    // The other three arguments are empty texts: they find the row whose 年级 is empty.
    ASSERT_EQ(query.retrieve(queryArguments("姓名", " 张三 ")), 2) << db().SQLErrText;
    EXPECT_EQ(query.rows().get(0, col::kPeopleId), TextView("2"));
    EXPECT_EQ(query.rows().get(1, col::kPeopleId), TextView("1"));
}

// Both stores compare the stored text exactly: no padding, no case folding;
// the list comes in the same (dictionary) order from both.
TEST_P(ViewsTest, StoredTextsCompareAndSortExactly) {
    store({student("数学系", "张三 ", "1"), student("数学系", "张三", "2"),
           student("数学系", "Zhang", "3"), student("数学系", "zhang", "4"),
           student("数学系", "张 三", "5")});
    DataView query(viewD2());
    query.setTransObject(db());
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"张三", {"2"}}, {"zhang", {"4"}}, {"Zhang", {"3"}}, {"张", {}}};
    for (const auto& [name, ids] : cases) {
        ASSERT_GE(query.retrieve(queryArguments("姓名", name)), 0) << db().SQLErrText;
        std::vector<std::string> found;
        for (std::size_t i = 0; i < query.rows().rowCount(); ++i)
            found.emplace_back(*query.rows().get(i, col::kPeopleId));
        EXPECT_EQ(found, ids) << name;
    }
    DataView list(viewD1());
    list.setTransObject(db());
    ASSERT_EQ(list.retrieve(), 5);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 5; ++i) names.emplace_back(*list.rows().get(i, col::kName));
    EXPECT_EQ(names, (std::vector<std::string>{"张 三", "张三", "张三 ", "zhang", "Zhang"}));
}

TEST_P(ViewsTest, DepartmentsInsertAndDeleteByKey) {
    DataView form(viewD5());
    form.setTransObject(db());
    form.rows().appendRows({{"数学系"}, {"物理系"}});
    ASSERT_EQ(form.update(), 1) << db().SQLErrText;
    DataView list(viewD4());
    list.setTransObject(db());
    ASSERT_EQ(list.retrieve(), 2);
    EXPECT_EQ(list.update(), -1);  // the drop-down list never writes

    ASSERT_EQ(form.retrieve(), 2);
    for (std::size_t i = 0; i < form.rows().rowCount(); ++i)
        if (form.rows().get(i, 0) == "数学系") form.rows().deleteRow(i);
    ASSERT_EQ(form.update(), 1) << db().SQLErrText;
    ASSERT_EQ(list.retrieve(), 1);
    EXPECT_EQ(list.rows().get(0, 0), "物理系");
}

TEST_P(ViewsTest, RetrieveFailureLeavesNoRowsAndNoOpenTransaction) {
    entry.rows().appendRows({student("数学系", "甲", "1")});
    ASSERT_EQ(db().execute(R"(DROP TABLE "表1")"), 0);
    EXPECT_EQ(entry.retrieve(), -1);
    EXPECT_EQ(entry.rows().rowCount(), 0u);
    EXPECT_NE(db().SQLCode, 0);
    EXPECT_FALSE(db().inTransaction());
}

// A read told to stop after a block of rows ends there: -1, with the stop as
// its words and no cursor or transaction left open; the next read reads all.
TEST_P(ViewsTest, AFetchStoppedByItsProgressEndsCleanly) {
    constexpr int kCount = 2500;  // blocks of a thousand rows
    std::vector<Row> many;
    for (int i = 0; i < kCount; ++i)
        many.push_back(student("数学系", "甲", std::to_string(10000 + i)));
    store(many);
    DataView list(viewD1());
    list.setTransObject(db());
    std::vector<PackedRow> fetched;
    test::RecordedProgress stop(2);
    EXPECT_EQ(list.fetch({}, fetched, &stop), -1);
    EXPECT_EQ(stop.reports,
              (std::vector<std::pair<std::size_t, std::size_t>>{{1000, 0}, {2000, 0}}));
    EXPECT_EQ(db().SQLErrText, odbc::kFetchStopped);
    EXPECT_FALSE(db().inTransaction());
    // (another desk's write is not kept waiting by a cursor left open)
    store({student("数学系", "乙", "99999")});
    fetched.clear();
    test::RecordedProgress never;
    EXPECT_EQ(list.fetch({}, fetched, &never), kCount + 1);
    EXPECT_EQ(fetched.size(), std::size_t{kCount + 1});
}

// The list is read with a small page cache on the embedded store; the
// connection's own size comes back after it, and a failed read keeps its words.
TEST_P(ViewsTest, ARetrieveLeavesTheCacheSizeAndKeepsItsOwnOutcome) {
    const auto cacheSize = [&] { return test::pageCacheSize(db()); };
    if (onServer()) GTEST_SKIP() << "no page cache of the program's own there";
    const std::string before = cacheSize();
    store({student("数学系", "甲", "1")});
    DataView list(viewD1());
    list.setTransObject(db());
    ASSERT_EQ(list.retrieve(), 1);
    EXPECT_EQ(db().SQLCode, 0);
    EXPECT_EQ(cacheSize(), before);
    ASSERT_EQ(db().execute(R"(DROP TABLE "表1")"), 0);
    EXPECT_EQ(list.retrieve(), -1);
    EXPECT_EQ(db().SQLCode, -1);
    EXPECT_NE(db().SQLErrText.find("表1"), std::string::npos) << db().SQLErrText;
    EXPECT_EQ(cacheSize(), before);
}

TEST(ViewsUnbound, CellsByColumnNameOnSharedRows) {
    DataView form(viewD3()), list(viewD1());
    list.shareData(form);
    const std::size_t row = form.rows().insertRow();
    EXPECT_TRUE(form.setItem(row, "身份证号", "410105198001010011"));
    EXPECT_EQ(list.item(row, "身份证号"), "410105198001010011");
    EXPECT_EQ(list.rows().get(row, col::kPeopleId), "410105198001010011");
    EXPECT_EQ(form.rows().state(row), RowState::NewModified);
    // Unknown names and rows past the end neither crash nor write.
    EXPECT_FALSE(form.setItem(row, "学号", "1"));
    EXPECT_FALSE(form.setItem(row + 1, "姓名", "张三"));
    EXPECT_EQ(form.item(row, "学号"), std::nullopt);
    EXPECT_EQ(form.item(row + 1, "姓名"), std::nullopt);
    EXPECT_EQ(DataView(viewD5()).columnPosition("系"), 0);
}

TEST(ViewsUnbound, WithoutTransactionNothingHappens) {
    DataView v(viewD3());
    v.rows().insertRow();
    EXPECT_EQ(v.retrieve(), -1);
    EXPECT_EQ(v.update(), -1);
}

ZOR_ON_BOTH_STORES(ViewsTest);

}  // namespace
}  // namespace zor
