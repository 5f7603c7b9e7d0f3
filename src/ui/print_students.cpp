/*
 * Paints a student list onto a paged device in two phases: the whole layout is worked out first,
 * from text widths and a line height measured on that device, and then each page is painted from
 * it. One font cache serves both phases, so text is drawn in the fonts it was measured with. The
 * painter is begun on the device before either phase, and the pages are painted in order with a
 * page break between them. The printer setup functions stand apart from this path and only set the
 * page, the document name and the PDF output.
 */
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
#include <deque>
#include <string_view>

#include "data/rows/row_buffer.h"
#include "data/rows/work_progress.h"
#include "exchange/print_layout.h"

namespace zor {

namespace {

QFont listFont(const PrintFont& f) { return printedFont(f.pointSize, f.bold); }

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The fonts of the list in the sizes the layout asks for, with their metrics
// on the device, made once each.
class DeviceFonts {
  public:
    explicit DeviceFonts(const QPaintDevice& device) : device_(device) {}

    const QFont& font(const PrintFont& f) { return entry(f).font; }
    double width(std::string_view text, const PrintFont& f) {
        return entry(f).metrics.horizontalAdvance(fromUtf8(text));
    }
    double lineHeight(const PrintFont& f) { return entry(f).metrics.height(); }

  private:
    struct Entry {
        PrintFont key;
        QFont font;
        QFontMetricsF metrics;
    };
    // Looks the size and boldness up among the fonts made so far and adds an entry on a miss.
    // Sizes are compared exactly, so two that differ only by rounding get an entry each.
    const Entry& entry(const PrintFont& f) {
        for (const Entry& e : entries_)
            if (e.key.pointSize == f.pointSize && e.key.bold == f.bold) return e;
        QFont font = listFont(f);
        // Passing the device makes the metrics come out in its units and at its resolution, the
        // same units as the page area the layout fills.
        QFontMetricsF metrics(font, &device_);
        return entries_.emplace_back(Entry{f, font, metrics});
    }

    // Held by reference, so the device must outlive the cache.
    const QPaintDevice& device_;
    std::deque<Entry> entries_;  // references stay valid as it grows
};

// Draws the pages of a finished layout: positions come from the layout's edges, tops and heights,
// and nothing is measured or wrapped here. Painter, fonts and layout are held by reference and
// must outlive it.
class ListPainter {
  public:
    ListPainter(QPainter& painter, DeviceFonts& fonts, const PrintLayout& layout, double pageWidth)
        : painter_(painter), fonts_(fonts), layout_(layout), pageWidth_(pageWidth) {}

    // `page` counts from 0 and must be below the number of pages. The header row is the same piece
    // on every page, while the rows below it come from the page's own list.
    void paintPage(std::size_t page) {
        const PrintPage& p = layout_.pages[page];
        const PrintFont text{layout_.pointSize, false};
        if (layout_.headingHeight > 0) {
            painter_.setPen(Qt::black);
            painter_.setFont(fonts_.font(PrintFont{layout_.pointSize, true}));
            // Title and date share this strip across the page, one aligned to its left edge and
            // the other to its right.
            const QRectF line(0, 0, pageWidth_, layout_.headingHeight);
            painter_.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              fromUtf8(layout_.heading.title));
            painter_.setFont(fonts_.font(text));
            painter_.drawText(line, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                              fromUtf8(layout_.heading.date));
        }
        const PrintRowPiece header = layout_.headerPiece();
        for (std::size_t i = 0; i < layout_.columnCount(); ++i) {
            const QRectF cell = cellRect(i, header);
            // The fill goes first, since it would cover a border or text already drawn.
            painter_.fillRect(cell, kHeaderFill);
            drawBorder(cell);
            drawLines(i, header, layout_.headers[i], true);
        }
        // A piece has its own top and height and names its row by index; drawLines then paints
        // just the lines of each cell that fall on the piece.
        for (const PrintRowPiece& piece : p.rows) {
            const std::vector<PrintCell>& row = layout_.cells[piece.row];
            for (std::size_t i = 0; i < layout_.columnCount(); ++i) {
                drawBorder(cellRect(i, piece));
                drawLines(i, piece, row[i], false);
            }
        }
        if (p.hasCounts) {
            // Set again because drawLines leaves the font it used last, and drawCount sets a pen
            // but no font.
            painter_.setFont(fonts_.font(text));
            // The counts are short; should a huge count not fit, it still shows in full.
            drawCount(layout_.recordCountColumn, p.countsTop, layout_.recordCount);
            drawCount(layout_.personCountColumn, p.countsTop, layout_.personCount);
        }
        painter_.setFont(fonts_.font(text));
        // The index counts from 0 and the footer from 1: the first of 3 pages passes 1 and 3.
        painter_.drawText(QRectF(0, layout_.footerTop, pageWidth_, layout_.footerHeight),
                          Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                          fromUtf8(pageFooterText(page + 1, layout_.pages.size())));
    }

