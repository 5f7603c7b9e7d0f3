// The data store with 100,000 students: retrieving d_1, an update inserting
// them, and an update of 100,000 changed rows, each through ODBC and, as the
// limit, through the raw sqlite3 C API on the same file in the same run.
// Also the memory the row buffer takes for 100,000 fetched rows.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "data/store/transaction.h"
#include "data/store/views.h"

namespace {

using zor::Text;
constexpr int kStudents = 100000;

// The benchmarks' database and its students.
struct Store : zor::bench::BenchDatabase {
    // Built once, after the base class has set up the database, and then used as the same input by
    // the ODBC and the raw benchmarks.
    std::vector<std::vector<Text>> students = zor::bench::sampleStudents(kStudents);

    Store() : BenchDatabase("zor-bench") {}
    void clear() { clearStudents(); }
    // Puts the table back to the plain sample list, whatever an earlier benchmark left: new
    // addresses, or rows it inserted itself. The view starts empty, so the appended rows are
    // stored as inserts.
    void fill() {
        clear();
        zor::DataView v(zor::viewD3());
        v.setTransObject(trans);
        v.rows().appendRows(students);
        if (v.update() != 1) std::abort();
    }
};

// Created on first use and shared by all benchmarks; the database and its directory go when the
// process exits.
Store& store() {
    static Store s;
    return s;
}

// ---- ODBC through the views

void BM_Odbc_RetrieveD1(benchmark::State& state) {
    // One view serves all rounds. The count is compared with kStudents each time, so a retrieve
    // has to replace the rows of the round before, not add to them.
    Store& s = store();
    s.fill();
    zor::DataView list(zor::viewD1());
    list.setTransObject(s.trans);
    for (auto _ : state)
        if (list.retrieve() != kStudents) state.SkipWithError("retrieve");
}

void BM_Odbc_UpdateInsert(benchmark::State& state) {
    Store& s = store();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the second round would insert the same identity numbers again.
        s.clear();
        zor::DataView entry(zor::viewD3());
        entry.setTransObject(s.trans);
        entry.rows().appendRows(s.students);
        state.ResumeTiming();
        if (entry.update() != 1) state.SkipWithError(s.trans.SQLErrText.c_str());
    }
}

void BM_Odbc_UpdateChanged(benchmark::State& state) {
    Store& s = store();
    s.fill();
    zor::DataView entry(zor::viewD3());
    entry.setTransObject(s.trans);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        entry.retrieve();
        // The counter gives each round an address the table doesn't hold yet, 新地址1 and then 新地址2,
        // so every row has a real change to write.
        const std::string address = "新地址" + std::to_string(++round);
        for (std::size_t r = 0; r < entry.rows().rowCount(); ++r)
            entry.rows().set(r, zor::col::kAddress, address);
        state.ResumeTiming();
        if (entry.update() != 1) state.SkipWithError(s.trans.SQLErrText.c_str());
    }
}

// ---- The raw sqlite3 C API doing the same work

sqlite3* openRaw(const std::string& path) {
    // A second connection to the file that the store's own transaction object already has open;
    // the caller closes it.
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    return db;
}

// SQLITE_STATIC tells SQLite not to copy the text, so `v` must stay alive and unchanged until the
// statement has been stepped. Parameter numbers start at 1, and an empty optional is stored as
// NULL.
void bindText(sqlite3_stmt* st, int i, const Text& v) {
    if (v)
        sqlite3_bind_text(st, i, v->data(), int(v->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(st, i);
}

void BM_Sqlite_Select(benchmark::State& state) {
    Store& s = store();
    s.fill();
    sqlite3* db = openRaw(s.db);
    // The view's own SELECT, so both sides answer the same query.
    const std::string sql = zor::viewD1().select;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        // The rows are kept rather than dropped, so the raw time includes storing the result, as
        // it does for a view.
        std::vector<zor::PackedRow> rows;
        std::vector<Text> cells(zor::col::kStudentCount);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < zor::col::kStudentCount; ++c) {
                // The text is asked for before its length, so the byte count is that of the UTF-8
                // form. A null pointer means SQL NULL. SQLite may reuse the memory at the next
                // step, hence the copy into `cells`.
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                cells[std::size_t(c)] =
                    t ? Text(std::string(t, std::size_t(sqlite3_column_bytes(st, c))))
                      : std::nullopt;
            }
            rows.emplace_back(cells);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rows.size() != kStudents) state.SkipWithError("select");
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}

