#pragma once
// The window part of the program: opens the main window zorl and runs until
// the last window closes.
class QApplication;

namespace zor {
class Operator;
class Transaction;

// The operator of the window program: real message boxes and file dialogs.
Operator& windowOperator();

int runWindows(QApplication& app, Transaction& sqlca);
}  // namespace zor
