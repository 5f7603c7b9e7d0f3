// The main window's "查询全部" as a process of its own, on the data source zor
// of the working directory (as zor-cli dump reads it): opens the window on the
// offscreen platform, lists every student and says how many it shows, so that
// bench/million.sh measures the window's time and peak memory beside dump's.
//   cd DIR && ODBCINI=DIR/odbc.ini QT_QPA_PLATFORM=offscreen window_list_all
#include <QApplication>
#include <cstdio>

#include "app/data_source_connection.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "support/scripted_operator.h"
#include "ui/malloc_arenas.h"
#include "ui/sqlite_statistics.h"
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
    return 0;
}
