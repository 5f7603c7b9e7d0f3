#include "exchange/xlsx_reader.h"

#include <expat.h>
#include <unzip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/cell_text.h"

namespace zor {

namespace {

// Limits against zip bombs and absurd files.
constexpr std::uint64_t kMaxEntryBytes = 1ull << 30;      // 1 GiB inflated
constexpr std::uint64_t kRatioCheckedFrom = 16ull << 20;  // ratio checked above 16 MiB
constexpr std::uint64_t kMaxRatio = 1000;
constexpr std::size_t kMaxSharedStringBytes = 256u << 20;
constexpr std::size_t kMaxEntries = 100000;
constexpr int kChunk = 256 * 1024;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// The local part of an XML name ("x:row" -> "row").
const char* localName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const char* attribute(const XML_Char** attrs, const char* name) {
    for (; *attrs; attrs += 2)
        if (is(localName(attrs[0]), name)) return attrs[1];
    return nullptr;
}

// The zip container: a table of its entries and streaming reads.
class ZipArchive {
  public:
    struct Entry {
        unz64_file_pos pos{};
        std::string name;
        std::uint64_t compressed = 0;
        std::uint64_t uncompressed = 0;
    };

    ~ZipArchive() {
        if (zip_) unzClose(zip_);
    }

    // Empty on success, else the fault.
    std::string open(const std::string& path) {
        zip_ = unzOpen64(path.c_str());
        if (!zip_) return "不是完整的 xlsx 工作簿（zip 目录缺失，文件可能不完整或已损坏）";
        int rc = unzGoToFirstFile(zip_);
        while (rc == UNZ_OK) {
            if (entries_.size() >= kMaxEntries) return "zip 中的条目过多，拒绝读取";
            unz_file_info64 info{};
            char name[1024];
            if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK)
                return "zip 目录已损坏";
            Entry e;
            unzGetFilePos64(zip_, &e.pos);
            e.name = name;
            e.compressed = info.compressed_size;
            e.uncompressed = info.uncompressed_size;
            std::string key = lower(e.name);
            std::replace(key.begin(), key.end(), '\\', '/');
            entries_.emplace(std::move(key), std::move(e));
            rc = unzGoToNextFile(zip_);
        }
        if (rc != UNZ_END_OF_LIST_OF_FILE) return "zip 目录已损坏";
        return {};
    }

    const Entry* find(std::string_view name) const {
        auto it = entries_.find(lower(name));
        return it == entries_.end() ? nullptr : &it->second;
    }

    // Opens an entry for reading; empty on success, else the fault.
    std::string openEntry(const Entry& e) {
        if (e.uncompressed > kMaxEntryBytes)
            return "部件 " + e.name + " 解压后超过 1 GiB，拒绝读取";
        if (e.uncompressed > kRatioCheckedFrom &&
            e.uncompressed / std::max<std::uint64_t>(e.compressed, 1) > kMaxRatio)
            return "部件 " + e.name + " 的压缩比异常（超过 1000 倍），疑似压缩炸弹，拒绝读取";
        unz64_file_pos pos = e.pos;
        if (unzGoToFilePos64(zip_, &pos) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
            return "部件 " + e.name + " 无法解压（已损坏或使用了不支持的压缩方式）";
        current_ = &e;
        read_ = 0;
        return {};
    }

    // Reads the next bytes; 0 at the end, -1 on a fault (see fault()).
    int read(void* buf, int size) {
        int n = unzReadCurrentFile(zip_, buf, unsigned(size));
        if (n < 0) {
            fault_ = "部件 " + current_->name + " 解压失败（数据已损坏）";
            return -1;
        }
        read_ += std::uint64_t(n);
        // The sizes in the directory may lie: count what really comes out.
        if (read_ > kMaxEntryBytes) {
            fault_ = "部件 " + current_->name + " 解压后超过 1 GiB，拒绝读取";
            return -1;
        }
        if (read_ > kRatioCheckedFrom &&
            read_ / std::max<std::uint64_t>(current_->compressed, 1) > kMaxRatio) {
            fault_ =
                "部件 " + current_->name + " 的压缩比异常（超过 1000 倍），疑似压缩炸弹，拒绝读取";
            return -1;
        }
        return n;
    }

    // Closes the entry; false when its checksum did not match.
    bool closeEntry() { return unzCloseCurrentFile(zip_) == UNZ_OK; }

    std::uint64_t bytesRead() const { return read_; }
    const std::string& fault() const { return fault_; }

  private:
    unzFile zip_ = nullptr;
    std::unordered_map<std::string, Entry> entries_;
    const Entry* current_ = nullptr;
    std::uint64_t read_ = 0;
    std::string fault_;
};

// Receives the elements of one XML part, names without their prefix.
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void start(const char* name, const XML_Char** attrs) = 0;
    virtual void end(const char* name) = 0;
    virtual void text(const char*, int) {}
    // Called after each chunk; false stops the parse.
    virtual bool chunkDone(std::uint64_t /*bytesRead*/) { return true; }

