#pragma once
// "关于 zor": F1 on a window shows the program's version and where its manual
// is. The main window's title stays the system's own "学生信息采集".
#include <string>

class QWidget;

namespace zor {
class Operator;

// The text of the about box.
std::string aboutText();

// F1 anywhere in `window` shows aboutText() through `op`.
void addAboutShortcut(QWidget& window, Operator& op);

}  // namespace zor