  private:
    static constexpr QColor kGrid{0x80, 0x80, 0x80};
    static constexpr QColor kHeaderFill{0xE8, 0xE8, 0xE8};

    QRectF cellRect(std::size_t i, const PrintRowPiece& piece) const {
        // Column i spans edges[i] to edges[i + 1], so there is one more edge than columns. With
        // edges 0, 50 and 120, column 1 starts at 50 and is 70 wide.
        return QRectF(layout_.edges[i], piece.top, layout_.edges[i + 1] - layout_.edges[i],
                      piece.height);
    }
    void drawBorder(const QRectF& cell) {
        // A pen of width 0 is cosmetic: one device pixel wide at any scale. No brush is set on the
        // painter, so drawRect leaves the header's fill showing.
        painter_.setPen(QPen(kGrid, 0));
        painter_.drawRect(cell);
    }
    void drawLines(std::size_t i, const PrintRowPiece& piece, const PrintCell& cell, bool header) {
        const PrintLineSpan span = layout_.linesOn(piece, cell);
        // A cell with no lines on this piece keeps just its border.
        if (span.count == 0) return;
        // drawBorder has left the grey grid pen behind.
        painter_.setPen(Qt::black);
        const QFont& font = fonts_.font(PrintFont{cell.pointSize, header});
        if (painter_.font() != font) painter_.setFont(font);
        const auto align = header ? Qt::AlignHCenter : Qt::AlignLeft;
        const double left = layout_.textLeft(i);
        const double width = layout_.textRight(i) - left;
        for (std::size_t k = 0; k < span.count; ++k) {
            const QRectF line(left, span.top + static_cast<double>(k) * layout_.lineHeight, width,
                              layout_.lineHeight);
            painter_.drawText(line, align | Qt::AlignVCenter | Qt::TextSingleLine,
                              fromUtf8(cell.lines[span.first + k]));
        }
    }
    void drawCount(std::size_t i, double top, const std::string& text) {
        painter_.setPen(Qt::black);
        const QRectF cell(layout_.textLeft(i), top, layout_.edges[i + 1] - layout_.textLeft(i),
                          layout_.countsHeight);
        painter_.drawText(cell,
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                          fromUtf8(text));
    }

    QPainter& painter_;
    DeviceFonts& fonts_;
    const PrintLayout& layout_;
    double pageWidth_;
};

}  // namespace

QFont printedFont(double pointSize, bool bold) {
    // WenQuanYi first: Noto Sans CJK shares glyphs between ideographs and the
    // Kangxi radicals, and the PDF text of such a glyph then reads as the radical
    // ("⾝份证号"), which spoils searching and copying in a saved PDF copy. Qt
    // falls back per character for anything the first family lacks.
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void prepareStudentListPrinter(QPrinter& printer) {
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("学生信息"));
}

void setPdfOutput(QPrinter& printer, const QString& fileName) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    // Done last, so the list's page and document name hold for the PDF whatever the printer was
    // set to before.
    prepareStudentListPrinter(printer);
}

int printStudentList(const RowBuffer& rows, QPagedPaintDevice& device, WorkProgress* progress) {
    return printStudentList(rows, device, PrintHeading{}, progress);
}

int printStudentList(const RowBuffer& rows, QPagedPaintDevice& device, const PrintHeading& heading,
                     WorkProgress* progress) {
    QPainter painter;
    // begin() fails when the device cannot be opened, for example a PDF path that cannot be
    // written. Nothing is laid out then and `progress` hears nothing.
    if (!painter.begin(&device)) return 0;

    DeviceFonts fonts(device);
    // The area inside the margins, in device units.
    PrintArea area;
    area.width = device.width();
    area.height = device.height();
    area.lineHeight = fonts.lineHeight(PrintFont{});
    // All pages are laid out before the first is painted, which is how each footer can name the
    // total.
    const PrintLayout layout = layoutStudentList(
        rows, area,
        [&](std::string_view text, const PrintFont& font) { return fonts.width(text, font); },
        heading);

    ListPainter list(painter, fonts, layout, area.width);
    const std::size_t pages = layout.pages.size();
    for (std::size_t page = 0; page < pages; ++page) {
        // For 3 pages this reports 0, 1 and 2 of 3, and the call after the loop reports 3 of 3.
        if (progress) progress->progress(page, pages);
        // begin() has already opened the first page, so a break before page 0 would put a blank
        // sheet in front.
        if (page > 0) device.newPage();
        list.paintPage(page);
    }
    if (progress) progress->progress(pages, pages);
    painter.end();
    return static_cast<int>(pages);
}

}  // namespace zor
