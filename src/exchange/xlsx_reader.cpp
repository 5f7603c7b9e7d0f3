/*
 * Finds the active sheet of an xlsx package and streams its rows into a sink. The path runs from
 * the package relationships to the workbook part, from the workbook's own relationships to the
 * sheet part, and ends in readSheetPart(). Shared strings and styles are parsed in full before the
 * sheet, because its cells name both by index. The helpers above the entry point turn XML parts
 * into lists and relationship targets into zip paths. Each fault on the way ends the read through
 * one lambda that adds the file path to the message.
 */
#include "exchange/xlsx_reader.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/cell_text.h"
#include "exchange/xlsx_package.h"
#include "exchange/xlsx_sheet.h"

namespace zor {

using namespace xlsx;

namespace {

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
        // A missing attribute leaves its field empty. Such an entry is still stored, but with an
        // empty type no search by type tail finds it.
        rels.push_back(std::move(r));
    }
    void end(const char*) override {}
};

bool endsWith(std::string_view s, std::string_view tail) {
    // Comparing only the tail accepts different namespace prefixes before it, such as those of the
    // transitional and strict variants of the format.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The zip path of a relationship target, relative to the folder of the part
// that holds the relationship (absolute targets start with "/").
std::string resolveTarget(std::string_view fromPart, std::string_view target) {
    std::string base;
    if (!target.empty() && target.front() == '/') {
        // An absolute target starts at the package root: base stays empty, and "/xl/styles.xml"
        // gives "xl/styles.xml".
        target.remove_prefix(1);
    } else {
        std::size_t slash = fromPart.rfind('/');
        // The slash is kept, so "xl/workbook.xml" gives "xl/" and a target of
        // "worksheets/sheet1.xml" joins to "xl/worksheets/sheet1.xml".
        if (slash != std::string_view::npos) base = std::string(fromPart.substr(0, slash + 1));
    }
    std::vector<std::string> parts;
    std::string joined = base + std::string(target);
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string piece = joined.substr(start, slash - start);
        // Each ".." removes the folder collected before it, while empty pieces and "." vanish. At
        // the root there is nothing to remove and the ".." is ignored.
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
    // For the empty part name both pieces are empty and the result is "_rels/.rels", which holds
    // the relationships of the package itself.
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
            // Every sheet element takes a place in the list, even an incomplete one, so that
            // activeTab can be used as an index.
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
            // Must run before the xf elements are read, because each xf looks up its format at
            // once. Styles parts list numFmts ahead of cellXfs.
            if (id && code) custom_[std::atoi(id)] = formatCodeKind(code);
        } else if (is(name, "cellXfs")) {
            inCellXfs_ = true;
        } else if (is(name, "xf") && inCellXfs_) {
            int id = 0;
            if (const char* v = attribute(attrs, "numFmtId")) id = std::atoi(v);
            auto it = custom_.find(id);
            // Each xf adds exactly one entry, with format 0 when it names none, so positions match
            // the style indexes of the cells.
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

// Reads the relationships of a part; a missing rels part gives none.
std::string readRels(ZipArchive& zip, const std::string& part, std::vector<Relationship>& out) {
    const ZipArchive::Entry* e = zip.find(relsPathOf(part));
    // Without a rels part `out` is not touched, and an empty fault is returned.
    if (!e) return {};
    RelsHandler h;
    std::string fault = parseEntry(zip, *e, h);
    out = std::move(h.rels);
    return fault;
}

const Relationship* findByType(const std::vector<Relationship>& rels, std::string_view typeTail) {
    // The first match in document order wins. The pointer leads into `rels` and is valid only
    // while that vector is unchanged.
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
    // The empty part name stands for the package itself.
    if (std::string fault = readRels(zip, "", packageRels); !fault.empty()) return fail(fault);
    std::string workbookPart = "xl/workbook.xml";
    if (const Relationship* r = findByType(packageRels, "/officeDocument"))
        workbookPart = resolveTarget("", r->target);
    const ZipArchive::Entry* workbookEntry = zip.find(workbookPart);
    // The name is assigned along with the fallback lookup because the relationships and targets
    // below are resolved from workbookPart, so it has to name the part that was opened.
    if (!workbookEntry) workbookEntry = zip.find(workbookPart = "xl/workbook.xml");
    if (!workbookEntry) {
        // content.xml is the main part of an OpenDocument file, which allows a more helpful
        // message than the general one.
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
        // Both the id and the type must match. A chart sheet is listed among the sheets too, but
        // its type does not end in "/worksheet", so it yields an empty path and is passed over.
        for (const auto& r : workbookRels)
            if (r.id == s.relId && endsWith(r.type, "/worksheet"))
                return resolveTarget(workbookPart, r.target);
        return {};
    };
    const SheetEntry* chosen = nullptr;
    // The sign is tested before the cast, as -1 would become a huge index. With two sheets, a tab
    // of 2 is out of range and the choice falls to the loops below.
    if (workbook.activeTab >= 0 && std::size_t(workbook.activeTab) < workbook.sheets.size() &&
        !sheetPart(workbook.sheets[std::size_t(workbook.activeTab)]).empty())
        chosen = &workbook.sheets[std::size_t(workbook.activeTab)];
    for (const auto& s : workbook.sheets) {
        if (chosen) break;
        if (s.state != "hidden" && s.state != "veryHidden" && !sheetPart(s).empty()) chosen = &s;
    }
    // As a last resort a hidden sheet is taken, as long as it resolves to a worksheet part.
    for (const auto& s : workbook.sheets) {
        if (chosen) break;
        if (!sheetPart(s).empty()) chosen = &s;
    }
    std::string sheetName;
    const ZipArchive::Entry* sheetEntry = nullptr;
    if (chosen) {
        sheetName = sheetPart(*chosen);
        sheetEntry = zip.find(sheetName);
        // Once a sheet is chosen, a missing part is an error; another sheet is not read in its
        // place.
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
        // The usual name is tried when the relationship is absent or its target is not in the
        // package. A workbook without shared strings is accepted, but one whose table fails to
        // parse is not.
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
        // Styles follow the same rule: without a styles part xfKinds stays empty, and only a parse
        // fault ends the read.
        if (!e) e = zip.find("xl/styles.xml");
        if (e)
            if (std::string fault = parseEntry(zip, *e, styles); !fault.empty()) return fail(fault);
    }

    SheetContext context{strings, styles.xfKinds, workbook.date1904};
    SheetOutcome outcome = readSheetPart(zip, *sheetEntry, context, sink, options);
    if (!outcome.fault.empty()) return fail(outcome.fault);
    // A cancel is not an error: it is reported by this flag and no error text is set here.
    result.cancelled = outcome.cancelled;
    return result;
}

}  // namespace zor
