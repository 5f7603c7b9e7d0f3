#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace zor {

namespace {
// Before a window is first shown its frame is unknown; a title bar and thin
// borders of a common desktop.
constexpr QMargins kUsualFrame(4, 30, 4, 4);
}  // namespace

QSize fittedSize(QSize preferred, QSize minimum, const QRect& area, const QMargins& frame) {
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    return preferred.expandedTo(minimum).boundedTo(room).expandedTo(minimum);
}

void fitToScreen(QWidget& window, QSize preferred) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(preferred.expandedTo(window.minimumSizeHint()));
        return;
    }
    const QRect area = screen->availableGeometry();
    QMargins frame = kUsualFrame;
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull())
        frame = handle->frameMargins();
    window.resize(fittedSize(preferred, window.minimumSizeHint(), area, frame));
    // move() places the frame's corner.
    const QSize outer = window.size().grownBy(frame);
    window.move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

}  // namespace zor
