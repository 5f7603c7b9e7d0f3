// Row states, pending deletions and original values of the shared row buffer.
#include "data/rows/row_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace zor {
namespace {

std::vector<PackedRow> fetched(std::vector<std::vector<Text>> rows) {
    std::vector<PackedRow> out;
    for (const auto& r : rows) out.emplace_back(r);
    return out;
}

TEST(PackedRow, KeepsNullEmptyAndLongValuesApart) {
    const std::string longText(300, 'x');  // a length that needs two length bytes
    const std::vector<Text> cells = {std::nullopt, "", "张三", longText, std::nullopt};
    PackedRow row(cells);
    EXPECT_EQ(row.unpack(), cells);
    EXPECT_EQ(row.columnCount(), 5);
    row.set(1, std::nullopt);
    row.set(0, "");
    row.set(3, "短");
    EXPECT_EQ(row.unpack(), (std::vector<Text>{"", std::nullopt, "张三", "短", std::nullopt}));
    EXPECT_EQ(PackedRow(3).unpack(), (std::vector<Text>(3)));
}

// One pass over the cells gives what get() gives cell by cell; cells past the
// row's end (or of a row with none) read as null.
TEST(PackedRow, ViewsOfTheFirstCellsAreThoseGetReads) {
    const std::string longText(300, 'x');
    const PackedRow row(std::vector<Text>{std::nullopt, "", "张三", longText});
    for (const std::size_t count : {0u, 2u, 4u, 6u}) {
        std::vector<TextView> out(count, std::string_view("stale"));
        row.views(out);
        for (std::size_t c = 0; c < count; ++c)
            EXPECT_EQ(out[c], c < 4 ? row.get(static_cast<int>(c)) : std::nullopt)
                << count << " " << c;
    }
    std::vector<TextView> out(2, std::string_view("stale"));
    PackedRow().views(out);
    EXPECT_EQ(out, (std::vector<TextView>(2)));
}

TEST(PackedRow, CopiesAreTheirOwn) {
    PackedRow row(std::vector<Text>{"甲", std::nullopt});
    PackedRow copy(row);
    copy.set(0, "乙");
    EXPECT_EQ(row.get(0), "甲");
    EXPECT_EQ(copy.get(0), "乙");
    copy = row;
    EXPECT_EQ(copy, row);
    PackedRow none;
    EXPECT_FALSE(none.allocated());
    copy = none;
    EXPECT_FALSE(copy.allocated());
    const std::vector<TextView> views = {std::string_view("a"), std::nullopt, std::string_view()};
    EXPECT_EQ(PackedRow(views).unpack(), (std::vector<Text>{"a", std::nullopt, ""}));
}

TEST(RowBuffer, AppendedRowsAreNewWithTheirLinesAndReasons) {
    RowBuffer b(3);
    const std::vector<TextView> shortRow = {std::string_view("x")};
    const std::vector<TextView> longRow(5, std::string_view("y"));
    b.appendRow(shortRow, 7);
    b.appendRow(longRow);
    EXPECT_EQ(b.rowValues(0), (std::vector<Text>{"x", std::nullopt, std::nullopt}));
    EXPECT_EQ(b.rowValues(1), (std::vector<Text>(3, "y")));
    EXPECT_EQ(b.state(0), RowState::NewModified);
    EXPECT_EQ(b.sourceLine(0), 7);
    b.setReason(0, "重复");
    const std::size_t rows[] = {0};
    RowBuffer other(3);
    b.copyRowsTo(rows, other);
    b.setReason(0, "");
    EXPECT_EQ(b.reason(0), "");
    EXPECT_EQ(other.reason(0), "重复");
    EXPECT_EQ(other.sourceLine(0), 7);
}

TEST(RowBuffer, RowsMovedFromAnotherBufferAreNewThere) {
    RowBuffer source(2), target(2);
    source.replaceWithFetched(fetched({{"1", "a"}}));
    source.set(0, 1, "b");
    source.setReason(0, "重复");
    source.setSourceLine(0, 5);
    target.insertRow();
    target.appendRowsFrom(source);
    EXPECT_EQ(source.rowCount(), 0u);
    ASSERT_EQ(target.rowCount(), 2u);
    EXPECT_EQ(target.rowValues(1), (std::vector<Text>{"1", "b"}));
    EXPECT_EQ(target.state(1), RowState::NewModified);
    EXPECT_EQ(target.original(1, 1), "b");
    EXPECT_EQ(target.reason(1), "重复");
    EXPECT_EQ(target.sourceLine(1), 5);
}

// A changed row's original values and its reason are held together: either
// goes without taking the other along.
TEST(RowBuffer, AReasonAndTheOriginalValuesGoTheirOwnWays) {
    RowBuffer b(2);
    b.replaceWithFetched(fetched({{"1", "a"}, {"2", "b"}}));
    b.set(0, 1, "z");
    b.setReason(0, "重复");
    b.setReason(0, "");
    EXPECT_EQ(b.original(0, 1), "a");
    b.setReason(0, "姓名为空");
    b.acceptUpdate();
    EXPECT_EQ(b.reason(0), "姓名为空");
    EXPECT_EQ(b.original(0, 1), "z");
    // A reason first, then a change: both kept, and the change taken by a write.
    b.setReason(1, "重复");
    b.set(1, 1, "y");
    EXPECT_EQ(b.original(1, 1), "b");
    EXPECT_EQ(b.reason(1), "重复");
    b.set(0, 1, "x");
    b.setReason(0, "");
    b.deleteRow(0);
    EXPECT_EQ(b.deletedOriginal(0, 1), "z");
}

TEST(RowBuffer, StatesFollowWhatHappensToARow) {
    RowBuffer b(2);
    b.replaceWithFetched(fetched({{"1", "a"}, {"2", "b"}}));
    const std::size_t blank = b.insertRow();
    const std::size_t given = b.insertRow();
    EXPECT_FALSE(b.hasPendingChanges());

    // Giving a new row a value, even the null it holds, counts as given.
    b.set(given, 1, std::nullopt);
    EXPECT_EQ(b.state(given), RowState::NewModified);
    EXPECT_TRUE(b.hasPendingChanges());

    // Setting a fetched cell to what it holds changes nothing; another value does.
    b.set(0, 1, "a");
    EXPECT_EQ(b.state(0), RowState::Unchanged);
    b.set(0, 1, "z");
    b.set(0, 1, "y");
    EXPECT_EQ(b.state(0), RowState::Changed);
    EXPECT_EQ(b.original(0, 1), "a");
    EXPECT_EQ(b.get(0, 1), "y");

    // A deleted fetched row waits with its original values; a deleted new row is gone.
    b.set(1, 0, "20");
    b.deleteRow(1);
    b.deleteRow(given - 1);
    b.deleteRow(99);
    ASSERT_EQ(b.rowCount(), 2u);
    ASSERT_EQ(b.deletedCount(), 1u);
    EXPECT_EQ(b.deletedOriginal(0, 0), "2");

    b.acceptUpdate();
    EXPECT_EQ(b.deletedCount(), 0u);
    EXPECT_EQ(b.state(0), RowState::Unchanged);
    EXPECT_EQ(b.original(0, 1), "y");
    // The row never given a value was not written: it is still new.
    EXPECT_EQ(b.state(blank - 1), RowState::New);
    EXPECT_FALSE(b.hasPendingChanges());
}

// Fetched rows hold nothing beside their values until one of them needs a
// state, a line or a reason; from then on each row's marks must stay with it
// through sorts, deletions, copies and the next update.
TEST(RowBuffer, MarksStayWithTheirRowsWhereOnlySomeRowsHaveAny) {
    RowBuffer b(2);
    b.replaceWithFetched(fetched({{"c", "3"}, {"a", "1"}, {"b", "2"}}));
    b.setReason(1, "");  // an empty reason and line give a fetched row nothing to keep
    b.setSourceLine(1, 0);
    EXPECT_FALSE(b.hasPendingChanges());
    b.set(0, 1, "30");
    b.setReason(2, "重复");
    const SortKey byName[] = {{0}};
    b.sort(byName);
    ASSERT_EQ(b.get(0, 0), "a");
    EXPECT_EQ(b.state(0), RowState::Unchanged);
    EXPECT_EQ(b.reason(1), "重复");
    EXPECT_EQ(b.state(2), RowState::Changed);
    EXPECT_EQ(b.original(2, 1), "3");

    // Copies into a buffer of fetched rows alone are new there, with their notes.
    RowBuffer target(2);
    target.replaceWithFetched(fetched({{"x", "9"}}));
    const std::size_t copied[] = {1, 2};
    b.copyRowsTo(copied, target, 0);
    ASSERT_EQ(target.rowCount(), 3u);
    EXPECT_EQ(target.state(0), RowState::NewModified);
    EXPECT_EQ(target.reason(0), "重复");
    EXPECT_EQ(target.get(1, 1), "30");
    EXPECT_EQ(target.state(2), RowState::Unchanged);
    EXPECT_EQ(target.get(2, 0), "x");

    b.deleteRow(2);
    ASSERT_EQ(b.deletedCount(), 1u);
    EXPECT_EQ(b.deletedOriginal(0, 1), "3");
    b.acceptUpdate();
    EXPECT_FALSE(b.hasPendingChanges());
    EXPECT_EQ(b.reason(1), "重复");
    b.set(0, 1, "10");
    EXPECT_EQ(b.state(0), RowState::Changed);

    // A row inserted into an empty buffer keeps its state too.
    RowBuffer empty(1);
    empty.insertRow();
    EXPECT_EQ(empty.state(0), RowState::New);
    empty.setSourceLine(0, 7);
    EXPECT_EQ(empty.sourceLine(0), 7);
}

TEST(RowBuffer, CopyPlacesRowsBeforeTheGivenRow) {
    struct Case {
        std::size_t before;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{0, {"a", "c", "x"}},
                          {1, {"x", "a", "c"}},
                          {RowBuffer::kEnd, {"x", "a", "c"}},
                          {50, {"x", "a", "c"}}};
    for (const auto& c : cases) {
        RowBuffer from(1), to(1);
        from.replaceWithFetched(fetched({{"a"}, {"b"}, {"c"}}));
        from.setReason(2, "重复");
        from.setSourceLine(2, 7);
        to.appendRows({{"x"}});
        const std::size_t rows[] = {0, 2};
        from.copyRowsTo(rows, to, c.before);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < to.rowCount(); ++i) {
            got.emplace_back(*to.get(i, 0));
            EXPECT_EQ(to.state(i), RowState::NewModified);
            if (to.get(i, 0) == "c") {
                EXPECT_EQ(to.reason(i), "重复");
                EXPECT_EQ(to.sourceLine(i), 7);
            }
        }
        EXPECT_EQ(got, c.expected) << c.before;
        EXPECT_EQ(from.state(0), RowState::Unchanged);
    }
}

