// The tab-separated rows of `export --from` and `load`: escapes, line ends,
// and the lines that are refused with their number.
#include "cli/tsv_rows.h"

#include <gtest/gtest.h>

#include <sstream>

#include "data/tables/schema.h"
#include "support/student_row.h"

namespace zor {
namespace {

struct TsvRead {
    std::vector<std::vector<Text>> rows;
    std::string error;
};

// Every row the reader gives, its first `columns` fields each.
TsvRead readAll(std::istream& in, std::size_t columns) {
    TsvRead out;
    TsvReader reader(in);
    std::span<const TextView> fields;
    while (reader.next(fields)) {
        std::vector<Text> row;
        for (std::size_t c = 0; c < columns; ++c) row.push_back(toText(fields[c]));
        out.rows.push_back(std::move(row));
    }
    out.error = reader.error();
    return out;
}

TsvRead read(std::string_view text) {
    std::istringstream in{std::string(text)};
    return readAll(in, 3);
}

TEST(TsvRows, FieldsEscapesAndLineEnds) {
    const TsvRead r = read("a\\tb\tc\\\\d\t\r\n\\n\\r\n");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0], (std::vector<Text>{"a\tb", "c\\d", std::nullopt}));
    EXPECT_EQ(r.rows[1], (std::vector<Text>{"\n\r", std::nullopt, std::nullopt}));
}

TEST(TsvRows, AWholeStudentComesBackColumnForColumn) {
    std::vector<Text> student = test::studentRow();
    student[col::kBirthDate] = "2000-05-06 00:00:00.000";  // as the store gives it
    std::vector<TextView> fields;
    for (const Text& t : student) fields.push_back(t ? TextView(*t) : std::nullopt);
    std::ostringstream out;
    TsvWriter writer(out);
    writer.write(fields);
    writer.flush();
    std::istringstream in(out.str());
    const TsvRead r = readAll(in, col::kStudentCount);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], test::studentRow());  // the date as its day
}

TEST(TsvRows, RefusesWhatNoCellCanHoldNamingTheLine) {
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"ok\nbad\\x\n", "第2行有无法识别的转义符"},
        // A NUL byte was dropped by the export, so the file came back changed.
        {"ok\nok\nc" + std::string(1, '\0') + "d\n", "第3行含有空字符（NUL），不是文本"},
    };
    for (const Case& c : cases) {
        const TsvRead r = read(c.text);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(TsvRows, WritesWhatItReads) {
    const std::vector<std::vector<Text>> rows{
        {"tab\there", "back\\slash", std::nullopt, "line\nbreak", "cr\r"}};
    std::ostringstream out;
    TsvWriter writer(out);
    std::vector<TextView> fields;
    for (const Text& t : rows[0]) fields.push_back(t ? TextView(*t) : std::nullopt);
    writer.write(fields);
    writer.flush();
    std::istringstream in(out.str());
    const TsvRead back = readAll(in, col::kStudentCount);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.rows.size(), 1u);
    for (std::size_t c = 0; c < rows[0].size(); ++c) EXPECT_EQ(back.rows[0][c], rows[0][c]) << c;
}

// Fields are scanned for escapes eight bytes at a time: each escaped byte at
// every place of a word and of the tail, beside bytes of other characters
// (UTF-8 above 0x80, bytes one off the escaped ones), written as the byte-wise
// rule writes them.
TEST(TsvRows, EveryEscapeIsFoundWhereverItStands) {
    const std::string filler = "a中\x08\x0b\x0c[]\x7f\xc3\xa9z0123456789";
    for (const char escaped : {'\t', '\n', '\r', '\\'})
        for (std::size_t length = 1; length <= 20; ++length)
            for (std::size_t at = 0; at < length; ++at) {
                std::string field = filler.substr(0, length);
                field[at] = escaped;
                if (length > 3) field[length - 1 - at % 3] = escaped;
                std::string expected;
                for (char c : field) {
                    const char* pair = c == '\t'   ? "\\t"
                                       : c == '\n' ? "\\n"
                                       : c == '\r' ? "\\r"
                                       : c == '\\' ? "\\\\"
                                                   : nullptr;
                    if (pair)
                        expected += pair;
                    else
                        expected += c;
                }
                std::ostringstream out;
                TsvWriter writer(out);
                const TextView one[] = {field};
                writer.writeFields(one);
                writer.flush();
                EXPECT_EQ(out.str(), expected + "\n") << length << " " << at;
            }
}

}  // namespace
}  // namespace zor
