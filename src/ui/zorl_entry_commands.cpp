// "插入", "清屏", "查询全部" and "保存" of the main window, and the checks of
// a field as the operator leaves it.
#include <QGroupBox>
#include <QPushButton>

#include "app/operator.h"
#include "data/schema.h"
#include "data/student_save.h"
#include "data/transaction.h"
#include "ui/background_work.h"
#include "ui/busy_cursor.h"
#include "ui/entry_form.h"
#include "ui/failure_message.h"
#include "ui/student_list_view.h"
#include "ui/zorl_window.h"
#include "validation/entry_checks.h"

namespace zor {

void ZorlWindow::insertRow() {
    const std::size_t row = dw1_.rows().insertRow();
    i_row = long(row) + 1;
    setDefaults(row);
    dw_1->scrollToRow(i_row);
    dw_2->scrollToRow(i_row);
}

void ZorlWindow::clearScreen() {
    dw4_.rows().reset();
    dw1_.rows().reset();
    dw1_.rows().insertRow();
    setDefaults(0);
    cb_2->setEnabled(true);
    cb_8->setEnabled(true);
    // The identity number moves to the front: the operator types it first.
    static constexpr std::array<std::pair<int, int>, 9> kTabs{{
        {col::kShenfenzheng, 10},
        {col::kXingming, 20},
        {col::kXingbie, 30},
        {col::kChusheng, 40},
        {col::kRuxue, 50},
        {col::kBiye, 60},
        {col::kZhuzhi, 80},
        {col::kHukou, 90},
        {col::kDibao, 110},
    }};
    for (const auto& [column, tab] : kTabs) dw_1->setTabPosition(column, tab);
    cb_3->setEnabled(false);
    dw_1->focusFirstField();
}

void ZorlWindow::listAll() {
    // The read runs off the window's thread; the rows are replaced here after it.
    std::vector<PackedRow> fetched;
    long count = -1;
    runInBackground(
        this, QStringLiteral("正在读取学生信息…"), QString(),
        [&] { count = dw1_.fetch({}, fetched); }, [](QProgressDialog&) {});
    if (count < 0)
        dw1_.rows().reset();
    else
        dw1_.rows().replaceWithFetched(std::move(fetched));
    // The message box comes without the busy cursor.
    if (count < 0) op_.message("", withReason("读取学生信息失败"));
    l_s.assign(1, '2');  // "2"
}

void ZorlWindow::save() {
    // The text still being typed counts: the required-field check must see it.
    if (!dw_1->acceptText()) return;
    if (const auto fault = requiredFieldMessage(viewD3(), dw1_.rows())) {
        op_.message("", *fault);
        return;
    }
    StoreResult stored;
    runInBackground(
        this, QStringLiteral("正在保存…"), QString(),
        [&] { stored = writeEntryRows(dw1_, trans_); }, [](QProgressDialog&) {});
    if (stored.ok) dw1_.rows().acceptUpdate();
    op_.message("",
                stored.ok ? std::string("保存成功") : zor::withReason("保存失败", stored.reason));
    cb_3->setEnabled(false);
}

void ZorlWindow::enableSaveAfterCheck() {
    gb_2->setTitle(QStringLiteral("正确学生信息"));
    cb_3->setEnabled(true);
}

void ZorlWindow::checkEnteredField(int column, const QString& text) {
    const std::size_t row = dw1_.currentRow;
    if (row >= dw1_.rows().rowCount()) return;
    const std::string typed = text.toStdString();
    const Column& c = studentTable().columns[std::size_t(column)];
    const TextView entered = (c.type == ColumnType::DateTime && typed.empty())
                                 ? TextView{}
                                 : TextView(std::string_view(typed));
    const EntryCheckResult result = zor::checkEnteredField(c.name, entered);
    for (const std::string& m : result.messages) op_.message("", m);
    applyEnteredField(dw1_.rows(), row, column, entered, result);
}

}  // namespace zor
