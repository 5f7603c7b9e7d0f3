/*
 * Builds a 9 point font that names SimSun first and then fallback families Qt tries when it is
 * absent.
 */
#include "ui/window_font.h"

#include <QStringList>

namespace zor {

QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Serif CJK SC")});
    font.setPointSize(9);
    return font;
}

}  // namespace zor
