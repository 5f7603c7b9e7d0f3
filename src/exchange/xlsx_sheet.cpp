/*
 * Turns the XML of a worksheet into rows of typed cells for a SheetSink, and gathers the shared
 * strings those cells refer to by index, which must therefore be loaded first. Expat events fill
 * one reused row of cells in SheetHandler, which hands each finished row to a RowOutput. For a
 * small sheet that is a RowDelivery in front of the sink. For a large one, ParallelRead cuts the
 * text into blocks, worker threads park their rows in a BlockCollector, and the calling thread
 * sends them through a single RowDelivery in sheet order. Merged ranges reach the sink last, and
 * only when the read neither failed nor was cancelled.
 */
#include "exchange/xlsx_sheet.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace zor::xlsx {

namespace {

// Caps the arena at 268,435,456 bytes, which also keeps every stored offset within 32 bits.
constexpr std::size_t kMaxSharedStringBytes = 256u << 20;
// A spreadsheet cell holds at most 32,767 characters; far more is a broken or hostile file.
constexpr std::size_t kMaxCellBytes = 1u << 20;

}  // namespace

// Text counts only inside a "t" that belongs to an open "si" and lies outside any "rPh". An item
// may hold several "t" runs; they are joined in item_, which is why it is cleared at "si" and not
// at "t".
void SharedStrings::start(const char* name, const XML_Char**) {
    if (is(name, "si")) {
        inItem_ = true;
        item_.clear();
    } else if (is(name, "rPh")) {
        ++phonetic_;
    } else if (is(name, "t") && inItem_ && phonetic_ == 0) {
        inText_ = true;
    }
}
// Closing "si" is what stores the string. An empty item is stored too, because cells address
// strings by position and a dropped one would shift all that follow.
void SharedStrings::end(const char* name) {
    if (is(name, "t")) {
        inText_ = false;
    } else if (is(name, "rPh")) {
        if (phonetic_ > 0) --phonetic_;
    } else if (is(name, "si") && inItem_) {
        inItem_ = false;
        // Decoding waits for the whole item: expat may split a run over several text calls, so an
        // escape can arrive in pieces.
        decodeXmlEscapesInPlace(item_);
        if (arena_.size() + item_.size() > kMaxSharedStringBytes) {
            stop("共享字符串超过 256 MiB，拒绝读取");
            return;
        }
        // offsets_ holds one entry more than there are strings, so string i spans offsets_[i] to
        // offsets_[i + 1]. The items "ab", "" and "c" give 0, 2, 2, 3.
        if (offsets_.empty()) offsets_.push_back(0);
        arena_ += item_;
        offsets_.push_back(std::uint32_t(arena_.size()));
    }
}

// The limit applies to the item as a whole, all its runs together, and is checked before appending
// so that item_ never grows past it.
void SharedStrings::text(const char* s, int len) {
    if (!inText_) return;
    if (item_.size() + std::size_t(len) > kMaxCellBytes) {
        stop("共享字符串中有超过 1 MiB 的文本，拒绝读取");
        return;
    }
    item_.append(s, std::size_t(len));
}

namespace {

// Where a sheet handler puts its rows.
class RowOutput {
  public:
    // When row() returns false, cancelled() tells a stop wanted by the sink from a failure, and
    // fault() then carries the message of the failure.
    virtual ~RowOutput() = default;
    // number 0: the row after the previous one. false stops the parse.
    virtual bool row(std::uint32_t number, std::span<Cell> cells) = 0;
    virtual bool cancelled() const { return false; }
    virtual std::string fault() const { return {}; }
};

// Gives rows their numbers and passes the non-empty ones to the sink.
class RowDelivery : public RowOutput {
  public:
    explicit RowDelivery(SheetSink& sink) : sink_(sink) {}
    // One instance must see all rows of a sheet in order, empty ones included, because a row
    // without a number is placed relative to last_. After row 5, a row with number 0 becomes row
    // 6.
    bool row(std::uint32_t number, std::span<Cell> cells) override {
        if (number == 0) number = last_ + 1;
        // The handler can check only the numbers written in the sheet; a number derived from last_
        // can pass the limit as well and is caught here.
        if (number > kMaxSheetRows) {
            fault_ = "工作表超过 1048576 行的上限";
            return false;
        }
        last_ = number;
        if (cells.empty()) return true;
        // Counts the non-empty rows only; ParallelRead scales this count up for its row estimate.
        ++delivered_;
        if (!sink_.row(number, cells)) {
            cancelled_ = true;
            return false;
        }
        return true;
    }
    bool cancelled() const override { return cancelled_; }
    std::string fault() const override { return fault_; }
    std::size_t delivered() const { return delivered_; }

  private:
    SheetSink& sink_;
    std::uint32_t last_ = 0;
    std::size_t delivered_ = 0;
    bool cancelled_ = false;
    std::string fault_;
};

// The rows of one worksheet, passed on to the sink row by row.
class SheetHandler : public XmlHandler {
  public:
    // maxColumns 0 means no limit. estimates may be null, in which case no row estimates are made;
    // partBytes is the inflated size of the part they are scaled to.
    SheetHandler(RowOutput& out, const SheetContext& context, std::uint32_t maxColumns,
                 SheetSink* estimates, std::uint64_t partBytes)
        : out_(out),
          strings_(context.strings),
          xfKinds_(context.xfKinds),
          date1904_(context.date1904),
          maxColumns_(maxColumns),
          estimates_(estimates),
          partBytes_(partBytes) {}

