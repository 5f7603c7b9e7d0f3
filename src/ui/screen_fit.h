#pragma once
// A window's opening size: its preferred size, no smaller than its layout
// needs, and no larger than the free area of its screen (less the title bar
// and borders a window manager adds), centred in that area. Whatever the
// window gives up in height its stretching parts (the lists) give up.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace zor {

// The size `preferred` takes within `area` for a window framed by `frame`,
// no smaller than `minimum`.
QSize fittedSize(QSize preferred, QSize minimum, const QRect& area, const QMargins& frame);

// Resizes and moves a top-level window that is about to be shown.
void fitToScreen(QWidget& window, QSize preferred);

}  // namespace zor
