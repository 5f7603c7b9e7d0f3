// What closing the main window must protect: the rows of the entry form
// against the values a new row starts with.
#include "data/tables/entry_rows.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/tables/schema.h"

namespace zor {
namespace {

// One student as a fetch would deliver it: only the name and the identity number hold text, and
// the other cells stay null. It returns a new vector on each call, so callers may move it or add
// to it.
std::vector<PackedRow> fetchedStudent() {
    std::vector<Text> cells(col::kStudentCount);
    cells[col::kName] = "张三";
    cells[col::kPeopleId] = "410105198001010011";
    return {PackedRow(cells)};
}

TEST(UnsavedRows, OnlyWhatAnOperatorEnteredOrChangedCounts) {
    const auto defaults = newRowDefaults("数学系", "2023");
    struct Case {
        const char* what;
        std::function<void(RowBuffer&)> act;
        bool unsaved;
    };
    // Each case starts from a new row holding the defaults, as "插入" leaves it.
    const Case cases[] = {
        {"a new row with its defaults", [](RowBuffer&) {}, false},
        {"blanks typed into a new row",
         [](RowBuffer& b) {
             b.set(0, col::kName, "   ");
             // A null counts as blank just like the spaces above, so neither makes the row worth a
             // warning.
             b.set(0, col::kAddress, std::nullopt);
         },
         false},
        {"a value typed into a new row", [](RowBuffer& b) { b.set(0, col::kName, "张三"); }, true},
        {"another department in a new row",
         [](RowBuffer& b) { b.set(0, col::kDepartment, "物理系"); }, true},
        {"the default department in another column",
         [](RowBuffer& b) { b.set(0, col::kAddress, "数学系"); }, true},
        {"低保标志 changed from its default", [](RowBuffer& b) { b.set(0, col::kLowIncome, "1"); },
         true},
        {"the default with spaces around it",
         [](RowBuffer& b) { b.set(0, col::kDepartment, " 数学系"); }, true},
        {"the new row deleted again",
         [](RowBuffer& b) {
             // The name alone would make the row count, as an earlier case shows. Deleting a row
             // that was never stored leaves nothing to lose, while deleting a stored one counts.
             b.set(0, col::kName, "张三");
             b.deleteRow(0);
         },
         false},
        {"stored rows fetched, not changed",
         [](RowBuffer& b) { b.replaceWithFetched(fetchedStudent()); }, false},
        {"a stored row changed",
         [](RowBuffer& b) {
             // The fetch replaces the new row that the loop inserted, so row 0 is now the stored
             // student.
             b.replaceWithFetched(fetchedStudent());
             b.set(0, col::kName, "李四");
         },
         true},
        {"a stored row deleted",
         [](RowBuffer& b) {
             b.replaceWithFetched(fetchedStudent());
             b.deleteRow(0);
         },
         true},
    };
    for (const auto& c : cases) {
        RowBuffer rows(col::kStudentCount);
        rows.insertRow();
        // The defaults go in through the same call as typed values. The first case therefore shows
        // that being written is not enough: a value must differ from its column's default.
        for (const auto& d : defaults) rows.set(0, d.column, d.value);
        c.act(rows);
        EXPECT_EQ(hasUnsavedRows(rows, defaults), c.unsaved) << c.what;
        // One is enough for the unsaved cases because none of them leaves more than one row to
        // lose.
        EXPECT_EQ(unsavedRowCount(rows, defaults), c.unsaved ? 1u : 0u) << c.what;
    }
}

TEST(UnsavedRows, TheCountTakesEveryLosableRowOnceAndADeletionAsARow) {
    const auto defaults = newRowDefaults("数学系", "2023");
    RowBuffer rows(col::kStudentCount);
    std::vector<PackedRow> fetched = fetchedStudent();
    fetched.push_back(fetchedStudent().front());
    fetched.push_back(fetchedStudent().front());
    rows.replaceWithFetched(std::move(fetched));
    rows.set(0, col::kName, "李四");
    rows.set(0, col::kAddress, "郑州");  // the same row changed twice
    // Deleting after the changes keeps row 0 the changed one. The total is then one changed row,
    // one deleted row and one typed row, which makes 3; the untouched third student and the blank
    // row add nothing.
    rows.deleteRow(1);
    rows.insertRow();  // a blank new row: nothing to lose
    const std::size_t typed = rows.insertRow();
    rows.set(typed, col::kName, "王五");
    EXPECT_EQ(unsavedRowCount(rows, defaults), 3u);
}

TEST(UnsavedRows, AnEmptyConfigurationMakesAnyDepartmentAnEntry) {
    const auto defaults = newRowDefaults("", "");
    RowBuffer rows(col::kStudentCount);
    rows.insertRow();
    for (const auto& d : defaults) rows.set(0, d.column, d.value);
    EXPECT_FALSE(hasUnsavedRows(rows, defaults));
    // The first test passes over this same department as a default. Here the defaults were built
    // from other arguments, so it counts as the operator's entry.
    rows.set(0, col::kDepartment, "数学系");
    EXPECT_TRUE(hasUnsavedRows(rows, defaults));
}

}  // namespace
}  // namespace zor
