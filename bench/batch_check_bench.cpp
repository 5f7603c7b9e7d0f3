// "数据校验" in the core over many rows: the hashed check (linear), and beside
// it on a smaller list a check that looks for repeats by comparing each row
// with every other row, to show what the hash saves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"
#include "data/text/date.h"
#include "validation/batch_check.h"
#include "validation/peopleid.h"

namespace {

using zor::Text;
using zor::TextView;
namespace col = zor::col;

// Fixed rather than read from the clock, so both checks judge birth dates against the same day on
// every run; the generated births run from 1950 to 1999 and lie before it.
const zor::Date kToday{2024, 6, 1};

// Weighs the 17 digits, sums them and lets the remainder modulo 11 pick the character. Row 0,
// 00000019500101000, sums to 55, remainder 0, so it gets '1'; a remainder of 2 gives 'X'. The
// input must hold at least 17 characters, all digits.
char checkCharacter(const std::string& first17) {
    static constexpr int kFactors[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static constexpr char kChecks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (first17[std::size_t(i)] - '0') * kFactors[i];
    return kChecks[sum % 11];
}

// Row i: a distinct valid person, written as a 15-character number for one row
// in twenty; one row in a hundred has a wrong check character and one in a
// hundred repeats the number of an earlier row.
std::vector<std::vector<Text>> makeStudents(std::size_t n) {
    std::vector<std::vector<Text>> students;
    students.reserve(n);
    std::vector<std::string> ids;
    ids.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char buf[32];
        // The year changes with each row, the month every 50 rows and the day every 600. Row 1234
        // gets 1984, month 1, day 3. Days stop at 28, so the date exists in every month.
        const int year = 1950 + int(i % 50), month = 1 + int(i / 50 % 12),
                  day = 1 + int(i / 600 % 28);
        // The area digits and the final three digits together spell i, which keeps the numbers
        // distinct: row 1234 becomes 000001, 19840103, 234.
        std::snprintf(buf, sizeof buf, "%06zu%04d%02d%02d%03zu", i / 1000 % 1000000, year, month,
                      day, i % 1000);
        std::string first17(buf);
        std::string id = first17 + checkCharacter(first17);
        if (i % 100 == 7) id.back() = id.back() == '0' ? '1' : '0';
        // The copied row has remainder 63, so it is neither spoilt nor itself a copy: row 113
        // repeats row 63. The lower bound spares row 13, where i - 50 would wrap round.
        if (i % 100 == 13 && i > 100) id = ids[i - 50];
        ids.push_back(id);
        // Drops the "19" of the year and the check character, so row 3 becomes 000000530101003.
        // `ids` already holds the long form. The rows repeated above are among those shortened
        // here, so such a pair matches only after the short number has been brought to 18
        // characters.
        if (i % 20 == 3) id = id.substr(0, 6) + id.substr(8, 9);

        std::vector<Text> cells(col::kStudentCount);
        cells[col::kDepartment] = "计算机科学与技术系";
        cells[col::kGrade] = "2023级";
        cells[col::kName] = "学生" + std::to_string(i);
        cells[col::kSex] = "9";
        cells[col::kPeopleId] = id;
        cells[col::kEnrolMonth] = "202309";
        cells[col::kGraduationMonth] = "202707";
        cells[col::kYearsPaid] = "3";
        cells[col::kAddress] = "河南省郑州市金水区某某路" + std::to_string(i % 500) + "号";
        cells[col::kResidence] = "1";
        cells[col::kLowIncome] = "0";
        students.push_back(std::move(cells));
    }
    return students;
}

// Keeps one list, for the size last asked for, so repeated calls with the same size don't rebuild
// it. A call with another size replaces the contents behind references returned earlier.
const std::vector<std::vector<Text>>& students(std::size_t n) {
    static std::size_t cachedSize = 0;
    static std::vector<std::vector<Text>> cached;
    if (cachedSize != n) {
        cached = makeStudents(n);
        cachedSize = n;
    }
    return cached;
}

// The same check, with repeats found by comparing every row with every other
// row (given every advantage: the numbers are read once into a plain array).
void pairwiseCheck(zor::RowBuffer& rows, zor::RowBuffer& erroneous) {
    const std::size_t n = rows.rowCount();
    std::vector<char> moved(n, 0);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i) {
        const TextView id = rows.get(i, col::kPeopleId);
        const auto c =
            zor::checkPeopleId(id ? std::optional<std::string_view>(*id) : std::nullopt, kToday);
        // A row without a number stays where it is, and the search for repeats passes over it too.
        if (c.isNull) continue;
        if (!c.valid()) {
            moved[i] = 1;
            order.push_back(i);
            continue;
        }
        // The 18-character form goes back into the row before the search for repeats, so that a
        // 15-character number and its long form compare equal.
        rows.set(i, col::kPeopleId, c.id18View());
        rows.set(i, col::kSex, std::string_view(&c.sex, 1));
        rows.set(i, col::kBirthDate, zor::formatCellDate(c.birthday));
    }
    std::vector<TextView> ids(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!moved[i]) ids[i] = rows.get(i, col::kPeopleId);
    std::vector<char> repeated(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (moved[i] || !ids[i]) continue;
        // Starts at 0 rather than i + 1, so every row of a repeated group is marked, the first one
        // included. A row without a twin is compared with the whole list.
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || moved[j] || !ids[j]) continue;
            if (*ids[i] == *ids[j]) {
                // Noted apart from `moved`: setting that here would hide row i from its twin,
                // which would then find no match and stay behind.
                repeated[i] = 1;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (repeated[i]) {
            moved[i] = 1;
            order.push_back(i);
        }
    std::vector<std::size_t> ascending;
    for (std::size_t i = 0; i < n; ++i)
        if (moved[i]) ascending.push_back(i);
    // Copying comes before deleting because both lists hold row numbers of the still complete
    // buffer.
    const std::vector<std::size_t> copyOrder(order.rbegin(), order.rend());
    rows.copyRowsTo(copyOrder, erroneous, 0);
    rows.deleteRows(ascending);
    const zor::SortKey key[] = {{col::kPeopleId, true}};
    erroneous.sort(key);
}

template <bool Pairwise>
void BM_Check(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    const auto& source = students(n);
    std::size_t moved = 0;
    for (auto _ : state) {
        // The check changes and empties rows, so each round needs fresh buffers; filling and
        // freeing them is kept out of the timing.
        state.PauseTiming();
        auto rows = std::make_unique<zor::RowBuffer>(col::kStudentCount);
        auto erroneous = std::make_unique<zor::RowBuffer>(col::kStudentCount);
        rows->appendRows(source);
        state.ResumeTiming();
        if constexpr (Pairwise) {
            pairwiseCheck(*rows, *erroneous);
        } else {
            zor::runBatchCheck(*rows, *erroneous, zor::TextSet(), kToday);
        }
        state.PauseTiming();
        moved = erroneous->rowCount();
        rows.reset();
        erroneous.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(n);
    state.counters["moved"] = double(moved);
}

void BM_HashedCheck(benchmark::State& s) { BM_Check<false>(s); }
void BM_PairwiseCheck(benchmark::State& s) { BM_Check<true>(s); }

BENCHMARK(BM_HashedCheck)->Arg(20'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// Only the small list, and a fixed three rounds: 20,000 rows can mean up to 400 million
// comparisons a round.
BENCHMARK(BM_PairwiseCheck)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
