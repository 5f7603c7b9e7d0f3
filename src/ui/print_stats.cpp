/*
 * Prints the student counts as a table followed by a chart, and returns the number of pages. The
 * font size and column widths are settled first, because the rows on all pages share them. top_ is
 * the running position down the page: starting a page sets it below the heading, each row moves it
 * on, and the chart takes what is left. Positions and sizes are in the device's own units.
 */
#include "ui/print_stats.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/store/student_stats.h"
#include "exchange/print_layout.h"
#include "ui/print_students.h"
#include "ui/stats_chart.h"

namespace zor {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

// The chart is laid out at this size (in the window's pixels) and scaled onto
// the paper, so that its labels keep the proportions they have on screen.
constexpr QSizeF kChartLayoutSize{960, 540};
// The least height worth giving the chart below the table, as a share of the page.
constexpr double kChartMinShare = 0.4;

class CountsPainter {
  public:
    CountsPainter(QPainter& painter, QPagedPaintDevice& device, const PrintHeading& heading)
        : painter_(painter),
          device_(device),
          heading_(heading),
          width_(device.width()),
          height_(device.height()) {}

    int print(const StudentCounts& counts) {
        const auto grid = counts.grid();
        // Has to come before the first row, which needs widths_, padding_ and lineHeight_.
        fitTable(grid);
        startPage();
        paintRow(grid.front(), true, false);
        for (std::size_t r = 1; r < grid.size(); ++r) {
            // A row that would cross the bottom edge moves to a new page, under a repeated header
            // row.
            if (top_ + lineHeight_ > height_) {
                newPage();
                paintRow(grid.front(), true, false);
            }
            // The last row of the grid is taken as the totals and set in bold.
            paintRow(grid[r], false, r + 1 == grid.size());
        }
        top_ += lineHeight_;
        // On a page 1000 high, top_ at 650 leaves 350, less than the 400 wanted, so the chart gets
        // a new page; at 600 it stays below the table.
        if (height_ - top_ < height_ * kChartMinShare) newPage();
        paintChart(counts, QRectF(0, top_, width_, height_ - top_));
        return pages_;
    }

  private:
    // Column widths for the widest text of each; a table wider than the page
    // is set smaller until it fits (or reaches the smallest legible size).
    void fitTable(const std::vector<std::vector<std::string>>& grid) {
        for (pointSize_ = kPrintPointSize;; pointSize_ -= 0.5) {
            // Measured in bold, the face of the header, the totals and the first column, and
            // against the device, whose resolution differs from the screen's.
            const QFontMetricsF bold(printedFont(pointSize_, true), &device_);
            padding_ = bold.averageCharWidth();
            // The first row sets the number of columns, so the grid must not be empty and no row
            // may be longer than it.
            widths_.assign(grid.front().size(), 0);
            for (const auto& row : grid)
                for (std::size_t c = 0; c < row.size(); ++c)
                    widths_[c] = std::max(widths_[c],
                                          bold.horizontalAdvance(fromUtf8(row[c])) + 2 * padding_);
            lineHeight_ = bold.height() * 1.5;
            double total = 0;
            for (const double w : widths_) total += w;
            // At the smallest size the loop ends even if the table is still wider than the page.
            if (total <= width_ || pointSize_ <= kPrintMinPointSize) return;
        }
    }
    void startPage() {
        ++pages_;
        top_ = 0;
        painter_.setPen(Qt::black);
        painter_.setFont(printedFont(kPrintPointSize + 2, true));
        // The title's larger font sets the line height, and the date shares that line at the
        // right.
        const QRectF line(0, 0, width_, QFontMetricsF(painter_.font(), &device_).height());
        painter_.drawText(line, Qt::AlignLeft | Qt::TextSingleLine, fromUtf8(heading_.title));
        painter_.setFont(printedFont(kPrintPointSize, false));
        painter_.drawText(line, Qt::AlignRight | Qt::TextSingleLine, fromUtf8(heading_.date));
        top_ = line.height() * 1.5;
    }
    void newPage() {
        // The first page does not come through here, since the device already has one when
        // painting begins.
        device_.newPage();
        startPage();
    }
    void paintRow(const std::vector<std::string>& cells, bool header, bool totals) {
        double left = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const QRectF cell(left, top_, widths_[c], lineHeight_);
            // Filled before the border is drawn, so that the grey does not cover the lines.
            if (header) painter_.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
            // Width 0 makes a cosmetic pen, one device pixel wide at any scale.
            painter_.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
            painter_.drawRect(cell);
            painter_.setPen(Qt::black);
            painter_.setFont(printedFont(pointSize_, header || totals || c == 0));
            const auto align = c == 0 ? Qt::AlignLeft : header ? Qt::AlignHCenter : Qt::AlignRight;
            painter_.drawText(cell.adjusted(padding_, 0, -padding_, 0),
                              align | Qt::AlignVCenter | Qt::TextSingleLine, fromUtf8(cells[c]));
            left += widths_[c];
        }
        top_ += lineHeight_;
    }
    void paintChart(const StudentCounts& counts, const QRectF& room) {
        QGraphicsScene scene;
        QChart* chart = makeCountChart(counts);
        scene.addItem(chart);  // the scene owns it now
        // The smaller ratio keeps the chart's shape: room of 1920 by 810 gives ratios 2 and 1.5,
        // so it is drawn at 1440 by 810 from the room's top left.
        const double scale = std::min(room.width() / kChartLayoutSize.width(),
                                      room.height() / kChartLayoutSize.height());
        const QSizeF size = kChartLayoutSize * scale;
        chart->resize(kChartLayoutSize);
        // Set explicitly so that render maps exactly the layout size onto the paper, not the
        // bounds of the items.
        scene.setSceneRect(QRectF(QPointF(0, 0), kChartLayoutSize));
        scene.render(&painter_, QRectF(room.topLeft(), size), scene.sceneRect());
    }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    const PrintHeading& heading_;
    double width_, height_;
    double pointSize_ = kPrintPointSize;
    double padding_ = 0;
    double lineHeight_ = 0;
    std::vector<double> widths_;
    double top_ = 0;
    int pages_ = 0;
};

}  // namespace

int printStudentCounts(const StudentCounts& counts, QPagedPaintDevice& device,
                       const PrintHeading& heading) {
    QPainter painter;
    // A device that cannot be painted on yields 0 pages, which tells the caller that nothing was
    // printed.
    if (!painter.begin(&device)) return 0;
    CountsPainter pages(painter, device, heading);
    const int n = pages.print(counts);
    painter.end();
    return n;
}

}  // namespace zor
