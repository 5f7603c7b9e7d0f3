/*
 * Reads the XML parts that lead to a worksheet and give its cells their meaning. A relationship is
 * found through relsPathOf() and readRels(), picked by the tail of its type, and its target
 * becomes a zip path in resolveTarget(). The workbook and styles handlers fill plain lists whose
 * positions matter, because the active tab and the cell styles refer to them by index.
 * SharedStrings keeps its texts in one block with an offset table, so stretches of a table can be
 * parsed apart and joined in order with append().
 */
#include "exchange/xlsx/xlsx_workbook_parts.h"

#include <cstdlib>

namespace zor::xlsx {

namespace {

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

}  // namespace

bool hasType(const Relationship& r, std::string_view typeTail) {
    std::string_view type = r.type;
    // The size check comes first because the subtraction would wrap around for a type shorter than
    // the tail.
    return type.size() >= typeTail.size() && type.substr(type.size() - typeTail.size()) == typeTail;
}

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
    // The last round may see an empty piece, which is dropped. From "xl/worksheets/sheet1.xml",
    // the target "../media/a.png" is joined to "xl/worksheets/../media/a.png" and comes out as
    // "xl/media/a.png".
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string piece = joined.substr(start, slash - start);
        if (piece == "..") {
            // A ".." with no folder left to leave is ignored, so the path stays inside the
            // package.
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

std::string relsPathOf(std::string_view part) {
    std::size_t slash = part.rfind('/');
    std::string folder =
        slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
    std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
    return folder + "_rels/" + file + ".rels";
}

std::string readRels(ZipArchive& zip, const std::string& part, std::vector<Relationship>& out) {
    const ZipArchive::Entry* e = zip.find(relsPathOf(part));
    if (!e) return {};
    RelsHandler h;
    std::string fault = parseEntry(zip, *e, h);
    // What was read before a fault is handed over too, so the caller has to look at the returned
    // fault first.
    out = std::move(h.rels);
    return fault;
}

const Relationship* findByType(const std::vector<Relationship>& rels, std::string_view typeTail) {
    for (const auto& r : rels)
        if (hasType(r, typeTail)) return &r;
    return nullptr;
}

void WorkbookHandler::start(const char* name, const XML_Char** attrs) {
    if (is(name, "sheet")) {
        SheetEntry s;
        if (const char* v = attribute(attrs, "name")) s.name = v;
        if (const char* v = attribute(attrs, "id")) s.relId = v;
        if (const char* v = attribute(attrs, "state")) s.state = v;
        // Incomplete entries are kept as well, since activeTab counts positions in this list.
        sheets.push_back(std::move(s));
    } else if (is(name, "workbookView") && activeTab < 0) {
        if (const char* v = attribute(attrs, "activeTab"))
            activeTab = std::atoi(v);
        else
            activeTab = 0;
    } else if (is(name, "workbookPr")) {
        if (const char* v = attribute(attrs, "date1904")) date1904 = is(v, "1") || is(v, "true");
    }
}

void StylesHandler::start(const char* name, const XML_Char** attrs) {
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
        // The workbook's own formats win over the built-in ones. They must be in custom_ by now,
        // which holds because numFmts precedes cellXfs in a styles part.
        xfKinds.push_back(it != custom_.end() ? it->second : builtinFormatKind(id));
    }
}

void StylesHandler::end(const char* name) {
    if (is(name, "cellXfs")) inCellXfs_ = false;
}

void SharedStrings::startElement(std::string_view name, std::span<const XmlAttribute>) {
    if (name == "si") {
        inItem_ = true;
        item_.clear();
    } else if (name == "rPh") {
        ++phonetic_;
    } else if (name == "t" && inItem_ && phonetic_ == 0) {
        inText_ = true;
    }
}

void SharedStrings::endElement(std::string_view name) {
    if (name == "t") {
        inText_ = false;
    } else if (name == "rPh") {
        if (phonetic_ > 0) --phonetic_;
    } else if (name == "si" && inItem_) {
        inItem_ = false;
        // Decoding waits for the end of the item because its text can arrive in several pieces.
        decodeXmlEscapesInPlace(item_);
        if (arena_.size() + item_.size() > kMaxSharedStringBytes) {
            stop("共享字符串超过 256 MiB，拒绝读取");
            return;
        }
        // n items need n + 1 offsets: "ab", "" and "c" give 0, 2, 2, 3. The size limit above keeps
        // each offset within 32 bits.
        if (offsets_.empty()) offsets_.push_back(0);
        arena_ += item_;
        offsets_.push_back(static_cast<std::uint32_t>(arena_.size()));
    }
}

SharedStrings SharedStrings::takeItems() {
    SharedStrings items;
    items.arena_ = std::move(arena_);
    items.offsets_ = std::move(offsets_);
    // A moved-from string or vector has no guaranteed content. Clearing both lets the next item
    // start again at offset 0, while item_ and the flags stay for an open item.
    arena_.clear();
    offsets_.clear();
    return items;
}

void SharedStrings::append(SharedStrings&& later) {
    if (later.offsets_.size() < 2) return;
    if (offsets_.empty()) {
        arena_ = std::move(later.arena_);
        offsets_ = std::move(later.offsets_);
        return;
    }
    // Taken before the text grows. Offsets {0, 3} followed by {0, 2, 5} become {0, 3, 5, 8}; the
    // later table's leading 0 is skipped because it equals the 3 already there. Views from at()
    // may dangle after the append.
    const auto base = static_cast<std::uint32_t>(arena_.size());
    arena_ += later.arena_;
    offsets_.reserve(offsets_.size() + later.offsets_.size() - 1);
    for (std::size_t i = 1; i < later.offsets_.size(); ++i)
        offsets_.push_back(base + later.offsets_[i]);
}

void SharedStrings::text(const char* s, int len) {
    if (!inText_) return;
    // The limit holds for the whole item, summed over its runs, and is tested before the text is
    // added.
    if (item_.size() + static_cast<std::size_t>(len) > kMaxCellBytes) {
        stop("共享字符串中有超过 1 MiB 的文本，拒绝读取");
        return;
    }
    item_.append(s, static_cast<std::size_t>(len));
}

}  // namespace zor::xlsx