    void stop(std::string fault = {}) {
        if (stopped_) return;
        stopped_ = true;
        fault_ = std::move(fault);
        XML_StopParser(parser_, XML_FALSE);
    }
    bool stopped() const { return stopped_; }
    const std::string& fault() const { return fault_; }

    XML_Parser parser_ = nullptr;

  private:
    bool stopped_ = false;
    std::string fault_;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    static_cast<XmlHandler*>(data)->start(localName(name), attrs);
}
void XMLCALL onEnd(void* data, const XML_Char* name) {
    static_cast<XmlHandler*>(data)->end(localName(name));
}
void XMLCALL onText(void* data, const XML_Char* s, int len) {
    static_cast<XmlHandler*>(data)->text(s, len);
}

// Parses one zip entry through the handler. Empty on success (also when the
// handler stopped without a fault), else the fault.
std::string parseEntry(ZipArchive& zip, const ZipArchive::Entry& entry, XmlHandler& handler) {
    if (std::string fault = zip.openEntry(entry); !fault.empty()) return fault;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        zip.closeEntry();
        return "内存不足";
    }
    handler.parser_ = parser;
    XML_SetUserData(parser, &handler);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    std::string fault;
    for (;;) {
        void* buf = XML_GetBuffer(parser, kChunk);
        if (!buf) {
            fault = "内存不足";
            break;
        }
        int n = zip.read(buf, kChunk);
        if (n < 0) {
            fault = zip.fault();
            break;
        }
        if (XML_ParseBuffer(parser, n, n == 0) != XML_STATUS_OK) {
            if (handler.stopped()) {
                fault = handler.fault();
            } else {
                fault = "部件 " + entry.name + " 第 " +
                        std::to_string(XML_GetCurrentLineNumber(parser)) + " 行不是正确的 XML（" +
                        XML_ErrorString(XML_GetErrorCode(parser)) + "）";
            }
            break;
        }
        if (n == 0) break;
        if (!handler.chunkDone(zip.bytesRead())) break;
    }
    bool checksumOk = zip.closeEntry();
    if (fault.empty() && !handler.stopped() && !checksumOk)
        fault = "部件 " + entry.name + " 校验和不符（数据已损坏）";
    XML_ParserFree(parser);
    handler.parser_ = nullptr;
    return fault;
}

// Relationships of one part: id -> target, with the type.
struct Relationship {
    std::string id, type, target;
};

class RelsHandler : public XmlHandler {
  public:
    std::vector<Relationship> rels;
    void start(const char* name, const XML_Char** attrs) override {
        if (!is(name, "Relationship")) return;
        Relationship r;
        if (const char* v = attribute(attrs, "Id")) r.id = v;
        if (const char* v = attribute(attrs, "Type")) r.type = v;
        if (const char* v = attribute(attrs, "Target")) r.target = v;
        rels.push_back(std::move(r));
    }
    void end(const char*) override {}
};

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The zip path of a relationship target, relative to the folder of the part
// that holds the relationship (absolute targets start with "/").
std::string resolveTarget(std::string_view fromPart, std::string_view target) {
    std::string base;
    if (!target.empty() && target.front() == '/') {
        target.remove_prefix(1);
    } else {
        std::size_t slash = fromPart.rfind('/');
        if (slash != std::string_view::npos) base = std::string(fromPart.substr(0, slash + 1));
    }
    std::vector<std::string> parts;
    std::string joined = base + std::string(target);
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string piece = joined.substr(start, slash - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out.push_back('/');
        out += p;
    }
    return out;
}

// The part that holds a relationship of `part`: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relsPathOf(std::string_view part) {
    std::size_t slash = part.rfind('/');
    std::string folder =
        slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
    std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
    return folder + "_rels/" + file + ".rels";
}

struct SheetEntry {
    std::string name, relId, state;
};

