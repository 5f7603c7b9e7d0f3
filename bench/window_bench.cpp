// The main window with 100,000 students on the offscreen platform: "查询全部"
// (retrieve, the list's model and counts), "保存" of 100,000 new rows (their
// inserts and 缴费年限 statements in one transaction), "保存" right after
// "查询全部" (nothing changed: only the 缴费年限 statements), and painting the
// list at 100 places from top to bottom (what scrolling costs per page).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_database.h"
#include "data/transaction.h"
#include "data/views.h"
#include "support/scripted_operator.h"
#include "ui/student_list_view.h"
#include "ui/zorl_window.h"

namespace {

using zor::Text;
constexpr int kStudents = 100000;

struct Setup : zor::bench::BenchDatabase {
    zor::ScriptedOperator op;
    std::vector<std::vector<Text>> students = zor::bench::sampleStudents(kStudents);
    std::unique_ptr<zor::ZorlWindow> window;

    Setup() : BenchDatabase("zor-window-bench") {
        window = std::make_unique<zor::ZorlWindow>(op, trans);
        window->resize(1000, 800);
        window->show();
        QApplication::processEvents();
    }
    ~Setup() { window.reset(); }
    void clearTable() { clearStudents(); }
    // Saves the students as new rows, the way an import and a checked save would.
    void saveAsNew() {
        window->entryView().rows().reset();
        window->entryView().rows().appendRows(students);
        window->enableSaveAfterCheck();
        window->save();
        if (window->entryView().rows().hasPendingChanges()) {
            std::fprintf(stderr, "save: %s\n", op.shown().back().text.c_str());
            std::abort();
        }
    }
};

// Made on first use, ended in main while the QApplication still exists.
std::unique_ptr<Setup> theSetup;
Setup& setup() {
    if (!theSetup) theSetup = std::make_unique<Setup>();
    return *theSetup;
}

void BM_ListAll(benchmark::State& state) {
    Setup& s = setup();
    s.clearTable();
    s.saveAsNew();
    for (auto _ : state) {
        s.window->listAll();
        QApplication::processEvents();
        if (s.window->entryView().rows().rowCount() != std::size_t(kStudents)) std::abort();
    }
    state.counters["rows"] = kStudents;
}
BENCHMARK(BM_ListAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveNewRows(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearTable();
        s.window->entryView().rows().reset();
        s.window->entryView().rows().appendRows(s.students);
        s.window->enableSaveAfterCheck();
        state.ResumeTiming();
        s.window->save();
        QApplication::processEvents();
    }
    if (s.window->entryView().rows().hasPendingChanges()) std::abort();
}
BENCHMARK(BM_SaveNewRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveAfterListAll(benchmark::State& state) {
    Setup& s = setup();
    s.clearTable();
    s.saveAsNew();
    s.window->listAll();
    for (auto _ : state) {
        s.window->enableSaveAfterCheck();
        s.window->save();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SaveAfterListAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintListWhileScrolling(benchmark::State& state) {
    Setup& s = setup();
    s.clearTable();
    s.saveAsNew();
    s.window->listAll();
    QTableView* table = s.window->studentList()->table();
    QScrollBar* bar = table->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(int(qint64(bar->maximum()) * (step++ % 100) / 99));
        table->viewport()->repaint();
    }
    state.SetLabel("per page painted");
}
BENCHMARK(BM_PaintListWhileScrolling)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zor::prepareLocaleForOdbc();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSetup.reset();
    return 0;
}