TEST(RowBuffer, DeleteManyKeepsTheOthersInOrder) {
    RowBuffer b(1);
    b.replaceWithFetched(fetched({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}));
    b.appendRows({{"new"}});
    const std::size_t rows[] = {0, 2, 5};
    b.deleteRows(rows);
    ASSERT_EQ(b.rowCount(), 3u);
    EXPECT_EQ(b.get(0, 0), "b");
    EXPECT_EQ(b.get(1, 0), "d");
    EXPECT_EQ(b.get(2, 0), "e");
    EXPECT_EQ(b.deletedCount(), 2u);  // the new row leaves no pending deletion
}

TEST(RowBuffer, ResetAndRetrieveDropPendingDeletions) {
    RowBuffer b(1);
    b.replaceWithFetched(fetched({{"a"}, {"b"}}));
    b.deleteRow(0);
    b.replaceWithFetched(fetched({{"c"}}));
    EXPECT_EQ(b.deletedCount(), 0u);
    b.deleteRow(0);
    b.reset();
    EXPECT_EQ(b.rowCount(), 0u);
    EXPECT_EQ(b.deletedCount(), 0u);
    EXPECT_FALSE(b.hasPendingChanges());
}

TEST(RowBuffer, SortsStablyWithNullsFirst) {
    RowBuffer b(2);
    b.appendRows({{"2", "a"}, {std::nullopt, "b"}, {"1", "c"}, {"2", "d"}, {"", "e"}});
    const std::string_view names[] = {"身份证号", "姓名"};
    auto order = [&] {
        std::string s;
        for (std::size_t i = 0; i < b.rowCount(); ++i) s += *b.get(i, 1);
        return s;
    };
    b.sort(RowBuffer::parseSort("身份证号 A", names));
    EXPECT_EQ(order(), "becad");  // null, empty, "1", then the two "2" in their order
    b.sort(RowBuffer::parseSort("身份证号 D", names));
    EXPECT_EQ(order(), "adceb");
    b.sort(RowBuffer::parseSort("身份证号 D, 姓名 D", names));
    EXPECT_EQ(order(), "daceb");
    b.sort(RowBuffer::parseSort("没有这列 A", names));
    EXPECT_EQ(order(), "daceb");
    EXPECT_EQ(RowBuffer::parseSort(" 姓名  d ,身份证号", names).size(), 2u);
}

