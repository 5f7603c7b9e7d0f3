// What the work's dialog (as the commands make it) shows of the rows a read or a write reports, and
// the cancel passed back to the work.
#include "ui/shared_progress.h"

#include <gtest/gtest.h>

#include "ui/background_work.h"

#include <QPushButton>
#include <QTest>
#include <optional>
#include <vector>

namespace zor {
namespace {

TEST(SharedProgress, TheDialogFollowsTheRowsDoneAndItsLastStepTakesNoCancel) {
    struct Report {
        std::size_t done, total;
    };
    struct Shown {
        int value, maximum;
        bool cancelOffered;
        QString label;
        bool operator==(const Shown&) const = default;
    };
    // An empty lastStep means the work announces no closing step.
    struct Case {
        const char* name;
        QString lastStep;
        std::vector<Report> reports;
        Shown shown;
    };
    const QString working = QStringLiteral("正在导出文件…"),
                  closing = QStringLiteral("正在写入文件…");
    // Value -1 with maximum 0 is expected while no count is shown: before the first report and
    // during the last step. A report of 12 out of 10 is held at 10 of 10. With a last step, 5000
    // of 5000 switches the label and withdraws the cancel, and a later 5000 of 9000 does not bring
    // the count back.
    const std::vector<Case> cases{
        {"nothing yet", closing, {}, {-1, 0, true, working}},
        {"midway", closing, {{4096, 10000}}, {4096, 10000, true, working}},
        {"a report past the total", {}, {{12, 10}}, {10, 10, true, working}},
        {"every row, no last step", {}, {{4096, 5000}, {5000, 5000}}, {5000, 5000, true, working}},
        {"every row, then the last step", closing, {{5000, 5000}}, {-1, 0, false, closing}},
        {"the last step stays", closing, {{5000, 5000}, {5000, 9000}}, {-1, 0, false, closing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDialog dialog(working, QStringLiteral("取消"), nullptr);
        SharedProgress progress(c.lastStep);
        for (const Report& r : c.reports) {
            // A report returns whether the work should go on; poll then carries it to the dialog.
            EXPECT_TRUE(progress.progress(r.done, r.total));
            progress.poll(dialog);
        }
        const auto* cancel = dialog.findChild<QPushButton*>();
        // Taken before the key press below, since a cancel could change the values compared.
        const Shown shown{dialog.value(), dialog.maximum(), cancel != nullptr, dialog.labelText()};
        // Escape cancels only while the cancel is offered.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.wasCanceled(), c.shown.cancelOffered);
        EXPECT_EQ(shown.value, c.shown.value);
        EXPECT_EQ(shown.maximum, c.shown.maximum);
        EXPECT_EQ(shown.cancelOffered, c.shown.cancelOffered);
        EXPECT_EQ(shown.label, c.shown.label);
    }
}

TEST(SharedProgress, ACancelReachesTheWorkAtItsNextReport) {
    WorkDialog dialog(QStringLiteral("正在导出文件…"), QStringLiteral("取消"), nullptr);
    SharedProgress progress(QStringLiteral("正在写入文件…"));
    EXPECT_TRUE(progress.progress(10, 100));
    progress.poll(dialog);
    dialog.cancel();
    // The dialog is already cancelled, but only poll passes that on, so this report still returns
    // true.
    EXPECT_TRUE(progress.progress(20, 100));  // not polled yet
    progress.poll(dialog);
    // The cancel holds even for a report that completes the rows, 100 of 100.
    EXPECT_FALSE(progress.progress(100, 100));
    // Cancelled at the end: no last step is announced.
    progress.poll(dialog);
    EXPECT_NE(dialog.labelText(), QStringLiteral("正在写入文件…"));
}

}  // namespace
}  // namespace zor
