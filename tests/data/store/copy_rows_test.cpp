// The server's bulk paths (COPY on a connection of its own) give what the
// ODBC writes and reads give, on both stores: awkward texts stored and read
// back as they were, a refused row named as the usual save names it with
// nothing stored, and the usual way taken whenever the copy cannot be made.
#include "data/store/copy_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data/store/pending_writer.h"
#include "data/store/postgres_copy.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "support/recorded_progress.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

using Row = std::vector<Text>;

// Texts COPY's text format must carry exactly: its own escapes and marks,
// line ends, characters outside the Basic Multilingual Plane, empty against null.
const std::vector<Text>& awkwardTexts() {
    static const std::vector<Text> texts{
        Text(""),         std::nullopt,     Text("a\tb"),     Text("上\n下"),
        Text("回车\r\n"), Text("反\\斜杠"), Text("\\N"),      Text("\\."),
        Text("尾\\"),     Text("\\t\\n"),   Text(" 空格 "),   Text("😀𠀀𪚥"),
        Text("引\"号'"),  Text("%s%d"),     Text("\x7f\x01"), Text("\t"),
    };
    return texts;
}

TEST(CopyTextFormatTest, CellsComeBackAsTheyWent) {
    std::string line;
    for (std::size_t i = 0; i < awkwardTexts().size(); ++i) {
        if (i) line.push_back('\t');
        appendCopyField(line, awkwardTexts()[i]);
    }
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::string room;
    std::vector<TextView> cells;
    ASSERT_TRUE(splitCopyLine(line, room, cells));
    ASSERT_EQ(cells.size(), awkwardTexts().size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Text back = cells[i] ? Text(std::string(*cells[i])) : std::nullopt;
        EXPECT_EQ(back, awkwardTexts()[i]) << "cell " << i;
    }
    // The server's other escapes, and a backslash at the end of a line.
    ASSERT_TRUE(splitCopyLine("\\b\\f\\v\\101\\x41\\q", room, cells));
    EXPECT_EQ(cells.at(0), TextView("\b\f\vAAq"));
    EXPECT_FALSE(splitCopyLine("a\\", room, cells));
}

class CopyRowsTest : public test::StoreTest {
  protected:
    // `count` students (enough for the copy); the first ones carry the awkward
    // texts in their name and address, and dates of every kind.
    static std::vector<Row> students(int count) {
        std::vector<Row> rows;
        const auto& texts = awkwardTexts();
        const Text dates[] = {std::nullopt, Text(""), Text("1999-12-31"),
                              Text("2000-01-02 03:04:05"), Text(" 2001-02-03 ")};
        for (int i = 0; i < count; ++i) {
            Row r = test::numberedStudent(i);
            if (static_cast<std::size_t>(i) < texts.size()) {
                r[col::kName] = texts[static_cast<std::size_t>(i)];
                r[col::kAddress] = texts[texts.size() - 1 - static_cast<std::size_t>(i)];
            }
            if (i < 5) r[col::kBirthDate] = dates[i];
            // A 15-character number of the old kind among the 18-character ones.
            if (i == 7) r[col::kPeopleId] = "410105000506123";
            rows.push_back(r);
        }
        return rows;
    }
    StoreResult save(const std::vector<Row>& rows) {
        DataView entry(viewD3());
        entry.setTransObject(db());
        entry.rows().appendRows(rows);
        return storeEntryRows(entry, db());
    }
    // The student list as the list reads it (through COPY on the server).
    std::vector<Row> listed() {
        DataView list(viewD1());
        list.setTransObject(db());
        EXPECT_GE(list.retrieve(), 0) << db().SQLErrText;
        return unpacked(list.rows());
    }
    // The same read through ODBC alone.
    std::vector<Row> listedThroughOdbc() {
        const CopySettings settings = db().copySettings;
        db().copySettings.clear();
        std::vector<Row> rows = listed();
        db().copySettings = settings;
        return rows;
    }
    static std::vector<Row> unpacked(const RowBuffer& buffer) {
        std::vector<Row> rows;
        for (std::size_t r = 0; r < buffer.rowCount(); ++r) {
            Row row;
            for (int c = 0; c < buffer.columnCount(); ++c) {
                const TextView v = buffer.get(r, c);
                row.push_back(v ? Text(std::string(*v)) : std::nullopt);
            }
            rows.push_back(row);
        }
        return rows;
    }
    static std::vector<Row> byId(std::vector<Row> rows) {
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return a[col::kPeopleId] < b[col::kPeopleId]; });
        return rows;
    }
    long storedCount() {
        std::vector<PackedRow> out;
        const ColumnType text[] = {ColumnType::String};
        EXPECT_EQ(db().query(R"(SELECT COUNT(*) FROM "表1")", {}, text, out), 1);
        return out.empty() ? -1 : std::stol(std::string(out[0].get(0).value_or("-1")));
    }
    // Points the copy at a port where no server listens.
    void copyToNowhere() {
        for (auto& [keyword, value] : db().copySettings)
            if (keyword == "port") value = "1";
    }
};

