#pragma once
// Long work of a command (reading a workbook, writing many rows) runs on a
// thread of its own while the windows keep painting. Until a progress dialog
// shows, clicks and keys wait; then the dialog stands modal over every window,
// so no other command touches the rows or the connection until the work is
// done. The work must not change anything the windows show: the command applies
// its outcome afterwards, on the window's thread.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <system_error>
#include <thread>

#include "ui/busy_cursor.h"

namespace zor {

// Work shorter than this shows no dialog.
inline constexpr int kProgressAfterMs = 400;

// Runs `work` and, every few milliseconds while it runs, `poll(dialog)` (to show
// progress or pass a cancel on). An empty `cancelText` offers no cancel.
// Returns true when the operator pressed the cancel button.
template <typename Work, typename Poll>
bool runInBackground(QWidget* parent, const QString& label, const QString& cancelText, Work&& work,
                     Poll&& poll) {
    const BusyCursor busy;
    std::atomic<bool> finished{false};
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            finished = true;
        });
    } catch (const std::system_error&) {
        // No thread to spare: the work runs here and the window waits.
        work();
        return false;
    }
    QProgressDialog dialog(label, cancelText, 0, 0, parent);
    if (cancelText.isEmpty()) dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(kProgressAfterMs);
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (finished || (!shown && clock.elapsed() >= kProgressAfterMs)) {
            loop.quit();
            return;
        }
        poll(dialog);
    });
    timer.start(30);
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        shown = true;
        dialog.show();
        loop.exec();
    }
    worker.join();
    // A cancel counts even when the work ended before the window noticed it.
    return dialog.wasCanceled();
}

}  // namespace zor
