// A list long enough for the sheet to be deflated in many blocks on the
// pool: the zip passes `unzip -t`, and openpyxl and the import read every
// cell as it was given, the nulls empty, the used range ending at the last
// row that holds a cell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "data/tables/schema.h"
#include "exchange/student_import.h"
#include "exchange/workbook_writer.h"
#include "exchange/xlsx_write/sheet_xml.h"
#include "support/shell_command.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// Each cell that holds a value: "row<TAB>column<TAB>value", with tab, line
// feed and backslash escaped; then the used range.
constexpr const char* kCellsScript = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active
print('range', ws.calculate_dimension(), sep='\t')
for r, row in enumerate(ws.iter_rows(values_only=True), start=1):
    for c, v in enumerate(row):
        if v is not None:
            v = str(v).replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')
            print(r, c, v, sep='\t')
)";

// A text as openpyxl shows it: the markup's entities decoded, but not the
// "_xHHHH_" escapes of the characters XML cannot hold (it shows today's
// workbooks the same way).
std::string asOpenpyxlShows(const std::string& v) {
    std::string stored;
    appendCellText(stored, v);
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        for (const auto& [entity, ch] :
             {std::pair<std::string_view, char>{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}})
            if (std::string_view(stored).substr(i, entity.size()) == entity) {
                stored.replace(i, entity.size(), 1, ch);
                break;
            }
    }
    for (char ch : stored) {
        if (ch == '\\' || ch == '\t' || ch == '\n') out.push_back('\\');
        out.push_back(ch == '\t' ? 't' : ch == '\n' ? 'n' : ch);
    }
    return out;
}

std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Texts of every kind the cells meet, joined at random.
std::vector<std::vector<Text>> sampleRows(std::size_t count) {
    const std::string pieces[] = {"张",     "王䶮",   "𬱖",   "110101199003071234",
                                  "金水区", " 路 ",   "a&b<c>", "_x0041_",
                                  "\t",     "行\n二", "=1+1",   "\x01",
                                  "0012",   "😀",      "\"q\"",  "\xEF\xBF\xBF"};
    std::mt19937 random(7);
    std::vector<std::vector<Text>> rows(count, std::vector<Text>(col::kStudentCount));
    for (auto& row : rows) {
        for (int c = 0; c < col::kStudentCount; ++c) {
            if (c == col::kBirthDate || random() % 7 == 0) continue;  // null
            std::string v;
            for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
                v += pieces[random() % std::size(pieces)];
            row[static_cast<std::size_t>(c)] = v;
        }
        row[col::kBirthDate] = "2001-02-0" + std::to_string(random() % 9 + 1);
    }
    rows[count / 2] = std::vector<Text>(col::kStudentCount);  // a row of nulls
    rows.push_back(std::vector<Text>(col::kStudentCount));    // and two at the end
    rows.push_back(std::vector<Text>(col::kStudentCount));
    return rows;
}

// The rows through the streaming writer; `large` gives the sheet the ZIP64 sizes.
std::string writeRows(const std::vector<std::vector<Text>>& rows, const fs::path& out, bool large) {
    StudentWorkbookWriter writer;
    std::string reason = writer.open(out, large);
    std::vector<TextView> fields;
    for (const auto& row : rows) {
        fields.assign(row.begin(), row.end());
        if (reason.empty()) reason = writer.add(fields);
    }
    return reason.empty() ? writer.finish() : reason;
}

class StreamedWorkbookTest : public ::testing::TestWithParam<bool> {};

TEST_P(StreamedWorkbookTest, EveryReaderGetsEveryCellBack) {
    std::string tmpl = (fs::temp_directory_path() / "zor-streamed-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl, out = dir / "list.xlsx";
    const auto rows = sampleRows(12000);  // about 8 MB of sheet
    ASSERT_EQ(writeRows(rows, out, GetParam()), "");

    EXPECT_EQ(test::runShell("unzip -tqq '" + out.string() + "' 2>&1").status, 0);

    const StudentImport back = importStudentFile(out);
    ASSERT_EQ(back.error, "");
    // The import leaves out rows without a value.
    std::size_t at = 0;
    for (const auto& row : rows) {
        if (std::all_of(row.begin(), row.end(), [](const Text& t) { return !t; })) continue;
        ASSERT_LT(at, back.rows.size());
        for (int c = 0; c < col::kStudentCount; ++c)
            EXPECT_EQ(back.rows[at][c], row[static_cast<std::size_t>(c)])
                << "row " << at << " column " << c;
        ++at;
    }
    EXPECT_EQ(at, back.rows.size());

    const bool openpyxl = test::runShell(python() + " -c 'import openpyxl'").status == 0;
    if (!openpyxl && !std::getenv("CI")) {
        fs::remove_all(dir);
        GTEST_SKIP() << "openpyxl is not installed";
    }
    std::ofstream(dir / "cells.py") << kCellsScript;
    const test::ShellOutcome read =
        test::runShell(python() + " '" + (dir / "cells.py").string() + "' '" + out.string() + "'");
    ASSERT_EQ(read.status, 0);
    std::ostringstream expected;
    expected << "range\tA1:L" << rows.size() - 1 << '\n';
    for (int c = 0; c < col::kStudentCount; ++c)
        expected << 1 << '\t' << c << '\t' << studentTable().columns[c].name << '\n';
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < col::kStudentCount; ++c)
            if (const Text& v = rows[r][static_cast<std::size_t>(c)])
                expected << r + 2 << '\t' << c << '\t' << asOpenpyxlShows(*v) << '\n';
    EXPECT_TRUE(read.output == expected.str()) << "openpyxl read something else";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarge, StreamedWorkbookTest, ::testing::Bool());

}  // namespace
}  // namespace zor
