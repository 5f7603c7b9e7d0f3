#pragma once
// The progress of a read or a write running off the window's thread: the work
// reports rows done into it, the window's poll shows them in the work's dialog
// and passes the operator's cancel back.
#include <QProgressDialog>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

#include "exchange/workbook_reader.h"

namespace zor {

class SharedProgress : public ImportProgress {
  public:
    // `lastStepText`, when given, is what the dialog says once every row is
    // done and the work's last step (closing a file) runs, which no cancel can
    // stop: the cancel goes and the bar turns busy.
    explicit SharedProgress(QString lastStepText = {}) : lastStepText_(std::move(lastStepText)) {}

    bool progress(std::size_t done, std::size_t total) override {
        done_ = done;
        total_ = total;
        return !cancel_;
    }

    void poll(QProgressDialog& dialog) {
        if (dialog.wasCanceled()) cancel_ = true;
        if (lastStepShown_) return;
        const std::size_t total = total_, done = std::min<std::size_t>(done_, total);
        if (total == 0) return;
        if (done == total && !lastStepText_.isEmpty() && !cancel_) {
            lastStepShown_ = true;
            dialog.setLabelText(lastStepText_);
            dialog.setCancelButton(nullptr);
            dialog.setRange(0, 0);
            return;
        }
        dialog.setMaximum(int(std::min<std::size_t>(total, 1u << 30)));
        dialog.setValue(int(std::min<std::size_t>(done, 1u << 30)));
    }

  private:
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> cancel_{false};
    QString lastStepText_;
    bool lastStepShown_ = false;
};

}  // namespace zor
