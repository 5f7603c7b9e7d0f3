#pragma once
// Long work of a command (reading a workbook, writing many rows) runs on a
// thread of its own while the windows keep painting. Until a progress dialog
// shows, clicks and keys wait; then the dialog stands modal over every window,
// so no other command touches the rows or the connection until the work is
// done. The work changes nothing a widget shows unless that widget has let go
// of it for the while (the rows: ZorlWindow::letGoOfRows); anything else the
// command applies afterwards, on the window's thread. What the work throws
// (out of memory, above all) comes back to the window's thread as the
// operator's words, for the command to report; the program goes on.
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "parallel/side_task.h"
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

// Tests set a failure here for the next work to throw as it starts (as out of
// memory would), to see the window report it and go on.
inline std::exception_ptr& nextWorkFailure() {
    static std::exception_ptr failure;
    return failure;
}

// How work in the background ended.
struct WorkEnd {
    bool cancelled = false;  // the operator pressed the cancel button
    std::string failure;     // the operator's words for what stopped the work; empty when none
    bool failed() const { return !failure.empty(); }
};

// The operator's words for what a work threw.
inline std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "内存不足";
    } catch (const std::exception& e) {
        return std::string("意外错误（") + e.what() + "）";
    } catch (...) {
        return "意外错误";
    }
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
template <typename Work, typename Poll>
[[nodiscard]] WorkEnd runInBackground(QWidget* parent, const QString& label,
                                      const QString& cancelText, Work&& work, Poll&& poll) {
    const BusyCursor busy;
    WorkDialog dialog(label, cancelText, parent);
    const int showAfterMs = progressAfterMs();
    dialog.setMinimumDuration(showAfterMs);
    bool shown = showAfterMs <= 0;
    if (shown) {
        dialog.show();
        QCoreApplication::processEvents();
        poll(dialog);
    }
    WorkEnd end;
    auto ended = [&](std::exception_ptr failure) {
        if (failure) end.failure = failureText(failure);
        // A cancel counts even when the work ended before the window noticed it.
        end.cancelled = dialog.wasCanceled();
        return end;
    };
    auto run = [&work, injected = std::exchange(nextWorkFailure(), nullptr)] {
        if (injected) std::rethrow_exception(injected);
        work();
        returnFreedMemory();
    };
    QEventLoop loop;
    std::optional<SideTask> worker;
    try {
        worker.emplace(run, [&loop] {
            // The window goes on at once, not at its next look.
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the work runs here and the window waits.
        try {
            run();
        } catch (...) {
            return ended(std::current_exception());
        }
        return ended(nullptr);
    }
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (worker->done() || (!shown && clock.elapsed() >= showAfterMs)) {
            loop.quit();
            return;
        }
        poll(dialog);
    });
    timer.start(30);
    if (!shown && !worker->done()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!worker->done()) {
        if (!shown) {
            shown = true;
            dialog.show();
        }
        loop.exec();
    }
    try {
        worker->join();
    } catch (...) {
        return ended(std::current_exception());
    }
    return ended(nullptr);
}

// Work with no cancel and nothing to show but that it runs.
template <typename Work>
[[nodiscard]] WorkEnd runInBackground(QWidget* parent, const QString& label, Work&& work) {
    return runInBackground(parent, label, QString(), std::forward<Work>(work),
                           [](QProgressDialog&) {});
}

}  // namespace zor
