// Students and departments from genuine Access files: every legacy database
// row for row (NULL and "" apart), and damaged or foreign files refused with
// their own messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/tables/schema.h"
#include "exchange/access/access_students.h"
#include "exchange/student_import.h"
#include "support/cli_process.h"
#include "support/legacy_databases.h"
#include "support/temp_folder.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
fs::path legacy(const std::string& name) { return test::legacyDatabase(name); }

// A .tsv beside a database: a header, then rows; `nullMark` marks NULL (else
// an empty cell is NULL). Only the twelve student columns are kept.
std::vector<std::vector<Text>> readTsv(const fs::path& path, std::string_view nullMark = "") {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<Text>> rows;
    std::string line;
    // The header line is read and dropped, so the first row returned is the first line of data.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<Text> row;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            // In the last field tab is npos, and substr cuts the oversized count at the end of the
            // line. A line ending in a tab still gives one more, empty field.
            const std::string f = line.substr(from, tab - from);
            // With the default mark an empty cell becomes null. With "\N" as the mark an empty
            // cell stays an empty text, which lets a test tell the two apart.
            row.push_back(f == nullMark ? Text() : Text(f));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        // Drops the columns after the student ones, and fills a short line up with nulls.
        row.resize(col::kStudentCount);
        rows.push_back(row);
    }
    return rows;
}

// Turns a row into one line for comparing and for the failure message. Null stands without quotes,
// so it differs from an empty text, shown as “”, and from a text that reads NULL.
std::string show(const std::vector<Text>& row) {
    std::string out;
    for (const auto& f : row) {
        out += f ? "“" + *f + "”" : std::string("NULL");
        out += '|';
    }
    return out;
}

struct LegacyFile {
    const char* file;
    const char* tsv;
    const char* nulls;  // the same rows with \N for NULL, when there is such a file
};

class LegacyDatabase : public ::testing::TestWithParam<LegacyFile> {};

TEST_P(LegacyDatabase, HoldsTheRowsBesideItExactly) {
    ZOR_NEED_LEGACY_DATABASES();
    const LegacyFile& p = GetParam();
    // The file with marked nulls is preferred because it allows an exact comparison. Otherwise the
    // loop below turns empty texts in the imported rows into nulls, to match what readTsv makes of
    // empty cells.
    const auto expected = p.nulls ? readTsv(legacy(p.nulls), "\\N") : readTsv(legacy(p.tsv));
    StudentImport got = importStudentFile(legacy(p.file).string());
    // Without the marks of NULL the .tsv shows NULL and "" alike.
    if (!p.nulls)
        for (auto& row : got.rows)
            for (auto& f : row)
                if (f && f->empty()) f.reset();
    ASSERT_EQ(got.error, "");
    // The sizes must agree before the loop, which indexes both lists by the same number.
    ASSERT_EQ(got.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Stops at the first row that differs, since one shifted row would make the rest fail as
        // well.
        ASSERT_EQ(show(got.rows[i]), show(expected[i])) << "row " << i + 1;
        EXPECT_EQ(got.sourceLines[i], static_cast<int>(i) + 1);
    }
}

// zor-cli import prints what the .tsv holds (NULL and "" both as empty fields).
TEST_P(LegacyDatabase, CommandLineImportPrintsTheRows) {
    ZOR_NEED_LEGACY_DATABASES();
    const LegacyFile& p = GetParam();
    std::string expected;
    for (const auto& row : readTsv(legacy(p.tsv))) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) expected += '\t';
            expected += row[c].value_or("");
        }
        expected += '\n';
    }
    const test::CliOutcome r =
        test::runZorCli({"import", legacy(p.file).string()}, fs::temp_directory_path());
    EXPECT_EQ(r.code, 0) << r.err;
    // Compared inside EXPECT_TRUE so that a failure on a large file prints only the first 2000
    // bytes and not both whole texts.
    EXPECT_TRUE(r.out == expected) << r.out.substr(0, 2000);
}

