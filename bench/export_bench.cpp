// Export of 100,000 students: exportStudents against libxlsxwriter alone
// writing the same cells with the same formats and widths in constant-memory
// mode. The target is at most 1.5 times the library's own time.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"
#include "exchange/workbook_writer.h"
#include "support/student_row.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kRows = 100000;

// Every cell follows from i alone, with no random source, so each run and both benchmarks write
// the same text. The lists have different lengths, so names, departments and dates combine in
// changing ways.
std::vector<std::vector<zor::Text>> makeStudents() {
    static const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄"};
    static const char* const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊"};
    static const char* const kDepartments[] = {"计算机系", "机电工程系", "经济管理系", "外语系"};
    std::vector<std::vector<zor::Text>> rows;
    rows.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        char id[32];
        // Ten fixed digits, month, day and four digits of i make 18 characters: row 30 gets
        // 410105199007030030. The combination first recurs after 210,000 rows, so the numbers here
        // are distinct.
        std::snprintf(id, sizeof id, "4101051990%02zu%02zu%04zu", i % 12 + 1, i % 28 + 1,
                      i % 10000);
        char born[16];
        // Uses the same month and day as the number above, so the two agree: row 30 is born on
        // 1990-07-03.
        std::snprintf(born, sizeof born, "1990-%02zu-%02zu", i % 12 + 1, i % 28 + 1);
        std::string address = "河南省郑州市金水区文化路";
        address.append(std::to_string(i % 500)).append("号");
        std::string name = kSurnames[i % 8];
        name.append(kGiven[i % 9]);
        const char* sex = i % 2 ? "1" : "2";
        const char* hukou = i % 3 ? "1" : "0";
        std::vector<zor::Text> r =
            zor::test::studentRow({{zor::col::kDepartment, kDepartments[i % 4]},
                                   {zor::col::kGrade, "2018级"},
                                   {zor::col::kName, name},
                                   {zor::col::kSex, sex},
                                   {zor::col::kPeopleId, id},
                                   {zor::col::kBirthDate, born},
                                   {zor::col::kEnrolMonth, "201809"},
                                   {zor::col::kGraduationMonth, "202207"},
                                   {zor::col::kAddress, address},
                                   {zor::col::kResidence, hukou},
                                   {zor::col::kYearsPaid, std::to_string(i % 6 + 1)}});
        rows.push_back(std::move(r));
    }
    return rows;
}

// Built on the first call and then shared, so the cost falls outside the timed loops, which start
// after it.
const std::vector<std::vector<zor::Text>>& students() {
    static const auto rows = makeStudents();
    return rows;
}

// The folder is static, so both output files land in one place that lasts until the process exits.
fs::path outputPath(const char* name) {
    static const zor::test::TempFolder dir("zor-export-bench");
    return dir / name;
}

void BM_ExportStudents(benchmark::State& state) {
    zor::RowBuffer rows(zor::col::kStudentCount);
    // Filled once before timing; the export leaves the rows to be used again, and each round
    // writes to the same path.
    rows.appendRows(students());
    const fs::path out = outputPath("ours.xlsx");
    for (auto _ : state) {
        // An empty string means success; otherwise the text is the reason, and the benchmark
        // reports it.
        const std::string reason = zor::exportStudents(rows, out);
        if (!reason.empty()) state.SkipWithError(reason.c_str());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kRows));
}

// The same cells, handed to the library ready-made: NUL-terminated strings,
// widths known in advance, no checks and no rename.
void BM_LibxlsxwriterConstantMemory(benchmark::State& state) {
    const auto& rows = students();
    // Converted ahead of the loop, so the library's time holds no conversion. A null becomes an
    // empty string, which the writing loop leaves out as no cell at all.
    std::vector<std::vector<std::string>> cells(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const auto& v : rows[r]) cells[r].push_back(v.value_or(""));
    const fs::path out = outputPath("library.xlsx");
    const auto& columns = zor::studentTable().columns;
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In this mode the library holds only the current row and flushes it when a later one
        // begins. Cells must therefore come row by row from the top, which is why the header goes
        // first and the row loop is the outer one.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(out.c_str(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* text = workbook_add_format(wb);
        // "@" is the spreadsheet's text format, so long identity numbers remain text even when a
        // cell is edited.
        format_set_num_format(text, "@");
        lxw_format* header = workbook_add_format(wb);
        format_set_num_format(header, "@");
        format_set_align(header, LXW_ALIGN_CENTER);
        for (lxw_col_t c = 0; c < zor::col::kStudentCount; ++c)
            worksheet_set_column(ws, c, c, 20, text);
        for (lxw_col_t c = 0; c < zor::col::kStudentCount; ++c)
            worksheet_write_string(ws, 0, c, std::string(columns[c].name).c_str(),
                                   c == 0 ? header : text);
        // Sheet row 0 is the header, so student r goes to sheet row r + 1.
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (lxw_col_t c = 0; c < zor::col::kStudentCount; ++c)
                if (!cells[r][c].empty())
                    worksheet_write_string(ws, lxw_row_t(r + 1), c, cells[r][c].c_str(), text);
        // Closing assembles the file and frees the workbook with its sheets and formats. It has to
        // be inside the loop, since much of the work happens here and each round needs a new
        // workbook.
        if (workbook_close(wb) != LXW_NO_ERROR) state.SkipWithError("workbook_close failed");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kRows));
}

// Each benchmark repeats until it has run for at least two seconds, which steadies the ratio
// between the two.
BENCHMARK(BM_LibxlsxwriterConstantMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportStudents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