// Views sharing rows hear every change.
struct Recorder : RowBufferObserver {
    std::vector<std::string> events;
    void aboutToInsertRows(std::size_t first, std::size_t count) override {
        events.push_back("insert " + std::to_string(first) + "+" + std::to_string(count));
    }
    void rowsInserted() override {}
    void aboutToRemoveRows(std::size_t first, std::size_t) override {
        events.push_back("remove " + std::to_string(first));
    }
    void rowsRemoved() override {}
    void aboutToReset() override { events.push_back("reset"); }
    void resetDone() override {}
    void cellChanged(std::size_t row, int column) override {
        events.push_back("cell " + std::to_string(row) + "," + std::to_string(column));
    }
};

TEST(RowBuffer, ObserversHearChangesAndABatchAsOneReset) {
    RowBuffer b(2);
    Recorder r;
    b.addObserver(&r);
    b.insertRow();
    b.set(0, 1, "x");
    b.deleteRow(0);
    EXPECT_EQ(r.events, (std::vector<std::string>{"insert 0+1", "cell 0,1", "remove 0"}));
    r.events.clear();
    b.beginBatch();
    b.insertRow();
    b.set(0, 0, "y");
    b.endBatch();
    EXPECT_EQ(r.events, (std::vector<std::string>{"reset"}));
    b.removeObserver(&r);
    b.insertRow();
    EXPECT_EQ(r.events.size(), 1u);
}

