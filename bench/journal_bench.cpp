// The journal's cost on a save of 100,000 new students on the embedded store
// ("保存" as the window makes it: the entry view's inserts and the 缴费年限
// statement in one transaction), with the journal's triggers and without them.
// Target: the save with the journal at most 1.3 times the save without.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_database.h"
#include "data/store/journal.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/store/views.h"

namespace {

using zor::Text;
constexpr int kStudents = 100000;

struct Store : zor::bench::BenchDatabase {
    std::vector<std::vector<Text>> students = zor::bench::sampleStudents(kStudents);
    Store() : BenchDatabase("zor-journal-bench") {}
    // Empty tables, emptied alike for either save: without journalling the
    // deletions, which would leave more free pages for the save with the journal.
    void clear(bool journalOn) {
        journal(false);
        clearStudents();
        if (trans.execute(R"(DELETE FROM "操作日志")") < 0) std::abort();
        journal(journalOn);
    }
    // The connection's journal on or off (its triggers, which the save's
    // journal of its inserts follows).
    void journal(bool on) {
        for (const char* t : {"zor_journal_update", "zor_journal_delete"})
            trans.execute("DROP TRIGGER IF EXISTS temp." + std::string(t));
        if (on && !zor::startJournal(trans)) std::abort();
    }
};

Store& store() {
    static Store s;
    return s;
}

void save(benchmark::State& state, bool journal) {
    Store& s = store();
    for (auto _ : state) {
        state.PauseTiming();
        s.clear(journal);
        zor::DataView entry(zor::viewD3());
        entry.setTransObject(s.trans);
        entry.rows().appendRows(s.students);
        state.ResumeTiming();
        const zor::StoreResult saved = zor::storeEntryRows(entry, s.trans);
        if (!saved.ok) state.SkipWithError(saved.reason.c_str());
    }
    s.journal(true);
}

void BM_SaveWithoutJournal(benchmark::State& state) { save(state, false); }
void BM_SaveWithJournal(benchmark::State& state) { save(state, true); }

}  // namespace

BENCHMARK(BM_SaveWithoutJournal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveWithJournal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveWithoutJournal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveWithJournal)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
