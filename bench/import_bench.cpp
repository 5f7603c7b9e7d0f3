// Import of a 100,000-row xlsx written the way office programs write it
// (shared strings, birth dates as date cells). Besides the benchmark:
//   import_bench --make FILE [ROWS]  writes the workbook (100,000 rows) and exits
//   import_bench --import FILE   imports it once and prints rows, seconds
//                                and the peak memory of the process
// so that bench/import_vs_others.sh can time the same file against other readers.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "exchange/student_import.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 100000;

// Writes a heading row and then `rows` students, all derived from i, so the same row count gives
// the same cell values. Returns false if the workbook cannot be created or written.
bool makeWorkbook(const std::string& path, int rows = kRows) {
    static const char* const kHeader[] = {"系",       "年级",       "姓名",     "性别",
                                          "身份证号", "出生日期",   "入学年月", "毕业年月",
                                          "家庭住址", "户口所在地", "低保标志", "缴费年限"};
    static const char* const kSurnames[] = {"张", "王", "李", "赵", "刘",
                                            "陈", "杨", "黄", "周", "吴"};
    // The last entry has a character outside the Basic Multilingual Plane, four bytes in UTF-8, so
    // the import meets such text too.
    static const char* const kGiven[] = {"伟", "芳", "娜", "秀英", "敏",     "静",
                                         "丽", "强", "磊", "䶮",   "华𬱖"};
    static const char* const kDepartments[] = {"计算机系", "机电工程系", "经济管理系", "外语系",
                                               "会计系"};
    // Default mode, not constant memory: the latter would put strings inside the cells instead of
    // in the shared table this benchmark is about.
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "学生");
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (int c = 0; c < 12; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), kHeader[c], nullptr);
    char buf[128];
    for (int i = 0; i < rows; ++i) {
        lxw_row_t r = lxw_row_t(i + 1);
        // Every row its own valid identity number (birth day and sequence from i),
        // its own address: as unique as real students, so the shared strings grow.
        int dayIndex = i % 3360, sequence = i / 3360 % 1000;
        // 3360 is 12 months by 28 days by 10 years. For i = 5000, dayIndex is 1640 and sequence 1,
        // giving 25 September 1999. Numbers start to repeat after 3,360,000 rows.
        int month = dayIndex % 12 + 1, day = dayIndex / 12 % 28 + 1, year = 1995 + dayIndex / 336;
        worksheet_write_string(ws, r, 0, kDepartments[i % 5], nullptr);
        std::snprintf(buf, sizeof buf, "%d级", 2015 + i % 8);
        worksheet_write_string(ws, r, 1, buf, nullptr);
        std::snprintf(buf, sizeof buf, "%s%s%d", kSurnames[i % 10], kGiven[i % 11], i % 97);
        worksheet_write_string(ws, r, 2, buf, nullptr);
        worksheet_write_string(ws, r, 3, i % 2 ? "1" : "2", nullptr);
        std::snprintf(buf, sizeof buf, "410105%04d%02d%02d%03d", year, month, day, sequence);
        static const int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int k = 0; k < 17; ++k) sum += (buf[k] - '0') * kWeights[k];
        // The 17 digits end at buf[16], so the check character takes the place of the terminator
        // and a new one follows. For i = 5000 the sum is 282, remainder 7, and the number becomes
        // 410105199909250015.
        buf[17] = "10X98765432"[sum % 11];
        buf[18] = '\0';
        worksheet_write_string(ws, r, 4, buf, nullptr);
        // Same date as in the identity number, but stored as a date cell, so the import has to
        // turn a serial day number back into a date.
        lxw_datetime born = {year, month, day, 0, 0, 0};
        worksheet_write_datetime(ws, r, 5, &born, dateFormat);
        std::snprintf(buf, sizeof buf, "%d09", 2015 + i % 8);
        worksheet_write_string(ws, r, 6, buf, nullptr);
        // Four years after the enrolment month above, as both use i % 8: row 3 has 201809 and
        // 202207.
        std::snprintf(buf, sizeof buf, "%d07", 2019 + i % 8);
        worksheet_write_string(ws, r, 7, buf, nullptr);
        // Ends in i itself, so no two addresses are equal and each adds an entry to the shared
        // strings.
        std::snprintf(buf, sizeof buf, "河南省郑州市金水区文化路%d号%d栋%d单元%d室", i % 500,
                      i % 30, i % 6, i);
        worksheet_write_string(ws, r, 8, buf, nullptr);
        worksheet_write_string(ws, r, 9, i % 3 ? "1" : "0", nullptr);
        worksheet_write_string(ws, r, 10, i % 7 ? "0" : "1", nullptr);
        std::snprintf(buf, sizeof buf, "%d", i % 6 + 1);
        worksheet_write_string(ws, r, 11, buf, nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Writes the workbook at the first call and returns the same path afterwards. The process id keeps
// runs side by side from sharing a file. A failed write is only printed here.
const std::string& benchFile() {
    static const std::string path = [] {
        std::string p = (fs::temp_directory_path() /
                         ("zor-import-bench-" + std::to_string(::getpid()) + ".xlsx"))
                            .string();
        if (!makeWorkbook(p)) std::fprintf(stderr, "cannot write %s\n", p.c_str());
        return p;
    }();
    return path;
}

void BM_ImportXlsx100k(benchmark::State& state) {
    // Fetched before the loop, so making the workbook is not timed.
    const std::string& path = benchFile();
    std::size_t rows = 0;
    for (auto _ : state) {
        zor::StudentImport got = zor::importStudentFile(path);
        if (!got.error.empty()) {
            state.SkipWithError(got.error.c_str());
            return;
        }
        rows = got.rows.size();
        benchmark::DoNotOptimize(got.rows.data());
    }
    state.counters["rows"] = double(rows);
    // The library multiplies the value by the number of iterations and divides by the elapsed
    // time, which yields imported rows per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportXlsx100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One import without the benchmark library, so that the peak memory is that of a single import.
// Returns 2 if the import fails. The seconds are taken before any printing.
int importOnce(const char* path) {
    auto start = std::chrono::steady_clock::now();
    zor::StudentImport got = zor::importStudentFile(path);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!got.error.empty()) {
        std::fprintf(stderr, "%s\n", got.error.c_str());
        return 2;
    }
    rusage usage{};
    // On Linux ru_maxrss is in KiB and covers the whole process since its start, so it is divided
    // by 1024 for the printed figure.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %zu seconds %.3f peak_mb %.1f\n", got.rows.size(), seconds,
                double(usage.ru_maxrss) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both options are handled before benchmark::Initialize, as the library would refuse them as
    // unrecognized. A ROWS that is not a number becomes 0 through atoi and gives a workbook with
    // headings alone.
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--make") == 0)
        return makeWorkbook(argv[2], argc == 4 ? std::atoi(argv[3]) : kRows) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--import") == 0) return importOnce(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Removed after the last benchmark has read it; the error_code overload keeps a failed removal
    // from throwing or changing the exit status.
    fs::remove(benchFile(), ec);
    return 0;
}
