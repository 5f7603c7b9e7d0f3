// The table of columns: its checks refuse a new column that leaves a place
// unsaid, and every column of a whole student is stored and read back.
#include "data/tables/table_columns.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "data/store/student_save.h"
#include "data/store/views.h"
#include "data/tables/schema.h"
#include "data/text/date.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

using WithOneMore = std::array<Column, kStudentColumns.size() + 1>;

// An array cannot grow, so the pack I = 0, 1, ... copies the existing columns in order into a
// larger array and puts the new one last.
template <std::size_t... I>
WithOneMore appended(const Column& added, std::index_sequence<I...>) {
    return {kStudentColumns[I]..., added};
}

// The table with one more column after the others.
WithOneMore withColumn(const Column& added) {
    // The index sequence must have exactly the table's length, one less than WithOneMore, to leave
    // the last place for the added column.
    return appended(added, std::make_index_sequence<kStudentColumns.size()>());
}

// The column a newcomer adds, complete: after the last tab position and the
// last workbook column.
Column newColumn() {
    // The letter after the last one in use: with twelve columns in A to L it is M. This holds only
    // while the table has fewer than 26 columns, since 'A' + 26 is no longer a letter. Being
    // static, the text outlives the returned Column.
    static const std::string sheet(1, char('A' + kStudentColumns.size()));
    // The values are matched to Column's members by position, so a member added or moved there
    // must be added or moved here too.
    return {"新的一列",
            ColumnType::String,
            50,
            {},
            400,
            "新的一列:",
            EditStyle::TextField,
            false,
            kStudentColumns.back().tab + 10,
            0,
            WrittenBy::Form,
            sheet,
            {"新列", "另一列"}};
}

TEST(ColumnChecks, ANewColumnMustSayEveryPlaceItGoes) {
    // One change to a sound column and the fault it must give. As the rest of the column stays
    // sound, the fault can only come from that change.
    struct Case {
        const char* what;
        std::function<void(Column&)> change;
        ColumnFault fault;
    };
    // The first case is the control: if newColumn() itself broke a rule, the other cases would
    // prove nothing. Some faults cover opposite mistakes. kWidthMissing, for example, is given for
    // a string of width 0 and also for a date that keeps the width 50.
    const Case cases[] = {
        {"complete", [](Column&) {}, ColumnFault::kColumnsSound},
        {"no width", [](Column& c) { c.width = 0; }, ColumnFault::kWidthMissing},
        {"a date with a width", [](Column& c) { c.type = ColumnType::DateTime; },
         ColumnFault::kWidthMissing},
        {"no list width", [](Column& c) { c.listWidth = 0; }, ColumnFault::kListWidthMissing},
        {"no label", [](Column& c) { c.label = ""; }, ColumnFault::kLabelMissing},
        {"no tab position", [](Column& c) { c.tab = 0; }, ColumnFault::kTabMissing},
        {"the tab of 身份证号", [](Column& c) { c.tab = 50; }, ColumnFault::kTabMissing},
        {"清屏 puts it where 姓名 goes", [](Column& c) { c.tabAfterClear = 20; },
         ColumnFault::kTabAfterClearRepeated},
        {"a code list edited as text", [](Column& c) { c.codes = kLowIncomeCodes; },
         ColumnFault::kEditStyleWrong},
        {"a choice list without codes", [](Column& c) { c.edit = EditStyle::CodeList; },
         ColumnFault::kEditStyleWrong},
        {"a year-month mask fifty wide", [](Column& c) { c.edit = EditStyle::Mask; },
         ColumnFault::kEditStyleWrong},
        {"not in the workbook", [](Column& c) { c.sheetColumn = ""; },
         ColumnFault::kSheetColumnWrong},
        {"in the workbook over 身份证号", [](Column& c) { c.sheetColumn = "E"; },
         ColumnFault::kSheetColumnWrong},
        {"written by the years-paid statement too",
         [](Column& c) { c.writer = WrittenBy::YearsPaidStatement; }, ColumnFault::kWriterWrong},
        {"named as a synonym of 身份证号", [](Column& c) { c.name = "身份证"; },
         ColumnFault::kNameRepeated},
        {"a synonym of 家庭住址", [](Column& c) { c.synonyms = {"住址"}; },
         ColumnFault::kNameRepeated},
        {"a synonym twice",
         [](Column& c) {
             c.synonyms = {"新列", "新列"};
         },
         ColumnFault::kNameRepeated},
    };
    for (const Case& k : cases) {
        // Built anew for each case, so that one case's change does not carry over into the next.
        Column added = newColumn();
        k.change(added);
        EXPECT_EQ(columnFault(withColumn(added), true, 1), k.fault) << k.what;
    }
}