class WorkbookHandler : public XmlHandler {
  public:
    std::vector<SheetEntry> sheets;
    int activeTab = -1;
    bool date1904 = false;

    void start(const char* name, const XML_Char** attrs) override {
        if (is(name, "sheet")) {
            SheetEntry s;
            if (const char* v = attribute(attrs, "name")) s.name = v;
            if (const char* v = attribute(attrs, "id")) s.relId = v;
            if (const char* v = attribute(attrs, "state")) s.state = v;
            sheets.push_back(std::move(s));
        } else if (is(name, "workbookView") && activeTab < 0) {
            if (const char* v = attribute(attrs, "activeTab"))
                activeTab = std::atoi(v);
            else
                activeTab = 0;
        } else if (is(name, "workbookPr")) {
            if (const char* v = attribute(attrs, "date1904"))
                date1904 = is(v, "1") || is(v, "true");
        }
    }
    void end(const char*) override {}
};

class StylesHandler : public XmlHandler {
  public:
    std::vector<FormatKind> xfKinds;  // by cellXfs index

    void start(const char* name, const XML_Char** attrs) override {
        if (is(name, "numFmt")) {
            const char* id = attribute(attrs, "numFmtId");
            const char* code = attribute(attrs, "formatCode");
            if (id && code) custom_[std::atoi(id)] = formatCodeKind(code);
        } else if (is(name, "cellXfs")) {
            inCellXfs_ = true;
        } else if (is(name, "xf") && inCellXfs_) {
            int id = 0;
            if (const char* v = attribute(attrs, "numFmtId")) id = std::atoi(v);
            auto it = custom_.find(id);
            xfKinds.push_back(it != custom_.end() ? it->second : builtinFormatKind(id));
        }
    }
    void end(const char* name) override {
        if (is(name, "cellXfs")) inCellXfs_ = false;
    }

  private:
    std::unordered_map<int, FormatKind> custom_;
    bool inCellXfs_ = false;
};

// All shared strings in one block of text.
class SharedStrings : public XmlHandler {
  public:
    std::string_view at(std::size_t i) const {
        if (i + 1 >= offsets_.size()) return {};
        return std::string_view(arena_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }
    bool has(std::size_t i) const { return i + 1 < offsets_.size(); }

    void start(const char* name, const XML_Char**) override {
        if (is(name, "si")) {
            inItem_ = true;
            item_.clear();
        } else if (is(name, "rPh")) {
            ++phonetic_;
        } else if (is(name, "t") && inItem_ && phonetic_ == 0) {
            inText_ = true;
        }
    }
    void end(const char* name) override {
        if (is(name, "t")) {
            inText_ = false;
        } else if (is(name, "rPh")) {
            if (phonetic_ > 0) --phonetic_;
        } else if (is(name, "si") && inItem_) {
            inItem_ = false;
            decodeXmlEscapesInPlace(item_);
            if (arena_.size() + item_.size() > kMaxSharedStringBytes) {
                stop("共享字符串超过 256 MiB，拒绝读取");
                return;
            }
            if (offsets_.empty()) offsets_.push_back(0);
            arena_ += item_;
            offsets_.push_back(std::uint32_t(arena_.size()));
        }
    }
    void text(const char* s, int len) override {
        if (inText_) item_.append(s, std::size_t(len));
    }

  private:
    std::string arena_;
    std::vector<std::uint32_t> offsets_;
    std::string item_;
    bool inItem_ = false, inText_ = false;
    int phonetic_ = 0;
};

// The rows of one worksheet, passed on to the sink row by row.
class SheetHandler : public XmlHandler {
  public:
    SheetHandler(SheetSink& sink, const SharedStrings& strings,
                 const std::vector<FormatKind>& xfKinds, bool date1904, std::uint32_t maxColumns,
                 std::uint64_t partBytes)
        : sink_(sink),
          strings_(strings),
          xfKinds_(xfKinds),
          date1904_(date1904),
          maxColumns_(maxColumns),
          partBytes_(partBytes) {}

    bool cancelled = false;
    std::vector<MergedRange> merges;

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

    void text(const char* s, int len) override {
        if (inValue_)
            value_.append(s, std::size_t(len));
        else if (inInlineText_)
            inline_.append(s, std::size_t(len));
    }