    // Set when the sink ended the read. The fault is empty in that case, so callers have to look
    // at this flag to tell a cancel from a complete read.
    bool cancelled = false;
    std::vector<MergedRange> merges;

    // While a cell is open, only its own content elements matter and others, such as a formula,
    // are passed over. A "t" counts only after an "is", and not within "rPh".
    void start(const char* name, const XML_Char** attrs) override {
        if (inCell_) {
            if (skipCell_) return;
            if (is(name, "v")) {
                inValue_ = true;
            } else if (is(name, "is")) {
                hasInline_ = true;
            } else if (is(name, "rPh")) {
                ++phonetic_;
            } else if (is(name, "t") && hasInline_ && phonetic_ == 0) {
                inInlineText_ = true;
            }
            return;
        }
        if (is(name, "c")) {
            startCell(attrs);
        } else if (is(name, "row")) {
            startRow(attrs);
        } else if (is(name, "dimension")) {
            if (const char* ref = attribute(attrs, "ref")) dimension(ref);
        } else if (is(name, "mergeCell")) {
            if (const char* ref = attribute(attrs, "ref")) mergeCell(ref);
        }
    }

    // Inside a cell the flags are lowered even for elements that never raised them, which does no
    // harm. A "row" end is looked at only once the cell is closed.
    void end(const char* name) override {
        if (inCell_) {
            if (is(name, "c")) {
                endCell();
            } else if (is(name, "v")) {
                inValue_ = false;
            } else if (is(name, "t")) {
                inInlineText_ = false;
            } else if (is(name, "rPh")) {
                if (phonetic_ > 0) --phonetic_;
            }
            return;
        }
        if (is(name, "row")) endRow();
    }

    // Text outside a value or an inline string, such as the whitespace between tags or the body of
    // a formula, has no target and is dropped.
    void text(const char* s, int len) override {
        std::string* into = inValue_ ? &value_ : inInlineText_ ? &inline_ : nullptr;
        if (!into) return;
        if (into->size() + std::size_t(len) > kMaxCellBytes) {
            stop("工作表中有超过 1 MiB 的单元格，拒绝读取");
            return;
        }
        into->append(s, std::size_t(len));
    }

    // With 500 rows found in the first 1,000,000 of 10,000,000 bytes, the estimate is 5,000 rows.
    // The share of bytes is used because the row count is not known until the end.
    bool chunkDone(std::uint64_t bytesRead) override {
        // Without a dimension tag, estimate the rows from the share of the part read.
        if (estimates_ && !hasDimension_ && rowsReported_ > 0 && partBytes_ > 0 && bytesRead > 0)
            estimates_->rowEstimate(
                std::size_t(double(rowsReported_) * double(partBytes_) / double(bytesRead)));
        return true;
    }

  private:
    enum class Type { Number, Shared, Inline, String, Boolean, Error, IsoDate };

    void startRow(const XML_Char** attrs) {
        std::uint32_t number = 0;  // 0: the row after the previous one
        if (const char* r = attribute(attrs, "r")) {
            char* end = nullptr;
            unsigned long v = std::strtoul(r, &end, 10);
            if (end == r || *end != '\0' || v == 0) {
                stop("工作表的行号“" + std::string(r) + "”不正确");
                return;
            }
            // Clamped before narrowing: where unsigned long has 64 bits, 4294967297 would
            // otherwise wrap to row 1 and slip past the limit check below.
            number = v > kMaxSheetRows ? kMaxSheetRows + 1 : std::uint32_t(v);
        }
        if (number > kMaxSheetRows) {
            stop("工作表超过 1048576 行的上限");
            return;
        }
        row_ = number;
        inRow_ = true;
        used_ = 0;
        // One before the first column, so that a first cell without a reference lands in column 0.
        column_ = -1;
    }

    // Trailing empty cells are cut off, so a row of styled but blank cells goes out with length 0.
    // The span points into cells_, which the next row overwrites: a receiver has to copy or move
    // what it keeps during the call.
    void endRow() {
        if (!inRow_) return;
        inRow_ = false;
        while (used_ > 0 && cells_[used_ - 1].kind == Cell::Kind::Empty) --used_;
        ++rowsReported_;
        // Empty rows go out too: they count for the numbers of the rows after them.
        if (!out_.row(row_, std::span<Cell>(cells_.data(), used_))) {
            // For a cancel the fault passed to stop() is empty; for a row limit it holds the
            // message. Either way the parse ends here.
            cancelled = out_.cancelled();
            stop(out_.fault());
        }
    }

