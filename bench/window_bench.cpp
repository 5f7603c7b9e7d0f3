// The main window with many students on the offscreen platform.
//
// The benchmarks (100,000 rows, or --rows=N): "查询全部" (retrieve, the list's
// model and counts), "保存" of the rows as new ones (their inserts and 缴费年限
// statements in one transaction), "保存" right after "查询全部" (nothing
// changed: only the 缴费年限 statements), and painting the list at 100 places
// from top to bottom (what scrolling costs per page).
//
//   window_bench --commands WORKBOOK
// instead clicks the five long commands once each, in the order an operator
// would, on the workbook's rows (bench/import_bench --make WORKBOOK ROWS):
// "导入文件", "数据校验", "保存", "查询全部", "导出文件". For each it prints the
// wall time, the longest stretch the window's thread could not paint (a timer
// ticks there every 10 ms: the largest gap between ticks), whether a progress
// dialog stood on the screen (wanted where the command took over half a
// second), and the resident memory after it (VmRSS, the peak VmHWM so far, and
// the command's own peak: VmHWM reset to the resident size before it starts).
// Then "数据校验" and "保存" once more, on the stored rows 查询全部 brought,
// and "全部删除" of them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_database.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "support/scripted_operator.h"
#include "ui/malloc_arenas.h"
#include "ui/sqlite_statistics.h"
#include "ui/student_list_view.h"
#include "ui/zorl_window.h"

namespace {

using zor::Text;
int students = 100000;  // --rows=N

struct Setup : zor::bench::BenchDatabase {
    zor::ScriptedOperator op;
    std::vector<std::vector<Text>> sample;
    std::unique_ptr<zor::ZorlWindow> window;

    explicit Setup(bool withSample) : BenchDatabase("zor-window-bench") {
        if (withSample) sample = zor::bench::sampleStudents(students);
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
        window->entryView().rows().appendRows(sample);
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
    if (!theSetup) theSetup = std::make_unique<Setup>(true);
    return *theSetup;
}

void BM_ListAll(benchmark::State& state) {
    Setup& s = setup();
    s.clearTable();
    s.saveAsNew();
    for (auto _ : state) {
        s.window->listAll();
        QApplication::processEvents();
        if (s.window->entryView().rows().rowCount() != std::size_t(students)) std::abort();
    }
    state.counters["rows"] = students;
}
BENCHMARK(BM_ListAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveNewRows(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearTable();
        s.window->entryView().rows().reset();
        s.window->entryView().rows().appendRows(s.sample);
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

// --- the five commands, each watched from the window's thread ---

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double statusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

// Lowers VmHWM to the resident size now, so that the next reading is the peak
// of what runs in between (Linux 4.0 and later; otherwise the peak so far).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool progressOnScreen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) return true;
    return false;
}

// Ticks every 10 ms on the window's thread while a command runs.
class ThreadWatch {
  public:
    ThreadWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longest_ = 0;
        last_ = 0;
        progressSeen_ = false;
        clock_.start();
        timer_.start(10);
    }
    void stop() {
        tick();
        timer_.stop();
        wallMs_ = clock_.elapsed();
    }
    qint64 wallMs() const { return wallMs_; }
    qint64 longestMs() const { return longest_; }
    bool progressSeen() const { return progressSeen_; }

  private:
    void tick() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        if (!progressSeen_ && progressOnScreen()) progressSeen_ = true;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0, wallMs_ = 0;
    bool progressSeen_ = false;
};

// The UTF-8 text of the rows in hand, in megabytes.
double textMb(const zor::RowBuffer& rows) {
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c)
            if (const zor::TextView v = rows.get(r, c)) bytes += v->size();
    return double(bytes) / 1048576.0;
}

int runCommands(const std::string& workbook) {
    Setup s(false);
    ThreadWatch watch;
    const std::string exported = (s.dir / "exported.xlsx").string();
    std::printf("%-10s %9s %11s %9s %9s %9s %9s %s\n", "command", "wall_s", "blocked_ms",
                "progress", "rss_MB", "hwm_MB", "own_MB", "rows/note");
    double peakSoFar = statusMb("VmHWM");
    auto run = [&](const char* name, const char* button) {
        const std::size_t shownBefore = s.op.shown().size();
        resetPeak();
        watch.start();
        s.window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        QApplication::processEvents();
        watch.stop();
        const bool wanted = watch.wallMs() > 500;
        std::string note = std::to_string(s.window->entryView().rows().rowCount()) + " rows";
        for (std::size_t i = shownBefore; i < s.op.shown().size(); ++i)
            note += " \"" + s.op.shown()[i].text + "\"";
        const double own = statusMb("VmHWM");
        peakSoFar = std::max(peakSoFar, own);
        std::printf("%-10s %9.3f %11lld %9s %9.1f %9.1f %9.1f %s\n", name, watch.wallMs() / 1000.0,
                    static_cast<long long>(watch.longestMs()),
                    watch.progressSeen() ? "shown" : (wanted ? "MISSING" : "-"), statusMb("VmRSS"),
                    peakSoFar, own, note.c_str());
        std::fflush(stdout);
    };
    std::printf("%-10s %9s %11s %9s %9.1f %9.1f %9s window open\n", "start", "", "", "",
                statusMb("VmRSS"), peakSoFar, "");
    s.op.setNextFileName(workbook);
    run("import", "cb_9");
    const double text = textMb(s.window->entryView().rows());
    run("check", "cb_14");
    run("save", "cb_3");
    run("list-all", "cb_1");
    s.op.setNextFileName(exported);
    run("export", "cb_11");
    // And on the stored rows in hand: the check reads every stored number, the
    // save writes every row's 缴费年限.
    run("check-2", "cb_14");
    run("save-2", "cb_3");
    run("delete-all", "cb_12");
    std::printf("text %.1f MB: memory target 2.5 x text + 64 = %.0f MB\n", text, 2.5 * text + 64);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    zor::limitMallocArenas();  // as the application does
    zor::turnOffSqliteMemoryStatistics();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zor::prepareLocaleForOdbc();
    QApplication app(argc, argv);
    // (the setup works in a folder of its own)
    if (argc == 3 && std::strcmp(argv[1], "--commands") == 0)
        return runCommands(std::filesystem::absolute(argv[2]).string());
    // Our own --rows=N, before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            students = std::atoi(argv[i] + 7);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSetup.reset();
    return 0;
}
