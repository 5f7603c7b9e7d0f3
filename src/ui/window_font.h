#pragma once
// The windows' font: 宋体 9 point where it is installed, otherwise a Chinese
// font of the system at the same size.
#include <QFont>

namespace zor {
QFont windowFont();
}