// The columns the entry form writes, as "name"=? or "name" joined by `glue`.
std::string formColumns(const char* each, const char* glue) {
    std::string out;
    // Follows the order of updateColumns; the binding loops walk the same list, so each
    // placeholder gets the value of its own column.
    for (int c : zor::viewD3().updateColumns) {
        if (!out.empty()) out.append(glue);
        out.append(zor::quotedName(zor::studentTable().columns[std::size_t(c)].name)).append(each);
    }
    return out;
}

void BM_Sqlite_Insert(benchmark::State& state) {
    Store& s = store();
    sqlite3* db = openRaw(s.db);
    const std::vector<int>& written = zor::viewD3().updateColumns;
    // Starts as 2n - 1 commas and turns the even positions into question marks: three columns give
    // ?,?,? here. At least one column is needed, or the length would wrap round.
    std::string marks(written.size() * 2 - 1, ',');
    for (std::size_t i = 0; i < marks.size(); i += 2) marks[i] = '?';
    const std::string insert =
        R"(INSERT INTO "表1" ()" + formColumns("", ",") + ") VALUES (" + marks + ")";
    const char* sql = insert.c_str();
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, R"(DELETE FROM "表1")", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_stmt* st = nullptr;
        // One transaction for all rows; otherwise SQLite would commit each insert on its own, and
        // the commits would dominate the time.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (const auto& row : s.students) {
            for (std::size_t i = 0; i < written.size(); ++i)
                bindText(st, int(i) + 1, row[std::size_t(written[i])]);
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            // Makes the statement ready for the next row; the old bindings remain, but each one is
            // set again.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

void BM_Sqlite_UpdateChanged(benchmark::State& state) {
    Store& s = store();
    s.fill();
    sqlite3* db = openRaw(s.db);
    const std::vector<int>& written = zor::viewD3().updateColumns;
    const std::string update =
        R"(UPDATE "表1" SET )" + formColumns("=?", ",") + R"( WHERE "身份证号"=?)";
    const char* sql = update.c_str();
    int round = 0;
    for (auto _ : state) {
        const Text address = "新地址" + std::to_string(++round);
        sqlite3_stmt* st = nullptr;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (const auto& row : s.students) {
            for (std::size_t i = 0; i < written.size(); ++i) {
                const int c = written[i];
                // Both choices are const Text objects that outlive the step, so the expression
                // refers to one of them and makes no temporary, which bindText could not use
                // safely.
                bindText(st, int(i) + 1, c == zor::col::kAddress ? address : row[std::size_t(c)]);
            }
            // The key in the WHERE clause comes after the SET columns, so its parameter number is
            // one past theirs.
            bindText(st, int(written.size()) + 1, row[zor::col::kPeopleId]);
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// The heap the row buffer holds for 100,000 fetched rows.
void BM_BufferMemory(benchmark::State& state) {
    Store& s = store();
    s.fill();
    double megabytes = 0;
    for (auto _ : state) {
        // Bytes in use according to malloc. The difference is taken while the view is alive, so it
        // includes whatever else the view and the driver hold at that moment. The inner block
        // frees the view before the next round measures again.
        const std::size_t before = mallinfo2().uordblks;
        {
            zor::DataView list(zor::viewD1());
            list.setTransObject(s.trans);
            list.retrieve();
            megabytes = double(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        }
    }
    state.counters["MB"] = megabytes;
}

// Each ODBC benchmark is followed by its raw counterpart, so the pairs can be read together.
// Rounds are few and fixed, as each handles 100,000 rows.
BENCHMARK(BM_Odbc_RetrieveD1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite_Select)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Odbc_UpdateInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite_Insert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Odbc_UpdateChanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite_UpdateChanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BufferMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