    // Settles where the cell goes and how its text is to be read; the value itself is known only
    // at endCell. The column comes from the reference, or is the one after the previous cell:
    // after "C5" (column 2) a cell without a reference takes column 3.
    void startCell(const XML_Char** attrs) {
        if (!inRow_) {  // a cell outside any row: start one
            // An attribute list with only its terminator, so startRow finds no number and leaves
            // the row to follow the previous one.
            const XML_Char* none[] = {nullptr};
            startRow(none);
            if (stopped()) return;
            implicitRow_ = true;
        }
        const char* ref = nullptr;
        const char* type = nullptr;
        const char* style = nullptr;
        for (const XML_Char** a = attrs; *a; a += 2) {
            const char* n = localName(a[0]);
            if (n[0] == 'r' && n[1] == '\0')
                ref = a[1];
            else if (n[0] == 't' && n[1] == '\0')
                type = a[1];
            else if (n[0] == 's' && n[1] == '\0')
                style = a[1];
        }
        std::uint32_t column = std::uint32_t(column_ + 1);
        if (ref) {
            // The row part of the reference is parsed but not used; the enclosing row element
            // decides the row.
            std::uint32_t r = 0;
            if (!parseCellReference(ref, column, r)) {
                stop("单元格引用“" + std::string(ref) + "”不正确或超出工作表范围");
                return;
            }
        }
        if (column >= kMaxSheetColumns) {
            stop("工作表超过 16384 列的上限");
            return;
        }
        // Advanced for skipped cells too, since a following cell without a reference counts on
        // from here.
        column_ = int(column);
        inCell_ = true;
        // With maxColumns_ 3, columns 0 to 2 are kept. A skipped cell still sets inCell_, so that
        // its children and its end tag are matched up as usual.
        skipCell_ = maxColumns_ != 0 && column >= maxColumns_;
        if (skipCell_) return;
        type_ = Type::Number;
        if (type) {
            if (is(type, "s"))
                type_ = Type::Shared;
            else if (is(type, "inlineStr"))
                type_ = Type::Inline;
            else if (is(type, "str"))
                type_ = Type::String;
            else if (is(type, "b"))
                type_ = Type::Boolean;
            else if (is(type, "e"))
                type_ = Type::Error;
            else if (is(type, "d"))
                type_ = Type::IsoDate;
        }
        // A missing style, or an index beyond the table, leaves the cell a plain number.
        format_ = FormatKind::Number;
        if (style) {
            unsigned long s = std::strtoul(style, nullptr, 10);
            if (s < xfKinds_.size()) format_ = xfKinds_[s];
        }
        // The buffers are cleared but keep their capacity, which spares an allocation per cell.
        value_.clear();
        inline_.clear();
        hasInline_ = false;
        phonetic_ = 0;
    }

    // Converts the collected text by type and stores it at its column. A value that yields
    // nothing, such as an unknown string index or an empty element, leaves the cell Empty, and
    // endRow trims it if it stands at the end.
    void endCell() {
        inCell_ = false;
        inValue_ = inInlineText_ = false;
        if (skipCell_) return;
        std::uint32_t column = std::uint32_t(column_);
        if (column >= cells_.size()) cells_.resize(column + 1);
        // cells_ still holds contents of earlier rows, so the gap before this cell must be wiped.
        // With used_ 2 and column 4, cells 2 and 3 are cleared and used_ becomes 5.
        for (std::size_t k = used_; k < column; ++k) clear(cells_[k]);
        if (used_ < column + 1) used_ = column + 1;
        Cell& cell = cells_[column];
        clear(cell);
        switch (type_) {
            case Type::Shared: {
                char* end = nullptr;
                unsigned long i = std::strtoul(value_.c_str(), &end, 10);
                // An index that is not a number or not in the table is no fault; the cell just
                // stays empty.
                if (end != value_.c_str() && strings_.has(i)) setText(cell, strings_.at(i));
                break;
            }
            case Type::Inline:
                // The text normally sits in "is"; a cell of this type that has only a "v" falls
                // back to that value.
                if (hasInline_) {
                    decodeXmlEscapesInPlace(inline_);
                    setText(cell, inline_);
                } else {
                    decodeXmlEscapesInPlace(value_);
                    setText(cell, value_);
                }
                break;
            case Type::String:
                decodeXmlEscapesInPlace(value_);
                setText(cell, value_);
                break;
            case Type::Boolean:
                if (!value_.empty()) {
                    cell.kind = Cell::Kind::Boolean;
                    // Anything other than "0" or "false" counts as true.
                    cell.text = (value_ == "0" || value_ == "false") ? "FALSE" : "TRUE";
                }
                break;
            case Type::Error:
                if (!value_.empty()) {
                    cell.kind = Cell::Kind::Error;
                    cell.text = value_;
                }
                break;
            case Type::IsoDate:
                if (auto d = parseIsoDate(value_)) {
                    cell.kind = Cell::Kind::Date;
                    cell.date = *d;
                    cell.text = formatCellDate(*d);
                } else {
                    // A date that cannot be parsed is kept as the text it was, so no content is
                    // lost.
                    setText(cell, value_);
                }
                break;
            case Type::Number:
                setNumber(cell);
                break;
        }
        if (implicitRow_) {  // a cell outside any row is a row of its own
            implicitRow_ = false;
            endRow();
        }
    }

    // The number text is taken from the trimmed value and not from a converted double. Under a
    // non-plain format the value is first tried as a serial; if fillFormattedSerial turns it down,
    // the cell becomes an ordinary number.
    void setNumber(Cell& cell) {
        std::string_view v = value_;
        while (!v.empty() && (v.front() == ' ' || v.front() == '\n' || v.front() == '\t'))
            v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\t'))
            v.remove_suffix(1);
        if (v.empty()) return;
        if (format_ != FormatKind::Number) {
            char* end = nullptr;
            double serial = std::strtod(value_.c_str(), &end);
            if (end != value_.c_str() && fillFormattedSerial(serial, format_, date1904_, cell))
                return;
        }
        cell.kind = Cell::Kind::Number;
        cell.text = numberText(v);
    }

