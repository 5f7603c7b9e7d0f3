/*
 * Turns student counts into a Qt chart, with plain bars for one grouping and stacked bars for two.
 * Columns of the cells become bar sets, row labels become the categories along the bottom, and the
 * value axis is scaled to the tallest bar or stack.
 */
#include "ui/stats_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

#include "data/store/student_stats.h"
#include "ui/print_students.h"

namespace zor {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

// Beyond this many groups, or groups this wide, the labels turn aslant so that each shows whole.
constexpr int kUprightGroups = 8;
// Measured on the longest label: six characters stay upright, seven turn the labels, and so do
// nine groups.
constexpr int kUprightLabelChars = 6;
constexpr std::int64_t kTickedOneByOne = 10;

}  // namespace

QChart* makeCountChart(const StudentCounts& counts) {
    auto* chart = new QChart;
    const QFont font = printedFont(9, false);
    chart->setFont(font);
    chart->setTitleFont(printedFont(10, true));
    chart->setTitle(fromUtf8(counts.title()));
    chart->setAnimationOptions(QChart::NoAnimation);

    const bool stacked = counts.by.size() > 1;
    QAbstractBarSeries* series = stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                                         : static_cast<QAbstractBarSeries*>(new QBarSeries);
    // The cells are indexed by row, then column, while a bar set holds one column across the rows.
    // Its values go in rowLabels order, which is what matches them to the categories below.
    for (std::size_t c = 0; c < counts.columnLabels.size(); ++c) {
        auto* set = new QBarSet(fromUtf8(counts.columnLabels[c]));
        for (std::size_t r = 0; r < counts.rowLabels.size(); ++r)
            *set << static_cast<qreal>(counts.cells[r][c]);
        series->append(set);
    }
    // Series and axis must both belong to the chart before attachAxis can join them.
    chart->addSeries(series);

    auto* groups = new QBarCategoryAxis;
    QStringList categories;
    int widest = 0;
    for (const std::string& label : counts.rowLabels) {
        categories << fromUtf8(label);
        widest = std::max(widest, static_cast<int>(categories.back().size()));
    }
    groups->append(categories);
    groups->setLabelsFont(font);
    groups->setTruncateLabels(false);
    if (categories.size() > kUprightGroups || widest > kUprightLabelChars)
        groups->setLabelsAngle(-45);
    groups->setTitleText(
        fromUtf8(std::string(kStudentColumns[static_cast<std::size_t>(counts.by.front())].name)));
    chart->addAxis(groups, Qt::AlignBottom);
    series->attachAxis(groups);

    auto* numbers = new QValueAxis;
    numbers->setLabelFormat(QStringLiteral("%d"));
    numbers->setLabelsFont(font);
    numbers->setTruncateLabels(false);
    // A stack is as high as its row's sum: parts of 3 and 4 need an axis up to 7, not 4.
    std::int64_t highest = 0;
    if (stacked)
        for (const std::int64_t n : counts.rowTotals) highest = std::max(highest, n);
    else
        for (const auto& row : counts.cells) highest = std::max(highest, row.front());
    // Whole numbers only on the axis: a tick a student for a few, round steps beyond.
    highest = std::max<std::int64_t>(highest, 1);
    numbers->setRange(0, static_cast<qreal>(highest));
    // A highest count of 7 gives 8 ticks, 0 to 7. Above 10 applyNiceNumbers sets the ticks and may
    // raise the upper end.
    if (highest <= kTickedOneByOne)
        numbers->setTickCount(static_cast<int>(highest) + 1);
    else
        numbers->applyNiceNumbers();
    numbers->setTitleText(fromUtf8(std::string(kCountLabel)));
    chart->addAxis(numbers, Qt::AlignLeft);
    series->attachAxis(numbers);

    chart->legend()->setVisible(stacked);
    chart->legend()->setFont(font);
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

}  // namespace zor
