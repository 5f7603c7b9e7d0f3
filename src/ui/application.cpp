#include "ui/application.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "ui/about_box.h"
#include "ui/qt_operator.h"
#include "ui/zord_window.h"
#include "ui/zorl_window.h"

namespace zor {

namespace {
// ZOR_SCREENSHOT_DIR (used by tools/screenshot.sh): the program runs without
// anyone at the screen, writes what it would show to standard error, and saves
// pictures of its windows into that folder.
QString screenshotDir() { return qEnvironmentVariable("ZOR_SCREENSHOT_DIR"); }

class UnattendedOperator : public Operator {
  public:
    void message(std::string_view title, std::string_view text) override {
        std::fprintf(stderr, "zor [%.*s] %.*s\n", int(title.size()), title.data(), int(text.size()),
                     text.data());
    }
    bool question(std::string_view title, std::string_view text) override {
        message(title, text);
        return true;
    }
    std::optional<std::string> openFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> saveFileName(std::string_view, std::string_view,
                                            std::string_view) override {
        return std::nullopt;
    }
    bool choosePrinter(PrinterChoice&) override { return false; }
};

void saveScreenshots(QApplication& app, ZorlWindow& zorl, const QString& dir) {
    QTimer::singleShot(800, &zorl, [&app, &zorl, dir] {
        zorl.listAll();  // what "查询全部" shows
        zorl.grab().save(QDir(dir).filePath("zorl.png"));
        zorl.openDepartments();
        QTimer::singleShot(800, &zorl, [&app, &zorl, dir] {
            if (ZordWindow* zord = zorl.departmentWindow())
                zord->grab().save(QDir(dir).filePath("zord.png"));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QDir(dir).filePath("screen.png"));
            app.quit();
        });
    });
}
}  // namespace

Operator& windowOperator() {
    static QtOperator interactive;
    static UnattendedOperator unattended;
    if (!screenshotDir().isEmpty()) return unattended;
    return interactive;
}

int runWindows(QApplication& app, Transaction& sqlca) {
    // The program ends when its last window closes: zorl, or zord if still open.
    QApplication::setQuitOnLastWindowClosed(true);
    ZorlWindow zorl(windowOperator(), sqlca);
    addAboutShortcut(zorl, windowOperator());
    zorl.show();
    if (const QString dir = screenshotDir(); !dir.isEmpty()) saveScreenshots(app, zorl, dir);
    return app.exec();
}

}  // namespace zor