// 表2 holds the departments in order of first appearance among the students.
TEST_P(LegacyDatabase, GivesTheDepartmentsInTheirOrder) {
    ZOR_NEED_LEGACY_DATABASES();
    const LegacyFile& p = GetParam();
    // The expected list is worked out from the students: null and empty departments are passed
    // over, and a name is added only when it is not there yet. This keeps the order of first
    // appearance.
    std::vector<std::string> expected;
    for (const auto& row : readTsv(legacy(p.tsv)))
        if (row[col::kDepartment] && !row[col::kDepartment]->empty() &&
            std::find(expected.begin(), expected.end(), *row[col::kDepartment]) == expected.end())
            expected.push_back(*row[col::kDepartment]);
    const AccessDepartments got = readAccessDepartments(legacy(p.file).string());
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(got.names, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LegacyDatabase,
    ::testing::Values(
        LegacyFile{"zor-legacy-small.mdb", "zor-legacy-small.mdb.表1.tsv",
                   "zor-legacy-small.nulls.tsv"},
        LegacyFile{"zor-legacy-small.accdb", "zor-legacy-small.accdb.表1.tsv",
                   "zor-legacy-small.nulls.tsv"},
        LegacyFile{"zor-legacy-small-addr100.mdb", "zor-legacy-small-addr100.mdb.表1.tsv", nullptr},
        LegacyFile{"zor-legacy-renamed.mdb", "zor-legacy-renamed.mdb.学生信息.tsv", nullptr},
        LegacyFile{"zor-legacy-extra-cols.mdb", "zor-legacy-extra-cols.mdb.表1.tsv", nullptr},
        LegacyFile{"zor-legacy-10000.mdb", "zor-legacy-10000.mdb.表1.tsv", nullptr}));

TEST(AccessStudents, KeepsCharactersOutsideTheBmpEmptyTextsAndNulls) {
    ZOR_NEED_LEGACY_DATABASES();
    const StudentImport got = importStudentFile(legacy("zor-legacy-small.mdb").string());
    ASSERT_EQ(got.rows.size(), 20u);
    // This character takes two UTF-16 units in the file, so a reader that converted the units one
    // by one would break it.
    EXPECT_EQ(got.rows[8][col::kName], Text("张华\U0002CC56"));
    EXPECT_EQ(got.rows[17][col::kBirthDate], Text());
    EXPECT_EQ(got.rows[17][col::kYearsPaid], Text());
    // An empty name must stay an empty text, unlike the nulls of row 17 just above.
    EXPECT_EQ(got.rows[19][col::kName], Text(""));
    EXPECT_EQ(got.rows[19][col::kBirthDate], Text("2004-03-13"));
    EXPECT_EQ(got.rows[5][col::kSex], Text("男"));  // a display text stays as stored
}

class AccessFaults : public ::testing::Test {
  protected:
    // Writes the bytes under the given name and returns the path. The stream is a temporary,
    // closed at the end of its statement, so the file is complete before anyone opens it. Writing
    // the same name again replaces the old content, which the truncation loops rely on.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static std::string errorOf(const std::string& path) { return importStudentFile(path).error; }
    test::TempFolder dir_{"zor-access-faults"};
};

TEST_F(AccessFaults, ATruncatedFileIsRefusedAsIncomplete) {
    ZOR_NEED_LEGACY_DATABASES();
    const std::string whole = fileBytes(legacy("zor-legacy-small.mdb"));
    // The cuts fall inside the first page, one byte past the third page (12289 bytes) and a little
    // past the middle.
    for (std::size_t length : {std::size_t(100), std::size_t(3 * 4096 + 1), whole.size() / 2 + 7}) {
        const std::string path = write("cut.mdb", whole.substr(0, length));
        const std::string error = errorOf(path);
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with the file's path.
        EXPECT_EQ(error.rfind("文件“" + path + "”", 0), 0u) << error;
        EXPECT_NE(error.find("不完整"), std::string::npos) << length << ": " << error;
        EXPECT_NE(readAccessDepartments(path).error, "");
    }
    // Cut after any whole page: all twenty students, or a refusal, never fewer.
    std::size_t refused = 0;
    for (std::size_t length = 3 * 4096; length < whole.size(); length += 4096) {
        const StudentImport got = importStudentFile(write("cut.mdb", whole.substr(0, length)));
        if (!got.error.empty())
            ++refused;
        else
            EXPECT_EQ(got.rows.size(), 20u) << length;
    }
    // Without this the loop would also pass if no cut had been refused at all.
    EXPECT_GT(refused, 0u);
}

TEST_F(AccessFaults, ADamagedPageIsRefusedAndNeverReadPast) {
    ZOR_NEED_LEGACY_DATABASES();
    std::string bytes = fileBytes(legacy("zor-legacy-small.mdb"));
    // Every row offset of every data page pointed past its page.
    for (std::size_t page = 0; page < bytes.size() / 4096; ++page) {
        char* p = bytes.data() + page * 4096;
        // Only pages whose first byte is 1 are data pages; the others keep their bytes, so that
        // the file's other structures stay readable.
        if (p[0] != 1) continue;
        // The row count is two bytes, low byte first: 14 00 in hexadecimal means 20 rows. The
        // casts keep a byte from 0x80 on from turning negative where char is signed.
        const unsigned rows = static_cast<unsigned char>(p[12]) | static_cast<unsigned char>(p[13])
                                                                      << 8;
        // The second condition keeps the writes inside the page even if the count is too large:
        // the last r allowed is 2040, whose offset ends at byte 4095.
        for (unsigned r = 0; r < rows && 14 + 2 * r + 1 < 4096; ++r) {
            // Low byte first, the two bytes make 0x1FFF, or 8191, while the last byte of a page is
            // 4095.
            p[14 + 2 * r] = '\xff';
            p[15 + 2 * r] = '\x1f';
        }
    }
    const std::string error = errorOf(write("damaged.mdb", bytes));
    EXPECT_NE(error.find("已损坏"), std::string::npos) << error;
}

// The student table's 身份证号 renamed in the file: no table has the twelve
// columns, and the message names the tables there and what is missing.
TEST_F(AccessFaults, AFileWithoutAStudentTableNamesItsTables) {
    ZOR_NEED_LEGACY_DATABASES();
    std::string bytes = fileBytes(legacy("zor-legacy-small.mdb"));
    // Both names have four characters, eight bytes in UTF-16, so the replacement moves nothing
    // else in the file.
    const std::u16string from = u"身份证号", to = u"身份证码";
    // The bytes are taken as they lie in memory, so they match the file's text only on a
    // little-endian machine.
    const std::string a(reinterpret_cast<const char*>(from.data()), from.size() * 2);
    const std::string b(reinterpret_cast<const char*>(to.data()), to.size() * 2);
    std::size_t replaced = 0;
    for (std::size_t at = bytes.find(a); at != std::string::npos;
         at = bytes.find(a, at + 1), ++replaced)
        bytes.replace(at, b.size(), b);
    // If the name had not been found, the file would be unchanged and would import normally, so
    // the checks below would fail for a misleading reason.
    ASSERT_GT(replaced, 0u);
    const std::string error = errorOf(write("other.mdb", bytes));
    EXPECT_NE(error.find("中没有学生信息表"), std::string::npos) << error;
    EXPECT_NE(error.find("文件中的表：“表1”、“表2”"), std::string::npos) << error;
    EXPECT_NE(error.find("缺少列 身份证号"), std::string::npos) << error;
}

TEST_F(AccessFaults, AnAccess97FileIsRefusedNamingItsVersion) {
    ZOR_NEED_LEGACY_DATABASES();
    std::string bytes = fileBytes(legacy("zor-legacy-small.mdb"));
    // This byte holds the format version, and 0 marks the Access 97 format. The rest of the file
    // is untouched, so the refusal must come from the version alone.
    bytes[0x14] = 0;
    const std::string error = errorOf(write("old.mdb", bytes));
    EXPECT_NE(error.find("Access 97"), std::string::npos) << error;
}

TEST_F(AccessFaults, ACancelStopsTheRead) {
    ZOR_NEED_LEGACY_DATABASES();
    struct Stop : ImportProgress {
        // Returning false asks the import to stop.
        bool progress(std::size_t, std::size_t) override { return false; }
    } stop;
    const StudentImport got = importStudentFile(legacy("zor-legacy-10000.mdb").string(), &stop);
    EXPECT_TRUE(got.cancelled);
    // A cancelled import hands over no rows, not even those already read, so a caller cannot take
    // a part for the whole.
    EXPECT_TRUE(got.rows.empty());
}

}  // namespace
}  // namespace zor
