// "统计" on 1,000,000 stored students in the embedded store: the grouped
// count by one and by two columns, as the window and zor-cli stats run it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_database.h"
#include "data/store/student_stats.h"

namespace zor::bench {
namespace {

constexpr long kStudents = 1000000;

// The students made by the store itself in one statement: ten departments,
// five grades, both sexes, both places, the allowance for one in seven, one to
// six years paid, and one student in a thousand without a department.
BenchDatabase& millionStudents() {
    static BenchDatabase* db = [] {
        auto* d = new BenchDatabase("zor-stats-bench");
        // (The WITH goes after INSERT: the driver runs a statement that starts
        // with WITH only as its rows are fetched.)
        const std::string fill =
            R"(INSERT INTO "表1" ("系", "年级", "姓名", "性别", "身份证号", "户口所在地",)"
            R"( "低保标志", "缴费年限") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL)"
            R"( SELECT i + 1 FROM n WHERE i < )" +
            std::to_string(kStudents) +
            R"() SELECT CASE WHEN i % 1000 = 0 THEN NULL ELSE '第' || (i % 10) || '系' END,)"
            R"( '20' || (20 + i % 5), '学生', 1 + i % 2, printf('%018d', i), i % 3 % 2,)"
            R"( CASE WHEN i % 7 = 0 THEN '1' ELSE '0' END, 1 + i % 6 FROM n)";
        if (d->trans.execute(fill) != kStudents) {
            std::fprintf(stderr, "fill: %s\n", d->trans.SQLErrText.c_str());
            std::abort();
        }
        return d;
    }();
    return *db;
}

void countBy(benchmark::State& state, std::vector<int> by) {
    BenchDatabase& db = millionStudents();
    StudentCounts counts;
    for (auto _ : state) {
        if (!countStudents(db.trans, by, counts)) state.SkipWithError(db.trans.SQLErrText.c_str());
        benchmark::DoNotOptimize(counts.total);
    }
    state.counters["students"] = static_cast<double>(counts.total);
}

BENCHMARK_CAPTURE(countBy, department, std::vector<int>{col::kDepartment})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(countBy, department_grade, std::vector<int>{col::kDepartment, col::kGrade})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(countBy, sex_years_paid, std::vector<int>{col::kSex, col::kYearsPaid})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace zor::bench

BENCHMARK_MAIN();
