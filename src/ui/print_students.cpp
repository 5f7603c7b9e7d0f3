#include "ui/print_students.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/row_buffer.h"
#include "data/schema.h"
#include "data/views.h"
#include "exchange/workbook_writer.h"

namespace zor {

namespace {

constexpr double kPointSize = 9;
constexpr double kMinPointSize = 6.5;  // still legible on paper
constexpr double kPointStep = 0.5;
constexpr double kRowHeightFactor = 1.6;    // line height to row height
constexpr double kCellPaddingFactor = 0.2;  // of the line height, left and right

QFont listFont() {
    // WenQuanYi first: Noto Sans CJK shares glyphs between ideographs and the
    // Kangxi radicals, and the PDF text of such a glyph then reads as the radical
    // ("⾝份证号"), which spoils searching and copying in a saved PDF copy. Qt
    // falls back per character for anything the first family lacks.
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    font.setPointSizeF(kPointSize);
    return font;
}

// One font in the sizes from the list's size down to the smallest legible one.
// A text too wide for its cell is set in the largest size that holds it (an
// identity number or a four-character name keeps all its characters); only
// what does not fit even the smallest size is cut with an ellipsis.
class FontSteps {
  public:
    FontSteps(const QFont& base, const QPaintDevice& device) {
        for (double size = base.pointSizeF(); size >= kMinPointSize - 1e-9; size -= kPointStep) {
            QFont f = base;
            f.setPointSizeF(size);
            fonts_.push_back(f);
            metrics_.emplace_back(f, &device);
        }
    }
    struct Fitted {
        const QFont* font;
        QString text;
    };
    Fitted fit(const QString& text, double room) const {
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            if (metrics_[i].horizontalAdvance(text) <= room) return {&fonts_[i], text};
        return {&fonts_.back(), metrics_.back().elidedText(text, Qt::ElideRight, room)};
    }
    const QFontMetricsF& baseMetrics() const { return metrics_.front(); }

  private:
    std::vector<QFont> fonts_;
    std::vector<QFontMetricsF> metrics_;
};

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// What the grid shows for one cell: one line, codes by their display texts.
QString cellText(const ViewColumn& vc, TextView value) {
    if (!value) return {};
    QString text;
    if (vc.edit == EditStyle::CodeList)
        text = fromUtf8(displayText(vc.column, *value));
    else if (vc.edit == EditStyle::Date ||
             studentTable().columns[vc.column].type == ColumnType::DateTime)
        text = fromUtf8(birthDateText(*value));
    else
        text = fromUtf8(*value);
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    return text;
}

struct Counts {
    std::size_t records = 0;  // rows whose 身份证号 is not null
    std::size_t people = 0;   // distinct 身份证号 values
};

Counts countIds(const RowBuffer& rows) {
    Counts c;
    std::unordered_set<std::string_view> ids;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        const TextView id = rows.get(r, col::kShenfenzheng);
        if (!id) continue;
        ++c.records;
        ids.insert(*id);
    }
    c.people = ids.size();
    return c;
}

}  // namespace

void prepareStudentListPrinter(QPrinter& printer) {
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("学生信息"));
}

void setPdfOutput(QPrinter& printer, const QString& fileName) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    prepareStudentListPrinter(printer);
}