    bool chunkDone(std::uint64_t bytesRead) override {
        // Without a dimension tag, estimate the rows from the share of the part read.
        if (!hasDimension_ && rowsReported_ > 0 && partBytes_ > 0 && bytesRead > 0)
            sink_.rowEstimate(
                std::size_t(double(rowsReported_) * double(partBytes_) / double(bytesRead)));
        return true;
    }

  private:
    enum class Type { Number, Shared, Inline, String, Boolean, Error, IsoDate };

    void startRow(const XML_Char** attrs) {
        std::uint32_t number = row_ + 1;
        if (const char* r = attribute(attrs, "r")) {
            char* end = nullptr;
            unsigned long v = std::strtoul(r, &end, 10);
            if (end == r || *end != '\0' || v == 0) {
                stop("工作表的行号“" + std::string(r) + "”不正确");
                return;
            }
            number = v > kMaxSheetRows ? kMaxSheetRows + 1 : std::uint32_t(v);
        }
        if (number > kMaxSheetRows) {
            stop("工作表超过 1048576 行的上限");
            return;
        }
        row_ = number;
        inRow_ = true;
        used_ = 0;
        column_ = -1;
    }

    void endRow() {
        if (!inRow_) return;
        inRow_ = false;
        while (used_ > 0 && cells_[used_ - 1].kind == Cell::Kind::Empty) --used_;
        if (used_ == 0) return;
        ++rowsReported_;
        if (!sink_.row(row_, std::span<const Cell>(cells_.data(), used_))) {
            cancelled = true;
            stop();
        }
    }

