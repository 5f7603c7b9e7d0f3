// The main window's layout as the operator left it, per user (QSettings):
// size and place, the share of the two lists, the lists' column widths.
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

#include "ui/student_list_view.h"
#include "ui/zorl_window.h"

namespace zor {

namespace {
QSettings layoutSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zor"),
                     QStringLiteral("layout"));
}

// A place fits when one screen's free area holds all of it: a window saved on
// a screen since taken away, or larger than this one, opens as at first.
bool fitsAScreen(const QRect& place) {
    if (!place.isValid()) return false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(place)) return true;
    return false;
}

QList<int> toWidths(const QVariant& value) {
    QList<int> widths;
    for (const QVariant& v : value.toList()) widths << v.toInt();
    return widths;
}

QVariantList fromWidths(const QList<int>& widths) {
    QVariantList list;
    for (int w : widths) list << w;
    return list;
}
}  // namespace

void ZorlWindow::restoreLayout() {
    QSettings settings = layoutSettings();
    settings.beginGroup(QStringLiteral("zorl"));
    if (const QRect place = settings.value(QStringLiteral("geometry")).toRect(); fitsAScreen(place))
        setGeometry(place);
    if (settings.value(QStringLiteral("maximized")).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
    if (settings.contains(QStringLiteral("splitter")))
        splitter_->restoreState(settings.value(QStringLiteral("splitter")).toByteArray());
    if (settings.contains(QStringLiteral("dw_2")))
        studentList_->setColumnWidths(toWidths(settings.value(QStringLiteral("dw_2"))));
    if (settings.contains(QStringLiteral("dw_4")))
        errorList_->setColumnWidths(toWidths(settings.value(QStringLiteral("dw_4"))));
}

void ZorlWindow::saveLayout() const {
    QSettings settings = layoutSettings();
    settings.beginGroup(QStringLiteral("zorl"));
    // A maximized window keeps the place it had before, to come back to.
    settings.setValue(QStringLiteral("geometry"), isMaximized() ? normalGeometry() : geometry());
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    settings.setValue(QStringLiteral("splitter"), splitter_->saveState());
    // Widths the lists fitted themselves are fitted again to the rows of the next run.
    for (const auto& [key, list] : {std::pair{QStringLiteral("dw_2"), studentList_},
                                    std::pair{QStringLiteral("dw_4"), errorList_}}) {
        if (const QList<int> widths = list->columnWidths(); widths.isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, fromWidths(widths));
    }
}

}  // namespace zor
