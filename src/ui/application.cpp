#include "ui/application.h"

#include <QApplication>

#include "ui/qt_operator.h"
#include "ui/zorl_window.h"

namespace zor {

Operator& windowOperator() {
    static QtOperator op;
    return op;
}

int runWindows(QApplication& app, Transaction& sqlca) {
    // The program ends when its last window closes: zorl, or zord if still open.
    QApplication::setQuitOnLastWindowClosed(true);
    ZorlWindow zorl(windowOperator(), sqlca);
    zorl.show();
    return app.exec();
}

}  // namespace zor
