#pragma once
// Long work of a command (reading a workbook, writing many rows) runs on a
// thread of its own while the windows keep painting. Until a progress dialog
// shows, clicks and keys wait; then the dialog stands modal over every window,
// so no other command touches the rows or the connection until the work is
// done. The work changes nothing a widget shows unless that widget has let go
// of it for the while (the rows: ZorlWindow::letGoOfRows); anything else the
// command applies afterwards, on the window's thread.
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

#include "ui/busy_cursor.h"

namespace zor {

// Work shorter than this shows no dialog.
inline constexpr int kProgressAfterMs = 400;

// How long work runs before its dialog shows (kProgressAfterMs). Tests set 0:
// the dialog then shows before the work starts, and what the operator does at
// once (a cancel) is passed on before the work's first look.
inline int& progressAfterMs() {
    static int ms = kProgressAfterMs;
    return ms;
}

// Hands the memory freed by the work (a fetch's copies, the rows replaced) back
// to the system, so that the program's size follows the rows it holds.
inline void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The dialog of work under way. It goes only when the work has ended: Escape
// and the window's close button cancel where a cancel is offered and do
// nothing otherwise, so the window never takes clicks while the work runs.
class WorkDialog : public QProgressDialog {
  public:
    WorkDialog(const QString& label, const QString& cancelText, QWidget* parent)
        : QProgressDialog(label, cancelText, 0, 0, parent) {
        if (cancelText.isEmpty()) setCancelButton(nullptr);
        setWindowModality(Qt::ApplicationModal);
        setAutoClose(false);
        setAutoReset(false);
    }
    void reject() override {
        if (cancelOffered()) cancel();
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (cancelOffered()) cancel();
        event->ignore();
    }

  private:
    // (the cancel button is the dialog's only button; a last step may take it away)
    bool cancelOffered() const { return findChild<QPushButton*>() != nullptr; }
};

// Runs `work` and, every few milliseconds while it runs, `poll(dialog)` (to show
// progress or pass a cancel on). An empty `cancelText` offers no cancel.
// Returns true when the operator pressed the cancel button.
template <typename Work, typename Poll>
bool runInBackground(QWidget* parent, const QString& label, const QString& cancelText, Work&& work,
                     Poll&& poll) {
    const BusyCursor busy;
    std::atomic<bool> finished{false};
    WorkDialog dialog(label, cancelText, parent);
    const int showAfterMs = progressAfterMs();
    dialog.setMinimumDuration(showAfterMs);
    bool shown = showAfterMs <= 0;
    if (shown) {
        dialog.show();
        QCoreApplication::processEvents();
        poll(dialog);
    }
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            returnFreedMemory();
            finished = true;
            // The window goes on at once, not at its next look.
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the work runs here and the window waits.
        work();
        return dialog.wasCanceled();
    }
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (finished || (!shown && clock.elapsed() >= showAfterMs)) {
            loop.quit();
            return;
        }
        poll(dialog);
    });
    timer.start(30);
    if (!shown && !finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        if (!shown) {
            shown = true;
            dialog.show();
        }
        loop.exec();
    }
    worker.join();
    // A cancel counts even when the work ended before the window noticed it.
    return dialog.wasCanceled();
}

// Work with no cancel and nothing to show but that it runs.
template <typename Work>
void runInBackground(QWidget* parent, const QString& label, Work&& work) {
    runInBackground(parent, label, QString(), std::forward<Work>(work), [](QProgressDialog&) {});
}

}  // namespace zor
