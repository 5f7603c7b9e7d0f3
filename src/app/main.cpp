// zor: the student information collection program.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "app/connlocaldb.h"
#include "data/transaction.h"
#include "ui/application.h"

namespace {
// A non-empty QT_QPA_PLATFORM settles it alone, so a run with "offscreen" passes without DISPLAY.
// Variables set to an empty string count as unset.
bool displayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}
}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed: Qt aborts the process when no platform plugin
    // can start, and this message would not appear.
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "zor: 没有可用的显示器 (no display: DISPLAY is not set).\n"
                     "在没有图形界面的机器上可用 Xvfb 运行 (run it under Xvfb):\n"
                     "  xvfb-run -a ./build/zor\n");
        return 2;
    }
    zor::prepareLocaleForOdbc();
    QApplication app(argc, argv);
    QApplication::setApplicationName("zor");
    zor::Transaction& sqlca = zor::SQLCA();
    // The windows open only on a connected sqlca; a failed connection exits with 1, a missing
    // display with 2.
    if (zor::connlocaldb(sqlca, zor::windowOperator()) != 0) return 1;
    return zor::runWindows(app, sqlca);
}