    static void setText(Cell& cell, std::string_view s) {
        if (s.empty()) return;
        cell.kind = Cell::Kind::Text;
        cell.text.assign(s.data(), s.size());
    }
    static void clear(Cell& cell) {
        cell.kind = Cell::Kind::Empty;
        cell.text.clear();
    }

    // Only the last corner counts: "A1:D200" announces 200 rows. A dimension that ends in row 1 is
    // ignored, so the estimate by bytes stays in force.
    void dimension(const char* ref) {
        std::string_view r = ref;
        std::size_t colon = r.find(':');
        std::string_view last = colon == std::string_view::npos ? r : r.substr(colon + 1);
        std::uint32_t c = 0, row = 0;
        if (parseCellReference(last, c, row) && row > 1) {
            hasDimension_ = true;
            if (estimates_) estimates_->rowEstimate(row);
        }
    }

    // A range that is malformed, reversed or a single cell without a colon is left out without
    // failing the sheet.
    void mergeCell(const char* ref) {
        std::string_view r = ref;
        std::size_t colon = r.find(':');
        if (colon == std::string_view::npos) return;
        MergedRange m;
        if (parseCellReference(r.substr(0, colon), m.firstColumn, m.firstRow) &&
            parseCellReference(r.substr(colon + 1), m.lastColumn, m.lastRow) &&
            m.firstRow <= m.lastRow && m.firstColumn <= m.lastColumn)
            merges.push_back(m);
    }

    RowOutput& out_;
    const SharedStrings& strings_;
    const std::vector<FormatKind>& xfKinds_;
    bool date1904_;
    std::uint32_t maxColumns_;
    SheetSink* estimates_;
    std::uint64_t partBytes_;

    // Reused for all rows and never shrunk; only the first used_ entries belong to the current
    // row.
    std::vector<Cell> cells_;
    std::size_t used_ = 0;
    std::uint32_t row_ = 0;
    int column_ = -1;
    bool inRow_ = false, implicitRow_ = false;
    bool inCell_ = false, skipCell_ = false, inValue_ = false, inInlineText_ = false,
         hasInline_ = false;
    int phonetic_ = 0;
    Type type_ = Type::Number;
    FormatKind format_ = FormatKind::Number;
    std::string value_, inline_;
    bool hasDimension_ = false;
    // Counts empty rows as well, unlike RowDelivery::delivered().
    std::size_t rowsReported_ = 0;
};

// The rows of one block, parsed on a worker thread.
struct ParsedBlock {
    // Rows refer to cells by index and not by pointer, because the shared cell vector reallocates
    // while it grows. Rows of 3 and 2 cells give first 0 and 3.
    struct Row {
        std::uint32_t number;
        std::uint32_t first, count;  // into cells
    };
    std::vector<Cell> cells;
    std::vector<Row> rows;
    std::vector<MergedRange> merges;
    std::string fault;
    unsigned long faultLine = 0;  // within the block, 1-based
};

// Keeps number 0 as it is: a block cannot know the last row of the block before it, so the number
// is worked out when RowDelivery sees the rows in order.
class BlockCollector : public RowOutput {
  public:
    explicit BlockCollector(ParsedBlock& block) : block_(block) {}
    bool row(std::uint32_t number, std::span<Cell> cells) override {
        block_.rows.push_back(
            {number, std::uint32_t(block_.cells.size()), std::uint32_t(cells.size())});
        // Moving leaves the handler's cells in an unspecified but valid state; the handler clears
        // each one before it is used again.
        block_.cells.insert(block_.cells.end(), std::make_move_iterator(cells.begin()),
                            std::make_move_iterator(cells.end()));
        return true;
    }

  private:
    ParsedBlock& block_;
};

// Parses a block of whole rows behind the opening tags of the sheet
// (`opening`), on a parser of its own. A block that is not the last must end
// where it began: inside sheetData.
ParsedBlock parseBlock(const std::string& opening, std::string block, bool last,
                       const SheetContext& context, std::uint32_t maxColumns) {
    ParsedBlock out;
    BlockCollector collector(out);
    SheetHandler handler(collector, context, maxColumns, nullptr, 0);
    // The encoding is given explicitly because a block carries no XML declaration. The parser does
    // no namespace processing, so the prefixes in the opening tags need no declaration.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        out.fault = "内存不足";
        return out;
    }
    attachHandler(parser, handler);
    // The opening tags contain no line break, so the parser's line numbers are those of the block.
    // Every block but the last is fed as unfinished, since its closing tags come in a later block.
    bool ok = XML_Parse(parser, opening.data(), int(opening.size()), XML_FALSE) == XML_STATUS_OK &&
              XML_Parse(parser, block.data(), int(block.size()), last ? XML_TRUE : XML_FALSE) ==
                  XML_STATUS_OK;
    if (!ok) {
        out.fault = handler.stopped() && !handler.fault().empty()
                        ? handler.fault()
                        : XML_ErrorString(XML_GetErrorCode(parser));
        out.faultLine = XML_GetCurrentLineNumber(parser);
    } else if (!last && handler.depth_ != 2) {
        out.fault = "元素未闭合";
        out.faultLine = XML_GetCurrentLineNumber(parser);
    }
    XML_ParserFree(parser);
    out.merges = std::move(handler.merges);
    return out;
}

