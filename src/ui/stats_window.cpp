/*
 * Lets the operator choose one or two grouping columns, has the students counted, and shows the
 * result as a table and a chart. A changed choice runs recount, which counts in the background and
 * replaces counts_ after a success. The table, chart, export, print and preview are then made from
 * counts_ and not from the lists, so they agree with each other even when a later count fails.
 */
#include "ui/stats_window.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "app/operator.h"
#include "data/store/transaction.h"
#include "exchange/print_layout.h"
#include "exchange/workbook_writer.h"
#include "ui/background_work.h"
#include "ui/failure_message.h"
#include "ui/print_stats.h"
#include "ui/print_students.h"
#include "ui/printer_choice.h"
#include "ui/stats_chart.h"
#include "ui/window_font.h"

namespace zor {

namespace {

// A string_view need not end in a zero byte, so its length is passed along.
QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The column is an unchecked index into kStudentColumns; the -1 of the "no second grouping" entry
// must not come here.
QString columnName(int column) {
    return fromUtf8(kStudentColumns[static_cast<std::size_t>(column)].name);
}

constexpr std::string_view kNoSecondGrouping = "（不分）";

}  // namespace

// The operator and the transaction are kept as references, so both must outlive the window.
StatsWindow::StatsWindow(Operator& op, Transaction& trans, QWidget* parent)
    : QDialog(parent), op_(op), trans_(trans) {
    setObjectName("stats");
    setWindowTitle(QStringLiteral("统计"));
    setFont(windowFont());

    first_ = new QComboBox(this);
    first_->setObjectName("by");
    second_ = new QComboBox(this);
    second_->setObjectName("thenBy");
    // The entry's data of -1 is no column index; chosenGroupings takes a negative value as no
    // second grouping.
    second_->addItem(fromUtf8(kNoSecondGrouping), -1);
    for (const int c : kCountableColumns) {
        first_->addItem(columnName(c), c);
        second_->addItem(columnName(c), c);
    }
    auto* firstLabel = new QLabel(QStringLiteral("按(&B)"), this);
    firstLabel->setBuddy(first_);
    auto* secondLabel = new QLabel(QStringLiteral("再按(&N)"), this);
    secondLabel->setBuddy(second_);

    table_ = new QTableWidget(this);
    table_->setObjectName("counts");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->hide();
    table_->setAccessibleName(QStringLiteral("统计表"));

    chartView_ = new QChartView(this);
    chartView_->setObjectName("chart");
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(420, 300);
    chartView_->setFocusPolicy(Qt::NoFocus);
    chartView_->setAccessibleName(QStringLiteral("统计图"));

    exportButton_ = new QPushButton(QStringLiteral("导出(&E)"), this);
    exportButton_->setObjectName("export");
    printButton_ = new QPushButton(QStringLiteral("打印(&P)"), this);
    printButton_->setObjectName("print");
    auto* closeButton = new QPushButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName("close");
    // Push buttons in a QDialog are auto-default, so Enter pressed in one of the lists could
    // otherwise set off an export or a print.
    for (QPushButton* b : {exportButton_, printButton_, closeButton}) b->setAutoDefault(false);
    // Nothing to export or print until the store has counted.
    exportButton_->setEnabled(false);
    printButton_->setEnabled(false);

    auto* choice = new QHBoxLayout;
    choice->addWidget(firstLabel);
    choice->addWidget(first_);
    choice->addSpacing(16);
    choice->addWidget(secondLabel);
    choice->addWidget(second_);
    choice->addStretch(1);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(table_);
    splitter->addWidget(chartView_);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportButton_);
    buttons->addWidget(printButton_);
    buttons->addWidget(closeButton);
    auto* main = new QVBoxLayout(this);
    main->addLayout(choice);
    main->addWidget(splitter, 1);
    main->addLayout(buttons);
    resize(960, 560);

    // Connected after the lists are filled: the first item added to an empty combo box changes its
    // current index and would start a count before the table and chart exist.
    connect(first_, &QComboBox::currentIndexChanged, this, &StatsWindow::recount);
    connect(second_, &QComboBox::currentIndexChanged, this, &StatsWindow::recount);
    connect(exportButton_, &QPushButton::clicked, this, &StatsWindow::exportTable);
    connect(printButton_, &QPushButton::clicked, this, &StatsWindow::printTable);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    first_->setFocus();
    recount();
}

StatsWindow::~StatsWindow() = default;

// Columns 3 and 5 give {3, 5}; 3 and 3, or 3 and -1, give {3}. The first list has no -1 entry, so
// the front is a real column.
std::vector<int> StatsWindow::chosenGroupings() const {
    std::vector<int> by{first_->currentData().toInt()};
    const int then = second_->currentData().toInt();
    if (then >= 0 && then != by.front()) by.push_back(then);
    return by;
}

