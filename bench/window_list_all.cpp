// The main window's "查询全部" as a process of its own, on the data source zor
// of the working directory (as zor-cli dump reads it): opens the window on the
// offscreen platform, lists every student and says how many it shows, so that
// bench/million.sh measures the window's time and peak memory beside dump's.
// With --sort COLUMN the list is then sorted by that column of the student
// list (2: 姓名) as a click on its header sorts it, and the sort's wall time
// and the resident memory after it are printed too.
//   cd DIR && ODBCINI=DIR/odbc.ini QT_QPA_PLATFORM=offscreen window_list_all [--sort COLUMN]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/data_source_connection.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "support/scripted_operator.h"
#include "ui/malloc_arenas.h"
#include "ui/sqlite_statistics.h"
#include "ui/student_list_view.h"
#include "ui/zorl_window.h"

int main(int argc, char** argv) {
    zor::limitMallocArenas();  // as the application does
    zor::turnOffSqliteMemoryStatistics();
    QApplication app(argc, argv);
    zor::prepareLocaleForOdbc();
    zor::Transaction trans;
    if (!zor::connectDataSource(trans)) {
        std::fprintf(stderr, "connect: %s\n", trans.SQLErrText.c_str());
        return 1;
    }
    zor::ScriptedOperator op;
    zor::ZorlWindow window(op, trans);
    window.resize(1000, 800);
    window.show();
    QApplication::processEvents();
    window.listAll();
    QApplication::processEvents();
    std::printf("%zu\n", window.entryView().rows().rowCount());
    if (argc == 3 && std::strcmp(argv[1], "--sort") == 0) {
        auto* list = window.findChild<zor::StudentListView*>("dw_2");
        QElapsedTimer clock;
        clock.start();
        list->sortBy(std::atoi(argv[2]));
        QApplication::processEvents();
        const qint64 ms = clock.elapsed();
        std::ifstream status("/proc/self/status");
        std::string line, rss;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) rss = line.substr(6);
        std::printf("sort %lld ms, resident%s\n", static_cast<long long>(ms), rss.c_str());
    }
    return 0;
}