// Counts line breaks, not lines: "a\nb\n" gives 2. Added to the number of a starting line, that
// yields the line on which the following text begins.
std::size_t countLines(std::string_view s) {
    std::size_t n = 0;
    const char* end = s.data() + s.size();
    for (const char* p = s.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))); ++p)
        ++n;
    return n;
}

// Whether the text holds a comment, CDATA section, declaration or processing
// instruction ("<!", "<?"); searched by the rare second character, which is fast.
bool holdsMarkupDeclaration(std::string_view s) {
    const char* end = s.data() + s.size();
    for (char second : {'!', '?'})
        for (const char* p = s.data();
             (p = static_cast<const char*>(std::memchr(p, second, std::size_t(end - p)))); ++p)
            if (p > s.data() && p[-1] == '<') return true;
    return false;
}

// Where a start tag "<PREFIXrow" begins, searched from the back; npos when none.
std::size_t lastRowStart(std::string_view s, std::string_view pattern) {
    std::size_t pos = s.size();
    while (pos > 0) {
        std::size_t p = s.rfind(pattern, pos - 1);
        if (p == std::string_view::npos || p == 0) return std::string_view::npos;
        std::size_t after = p + pattern.size();
        if (after < s.size()) {
            char c = s[after];
            if (c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n') return p;
        }
        pos = p;
    }
    return std::string_view::npos;
}

// The part of the sheet before its first row: the opening tags (with their
// prefixes, which the blocks repeat), and whether it is plain enough to cut
// the rest into blocks.
class HeadParser {
  public:
    // The head is an unfinished document, hence the non-final parse. Closed elements have left the
    // stack, so exactly two entries with sheetData on top mean that the text breaks off right
    // where the rows begin. opening() and rowPattern() rely on that and may be called only after
    // this returned true.
    bool parse(std::string_view head) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (!parser) return false;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &HeadParser::onStart, &HeadParser::onEnd);
        XML_SetXmlDeclHandler(parser, &HeadParser::onDecl);
        XML_SetStartDoctypeDeclHandler(parser, &HeadParser::onDoctype);
        bool ok = XML_Parse(parser, head.data(), int(head.size()), XML_FALSE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!ok || !plain_ || stack_.size() != 2 || !is(localName(stack_[1].c_str()), "sheetData"))
            return false;
        return true;
    }
    // Attributes are left out; for a prefixed sheet the result looks like
    // "<x:worksheet><x:sheetData>".
    std::string opening() const {
        std::string out(1, '<');
        out.append(stack_[0]).append("><").append(stack_[1]).append(">");
        return out;
    }
    // Takes the prefix of sheetData over to the row tag: "x:sheetData" gives "<x:row", and
    // "sheetData" gives "<row".
    std::string rowPattern() const {
        const std::string& s = stack_[1];
        std::size_t colon = s.rfind(':');
        std::string pattern(1, '<');
        if (colon != std::string::npos) pattern.append(s, 0, colon + 1);
        pattern.append("row");
        return pattern;
    }
    bool hasDimension() const { return dimensionRows_ > 1; }
    std::uint32_t dimensionRows() const { return dimensionRows_; }

  private:
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* self = static_cast<HeadParser*>(data);
        self->stack_.emplace_back(name);
        if (is(localName(name), "dimension"))
            if (const char* ref = attribute(attrs, "ref")) {
                std::string_view r = ref;
                std::size_t colon = r.find(':');
                std::uint32_t c = 0, row = 0;
                if (parseCellReference(colon == std::string_view::npos ? r : r.substr(colon + 1), c,
                                       row))
                    self->dimensionRows_ = row;
            }
    }
    static void XMLCALL onEnd(void* data, const XML_Char*) {
        auto* self = static_cast<HeadParser*>(data);
        if (!self->stack_.empty()) self->stack_.pop_back();
    }
    static void XMLCALL onDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
        // Blocks are parsed as UTF-8: any other encoding keeps the sheet on one parser.
        if (encoding && !is(encoding, "UTF-8") && !is(encoding, "utf-8"))
            static_cast<HeadParser*>(data)->plain_ = false;
    }
    static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int) {
        static_cast<HeadParser*>(data)->plain_ =
            false;  // entities declared there are unknown to the blocks
    }

    // The elements open at the end of the head, outermost first, with their prefixes.
    std::vector<std::string> stack_;
    bool plain_ = true;
    std::uint32_t dimensionRows_ = 0;
};

SheetOutcome sequentialRead(ZipArchive& zip, const ZipArchive::Entry& entry,
                            const SheetContext& context, SheetSink& sink,
                            const SheetReadOptions& options) {
    SheetOutcome outcome;
    RowDelivery delivery(sink);
    SheetHandler sheet(delivery, context, options.maxColumns, &sink, entry.uncompressed);
    outcome.fault = parseEntry(zip, entry, sheet);
    if (!outcome.fault.empty()) return outcome;
    if (sheet.cancelled) {
        outcome.cancelled = true;
        return outcome;
    }
    // Reached only after the whole part was parsed, so the sink has already had every row these
    // ranges can cover.
    for (const auto& m : sheet.merges) sink.merged(m);
    return outcome;
}