    void startCell(const XML_Char** attrs) {
        if (!inRow_) {  // a cell outside any row: start one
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
        column_ = int(column);
        inCell_ = true;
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
        format_ = FormatKind::Number;
        if (style) {
            unsigned long s = std::strtoul(style, nullptr, 10);
            if (s < xfKinds_.size()) format_ = xfKinds_[s];
        }
        value_.clear();
        inline_.clear();
        hasInline_ = false;
        phonetic_ = 0;
    }

    void endCell() {
        inCell_ = false;
        inValue_ = inInlineText_ = false;
        if (skipCell_) return;
        std::uint32_t column = std::uint32_t(column_);
        if (column >= cells_.size()) cells_.resize(column + 1);
        for (std::size_t k = used_; k < column; ++k) clear(cells_[k]);
        if (used_ < column + 1) used_ = column + 1;
        Cell& cell = cells_[column];
        clear(cell);
        switch (type_) {
            case Type::Shared: {
                char* end = nullptr;
                unsigned long i = std::strtoul(value_.c_str(), &end, 10);
                if (end != value_.c_str() && strings_.has(i)) setText(cell, strings_.at(i));
                break;
            }
            case Type::Inline:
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
            if (end != value_.c_str() && format_ == FormatKind::Time) {
                cell.kind = Cell::Kind::Text;
                cell.text = timeText(serial);
                return;
            }
            if (end != value_.c_str()) {
                if (auto d = serialToDate(serial, date1904_)) {
                    cell.kind = Cell::Kind::Date;
                    cell.date = *d;
                    cell.text = formatCellDate(*d);
                    return;
                }
            }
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

    void dimension(const char* ref) {
        std::string_view r = ref;
        std::size_t colon = r.find(':');
        std::string_view last = colon == std::string_view::npos ? r : r.substr(colon + 1);
        std::uint32_t c = 0, row = 0;
        if (parseCellReference(last, c, row) && row > 1) {
            hasDimension_ = true;
            sink_.rowEstimate(row);
        }
    }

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

    SheetSink& sink_;
    const SharedStrings& strings_;
    const std::vector<FormatKind>& xfKinds_;
    bool date1904_;
    std::uint32_t maxColumns_;
    std::uint64_t partBytes_;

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
    std::size_t rowsReported_ = 0;
};

// Reads the relationships of a part; a missing rels part gives none.
std::string readRels(ZipArchive& zip, const std::string& part, std::vector<Relationship>& out) {
    const ZipArchive::Entry* e = zip.find(relsPathOf(part));
    if (!e) return {};
    RelsHandler h;
    std::string fault = parseEntry(zip, *e, h);
    out = std::move(h.rels);
    return fault;
}

const Relationship* findByType(const std::vector<Relationship>& rels, std::string_view typeTail) {
    for (const auto& r : rels)
        if (endsWith(r.type, typeTail)) return &r;
    return nullptr;
}

}  // namespace

SheetReadResult readXlsxActiveSheet(const std::string& path, SheetSink& sink,
                                    const SheetReadOptions& options) {
    SheetReadResult result;
    auto fail = [&](const std::string& fault) {
        result.error = fileFault(path, fault);
        return result;
    };
    ZipArchive zip;
    if (std::string fault = zip.open(path); !fault.empty()) return fail(fault);

    // The workbook part: named by the package relationships, usually xl/workbook.xml.
    std::vector<Relationship> packageRels;
    if (std::string fault = readRels(zip, "", packageRels); !fault.empty()) return fail(fault);
    std::string workbookPart = "xl/workbook.xml";
    if (const Relationship* r = findByType(packageRels, "/officeDocument"))
        workbookPart = resolveTarget("", r->target);
    const ZipArchive::Entry* workbookEntry = zip.find(workbookPart);
    if (!workbookEntry) workbookEntry = zip.find(workbookPart = "xl/workbook.xml");
    if (!workbookEntry) {
        if (zip.find("content.xml"))
            return fail(
                "是 OpenDocument 表格，不是 xlsx 工作簿（请在表格程序中另存为 xlsx 后再导入）");
        return fail("不是 xlsx 工作簿（其中没有工作簿部件 xl/workbook.xml）");
    }
    WorkbookHandler workbook;
    if (std::string fault = parseEntry(zip, *workbookEntry, workbook); !fault.empty())
        return fail(fault);
    std::vector<Relationship> workbookRels;
    if (std::string fault = readRels(zip, workbookPart, workbookRels); !fault.empty())
        return fail(fault);

    // The active sheet: workbookView's activeTab, else the first visible sheet.
    auto sheetPart = [&](const SheetEntry& s) -> std::string {
        for (const auto& r : workbookRels)
            if (r.id == s.relId && endsWith(r.type, "/worksheet"))
                return resolveTarget(workbookPart, r.target);
        return {};
    };
    const SheetEntry* chosen = nullptr;
    if (workbook.activeTab >= 0 && std::size_t(workbook.activeTab) < workbook.sheets.size() &&
        !sheetPart(workbook.sheets[std::size_t(workbook.activeTab)]).empty())
        chosen = &workbook.sheets[std::size_t(workbook.activeTab)];
    for (const auto& s : workbook.sheets) {
        if (chosen) break;
        if (s.state != "hidden" && s.state != "veryHidden" && !sheetPart(s).empty()) chosen = &s;
    }
    for (const auto& s : workbook.sheets) {
        if (chosen) break;
        if (!sheetPart(s).empty()) chosen = &s;
    }
    std::string sheetName;
    const ZipArchive::Entry* sheetEntry = nullptr;
    if (chosen) {
        sheetName = sheetPart(*chosen);
        sheetEntry = zip.find(sheetName);
        if (!sheetEntry) return fail("缺少工作表“" + chosen->name + "”的部件 " + sheetName);
    } else if (workbook.sheets.empty() && workbookRels.empty()) {
        // A minimal package without relationships: the usual name of the first sheet.
        sheetEntry = zip.find(sheetName = "xl/worksheets/sheet1.xml");
    }
    if (!sheetEntry) return fail("工作簿中没有工作表");

    SharedStrings strings;
    {
        const ZipArchive::Entry* e = nullptr;
        if (const Relationship* r = findByType(workbookRels, "/sharedStrings"))
            e = zip.find(resolveTarget(workbookPart, r->target));
        if (!e) e = zip.find("xl/sharedStrings.xml");
        if (e)
            if (std::string fault = parseEntry(zip, *e, strings); !fault.empty())
                return fail(fault);
    }
    StylesHandler styles;
    {
        const ZipArchive::Entry* e = nullptr;
        if (const Relationship* r = findByType(workbookRels, "/styles"))
            e = zip.find(resolveTarget(workbookPart, r->target));
        if (!e) e = zip.find("xl/styles.xml");
        if (e)
            if (std::string fault = parseEntry(zip, *e, styles); !fault.empty()) return fail(fault);
    }

    SheetHandler sheet(sink, strings, styles.xfKinds, workbook.date1904, options.maxColumns,
                       sheetEntry->uncompressed);
    if (std::string fault = parseEntry(zip, *sheetEntry, sheet); !fault.empty()) return fail(fault);
    if (sheet.cancelled) {
        result.cancelled = true;
        return result;
    }
    for (const auto& m : sheet.merges) sink.merged(m);
    return result;
}

}  // namespace zor
