/*
 * Lays out the list in two stages: layoutStudentList settles the column edges, the type size and
 * the line height and breaks every text into lines, then Paginator turns the line count of each
 * row into positions on pages. The order matters, because each step reads lengths that earlier
 * ones stored in PrintLayout. headerPiece and linesOn later give the positions back for painting,
 * using the same padding factor as rowHeight so that lines and row heights agree.
 */
#include "exchange/print_layout.h"

#include <algorithm>
#include <cmath>

#include "data/tables/schema.h"
#include "data/text/date.h"
#include "exchange/line_wrap.h"
#include "exchange/student_counts.h"

namespace zor {

namespace {

constexpr double kPointStep = 0.5;
// Of the line height: the space above and below a row's lines, and the
// space between a column's edge and its text.
constexpr double kRowPaddingFactor = 0.3;
constexpr double kCellPaddingFactor = 0.2;
constexpr double kFooterRows = 1.5;  // the footer's height, in one-line rows

// The text on one line if it fits, else on as many as it needs, in the printout's size.
PrintCell fitCell(const std::string& text, double room, const PrintFont& font,
                  const MeasureText& measure) {
    PrintCell cell;
    cell.pointSize = font.pointSize;
    // An empty cell has no lines but still carries the size; linesOfRow gives a row of such cells
    // the height of one line.
    if (text.empty()) return cell;
    if (measure(text, font) <= room)
        cell.lines.push_back(text);
    else
        cell.lines =
            wrapText(text, room, [&](std::string_view line) { return measure(line, font); });
    return cell;
}

// The list's size, or the largest smaller legible one at which the widest of
// `texts` fits `room`; the smallest legible size when none does.
double sizeToFit(const std::vector<std::string>& texts, double room, const MeasureText& measure) {
    const std::string* widest = nullptr;
    double width = 0;
    // Only the text widest at the list's own size is measured again at smaller ones, which assumes
    // that widths keep their order as the type shrinks.
    for (const std::string& t : texts)
        if (const double w = measure(t, PrintFont{}); !widest || w > width) {
            widest = &t;
            width = w;
        }
    if (!widest) return kPrintPointSize;
    // Tries 9, 8.5, 8, 7.5 and 7 points. The 1e-9 keeps rounding from letting the minimum into the
    // loop; it is returned unmeasured.
    for (double size = kPrintPointSize; size > kPrintMinPointSize + 1e-9; size -= kPointStep)
        if (measure(*widest, PrintFont{size, false}) <= room) return size;
    return kPrintMinPointSize;
}

// The padding counts once per row, not per line: one line takes 1.6 line heights, three take 3.6.
double rowHeight(std::size_t lines, double lineHeight) {
    return (static_cast<double>(lines) + 2 * kRowPaddingFactor) * lineHeight;
}

std::size_t linesOfRow(const std::vector<PrintCell>& row) {
    std::size_t lines = 1;
    for (const PrintCell& cell : row) lines = std::max(lines, cell.lines.size());
    return lines;
}

// A column the list does not show counts as its first.
std::size_t positionOf(const ViewDef& view, int column) {
    const int position = view.position(column);
    return position < 0 ? 0 : static_cast<std::size_t>(position);
}

// Places the rows on pages below the header row and above the footer.
class Paginator {
  public:
    // The first page exists from the start, so page() has one to return and an empty list still
    // has a place for its counts. The layout's lineHeight must be set before addRow is called.
    Paginator(PrintLayout& layout, double bodyTop, double bodyBottom)
        : layout_(layout), top_(bodyTop), bottom_(bodyBottom), y_(bodyTop) {
        layout_.pages.emplace_back();
    }

    void addRow(std::size_t row, std::size_t lines) {
        const double height = rowHeight(lines, layout_.lineHeight);
        if (height <= bottom_ - top_ || lines == 1) {
            // A row that does not fit moves to a new page, but not from a page without rows, where
            // a break would only leave a blank page behind.
            if (y_ + height > bottom_ + kSlack && !page().rows.empty()) newPage();
            place({row, 0, lines, y_, height, false});
            return;
        }
        // Taller than a page: its lines run on from where it starts, page by
        // page, each page taking at least one line.
        for (std::size_t done = 0; done < lines;) {
            std::size_t fit = linesThatFit();
            // No line fits below the rows already here, so the row goes on at the top of a new
            // page. On a page without rows at least one line is placed, or the loop would never
            // end.
            if (fit == 0 && !page().rows.empty()) {
                newPage();
                continue;
            }
            const std::size_t take = std::min(std::max<std::size_t>(fit, 1), lines - done);
            place({row, done, take, y_, rowHeight(take, layout_.lineHeight), true});
            done += take;
            // After the last piece no page is opened, so the next row can follow on the same page.
            if (done < lines) newPage();
        }
    }

    void addCounts(double height) {
        if (y_ + height > bottom_ + kSlack && !page().rows.empty()) newPage();
        page().hasCounts = true;
        page().countsTop = y_;
    }

  private:
    static constexpr double kSlack = 1e-6;  // rounding of the sums of heights

    PrintPage& page() { return layout_.pages.back(); }
    void newPage() {
        layout_.pages.emplace_back();
        y_ = top_;
    }
    void place(const PrintRowPiece& piece) {
        page().rows.push_back(piece);
        y_ += piece.height;
    }
    std::size_t linesThatFit() const {
        // With 10 line heights left, 9.4 remain after the padding, so 9 lines fit and their piece
        // is 9.6 line heights high.
        const double lines = (bottom_ - y_) / layout_.lineHeight - 2 * kRowPaddingFactor;
        return lines < 1 ? 0 : static_cast<std::size_t>(std::floor(lines + kSlack));
    }