TEST(ColumnChecks, SheetColumnsAreLettersFromA) {
    EXPECT_EQ(sheetColumnIndex("A"), 0);
    EXPECT_EQ(sheetColumnIndex("L"), 11);
    EXPECT_EQ(sheetColumnIndex("Z"), 25);
    // After Z the letters count on as in a spreadsheet: AA is 1 * 26 + 1 = 27th, so its index from
    // zero is 26.
    EXPECT_EQ(sheetColumnIndex("AA"), 26);
    EXPECT_EQ(sheetColumnIndex(""), -1);
    // For a lower-case letter the test asks only for a negative result, not for a particular one.
    EXPECT_LT(sheetColumnIndex("a"), 0);
}

// The match is exact: 身份证号 with a space after it finds nothing, so a caller that wants to accept
// such a header has to trim it first.
TEST(ColumnNames, AHeaderFindsItsColumnByNameOrSynonym) {
    const std::pair<const char*, int> cases[] = {
        {"身份证号", col::kPeopleId},
        {"公民身份号码", col::kPeopleId},
        {"院系", col::kDepartment},
        {"出生年月", col::kBirthDate},
        {"住址", col::kAddress},
        {"是否低保", col::kLowIncome},
        {"身份证号 ", -1},
        {"", -1},
        {"备注", -1},
    };
    for (const auto& [header, column] : cases)
        EXPECT_EQ(studentColumnNamed(header), column) << header;
}

// Every column the table has reaches the store, by the form or by the
// years-paid statement, and comes back in the list.
class WholeStudentTest : public test::StoreTest {};

TEST_P(WholeStudentTest, EveryColumnIsStoredAndReadBack) {
    const std::vector<Text> student = test::studentRow();
    // The row goes in through one view and is read back through another, so the values compared
    // below come from the store and not from the entry buffer.
    DataView entry(viewD3());
    entry.setTransObject(db());
    entry.rows().appendRows({student});
    ASSERT_TRUE(storeEntryRows(entry, db()).ok) << db().SQLErrText;

    DataView list(viewD1());
    list.setTransObject(db());
    // The loop below reads row 0, so the test stops here unless exactly one student came back.
    ASSERT_EQ(list.retrieve(), 1) << db().SQLErrText;
    for (int c = 0; c < col::kStudentCount; ++c) {
        const Column& column = kStudentColumns[std::size_t(c)];
        const TextView stored = list.rows().get(0, c);
        // This must come before the comparison, which dereferences the value. A column left out of
        // the saving statements shows up here by its name.
        ASSERT_TRUE(stored) << column.name << " was not stored";
        // A store may return a date with a time after it, so only the day is compared: "2000-01-02
        // 00:00:00" counts as "2000-01-02". Other types must match in full.
        const std::string_view got =
            column.type == ColumnType::DateTime ? dayPart(*stored) : *stored;
        EXPECT_EQ(got, *student[std::size_t(c)]) << column.name;
    }
}

// A parameterised test runs only once it is instantiated, which this line does.
ZOR_ON_BOTH_STORES(WholeStudentTest);

}  // namespace
}  // namespace zor