// Counts into a local and moves it to counts_ after both checks, so a failed count cannot leave
// half a result behind. The work writes to locals by reference, so it must have ended before this
// method returns.
void StatsWindow::recount() {
    const std::vector<int> by = chosenGroupings();
    StudentCounts counts;
    bool counted = false;
    // The store counts; a large one may take a moment, so the window keeps painting.
    const WorkEnd end = runInBackground(this, QStringLiteral("正在统计…"),
                                        [&] { counted = countStudents(trans_, by, counts); });
    // After a failure the table and chart still show the last counts, if
    // any, and only those are exported or printed.
    if (end.failed()) {
        op_.failure("", "统计失败：" + end.failure, {});
        return;
    }
    // Here the work ran to its end but countStudents reported failure, so the reason is sought
    // from the transaction.
    if (!counted) {
        reportReadFailure(op_, "统计失败", trans_);
        return;
    }
    counts_ = std::move(counts);
    exportButton_->setEnabled(true);
    printButton_->setEnabled(true);
    showCounts();
}

// Rebuilds the table and the chart from counts_. The grid needs at least one row, since its first
// row sets the number of columns.
void StatsWindow::showCounts() {
    const auto grid = counts_.grid();
    table_->clear();
    table_->setRowCount(static_cast<int>(grid.size()));
    table_->setColumnCount(static_cast<int>(grid.front().size()));
    for (std::size_t r = 0; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            auto* item = new QTableWidgetItem(fromUtf8(grid[r][c]));
            const bool label = r == 0 || c == 0;
            item->setTextAlignment(label ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
            // Bold marks the labels, the last row and, with two groupings, the last column. In a
            // grid of 5 rows and 4 columns those are rows 0 and 4 and columns 0 and 3; with one
            // grouping the last column's counts stay plain.
            if (label || r + 1 == grid.size() ||
                (counts_.by.size() > 1 && c + 1 == grid[r].size())) {
                QFont bold = table_->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    table_->resizeColumnsToContents();
    // The old chart is fetched before the swap, as chart() would return the new one afterwards,
    // and deleted once the view no longer uses it.
    QChart* old = chartView_->chart();
    chartView_->setChart(makeCountChart(counts_));
    delete old;  // the view gives up a chart it is handed a new one for
}

void StatsWindow::exportTable() {
    const auto path = op_.saveFileName("保存文件", "Microsoft Office Excel 工作薄(*.xlsx)", "xlsx");
    if (!path) return;
    std::error_code ec;
    // The path is UTF-8, hence u8path. With the error code, exists reports trouble as false
    // instead of throwing.
    const bool existed = std::filesystem::exists(std::filesystem::u8path(*path), ec);
    if (existed && !op_.question("", *path + "已经存在,是否覆盖?")) return;
    const PrintHeading h = heading();
    // An empty string means the export succeeded; otherwise it holds the reason shown to the
    // operator.
    const std::string error = exportCountTable(h.title, h.date, counts_.grid(), *path);
    if (!error.empty())
        op_.message("", "导出失败：" + error);
    else if (existed)
        op_.message("", "文件导出成功!");
}

// The title comes from the counts on show, while the date is that of the call and not of the
// count.
PrintHeading StatsWindow::heading() const {
    return {counts_.title(),
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()};
}

void StatsWindow::printTable() {
    switch (op_.printQuestion("提示", "是否确认打印!")) {
        case Operator::PrintAnswer::No:
            return;
        case Operator::PrintAnswer::Preview:
            preview();
            return;
        case Operator::PrintAnswer::Yes:
            break;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The printer is prepared before its settings are read into the choice, so the operator starts
    // from the prepared ones. Declining in choosePrinter ends here with nothing printed.
    prepareStudentListPrinter(printer);
    printer.setDocName(fromUtf8(counts_.title()));
    PrinterChoice choice = printerChoiceOf(printer);
    if (!op_.choosePrinter(choice)) return;
    applyPrinterChoice(choice, printer);
    printStudentCounts(counts_, printer, heading());
}

void StatsWindow::preview() {
    // Declared before the dialog, which keeps a pointer to it, and so destroyed after it.
    QPrinter printer(QPrinter::HighResolution);
    prepareStudentListPrinter(printer);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    const PrintHeading h = heading();
    // The dialog may ask for painting repeatedly, for instance after a change of page setup. The
    // heading is taken once so that repaints carry the same date, and its reference stays valid
    // because exec returns only when the dialog closes.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this, &h](QPrinter* p) { printStudentCounts(counts_, *p, h); });
    dialog.exec();
}

}  // namespace zor
