// Which sheet column each student column is read from: the header found among
// the first rows, its names and their other words, and the lists in the
// field that carry them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/column_mapping.h"
#include "exchange/student_import.h"

namespace zor {
namespace {

// Checks how a sheet's columns are matched to the student columns. Rows made up in the code go
// through chooseMapping, and the mapping it picks is compared in letter form, with its header row
// and its notes. The later tests go the other way, from typed letters to a mapping, and turn
// display texts into stored codes. The last ones read fixture lists from this folder through the
// whole import, once with the mapping chosen from the header and once by position, and compare the
// rows with the same two students.
const std::string kLists = std::string(ZOR_FIXTURES) + "/workbooks/mapped-lists";

// Numbers the rows from 1 without gaps, as a sheet does, so a header in the second row of a case
// is expected as headerRow 2.
std::vector<HeadRow> rowsOf(std::vector<std::vector<std::string>> cells) {
    std::vector<HeadRow> rows;
    // Moving the cells out is fine because the parameter is this function's own copy.
    for (std::size_t i = 0; i < cells.size(); ++i)
        rows.push_back({static_cast<std::uint32_t>(i + 1), std::move(cells[i])});
    return rows;
}

// The names stand in the order of the student columns, so this row maps to A through L, each
// column at its own place.
const std::vector<std::string> kExportHeader{"系",       "年级",       "姓名",     "性别",
                                             "身份证号", "出生日期",   "入学年月", "毕业年月",
                                             "家庭住址", "户口所在地", "低保标志", "缴费年限"};

// One head of a sheet and the mapping it must give. The notes are compared by number, not by
// wording.
struct HeaderCase {
    const char* what;
    std::vector<std::vector<std::string>> rows;
    // Twelve items, one for each student column in the export's order, with "-" for a column the
    // sheet lacks. In "H,-,C,-,F,..." the first student column 系 is read from H, where the sheet
    // says 系别, and the third, 姓名, from C.
    const char* letters;  // the mapping chosen, in --columns form
    std::uint32_t headerRow;
    // Tells a header in row 1 from no header at all, since headerRow is 1 in both cases. A single
    // known name in a row is not enough to make it a header.
    bool byNames;
    std::size_t notes;
};

TEST(ColumnMapping, TheHeaderDecidesWhereEachColumnComesFrom) {
    const std::string id = "410105200503010017";
    // The reason becomes a thirteenth cell, beyond the twelve student columns, and must neither
    // shift the mapping nor cause a note.
    std::vector<std::string> withReason = kExportHeader;
    withReason.push_back("错误原因");
    const HeaderCase cases[] = {
        {"the export's own header",
         {kExportHeader, {"计算机系", "2024级", "张伟"}},
         "A,B,C,D,E,F,G,H,I,J,K,L",
         1,
         true,
         0},
        {"the erroneous list with its reasons",
         {withReason},
         "A,B,C,D,E,F,G,H,I,J,K,L",
         1,
         true,
         0},
        {"no header: data from row 1",
         {{"计算机系", "2024级", "张伟", "1", id}, {"外语系"}},
         "A,B,C,D,E,F,G,H,I,J,K,L",
         1,
         false,
         0},
        {"one name alone is no header",
         {{"名单"}, {"姓名", "张伟"}},
         "A,B,C,D,E,F,G,H,I,J,K,L",
         1,
         false,
         0},
        {"a title row above the export's header",
         {{"2024级新生名单"}, kExportHeader},
         "A,B,C,D,E,F,G,H,I,J,K,L",
         2,
         true,
         0},
        {"some names, each at its place",
         {{"系", "年级", "姓名", "", "身份证"}},
         "A,B,C,D,E,F,G,H,I,J,K,L",
         1,
         true,
         0},
        {"reordered",
         {{"姓名", "身份证号", "系", "年级", "性别", "户口所在地", "低保标志", "缴费年限",
           "家庭住址", "毕业年月", "入学年月", "出生日期"}},
         "C,D,A,E,B,L,K,J,I,F,G,H",
         1,
         true,
         0},
        {"other words and two title rows",
         {{"某某学院"},
          {"2024级新生名单", "", "制表：教务处"},
          {"院系", "年级名称", "学生姓名", "性别", "公民身份号码", "出生年月", "入学时间",
           "毕业时间", "住址", "户籍", "是否低保", "缴费年数"},
          {"计算机系", "2024", "张伟"}},
         "A,B,C,D,E,F,G,H,I,J,K,L",
         3,
         true,
         0},
        {"extra columns are ignored",
         {{"序号", "学号", "姓名", "班级", "民族", "身份证号码", "联系电话", "系别"}},
         "H,-,C,-,F,-,-,-,-,-,-,-",
         1,
         true,
         0},
        {"spaces, marks and colons around a name",
         {{" 姓  名 ", "身份证号*", "性别：", "系:", "\xE3\x80\x80住址"}},
         "D,-,A,C,B,-,-,-,E,-,-,-",
         1,
         true,
         0},
        {"a name twice: the first wins",
         {{"姓名", "身份证号", "身份证号码", "姓名", "系"}},
         "E,-,A,-,B,-,-,-,-,-,-,-",
         1,
         true,
         2},
        {"the row naming most columns is the header",
         {{"姓名", "系"}, {"姓名", "身份证号", "系"}},
         "C,-,A,-,B,-,-,-,-,-,-,-",
         2,
         true,
         0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<HeadRow> head = rowsOf(c.rows);
        const MappingChoice choice = chooseMapping(head);
        // Names that all stand at their export places leave the unnamed columns at theirs too, so
        // five cells can still give A through L. Once a name stands elsewhere, the columns without
        // a name become "-" instead.
        EXPECT_EQ(columnLettersOf(choice.mapping), c.letters);
        EXPECT_EQ(choice.mapping.headerRow, c.headerRow);
        EXPECT_EQ(choice.byNames, c.byNames);
        // In the case of names given twice, 姓名 stands in A and D, and the ID number in B and again
        // in C under another word, which makes two notes.
        EXPECT_EQ(choice.notes.size(), c.notes);
    }
}

// Positional takes both the A to L order and row 1. The last head maps to the same letters, but
// its header is in row 2, so it does not count. A head without any header falls back to the
// export's layout and does.
TEST(ColumnMapping, OnlyTheExportsLayoutInRowOneIsPositional) {
    EXPECT_TRUE(isPositional(chooseMapping(rowsOf({kExportHeader})).mapping));
    EXPECT_TRUE(isPositional(chooseMapping(rowsOf({{"张伟", "男"}})).mapping));
    EXPECT_FALSE(isPositional(chooseMapping(rowsOf({{"标题"}, kExportHeader})).mapping));
}

TEST(ColumnMapping, TypedLettersAreCheckedWithTheirPlaceNamed) {
    std::string error;
    // Small letters are accepted, and an empty item means the same as "-": no column for that
    // field. XFD is the last column allowed; XFE is refused below.
    const auto m = parseColumnLetters("c,d,A,-,,B,aa,XFD,i,j,k,l", 3, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(columnLettersOf(*m), "C,D,A,-,-,B,AA,XFD,I,J,K,L");
    EXPECT_EQ(m->headerRow, 3u);
    // Sources are counted from 0: A is 0, Z is 25, and so AA is 26.
    EXPECT_EQ(m->source[6], 26);

    // Each message must give the number of items found, the place of the wrong item counted from
    // 1, or both fields that claim one column. The last text also shows that a small "a" collides
    // with the "A" of the first item.
    const struct {
        const char* text;
        const char* says;
    } wrong[] = {
        {"A,B", "现在是 2 项"},
        {"A,B,C,D,E,F,G,H,I,J,K,L,M", "现在是 13 项"},
        {"A,B,C,D,1,F,G,H,I,J,K,L", "第 5 项（身份证号）“1”不是列字母"},
        {"A,B,C,D,E,F,G,H,I,J,K,XFE", "第 12 项（缴费年限）“XFE”"},
        {"A,B,C,D,E,F,G,H,I,J,K,姓名", "第 12 项"},
        {"A,B,C,D,E,F,G,H,I,J,K,a", "A 列同时给了“系”和“缴费年限”"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.text);
        // Emptied so that a message left by the previous text cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(parseColumnLetters(w.text, 1, error));
        EXPECT_NE(error.find(w.says), std::string::npos) << error;
    }
}

// The answer depends on the column as well as the text: 男 is a code for the sex column and nothing
// for the name. Spaces around a text do not matter. A sex already given as "1" yields no code,
// because it is not a display text, while a number of years paid yields itself.
TEST(ColumnMapping, DisplayTextsOfTheCodeColumnsBecomeTheirCodes) {
    const struct {
        int column;
        const char* text;
        const char* code;  // nullptr: not a display text
    } cases[] = {
        {col::kSex, "男", "1"},
        {col::kSex, "女", "2"},
        {col::kSex, "未说明性别", "9"},
        {col::kSex, "男性", "1"},
        {col::kSex, " 女性 ", "2"},
        {col::kSex, "M", nullptr},
        {col::kSex, "1", nullptr},
        {col::kResidence, "郑州", "1"},
        {col::kResidence, "非郑州", "0"},
        {col::kLowIncome, "是", "1"},
        {col::kLowIncome, "否", "0"},
        {col::kYearsPaid, "3", "3"},
        {col::kYearsPaid, "三", nullptr},
        {col::kName, "男", nullptr},
        {col::kResidence, "男性", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto code = storedCodeOf(c.column, c.text);
        // The branch keeps a null pointer out of std::string_view, which would read it as a C
        // string.
        if (c.code)
            EXPECT_EQ(code, std::string_view(c.code));
        else
            EXPECT_FALSE(code);
    }
}

// The fixtures hold the same two students as lists from the field carry them.
const std::vector<std::vector<Text>> kTwoStudents{
    {"计算机系", "2024级", "张伟", "1", "410105200503010017", "2005-03-01", "202409", "202707",
     "郑州市金水路1号", "1", "0", "3"},
    {"外语系", "2024级", "李娜", "2", "410105200607150022", "2006-07-15", "202409", "202707",
     "开封市", "0", "1", "3"},
};

// Takes the path of an import with a header: read the head, choose the mapping from it, then load
// the file with that mapping. The choice is a local that outlives the call it is passed to by
// address.
StudentImport importByHeader(const std::string& path) {
    const SheetHead head = readSheetHead(path);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void. After a fault the import still runs, and its own error is checked by the caller.
    EXPECT_TRUE(head.fault.empty()) << head.fault;
    const MappingChoice choice = chooseStudentMapping(head);
    return importStudentFile(path, nullptr, &choice.mapping);
}

TEST(ColumnMapping, ATitledListWithOtherWordsLoadsIntoItsColumns) {
    const StudentImport read = importByHeader(kLists + "/title_and_synonyms.xlsx");
    ASSERT_TRUE(read.error.empty()) << read.error;
    std::vector<std::vector<Text>> expected = kTwoStudents;
    for (auto& row : expected) row[col::kYearsPaid] = std::nullopt;  // the list has none
    expected[1][col::kSex] = "2";                                    // written 女性
    EXPECT_EQ(read.rows, expected);
    // The title is in row 1 and the header in row 2, so the students keep sheet rows 3 and 4.
    EXPECT_EQ(read.sourceLines, (std::vector<int>{3, 4}));
}

TEST(ColumnMapping, AReorderedListLoadsAndKeepsWhatIsNoDisplayText) {
    const StudentImport read = importByHeader(kLists + "/reordered.csv");
    ASSERT_TRUE(read.error.empty()) << read.error;
    std::vector<std::vector<Text>> expected = kTwoStudents;
    expected[1][col::kSex] = "M";  // neither code nor display text: the check names it
    EXPECT_EQ(read.rows, expected);
}

TEST(ColumnMapping, ThePreviewShowsTheRowsAsTheyWillLoad) {
    const SheetHead head = readSheetHead(kLists + "/title_and_synonyms.xlsx");
    const MappingChoice choice = chooseStudentMapping(head);
    // The limit of 1 cuts the preview to the first student, though the list holds two. Title and
    // header are not among the rows, and the residence already appears as its code.
    const auto preview = previewStudents(head, choice.mapping, 1);
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0][col::kName], Text("张伟"));
    EXPECT_EQ(preview[0][col::kResidence], Text("1"));
    EXPECT_EQ(preview[0][col::kBirthDate], Text("2005-03-01"));
}

// Without a mapping no header is looked for and no display text is converted, so 男 stays 男 where
// the import by header gives "1".
TEST(ColumnMapping, ByPositionDisplayTextsStayAsTheyStand) {
    // The rows of a list read as the export wrote it are loaded unchanged.
    const StudentImport read = importStudentFile(kLists + "/title_and_synonyms.xlsx");
    // Row 1, the title, is passed over as the header would be. rows[0] is therefore the sheet's
    // row 2, and the two students are at 1 and 2.
    ASSERT_EQ(read.rows.size(), 3u);  // the header in row 2 is a row too
    EXPECT_EQ(read.rows[1][col::kSex], Text("男"));
    EXPECT_EQ(read.rows[2][col::kSex], Text("女性"));
}

}  // namespace
}  // namespace zor