// "全部删除" hands the rows over whole; what it leaves must be what deleting
// every row by its index leaves: the same pending deletions with their
// originals, in the same order, and the same word to the views.
TEST(RowBuffer, DeleteAllLeavesWhatDeletingEveryRowLeaves) {
    struct Case {
        const char* what;
        std::function<void(RowBuffer&)> before;
    };
    const auto fetchedRows = [](RowBuffer& b) {
        b.replaceWithFetched(fetched({{"a"}, {"b"}, {"c"}}));
    };
    const Case cases[] = {
        {"nothing", [](RowBuffer&) {}},
        {"one fetched row", [](RowBuffer& b) { b.replaceWithFetched(fetched({{"a"}})); }},
        {"one new row", [](RowBuffer& b) { b.appendRows({{"n"}}); }},
        {"new rows only",
         [](RowBuffer& b) {
             b.appendRows({{"n"}, {"m"}});
         }},
        {"fetched rows", fetchedRows},
        {"a changed row among new ones",
         [&](RowBuffer& b) {
             fetchedRows(b);
             b.set(1, 0, "B");
             b.insertRow(0);
             b.appendRows({{"n"}});
         }},
        {"a deletion already pending",
         [&](RowBuffer& b) {
             fetchedRows(b);
             b.set(2, 0, "C");
             b.deleteRow(1);
             b.appendRows({{"n"}});
         }},
    };
    const auto pending = [](const RowBuffer& b) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < b.deletedCount(); ++i)
            out.emplace_back(b.deletedOriginal(i, 0).value_or("<null>"));
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowBuffer byIndex(1), whole(1);
        c.before(byIndex);
        c.before(whole);
        Recorder heardByIndex, heardWhole;
        byIndex.addObserver(&heardByIndex);
        whole.addObserver(&heardWhole);
        std::vector<std::size_t> all(byIndex.rowCount());
        std::iota(all.begin(), all.end(), std::size_t(0));
        byIndex.deleteRows(all);
        whole.deleteAllRows();
        EXPECT_EQ(whole.rowCount(), 0u);
        EXPECT_EQ(pending(whole), pending(byIndex));
        EXPECT_EQ(heardWhole.events, heardByIndex.events);
        EXPECT_EQ(whole.hasPendingChanges(), byIndex.hasPendingChanges());
        // The buffer goes on as before: written, the deletions are forgotten.
        whole.acceptDeletions();
        EXPECT_EQ(whole.deletedCount(), 0u);
        EXPECT_FALSE(whole.hasPendingChanges());
        whole.appendRows({{"x"}});
        EXPECT_EQ(whole.get(0, 0), "x");
        byIndex.removeObserver(&heardByIndex);
        whole.removeObserver(&heardWhole);
    }
}

}  // namespace
}  // namespace zor