    PrintLayout& layout_;
    double top_;
    double bottom_;
    double y_;
};

}  // namespace

PrintRowPiece PrintLayout::headerPiece() const {
    PrintRowPiece piece;
    piece.top = headingHeight;
    piece.lineCount = linesOfRow(headers);
    piece.height = headerHeight;
    return piece;
}

PrintLineSpan PrintLayout::linesOn(const PrintRowPiece& piece, const PrintCell& cell) const {
    PrintLineSpan span;
    const std::size_t lines = cell.lines.size();
    // A one-line cell in a three-line row starts (3.6 - 1) / 2 = 1.3 line heights below the row's
    // top.
    if (!piece.split) {
        span.count = lines;
        span.top = piece.top + (piece.height - static_cast<double>(lines) * lineHeight) / 2;
        return span;
    }
    // Clamping to the cell's own lines gives a shorter cell an empty span instead of an unsigned
    // underflow. For a piece with firstLine 4 and lineCount 4, a cell of 5 lines yields first 4
    // and count 1, a cell of 3 lines first 3 and count 0.
    span.first = std::min(piece.firstLine, lines);
    span.count = std::min(piece.firstLine + piece.lineCount, lines) - span.first;
    span.top = piece.top + kRowPaddingFactor * lineHeight;
    return span;
}

std::string pageFooterText(std::size_t page, std::size_t pages) {
    return "第 " + std::to_string(page) + " 页 / 共 " + std::to_string(pages) + " 页";
}

std::string printedCellText(const ViewColumn& column, TextView value) {
    if (!value) return {};
    std::string text;
    if (column.edit == EditStyle::CodeList)
        text = displayText(column.column, *value);
    else if (column.edit == EditStyle::Date ||
             studentTable().columns[column.column].type == ColumnType::DateTime)
        text = dayPart(*value);
    else
        text = *value;
    // fitCell measures the text as a single line, so breaks must be gone by then. Each character
    // becomes one space; CR LF leaves two.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

PrintLayout layoutStudentList(const RowBuffer& rows, const PrintArea& area,
                              const MeasureText& measure, const PrintHeading& heading) {
    const ViewDef& view = viewD1();
    PrintLayout layout;
    // Taken from the unscaled line height, because room() needs the padding before the type size
    // is known.
    layout.padding = area.lineHeight * kCellPaddingFactor;

    // Column edges: the view's widths scaled to the page width.
    double totalUnits = 0;
    // A width below 1 counts as 1, here and in the edges below, so the shares add up to the page
    // width. Widths 1 and 3 on a page 200 wide give the edges 0, 50 and 200.
    for (const ViewColumn& vc : view.columns) totalUnits += std::max(vc.width, 1);
    layout.edges.push_back(0);
    for (const ViewColumn& vc : view.columns)
        layout.edges.push_back(layout.edges.back() +
                               area.width * std::max(vc.width, 1) / totalUnits);
    auto room = [&](std::size_t i) { return layout.textRight(i) - layout.textLeft(i); };

    // Every text of the printout in one size, the one the identity numbers need.
    const std::size_t idPosition = positionOf(view, col::kPeopleId);
    std::vector<std::string> numbers;
    numbers.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        numbers.push_back(printedCellText(view.columns[idPosition], rows.get(r, col::kPeopleId)));
    layout.pointSize = sizeToFit(numbers, room(idPosition), measure);
    layout.lineHeight = area.lineHeight * layout.pointSize / kPrintPointSize;
    const PrintFont text{layout.pointSize, false}, bold{layout.pointSize, true};

    for (std::size_t i = 0; i < view.columns.size(); ++i)
        layout.headers.push_back(
            fitCell(std::string(view.columns[i].header), room(i), bold, measure));

    layout.cells.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        std::vector<PrintCell>& row = layout.cells.emplace_back();
        row.reserve(view.columns.size());
        for (std::size_t i = 0; i < view.columns.size(); ++i) {
            const ViewColumn& vc = view.columns[i];
            row.push_back(
                fitCell(i == idPosition ? numbers[r] : printedCellText(vc, rows.get(r, vc.column)),
                        room(i), text, measure));
        }
    }

    layout.footerHeight = kFooterRows * rowHeight(1, layout.lineHeight);
    layout.footerTop = area.height - layout.footerHeight;

    if (!heading.title.empty()) {
        layout.heading = heading;
        layout.headingHeight = kFooterRows * rowHeight(1, layout.lineHeight);
    }
    layout.headerHeight = rowHeight(linesOfRow(layout.headers), layout.lineHeight);
    // The body starts below the heading and the header row, so both heights must be final before
    // this point.
    Paginator paginator(layout, layout.headingHeight + layout.headerHeight, layout.footerTop);
    for (std::size_t r = 0; r < layout.cells.size(); ++r)
        paginator.addRow(r, linesOfRow(layout.cells[r]));

    const PeopleIdCounts counts = countPeopleIds(rows, col::kPeopleId);
    layout.recordCount = recordCountText(counts);
    layout.personCount = personCountText(counts);
    layout.recordCountColumn = positionOf(view, col::kDepartment);
    layout.personCountColumn = positionOf(view, col::kGrade);
    layout.countsHeight = rowHeight(1, layout.lineHeight);
    paginator.addCounts(layout.countsHeight);
    return layout;
}

}  // namespace zor
