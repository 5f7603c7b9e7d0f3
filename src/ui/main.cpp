// zor: the student information collection program.
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/connlocaldb.h"
#include "app/data_folder.h"
#include "app/operator.h"
#include "app/start_options.h"
#include "app/version.h"
#include "data/store/driver_logs.h"
#include "data/store/transaction.h"
#include "ui/application.h"
#include "ui/malloc_arenas.h"
#include "ui/qt_translations.h"
#include "ui/sqlite_statistics.h"

namespace {
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt aborts when its platform finds no display; say so in words instead. A
// platform such as offscreen or vnc needs none, xcb and wayland need theirs.
bool displayAvailable() {
    const std::string_view platform =
        isSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    if (platform.starts_with("xcb")) return isSet("DISPLAY");
    if (platform.starts_with("wayland")) return isSet("WAYLAND_DISPLAY");
    if (!platform.empty()) return true;
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}
}  // namespace

int main(int argc, char** argv) {
    // Before the driver manager first reads its settings, which it then keeps.
    zor::keepDriverLogsOff();
    const zor::StartOptions options = zor::readStartOptions(argc, argv);
    if (options.version || options.help) {
        const std::string text =
            options.help ? zor::startUsage() : "zor " + std::string(zor::kVersion) + "\n";
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    zor::limitMallocArenas();
    zor::turnOffSqliteMemoryStatistics();
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "zor: 没有可用的显示器 (no display: DISPLAY is not set).\n"
                     "在没有图形界面的机器上可用 Xvfb 运行 (run it under Xvfb):\n"
                     "  xvfb-run -a zor\n");
        return 2;
    }
    zor::prepareLocaleForOdbc();
    QApplication app(argc, argv);
    QApplication::setApplicationName("zor");
    QApplication::setApplicationVersion(QString::fromUtf8(zor::kVersion));
    // The installed icon of the hicolor theme, for the task bar.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zor")));
    zor::installQtTranslations(app, zor::dialogLocale());
    // The menu entry starts zor in the operator's own data folder.
    if (std::string reason;
        options.dataFolder && !zor::enterDataFolder(zor::operatorDataFolder(), reason)) {
        zor::windowOperator().message("提示", reason + "。程序无法启动!");
        return 1;
    }
    zor::Transaction& sqlca = zor::SQLCA();
    if (zor::connlocaldb(sqlca, zor::windowOperator()) != 0) return 1;
    return zor::runWindows(app, sqlca);
}
