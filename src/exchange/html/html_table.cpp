/*
 * Scans a UTF-8 page once from left to right and sends the rows of one table to a sink, without
 * building a document tree. run() splits the page into text and tags; startTag and endTag move
 * between table, row and cell, while text() collects the open cell's content in current_.
 * finishCell puts that into cells_, and finishRow passes the row on. The target table is the one
 * whose nesting depth equals target_, and deeper tables become text of the cell around them.
 * Merged ranges are held back until the rows have been delivered.
 */
#include "exchange/html/html_table.h"

#include <algorithm>
#include <vector>

#include "data/text/ascii.h"
#include "exchange/html/html_text.h"

namespace zor::html {

namespace {

constexpr std::size_t kMaxCellBytes = 1u << 20;
// Browsers cap spans so; a larger number is the same as these.
constexpr std::uint32_t kMaxColspan = 1000, kMaxRowspan = 65534;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where `needle` (lowercase) begins in s from `from` on, compared without case.
std::size_t findCaseless(std::string_view s, std::string_view needle, std::size_t from) {
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && asciiLower(s[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// The name is a lowercase copy, while the value is a view into the page and is valid only as long
// as the page is.
struct Attribute {
    std::string name;
    std::string_view value;
};

// A span attribute as browsers read it: its leading digits, at least 1.
std::uint32_t spanOf(const std::vector<Attribute>& attrs, std::string_view name,
                     std::uint32_t most) {
    for (const Attribute& a : attrs) {
        if (a.name != name) continue;
        std::size_t i = 0;
        while (i < a.value.size() && isSpace(a.value[i])) ++i;
        std::uint32_t v = 0;
        // Capping after every digit keeps v * 10 from overflowing on long numbers. "2px" gives 2,
        // "0" and "abc" give 1, and a colspan of "99999" gives 1000.
        for (; i < a.value.size() && a.value[i] >= '0' && a.value[i] <= '9'; ++i)
            v = std::min<std::uint32_t>(v * 10 + static_cast<std::uint32_t>(a.value[i] - '0'),
                                        most);
        return std::max<std::uint32_t>(v, 1);
    }
    return 1;
}

bool isBlock(std::string_view name) {
    static constexpr std::string_view kBlocks[] = {"p",     "div", "li", "ul",  "ol", "h1",
                                                   "h2",    "h3",  "h4", "h5",  "h6", "tr",
                                                   "table", "dt",  "dd", "pre", "hr"};
    return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

class TableReader {
  public:
    // A maxColumns of 0 means no limit of the caller's own, so the sheet's limit applies.
    TableReader(std::string_view page, SheetSink& sink, const SheetReadOptions& options)
        : page_(page),
          sink_(sink),
          width_(options.maxColumns ? std::min(options.maxColumns, kMaxSheetColumns)
                                    : kMaxSheetColumns) {}

    ReadOutcome run() {
        std::size_t i = 0;
        const std::size_t n = page_.size();
        while (i < n && !stopped()) {
            if (page_[i] != '<') {
                const std::size_t lt = std::min(page_.find('<', i), n);
                text(page_.substr(i, lt - i));
                i = lt;
                continue;
            }
            // Comments are tested before other "<!" constructs because they may contain '>', and
            // end only at "-->". One that is never closed swallows the rest of the page.
            if (page_.substr(i, 4) == "<!--") {
                const std::size_t end = page_.find("-->", i + 4);
                i = end == std::string_view::npos ? n : end + 3;
                continue;
            }
            const bool closing = i + 1 < n && page_[i + 1] == '/';
            const std::size_t nameAt = i + 1 + (closing ? 1 : 0);
            if (i + 1 < n && (page_[i + 1] == '!' || page_[i + 1] == '?')) {
                const std::size_t end = page_.find('>', i);
                i = end == std::string_view::npos ? n : end + 1;
                continue;
            }
            if (nameAt >= n || !isLetter(page_[nameAt])) {
                text(page_.substr(i, 1));  // a '<' that opens no tag is text
                ++i;
                continue;
            }
            i = tag(nameAt, closing);
        }
        // A page may end without closing its cell, row or table; these calls deliver what is still
        // open. They do nothing when the table was closed properly.
        finishCell();
        finishRow();
        ReadOutcome out;
        out.fault = fault_;
        out.cancelled = cancelled_;
        // Tested after finishRow, since the last row can still be cancelled by the sink. Merges
        // are sent only for a complete table in which text was found.
        if (cancelled_ || !fault_.empty() || reported_ == 0) return out;
        for (const MergedRange& m : merges_) sink_.merged(m);
        return out;
    }

  private:
    bool stopped() const { return done_ || cancelled_ || !fault_.empty(); }

    // Reads the tag whose name starts at `at`; returns where the text after it begins.
    std::size_t tag(std::size_t at, bool closing) {
        const std::size_t n = page_.size();
        std::size_t i = at;
        name_.clear();
        while (i < n && (isLetter(page_[i]) || (page_[i] >= '0' && page_[i] <= '9')))
            name_.push_back(asciiLower(page_[i++]));
        attrs_.clear();
        while (i < n && page_[i] != '>') {
            // Skipping '/' like a space makes "<br/>" the same as "<br>".
            if (isSpace(page_[i]) || page_[i] == '/') {
                ++i;
                continue;
            }
            Attribute a;
            while (i < n && !isSpace(page_[i]) && page_[i] != '>' && page_[i] != '=' &&
                   page_[i] != '/')
                a.name.push_back(asciiLower(page_[i++]));
            while (i < n && isSpace(page_[i])) ++i;
            if (i < n && page_[i] == '=') {
                ++i;
                while (i < n && isSpace(page_[i])) ++i;
                // Inside quotes a '>' belongs to the value and does not end the tag. A missing
                // closing quote runs the value to the end of the page.
                if (i < n && (page_[i] == '"' || page_[i] == '\'')) {
                    const char quote = page_[i++];
                    const std::size_t end = std::min(page_.find(quote, i), n);
                    a.value = page_.substr(i, end - i);
                    i = std::min(end + 1, n);
                } else {
                    const std::size_t start = i;
                    while (i < n && !isSpace(page_[i]) && page_[i] != '>') ++i;
                    a.value = page_.substr(start, i - start);
                }
            }
            // Attributes past the 64th are still parsed, to find the end of the tag, but not kept.
            if (attrs_.size() < 64) attrs_.push_back(std::move(a));
        }
        if (i >= n) return n;  // cut off inside the tag: browsers drop it
        ++i;
        if (closing) {
            endTag();
            return i;
        }
        startTag();
        // Their text is no markup: it ends only at their end tag.
        for (std::string_view raw : {"script", "style", "textarea", "title", "xmp"}) {
            if (name_ != raw) continue;
            const std::size_t end = findCaseless(page_, "</" + std::string(raw), i);
            // Returns the place of the end tag itself, not what follows it, so that run() reads it
            // as an ordinary closing tag.
            return end == std::string_view::npos ? n : end;
        }
        return i;
    }

    // True only directly in the target table. In a table nested in one of its cells depth_ is
    // greater, so tr and td there cannot end the outer row or cell.
    bool atTableLevel() const { return target_ != 0 && depth_ == target_; }

    void startTag() {
        if (name_ == "table") {
            if (inCell_) softBreak();
            ++depth_;
            // No table is being read: this is the first one, or those before it held no text. Row
            // numbers, spans and merges start afresh so that nothing of a rejected table carries
            // over.
            if (target_ == 0) {
                target_ = depth_;
                row_ = 0;
                occupied_.clear();
                merges_.clear();
            }
            return;
        }
        if (atTableLevel()) {
            if (name_ == "tr") {
                finishCell();
                finishRow();
                startRow();
            } else if (name_ == "td" || name_ == "th") {
                // End tags of cells and rows are optional in HTML, so a new cell closes the one
                // before it. A cell outside any tr opens a row; startRow can refuse at the row
                // limit, hence the second test of inRow_.
                finishCell();
                if (!inRow_) startRow();
                if (inRow_) startCell();
            } else if (name_ == "thead" || name_ == "tbody" || name_ == "tfoot") {
                finishCell();
                finishRow();
            } else if (name_ == "caption") {
                finishCell();
                finishRow();
                inCaption_ = true;
            } else if (inCell_) {
                inCellTag();
            }
            return;
        }
        if (inCell_) {
            // Cells of a nested table are parted by a space and its rows by a line break, as tr
            // counts as a block: two rows of two cells become "a b" and "c d" on separate lines.
            if (name_ == "td" || name_ == "th")
                pendingSpace_ = !current_.empty() && current_.back() != '\n';
            inCellTag();
        }
    }

    void inCellTag() {
        if (name_ == "br")
            lineBreak();
        else if (isBlock(name_))
            softBreak();
    }

    void endTag() {
        if (name_ == "table") {
            // A stray end tag must not take the unsigned depth below zero.
            if (depth_ == 0) return;
            if (depth_ == target_) {
                finishCell();
                finishRow();
                inCaption_ = false;
                // done_ makes run() stop here, so later tables on the page are not looked at.
                if (reported_ > 0)
                    done_ = true;
                else
                    target_ = 0;  // a table without rows: the next one may hold them
            } else if (inCell_) {
                softBreak();
            }
            --depth_;
            return;
        }
        if (atTableLevel()) {
            if (name_ == "td" || name_ == "th") {
                finishCell();
            } else if (name_ == "tr") {
                finishCell();
                finishRow();
            } else if (name_ == "caption") {
                inCaption_ = false;
            } else if (inCell_ && (name_ == "br" || isBlock(name_))) {
                inCellTag();
            }
            return;
        }
        // The end of a block breaks the line just as its start does, and "</br>" counts as "<br>".
        if (inCell_ && (name_ == "br" || isBlock(name_))) inCellTag();
    }

    void startRow() {
        // Rows without text are numbered too, so the numbers the sink sees can have gaps and still
        // match the spans.
        if (++row_ > kMaxSheetRows) {
            fault_ = "表格超过 1048576 行的上限";
            return;
        }
        inRow_ = true;
        cursor_ = 0;
        used_ = 0;
    }

    void startCell() {
        const std::uint32_t colspan = spanOf(attrs_, "colspan", kMaxColspan);
        const std::uint32_t rowspan = spanOf(attrs_, "rowspan", kMaxRowspan);
        // The first column that no cell of a row above spans into.
        while (cursor_ < occupied_.size() && occupied_[cursor_] >= row_) ++cursor_;
        const std::uint32_t column = cursor_;
        if (column >= kMaxSheetColumns) {
            fault_ = "表格第 " + std::to_string(row_) + " 行超过 16384 列的上限";
            return;
        }
        // The last row covered, this one included: a rowspan of 3 in row 2 gives 4, so rows 3 and
        // 4 skip the column and row 5 may use it. Rows count from 1, which makes the initial 0
        // mean free.
        const std::uint32_t last = row_ + rowspan - 1;
        // Only kept columns are tracked, which bounds occupied_ by width_. For a cell starting
        // beyond them the loop below does not run.
        const std::uint32_t tracked = std::min(column + colspan, width_);
        if (occupied_.size() < tracked) occupied_.resize(tracked, 0);
        for (std::uint32_t c = column; c < tracked; ++c) occupied_[c] = last;
        cursor_ = column + colspan;
        inCell_ = true;
        kept_ = column < width_;
        cellColumn_ = column;
        current_.clear();
        pendingSpace_ = false;
        // The range is clipped to the kept columns and the sheet's rows: with width_ 12, a colspan
        // of 5 at column 10 ends at column 11.
        if (kept_ && (colspan > 1 || rowspan > 1))
            merges_.push_back({row_, std::min(last, kMaxSheetRows), column,
                               std::min(column + colspan - 1, width_ - 1)});
    }

    // A cell beyond the columns kept is read all the same: whether its table
    // holds a row, and so which table is read, must not depend on them.
    void finishCell() {
        if (!inCell_) return;
        inCell_ = false;
        std::size_t from = 0, to = current_.size();
        while (from < to && (current_[from] == ' ' || current_[from] == '\n')) ++from;
        while (to > from && (current_[to - 1] == ' ' || current_[to - 1] == '\n')) --to;
        if (from == to) return;
        rowHasText_ = true;
        if (!kept_) return;
        if (cells_.size() <= cellColumn_) cells_.resize(cellColumn_ + 1);
        // cells_ is reused from row to row, so columns passed over may hold an earlier row's text
        // and are blanked. Entries below used_ belong to the current row.
        for (std::size_t k = used_; k < cellColumn_; ++k) cells_[k] = Cell{};
        Cell& cell = cells_[cellColumn_];
        cell.kind = Cell::Kind::String;
        cell.text.assign(current_, from, to - from);
        used_ = std::max<std::size_t>(used_, cellColumn_ + 1);
    }

    void finishRow() {
        if (!inRow_) return;
        inRow_ = false;
        // Counted before the test of used_: a row with text only beyond the kept columns is not
        // sent, yet it settles that this is the table to read.
        if (rowHasText_) ++reported_;
        rowHasText_ = false;
        if (used_ == 0) return;
        if (!sink_.row(row_, std::span<Cell>(cells_.data(), used_))) cancelled_ = true;
        used_ = 0;
    }

    void text(std::string_view s) {
        if (!inCell_ || inCaption_) return;
        for (std::size_t i = 0; i < s.size();) {
            const char c = s[i];
            if (isSpace(c)) {
                // White space is only noted here and written when a visible character follows, so
                // a run becomes one space and none is left at the end. The flag survives tags,
                // which keeps the space in "a <b>b</b>".
                pendingSpace_ = pendingSpace_ || (!current_.empty() && current_.back() != '\n');
                ++i;
                continue;
            }
            if (pendingSpace_) current_.push_back(' ');
            pendingSpace_ = false;
            if (c == '&') {
                // An '&' that begins no known reference is copied as it stands, which also moves
                // the scan past it.
                if (!appendCharacterReference(s, i, current_)) current_.push_back(s[i++]);
            } else {
                const std::size_t end = std::min(s.find_first_of(" \t\n\r\f&", i), s.size());
                current_.append(s, i, end - i);
                i = end;
            }
        }
        if (current_.size() > kMaxCellBytes)
            fault_ = "表格第 " + std::to_string(row_) + " 行有超过 1 MiB 的单元格，拒绝读取";
    }

    void lineBreak() {
        pendingSpace_ = false;
        current_.push_back('\n');
    }
    // Adds a break only after text, so "</p><p>" gives one new line and not two; lineBreak adds
    // one for each br, which allows blank lines.
    void softBreak() {
        pendingSpace_ = false;
        if (!current_.empty() && current_.back() != '\n') current_.push_back('\n');
    }

    std::string_view page_;
    SheetSink& sink_;
    std::uint32_t width_;  // the columns that are kept

    std::string name_;
    std::vector<Attribute> attrs_;

    std::uint32_t depth_ = 0, target_ = 0;  // open tables; the depth of the one read
    std::uint32_t row_ = 0;
    std::vector<std::uint32_t> occupied_;  // by column: the last row a cell spans into
    std::uint32_t cursor_ = 0;
    bool inRow_ = false, inCell_ = false, kept_ = false, inCaption_ = false;
    std::uint32_t cellColumn_ = 0;
    std::string current_;
    bool pendingSpace_ = false;
    std::vector<Cell> cells_;
    std::size_t used_ = 0;
    bool rowHasText_ = false;
    std::size_t reported_ = 0;  // rows with text in any column, of the table being read
    std::vector<MergedRange> merges_;
    bool done_ = false, cancelled_ = false;
    std::string fault_;
};

}  // namespace

// The sink is called during this call, and a page without a usable table gives an outcome with
// neither fault nor cancellation.
ReadOutcome readFirstTable(std::string_view page, SheetSink& sink,
                           const SheetReadOptions& options) {
    return TableReader(page, sink, options).run();
}

}  // namespace zor::html