// The block-wise read. A producer thread inflates the sheet and cuts the
// text before a row start tag once a block is long enough, and hands each
// block to a worker; the calling thread delivers the parsed blocks in order.
// A block is cut only where no comment, CDATA section or processing
// instruction can hide a tag; past such a place the rest of the sheet goes
// to one parser on the calling thread, continuing where the blocks stopped.
class ParallelRead {
  public:
    ParallelRead(ZipArchive& zip, const ZipArchive::Entry& entry, const SheetContext& context,
                 SheetSink& sink, const SheetReadOptions& options)
        : zip_(zip),
          entry_(entry),
          context_(context),
          sink_(sink),
          options_(options),
          delivery_(sink) {
        // Each block in flight holds its text and its cells: about one per
        // core keeps them all busy while the memory stays small.
        unsigned hw = std::max(2u, std::thread::hardware_concurrency());
        maxInFlight_ = std::min<std::size_t>(hw, 22) + 2;
    }

    // The entry is open from before the producer starts until after it is joined, and in between
    // only the producer reads from it. Every path past the thread's start must reach the join,
    // because destroying a joinable std::thread ends the process.
    SheetOutcome run() {
        SheetOutcome outcome;
        if (std::string fault = zip_.openEntry(entry_); !fault.empty()) {
            outcome.fault = std::move(fault);
            return outcome;
        }
        std::thread producer;
        try {
            producer = std::thread([this] {
                try {
                    produce();
                } catch (...) {  // out of memory: the consumer must still hear of the end
                    try {
                        pushEnd("太大，内存不足");
                    } catch (...) {
                        std::lock_guard lock(mutex_);
                        producerFailed_ = true;
                        itemReady_.notify_all();
                    }
                }
            });
        } catch (const std::system_error&) {  // no thread to be had: one parser does it all
            // No row has been delivered yet, so starting over from the beginning repeats nothing
            // at the sink.
            zip_.closeEntry();
            return sequentialRead(zip_, entry_, context_, sink_, options_);
        }
        // Also catches what a worker threw, as the future rethrows it on this thread, and what the
        // sink throws.
        try {
            consume();
        } catch (const std::bad_alloc&) {
            fault_ = "太大，内存不足";
        } catch (const std::exception& e) {
            fault_ = std::string("无法读取（") + e.what() + "）";
        }
        {
            // The consumer may have left early while the producer waits for room. The flag is set
            // under the lock so that the wake-up cannot fall between the producer's check and its
            // wait.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        spaceFreed_.notify_all();
        producer.join();
        // Must follow the join, or the producer could still add items. Destroying a future from an
        // async launch waits for its job, and the jobs use opening_ and context_ through this
        // object.
        queue_.clear();  // waits for blocks still being parsed
        if (single_) XML_ParserFree(parser_);
        bool checksumOk = zip_.closeEntry();
        outcome.fault = fault_;
        outcome.cancelled = fault_.empty() && cancelled_;
        // After a fault or a cancel the entry may have been read only in part, so its checksum
        // says nothing and is not reported.
        if (outcome.fault.empty() && !outcome.cancelled && !checksumOk)
            outcome.fault = "部件 " + entry_.name + " 校验和不符（数据已损坏）";
        if (outcome.fault.empty() && !outcome.cancelled)
            for (const auto& m : merges_) sink_.merged(m);
        return outcome;
    }

  private:
    struct Item {
        enum class Kind { Block, Text, End } kind = Kind::End;
        std::size_t line = 1;  // of the item's first byte in the part
        std::size_t bytes = 0;
        std::future<ParsedBlock> block;
        std::string text;        // Kind::Text: sheet text for the single parser
        bool fromStart = false;  // Kind::Text: no blocks came before
        std::string fault;       // Kind::End: the inflation failed
    };

    // Producer side --------------------------------------------------------

    bool push(Item item) {
        std::unique_lock lock(mutex_);
        spaceFreed_.wait(lock, [&] { return stop_ || queue_.size() < maxInFlight_; });
        if (stop_) return false;
        queue_.push_back(std::move(item));
        itemReady_.notify_one();
        return true;
    }

    bool pushText(std::string text, bool fromStart, std::size_t line) {
        Item item;
        item.kind = Item::Kind::Text;
        item.text = std::move(text);
        item.fromStart = fromStart;
        item.line = line;
        return push(std::move(item));
    }

    bool pushEnd(std::string fault = {}) {
        Item item;
        item.fault = std::move(fault);
        return push(std::move(item));
    }

    // Takes the line number before the text is moved away, then advances line_ to the first line
    // of the next block. The job starts before push waits for room, so one block more than the
    // queue holds can be in work.
    bool pushBlock(std::string text, bool last) {
        Item item;
        item.kind = Item::Kind::Block;
        item.line = line_;
        item.bytes = text.size();
        line_ += countLines(text);
        // Shared so that job can be copied and, if the first launch fails, launched a second time
        // with the text still in place; the text is moved out only when the job runs.
        auto shared = std::make_shared<std::string>(std::move(text));
        auto job = [this, shared, last] {
            return parseBlock(opening_, std::move(*shared), last, context_, options_.maxColumns);
        };
        try {
            item.block = std::async(std::launch::async, job);
        } catch (const std::system_error&) {  // no thread to be had: parsed when collected
            item.block = std::async(std::launch::deferred, job);
        }
        return push(std::move(item));
    }

    // Works in three stages: gather text until the first row is found, cut blocks, and, once
    // cutting is no longer possible, forward the text piece by piece to the single parser. The
    // last stage is never left again. On the normal path and on a read error, the final item is an
    // End.
    void produce() {
        std::string pending;
        bool headDone = false, single = false;
        const std::size_t block = std::max<std::size_t>(options_.threadBlockBytes, 64);
        // The most text kept while waiting for a place to cut: 16 MiB for blocks of up to 4 MiB,
        // and four blocks beyond that. Past it, the single parser takes over.
        const std::size_t maxPending = std::max<std::size_t>(16u << 20, 4 * block);
        for (;;) {
            // inflate straight behind the text not yet handed on
            std::size_t had = pending.size();
            pending.resize(had + std::size_t(kChunk));
            int n = zip_.read(pending.data() + had, kChunk);
            pending.resize(had + std::size_t(std::max(n, 0)));
            if (n < 0) {
                pushEnd(zip_.fault());
                return;
            }
            bool atEnd = n == 0;
            if (single) {
                if (n > 0 && !pushText(std::move(pending), false, 0)) return;
                pending.clear();
                if (atEnd) {
                    pushEnd();
                    return;
                }
                continue;
            }
            if (!headDone) {
                std::size_t first = findFirstRow(pending);
                if (first == std::string::npos && !atEnd && pending.size() <= maxPending) continue;
                if (first == std::string::npos ||
                    !head_.parse(std::string_view(pending).substr(0, first))) {
                    // no rows, or a head the blocks cannot repeat: one parser for all
                    if (!pushText(std::move(pending), true, 1)) return;
                    pending.clear();
                    single = true;
                    if (atEnd) pushEnd();
                    if (atEnd) return;
                    continue;
                }
                // Workers read opening_ without a lock. That works because it is set before the
                // first block is launched and does not change afterwards.
                opening_ = head_.opening();
                pattern_ = head_.rowPattern();
                line_ = 1 + countLines(std::string_view(pending).substr(0, first));
                pending.erase(0, first);
                headDone = true;
            }
            while (!atEnd && pending.size() >= block) {
                // Cutting at the last row start makes the block as long as the text allows; the
                // row after it may be incomplete and stays in pending for the next round.
                std::size_t cut = lastRowStart(pending, pattern_);
                std::string_view piece =
                    std::string_view(pending).substr(0, cut == std::string::npos ? 0 : cut);
                bool hidden = holdsMarkupDeclaration(piece);
                // A long row may not have ended yet, so more text is read before giving up on
                // blocks.
                if (cut == std::string::npos && pending.size() <= maxPending) break;
                if (cut == std::string::npos || hidden) {
                    if (!pushText(std::move(pending), false, line_)) return;
                    pending.clear();
                    single = true;
                    break;
                }
                std::string text(piece);
                pending.erase(0, cut);
                if (!pushBlock(std::move(text), false)) return;
            }
            if (atEnd) {
                // The rest holds the last rows and the closing tags. It goes out as the final
                // block even if it is short, so that its parser checks that the document is
                // complete.
                if (!single && !pushBlock(std::move(pending), true)) return;
                pushEnd();
                return;
            }
        }
    }

    // Returns the position of the "<", or npos also when the name touches the end of the text,
    // since the next chunk may continue it. In "<sheetData><x:row r=" the name is found at 14, the
    // walk back over "x:" stops at the bracket, and the result is 11. An end tag fails the test
    // because of its slash.
    std::size_t findFirstRow(std::string_view s) const {
        // "<row" or "<prefix:row" followed by a delimiter
        for (std::size_t p = s.find("row"); p != std::string_view::npos; p = s.find("row", p + 1)) {
            if (p + 3 >= s.size()) return std::string_view::npos;
            char after = s[p + 3];
            if (after != ' ' && after != '>' && after != '/' && after != '\t' && after != '\r' &&
                after != '\n')
                continue;
            std::size_t q = p;
            if (q > 0 && s[q - 1] == ':') {
                --q;
                while (q > 0 && s[q - 1] != '<' && s[q - 1] != ' ' && s[q - 1] != '>') --q;
            }
            if (q > 0 && s[q - 1] == '<') return q - 1;
        }
        return std::string_view::npos;
    }

    // Consumer side (the calling thread) ----------------------------------

    Item pop() {
        std::unique_lock lock(mutex_);
        itemReady_.wait(lock, [&] { return !queue_.empty() || producerFailed_; });
        if (queue_.empty()) {
            Item end;
            end.fault = "太大，内存不足";
            return end;
        }
        Item item = std::move(queue_.front());
        queue_.pop_front();
        spaceFreed_.notify_one();
        return item;
    }

    // Blocks come first, then possibly text for the single parser, then one End. The empty final
    // feed lets expat notice an unclosed document.
    void consume() {
        for (;;) {
            Item item = pop();
            switch (item.kind) {
                case Item::Kind::Block:
                    if (!deliverBlock(item)) return;
                    break;
                case Item::Kind::Text:
                    if (!single_) startSingle(item);
                    if (!feed(item.text, false)) return;
                    break;
                case Item::Kind::End:
                    if (!item.fault.empty())
                        fault_ = item.fault;
                    else if (single_)
                        feed({}, true);
                    return;
            }
        }
    }

    bool deliverBlock(Item& item) {
        // Waits for the worker, or parses right here if the job was deferred. Because items are
        // taken in queue order, a block that finishes early waits for its turn.
        ParsedBlock b = item.block.get();
        bytesDone_ += item.bytes;
        if (head_.hasDimension() && !dimensionSent_) {  // the head was parsed before any block
            sink_.rowEstimate(head_.dimensionRows());
            dimensionSent_ = true;
        }
        // Rows parsed before a fault are delivered before the fault is reported, just as when one
        // parser reads the sheet.
        for (const auto& r : b.rows) {
            if (!delivery_.row(r.number, std::span<Cell>(b.cells.data() + r.first, r.count))) {
                if (delivery_.cancelled())
                    cancelled_ = true;
                else
                    fault_ = delivery_.fault();
                return false;
            }
        }
        if (!b.fault.empty()) {
            fault_ = xmlFault(entry_.name, (unsigned long)(item.line + b.faultLine - 1),
                              b.fault.c_str());
            return false;
        }
        merges_.insert(merges_.end(), b.merges.begin(), b.merges.end());
        // bytesDone_ covers the blocks only and not the head, so the estimate is rough; it is
        // renewed after each block.
        if (!head_.hasDimension() && bytesDone_ > 0)
            sink_.rowEstimate(std::size_t(double(delivery_.delivered()) *
                                          double(entry_.uncompressed) / double(bytesDone_)));
        return true;
    }

    // The new handler writes to the same delivery_ as the blocks, so row numbering runs on. When
    // blocks came before, the parser first gets the opening tags to stand inside sheetData, and
    // gets no sink for estimates because it never sees the head.
    void startSingle(const Item& first) {
        single_ = true;
        sheet_ =
            std::make_unique<SheetHandler>(delivery_, context_, options_.maxColumns,
                                           first.fromStart ? &sink_ : nullptr, entry_.uncompressed);
        parser_ = XML_ParserCreate(nullptr);
        attachHandler(parser_, *sheet_);
        lineBase_ = first.fromStart ? 0 : first.line - 1;
        if (!first.fromStart) feed(opening_, false);
    }

    // A failed parse is judged by the handler first: if it stopped the parser itself, expat's own
    // error would only say that parsing was aborted.
    bool feed(std::string_view s, bool final) {
        if (!parser_) {
            fault_ = "内存不足";
            return false;
        }
        if (XML_Parse(parser_, s.data(), int(s.size()), final ? XML_TRUE : XML_FALSE) ==
            XML_STATUS_OK) {
            // Merged ranges are taken over once, when the document has ended well; before that the
            // list may be incomplete.
            if (final) merges_.insert(merges_.end(), sheet_->merges.begin(), sheet_->merges.end());
            return true;
        }
        if (sheet_->stopped()) {
            if (sheet_->cancelled)
                cancelled_ = true;
            else
                fault_ = sheet_->fault();
        } else {
            fault_ = xmlFault(entry_.name,
                              (unsigned long)(lineBase_ + XML_GetCurrentLineNumber(parser_)),
                              XML_ErrorString(XML_GetErrorCode(parser_)));
        }
        return false;
    }

    ZipArchive& zip_;
    const ZipArchive::Entry& entry_;
    const SheetContext& context_;
    SheetSink& sink_;
    const SheetReadOptions& options_;

    // producer
    HeadParser head_;
    std::string opening_, pattern_;
    std::size_t line_ = 1;

    // hand-over
    std::mutex mutex_;
    std::condition_variable itemReady_, spaceFreed_;
    std::deque<Item> queue_;
    std::size_t maxInFlight_ = 8;
    bool stop_ = false;
    bool producerFailed_ = false;

    // consumer
    RowDelivery delivery_;
    std::uint64_t bytesDone_ = 0;
    bool dimensionSent_ = false;
    std::vector<MergedRange> merges_;
    bool single_ = false;
    std::unique_ptr<SheetHandler> sheet_;
    XML_Parser parser_ = nullptr;
    std::size_t lineBase_ = 0;
    bool cancelled_ = false;
    std::string fault_;
};

}  // namespace

// With blocks of 1 MiB, sheets below 4 MiB are read by one parser. A block size of 0 turns the
// threads off altogether.
SheetOutcome readSheetPart(ZipArchive& zip, const ZipArchive::Entry& entry,
                           const SheetContext& context, SheetSink& sink,
                           const SheetReadOptions& options) {
    // Small sheets are not worth the threads.
    if (options.threadBlockBytes == 0 || entry.uncompressed < 4 * options.threadBlockBytes)
        return sequentialRead(zip, entry, context, sink, options);
    return ParallelRead(zip, entry, context, sink, options).run();
}

}  // namespace zor::xlsx