TEST_P(CopyRowsTest, AwkwardTextsComeBackAsStored) {
    const std::vector<Row> rows = students(1200);
    DataView entry(viewD3());
    entry.setTransObject(db());
    entry.rows().appendRows(rows);
    PendingWrite what;
    what.alsoWritten = {col::kYearsPaid};
    if (onServer()) {
        ASSERT_FALSE(db().copySettings.empty());
        ASSERT_EQ(copyNewRows(viewD3(), entry.rows(), db(), what), CopyOutcome::Done);
    } else {
        EXPECT_EQ(copyNewRows(viewD3(), entry.rows(), db(), what), CopyOutcome::NotTried);
        ASSERT_TRUE(storeEntryRows(entry, db()).ok) << db().SQLErrText;
    }
    std::vector<Row> expected = rows;
    // Blank dates are stored as null; a date of the day alone reads as the day.
    expected[1][col::kBirthDate] = std::nullopt;
    expected[4][col::kBirthDate] = Text("2001-02-03");
    if (onServer()) {
        long count = 0;
        std::vector<ColumnType> types(col::kStudentCount, ColumnType::String);
        types[col::kBirthDate] = ColumnType::DateTime;
        EXPECT_EQ(copyRowsOut(
                      db(), viewD1().select, types, [](auto) {}, nullptr, count),
                  CopyOutcome::Done);
        EXPECT_EQ(count, 1200);
    }
    const std::vector<Row> back = listed();
    EXPECT_EQ(byId(back), byId(expected));
    EXPECT_EQ(back, listedThroughOdbc());
}

// Values only the copy's read must understand: a fraction of a second reads
// as its second, as the driver gives it; a value it cannot read as the driver
// does (infinity) sends the whole read through ODBC.
TEST_P(CopyRowsTest, DatesReadAsTheDriverReadsThem) {
    if (!onServer()) GTEST_SKIP() << "dates of the server's own";
    ASSERT_TRUE(save(students(3)).ok);
    const std::string set = R"(UPDATE "表1" SET "出生日期" = )";
    ASSERT_GE(db().execute(set + R"('2000-01-02 03:04:05.678' WHERE "姓名" = '')"), 0)
        << db().SQLErrText;
    EXPECT_EQ(listed(), listedThroughOdbc());
    const auto dates = [](const std::vector<Row>& rows) {
        std::vector<Text> out;
        for (const Row& r : byId(rows)) out.push_back(r[col::kBirthDate]);
        return out;
    };
    EXPECT_EQ(dates(listed()),
              (std::vector<Text>{Text("2000-01-02 03:04:05"), std::nullopt, Text("1999-12-31")}));
    ASSERT_GE(db().execute(set + R"('infinity' WHERE "姓名" = '')"), 0) << db().SQLErrText;
    long count = 0;
    std::vector<ColumnType> typed(col::kStudentCount, ColumnType::String);
    typed[col::kBirthDate] = ColumnType::DateTime;
    EXPECT_EQ(copyRowsOut(
                  db(), viewD1().select, typed, [](auto) {}, nullptr, count),
              CopyOutcome::Failed);
    EXPECT_EQ(listed(), listedThroughOdbc());
}

