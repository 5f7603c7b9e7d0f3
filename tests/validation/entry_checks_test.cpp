/*
 * Runs entered text through the per-field rules and pins down both halves of the answer: the
 * messages to show and the cell writes to make. Tables of cases, one per group of columns, feed a
 * single parameterised test that calls checkEnteredField with a fixed date. A separate table
 * covers longOfText, the integer reader. The last tests carry a result on through
 * applyEnteredField into a one-row buffer, where some of the expected writes turn out not to
 * survive.
 */
#include "validation/entry_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"

namespace zor {
namespace {

// Fixed so that the birth date limit does not move with the clock: 000000202406020011 encodes
// 2024-06-02, one day later, and must be out of range.
const Date kToday{2024, 6, 1};

// One entry and its full expected result. A null in data is a different input from an empty
// string, and an empty writes list asserts that no cell is touched.
struct FieldCase {
    const char* column;
    Text data;
    std::vector<std::string> messages;
    std::vector<CellWrite> writes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase. Quotes go only around real text, which keeps a null cell apart from the word null in
// a failure report.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.column << " <- " << (c.data ? "\"" + *c.data + "\"" : std::string("null"));
}

class EnteredFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EnteredFieldTest, WarnsAndWritesAsTheRuleSays) {
    const FieldCase& c = GetParam();
    const auto result =
        checkEnteredField(c.column, c.data ? TextView(*c.data) : std::nullopt, kToday);
    // Vectors compare by length and order, so an extra, missing or reordered message or write
    // fails the case.
    EXPECT_EQ(result.messages, c.messages);
    EXPECT_EQ(result.writes, c.writes);
}

const std::string kId18 = "000000199001010018";

// The order is part of the expectation: number, then sex, then birth date.
std::vector<CellWrite> peopleIdWrites(std::string id18, std::string sex, std::string birth) {
    return {{col::kPeopleId, id18}, {col::kSex, sex}, {col::kBirthDate, birth}};
}

// A fault yields one message and no writes, so sex and birth date are never filled from a bad
// number. The 15-character 000000900101001 gains the century 19 after its sixth digit and the
// check digit 8 at the end, giving kId18. The odd sequence 001 means sex 1, the even 002 sex 2.
INSTANTIATE_TEST_SUITE_P(
    IdentityNumber, EnteredFieldTest,
    ::testing::Values(
        // Blank input is left to the save's required-field check.
        FieldCase{"身份证号", std::nullopt, {}, {}}, FieldCase{"身份证号", "", {}, {}},
        FieldCase{"身份证号", "   ", {}, {}},
        FieldCase{"身份证号", kId18, {}, peopleIdWrites(kId18, "1", "1990-01-01")},
        FieldCase{"身份证号", "000000900101001", {}, peopleIdWrites(kId18, "1", "1990-01-01")},
        FieldCase{"身份证号",
                  "  000000199001010026  ",
                  {},
                  peopleIdWrites("000000199001010026", "2", "1990-01-01")},
        FieldCase{"身份证号", "0000001990010100", {"长度错误"}, {}},
        FieldCase{"身份证号", "0000001990010100A8", {"格式错误"}, {}},
        FieldCase{"身份证号", "000000199002300016", {"出生日期格式错误"}, {}},
        FieldCase{"身份证号", "000000189912310011", {"出生日期范围错误"}, {}},
        FieldCase{"身份证号", "000000202406020011", {"出生日期范围错误"}, {}},
        FieldCase{"身份证号", "000000199001010019", {"校验位不正确"}, {}}));

// Surrounding spaces are trimmed from an accepted name, while a forbidden character asks for the
// whole field to be blanked, not just for that character to be dropped.
INSTANTIATE_TEST_SUITE_P(
    Name, EnteredFieldTest,
    ::testing::Values(FieldCase{"姓名", std::nullopt, {}, {}}, FieldCase{"姓名", "  ", {}, {}},
                      FieldCase{"姓名", "  张三  ", {}, {{col::kName, "张三"}}},
                      // Only the ASCII comma is forbidden; the full-width one passes.
                      FieldCase{"姓名", "张，三", {}, {{col::kName, "张，三"}}},
                      FieldCase{"姓名", "张三.", {"输入非法字符"}, {{col::kName, ""}}},
                      FieldCase{"姓名", "张,三", {"输入非法字符"}, {{col::kName, ""}}},
                      FieldCase{"姓名", "张?三", {"输入非法字符"}, {{col::kName, ""}}},
                      FieldCase{"姓名", "张!三", {"输入非法字符"}, {{col::kName, ""}}},
                      FieldCase{"姓名", "张\"三", {"输入非法字符"}, {{col::kName, ""}}},
                      FieldCase{"姓名", "张/三", {"输入非法字符"}, {{col::kName, ""}}},
                      // However many there are, one message.
                      FieldCase{"姓名", "a,b.c?d!", {"输入非法字符"}, {{col::kName, ""}}}));

// Null, empty and spaces all count as blank here and bring a message without a write; "0" is a
// real code and passes.
INSTANTIATE_TEST_SUITE_P(
    RequiredCodes, EnteredFieldTest,
    ::testing::Values(FieldCase{"户口所在地", std::nullopt, {"户口所在地为必录项"}, {}},
                      FieldCase{"户口所在地", " ", {"户口所在地为必录项"}, {}},
                      FieldCase{"户口所在地", "0", {}, {}},
                      FieldCase{"低保标志", "", {"低保标志为必录项"}, {}},
                      FieldCase{"低保标志", "0", {}, {}}));

// The text must be exactly six characters and is not trimmed, so "200009 " fails. Years run from
// 1900 to 2900 and both ends are accepted: 290012 passes, 290101 does not. "2000-1" passes because
// its month part, -1, is neither 0 nor above 12.
INSTANTIATE_TEST_SUITE_P(
    YearMonth, EnteredFieldTest,
    ::testing::Values(
        // Optional: null or exactly empty is not checked, but spaces are.
        FieldCase{"入学年月", std::nullopt, {}, {}}, FieldCase{"入学年月", "", {}, {}},
        FieldCase{"入学年月", "  ", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "190001", {}, {}}, FieldCase{"入学年月", "290012", {}, {}},
        FieldCase{"入学年月", "189912", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "290101", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "200000", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "200013", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "20001", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "2000011", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "200009 ", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        FieldCase{"入学年月", "2000年", {"入学年月录入错误"}, {{col::kEnrolMonth, ""}}},
        // Only month 0 is caught on the low side.
        FieldCase{"入学年月", "2000-1", {}, {}}, FieldCase{"毕业年月", "", {}, {}},
        FieldCase{"毕业年月", "200412", {}, {}},
        FieldCase{"毕业年月", "200413", {"毕业年月录入错误"}, {{col::kGraduationMonth, ""}}}));

// Blank input only brings the required message, whereas a value outside 1 to 6, or one that is no
// number, also has the field emptied.
INSTANTIATE_TEST_SUITE_P(
    YearsPaid, EnteredFieldTest,
    ::testing::Values(FieldCase{"缴费年限", std::nullopt, {"缴费年限为必录项"}, {}},
                      FieldCase{"缴费年限", "  ", {"缴费年限为必录项"}, {}},
                      FieldCase{"缴费年限", "1", {}, {}}, FieldCase{"缴费年限", "6", {}, {}},
                      FieldCase{"缴费年限", "0", {"缴费年限为1到6"}, {{col::kYearsPaid, ""}}},
                      FieldCase{"缴费年限", "7", {"缴费年限为1到6"}, {{col::kYearsPaid, ""}}},
                      FieldCase{"缴费年限", "三", {"缴费年限为1到6"}, {{col::kYearsPaid, ""}}}));

// A column without a rule, even a name that is no column at all, gives an empty result instead of
// an error. The address accepts characters that the name refuses.
INSTANTIATE_TEST_SUITE_P(
    NoRule, EnteredFieldTest,
    ::testing::Values(FieldCase{"系", "", {}, {}}, FieldCase{"年级", std::nullopt, {}, {}},
                      FieldCase{"性别", "", {}, {}}, FieldCase{"出生日期", "", {}, {}},
                      FieldCase{"家庭住址", ",./", {}, {}}, FieldCase{"不是列名", "", {}, {}}));

// Zero doubles as the failure value, so a caller cannot tell "0" from "12a". A sign is allowed,
// but spaces and full-width digits are not. The range is that of 32 bits even where long is wider:
// 2147483647 is read, 2147483648 gives 0.
TEST(LongOfText, ReadsOnlyWholeIntegers) {
    const struct {
        const char* text;
        long value;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"12", 12},
        {"007", 7},
        {"+7", 7},
        {"-3", -3},
        {"+", 0},
        {"-", 0},
        {" 3", 0},
        {"3 ", 0},
        {"1.5", 0},
        {"12a", 0},
        {"1e3", 0},
        {"２", 0},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", -2147483648L},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(longOfText(c.text), c.value) << '"' << c.text << '"';
}

// The form applies the writes and then stores the entered text into the field
// being left: only writes into other fields last.
class ApplyEnteredFieldTest : public ::testing::Test {
  protected:
    // The seeded values differ from what the test numbers encode (sex 1, born 1990-01-01), so a
    // test can tell a cell that was overwritten from one left alone.
    void SetUp() override {
        rows.insertRow();
        rows.set(0, col::kSex, "2");
        rows.set(0, col::kBirthDate, "2000-01-01");
    }
    // Takes the column's name from the schema by index, so the col constants must follow the order
    // of studentTable().columns.
    void enter(int column, std::string text) {
        const auto result = checkEnteredField(
            studentTable().columns[static_cast<std::size_t>(column)].name, text, kToday);
        applyEnteredField(rows, 0, column, text, result);
    }
    RowBuffer rows{col::kStudentCount};
};

// The check also asks for the 18-character form in the number column, but the typed text is stored
// over it; only sex and birth date keep their writes.
TEST_F(ApplyEnteredFieldTest, FifteenCharacterNumberFillsSexAndBirthButStaysAsTyped) {
    enter(col::kPeopleId, "000000900101001");
    EXPECT_EQ(rows.get(0, col::kPeopleId), "000000900101001");
    EXPECT_EQ(rows.get(0, col::kSex), "1");
    EXPECT_EQ(rows.get(0, col::kBirthDate), "1990-01-01");
}

// The last digit should be 8, not 9, so the result holds no writes and the seeded cells remain.
TEST_F(ApplyEnteredFieldTest, FaultyNumberLeavesSexAndBirthAlone) {
    enter(col::kPeopleId, "000000199001010019");
    EXPECT_EQ(rows.get(0, col::kPeopleId), "000000199001010019");
    EXPECT_EQ(rows.get(0, col::kSex), "2");
    EXPECT_EQ(rows.get(0, col::kBirthDate), "2000-01-01");
}

// Both entries produce a write of "" into their own column, which the typed text then replaces,
// outer spaces included.
TEST_F(ApplyEnteredFieldTest, ForbiddenNameAndWrongMonthStayAsTyped) {
    enter(col::kName, " 张.三 ");
    EXPECT_EQ(rows.get(0, col::kName), " 张.三 ");
    enter(col::kEnrolMonth, "200013");
    EXPECT_EQ(rows.get(0, col::kEnrolMonth), "200013");
}

}  // namespace
}  // namespace zor
