// What "保存" refuses and what a failed save leaves behind, below the window.
#include "data/store/student_save.h"

#include <gtest/gtest.h>

#include "data/store/transaction.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

std::vector<Text> fullStudent(std::string id) { return test::studentRow({{col::kPeopleId, id}}); }

TEST(RequiredFields, TheColumnsAttributeDecidesAndTheLabelColourFollowsIt) {
    for (const ViewColumn& c : viewD3().columns)
        EXPECT_EQ(c.labelColour(), c.required ? kNavy : kWindowText) << c.label;

    // A form whose 性别 is required and whose 身份证号 is not.
    ViewDef form = viewD3();
    form.columns[col::kSex].required = true;
    form.columns[col::kPeopleId].required = false;
    RowBuffer rows(col::kStudentCount);
    auto row = fullStudent("410105198001010011");
    row[col::kPeopleId] = std::nullopt;
    rows.appendRows({row});
    EXPECT_EQ(requiredFieldMessage(form, rows), std::nullopt);
    rows.set(0, col::kSex, " ");
    EXPECT_EQ(requiredFieldMessage(form, rows), "第 1 行：字段<性别:>，不可为空，请重新录入。");
    EXPECT_EQ(requiredFieldMessage(viewD3(), rows),
              "第 1 行：字段<身份证号:>，不可为空，请重新录入。");

    // The first column in the form's order is named, at its first blank row,
    // though a later column is blank in a row before it.
    form.columns[col::kPeopleId].required = true;
    RowBuffer many(col::kStudentCount);
    auto blankSex = fullStudent("410105198001010012");
    blankSex[col::kSex] = "";
    many.appendRows({fullStudent("410105198001010029"), row, blankSex, blankSex});
    EXPECT_EQ(requiredFieldMessage(form, many), "第 3 行：字段<性别:>，不可为空，请重新录入。");
}

class StudentSaveTest : public test::StoreTest {};

TEST_P(StudentSaveTest, AFailedSaveGivesTheDatabasesWordsAndStoresNothing) {
    DataView entry(viewD3());
    entry.setTransObject(db());
    // The second row repeats the first one's key.
    entry.rows().appendRows({fullStudent("410105198001010011"), fullStudent("410105198001010011")});
    const StoreResult result = storeEntryRows(entry, db());
    EXPECT_FALSE(result.ok);
    // The rows named, the store's own words (SQLite's, or PostgreSQL's SQLSTATE) as the details.
    EXPECT_EQ(result.reason, "身份证号 410105198001010011 在第 1 行和第 2 行重复");
    EXPECT_NE(result.details.find(onServer() ? "[23505]" : "UNIQUE"), std::string::npos)
        << result.details;
    EXPECT_FALSE(db().inTransaction());
    const ColumnType types[] = {ColumnType::String};
    std::vector<PackedRow> stored;
    ASSERT_EQ(db().query(R"(SELECT "身份证号" FROM "表1")", {}, types, stored), 0);
    EXPECT_EQ(entry.rows().state(0), RowState::NewModified);
    EXPECT_EQ(entry.rows().state(1), RowState::NewModified);

    entry.rows().set(1, col::kPeopleId, "410105198001010038");
    const StoreResult again = storeEntryRows(entry, db());
    EXPECT_TRUE(again.ok) << again.reason;
    EXPECT_EQ(entry.rows().state(1), RowState::Unchanged);
}

ZOR_ON_BOTH_STORES(StudentSaveTest);

}  // namespace
}  // namespace zor