// A refused row: the save names it as the usual way names it, and nothing of
// the copy stays stored.
TEST_P(CopyRowsTest, ARefusedRowIsNamedAsWithoutTheCopy) {
    struct Case {
        const char* name;
        int row;  // 0-based
        int column;
        std::function<Text(const std::vector<Row>&)> value;
        bool serverOnly = false;  // the embedded store keeps no widths
    };
    const Case cases[] = {
        {"a number twice in the rows", 1150, col::kPeopleId,
         [](const std::vector<Row>& rows) { return rows[20][col::kPeopleId]; }},
        {"a text wider than its column", 1100, col::kAddress,
         [](const std::vector<Row>&) { return Text(std::string(60, 'x')); }, true},
        {"no date", 1199, col::kBirthDate,
         [](const std::vector<Row>&) { return Text("2000-13-01"); }},
    };
    for (const Case& c : cases) {
        if (c.serverOnly && !onServer()) continue;
        SCOPED_TRACE(c.name);
        std::vector<Row> rows = students(1200);
        rows[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.column)] = c.value(rows);
        const StoreResult copied = save(rows);
        EXPECT_FALSE(copied.ok);
        EXPECT_EQ(storedCount(), 0);
        const CopySettings settings = db().copySettings;
        db().copySettings.clear();
        const StoreResult usual = save(rows);
        db().copySettings = settings;
        EXPECT_FALSE(usual.ok);
        EXPECT_EQ(copied.reason, usual.reason);
        EXPECT_EQ(copied.details, usual.details);
        EXPECT_NE(copied.reason.find("第 " + std::to_string(c.row + 1) + " 行"), std::string::npos)
            << copied.reason;
        EXPECT_EQ(storedCount(), 0);
    }
}

// No copy to be had (the server refuses its connection): the save and the
// read go the usual way and give the same.
TEST_P(CopyRowsTest, NoCopyConnectionTakesTheUsualWay) {
    if (!onServer()) GTEST_SKIP() << "the embedded store never copies";
    const std::vector<Row> rows = students(1200);
    copyToNowhere();
    DataView entry(viewD3());
    entry.setTransObject(db());
    entry.rows().appendRows(rows);
    PendingWrite what;
    what.alsoWritten = {col::kYearsPaid};
    EXPECT_EQ(copyNewRows(viewD3(), entry.rows(), db(), what), CopyOutcome::Failed);
    const StoreResult result = storeEntryRows(entry, db());
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(storedCount(), 1200);
    const std::vector<Row> back = listed();
    ASSERT_EQ(back.size(), rows.size());
    EXPECT_EQ(back, listedThroughOdbc());
    // A read inside the desk's own transaction never copies: it must see the
    // transaction's writes.
    long count = 0;
    ASSERT_TRUE(db().begin());
    EXPECT_EQ(copyRowsOut(
                  db(), viewD1().select, {}, [](auto) {}, nullptr, count),
              CopyOutcome::NotTried);
    db().rollback();
}

// Fewer new rows than pay for a connection, or any changed or deleted row:
// the usual way.
TEST_P(CopyRowsTest, OnlyManyNewRowsAreCopied) {
    PendingWrite what;
    DataView few(viewD3());
    few.setTransObject(db());
    few.rows().appendRows(students(static_cast<int>(kRowsWorthACopy) - 1));
    EXPECT_EQ(copyNewRows(viewD3(), few.rows(), db(), what), CopyOutcome::NotTried);
    ASSERT_TRUE(save(students(1)).ok);
    DataView mixed(viewD3());
    mixed.setTransObject(db());
    ASSERT_EQ(mixed.retrieve(), 1);
    mixed.rows().set(0, col::kName, Text("改"));
    std::vector<Row> more = students(1200);
    more.erase(more.begin());
    mixed.rows().appendRows(more);
    EXPECT_EQ(copyNewRows(viewD3(), mixed.rows(), db(), what), CopyOutcome::NotTried);
}

ZOR_ON_BOTH_STORES(CopyRowsTest);

}  // namespace
}  // namespace zor
