/*
 * Puts the version into a fixed text and passes it to the operator when F1 is pressed.
 */
#include "ui/about_box.h"

#include <QShortcut>
#include <QWidget>

#include "app/operator.h"
#include "app/version.h"

namespace zor {

std::string aboutText() {
    return "学生信息采集 zor " + std::string(kVersion) +
           "\n\n命令行程序 zor-cli 的用法见 man zor-cli，本程序的用法见 man zor。";
}

void addAboutShortcut(QWidget& window, Operator& op) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    shortcut->setContext(Qt::WindowShortcut);
    // op is held by reference and must outlive the window, whose end also ends this connection.
    QObject::connect(shortcut, &QShortcut::activated, &window,
                     [&op] { op.message("关于 zor", aboutText()); });
}

}  // namespace zor