int printStudentList(const RowBuffer& rows, QPagedPaintDevice& device) {
    const ViewDef& view = viewD1();
    QPainter painter;
    if (view.columns.empty() || !painter.begin(&device)) return 0;

    const QFont font = listFont();
    QFont headerFont = font;
    headerFont.setBold(true);
    const FontSteps cellFonts(font, device);
    const FontSteps headerFonts(headerFont, device);
    const QFontMetricsF& metrics = cellFonts.baseMetrics();

    // The area inside the margins, in device units.
    const double pageWidth = device.width();
    const double pageHeight = device.height();
    const double rowHeight = metrics.height() * kRowHeightFactor;
    const double padding = metrics.height() * kCellPaddingFactor;
    const double footerHeight = rowHeight * 1.5;

    // Column edges: the view's widths scaled to the page width.
    double totalUnits = 0;
    for (const auto& vc : view.columns) totalUnits += std::max(vc.width, 1);
    std::vector<double> edges{0};
    for (const auto& vc : view.columns)
        edges.push_back(edges.back() + pageWidth * std::max(vc.width, 1) / totalUnits);
    auto columnRect = [&](std::size_t i, double top) {
        return QRectF(edges[i], top, edges[i + 1] - edges[i], rowHeight);
    };
    auto room = [&](std::size_t i) { return edges[i + 1] - edges[i] - 2 * padding; };
    std::vector<FontSteps::Fitted> headers;
    for (std::size_t i = 0; i < view.columns.size(); ++i)
        headers.push_back(headerFonts.fit(fromUtf8(view.columns[i].header), room(i)));
    auto positionOf = [&](int column) -> std::size_t {
        for (std::size_t i = 0; i < view.columns.size(); ++i)
            if (view.columns[i].column == column) return i;
        return 0;
    };

    // The counts line takes the place of one more row after the last.
    const std::size_t rowsPerPage =
        std::max<std::size_t>(1, std::size_t((pageHeight - rowHeight - footerHeight) / rowHeight));
    const std::size_t lines = rows.rowCount() + 1;
    const std::size_t pages = (lines + rowsPerPage - 1) / rowsPerPage;
    const Counts counts = countIds(rows);

    const QPen gridPen(QColor(0x80, 0x80, 0x80), 0);
    const QColor headerFill(0xE8, 0xE8, 0xE8);
    const auto textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    for (std::size_t page = 0; page < pages; ++page) {
        if (page > 0) device.newPage();

        for (std::size_t i = 0; i < view.columns.size(); ++i) {
            const QRectF cell = columnRect(i, 0);
            painter.fillRect(cell, headerFill);
            painter.setPen(gridPen);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            painter.setFont(*headers[i].font);
            painter.drawText(cell.adjusted(padding, 0, -padding, 0),
                             Qt::AlignCenter | Qt::TextSingleLine, headers[i].text);
        }

        const std::size_t first = page * rowsPerPage;
        const std::size_t end = std::min(first + rowsPerPage, rows.rowCount());
        double top = rowHeight;
        for (std::size_t r = first; r < end; ++r, top += rowHeight) {
            for (std::size_t i = 0; i < view.columns.size(); ++i) {
                const ViewColumn& vc = view.columns[i];
                const QRectF cell = columnRect(i, top);
                painter.setPen(gridPen);
                painter.drawRect(cell);
                painter.setPen(Qt::black);
                const QString text = cellText(vc, rows.get(r, vc.column));
                if (text.isEmpty()) continue;
                // Long values are cut with an ellipsis rather than run into the next cell.
                const FontSteps::Fitted fitted = cellFonts.fit(text, room(i));
                if (painter.font() != *fitted.font) painter.setFont(*fitted.font);
                painter.drawText(cell.adjusted(padding, 0, -padding, 0), textFlags, fitted.text);
            }
        }
        if (page + 1 == pages) {
            painter.setPen(Qt::black);
            painter.setFont(font);
            // The counts are short; should a huge count not fit, it still shows in full.
            const QRectF underXi = columnRect(positionOf(col::kXi), top);
            const QRectF underNianji = columnRect(positionOf(col::kNianji), top);
            painter.drawText(underXi.adjusted(padding, 0, 0, 0), textFlags | Qt::TextDontClip,
                             QStringLiteral("记录数%1").arg(counts.records));
            painter.drawText(underNianji.adjusted(padding, 0, 0, 0), textFlags | Qt::TextDontClip,
                             QStringLiteral("人数%1").arg(counts.people));
        }

        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(QRectF(0, pageHeight - footerHeight, pageWidth, footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                         QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pages));
    }
    painter.end();
    return int(pages);
}

}  // namespace zor
