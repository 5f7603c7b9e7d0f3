#include "exchange/xlsx/xlsx_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "exchange/xlsx/xlsx_block_pipeline.h"
#include "exchange/xlsx/xlsx_package.h"
#include "exchange/xlsx/xlsx_shared_strings.h"
#include "exchange/xlsx/xlsx_workbook_parts.h"
#include "parallel/side_task.h"

namespace zor {

using namespace xlsx;

namespace {

// From this size on the shared strings are read alongside the sheet.
constexpr std::uint64_t kStringsAlongsideFrom = 4u << 20;

// The parts that lead to the active sheet.
struct ActiveSheet {
    std::string workbookPart;
    std::vector<Relationship> workbookRels;
    WorkbookHandler workbook;
    const ZipArchive::Entry* sheet = nullptr;
};

// Finds the active sheet of an open package; empty on success, else the fault.
std::string findActiveSheet(ZipArchive& zip, ActiveSheet& out) {
    // The workbook part: named by the package relationships, usually xl/workbook.xml.
    std::vector<Relationship> packageRels;
    if (std::string fault = readRels(zip, "", packageRels); !fault.empty()) return fault;
    std::string& workbookPart = out.workbookPart;
    workbookPart = "xl/workbook.xml";
    if (const Relationship* r = findByType(packageRels, "/officeDocument"))
        workbookPart = resolveTarget("", r->target);
    const ZipArchive::Entry* workbookEntry = zip.find(workbookPart);
    if (!workbookEntry) workbookEntry = zip.find(workbookPart = "xl/workbook.xml");
    if (!workbookEntry) return "不是 xlsx 工作簿（其中没有工作簿部件 xl/workbook.xml）";
    WorkbookHandler& workbook = out.workbook;
    if (std::string fault = parseEntry(zip, *workbookEntry, workbook); !fault.empty()) return fault;
    std::vector<Relationship>& workbookRels = out.workbookRels;
    if (std::string fault = readRels(zip, workbookPart, workbookRels); !fault.empty()) return fault;
    // The active sheet: workbookView's activeTab, else the first visible sheet.
    auto sheetPart = [&](const SheetEntry& s) -> std::string {
        for (const auto& r : workbookRels)
            if (r.id == s.relId && hasType(r, "/worksheet"))
                return resolveTarget(workbookPart, r.target);
        return {};
    };
    const SheetEntry* chosen = nullptr;
    if (workbook.activeTab >= 0 &&
        static_cast<std::size_t>(workbook.activeTab) < workbook.sheets.size() &&
        !sheetPart(workbook.sheets[static_cast<std::size_t>(workbook.activeTab)]).empty())
        chosen = &workbook.sheets[static_cast<std::size_t>(workbook.activeTab)];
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
        if (!sheetEntry) return "缺少工作表“" + chosen->name + "”的部件 " + sheetName;
    } else if (workbook.sheets.empty() && workbookRels.empty()) {
        // A minimal package without relationships: the usual name of the first sheet.
        sheetEntry = zip.find(sheetName = "xl/worksheets/sheet1.xml");
    }
    if (!sheetEntry) return std::string(faultText(ReadFault::NoWorksheet));
    out.sheet = sheetEntry;
    return {};
}

}  // namespace

ReadOutcome readXlsxActiveSheet(const std::string& path, SheetSink& sink,
                                const SheetReadOptions& options) {
    auto fail = [&](const std::string& fault) {
        return ReadOutcome::failed(fileFault(path, fault));
    };
    ZipArchive zip;
    if (std::string fault = zip.open(path); !fault.empty()) return fail(fault);
    ActiveSheet active;
    if (std::string fault = findActiveSheet(zip, active); !fault.empty()) return fail(fault);
    const std::string& workbookPart = active.workbookPart;
    const std::vector<Relationship>& workbookRels = active.workbookRels;
    const WorkbookHandler& workbook = active.workbook;
    const ZipArchive::Entry* sheetEntry = active.sheet;

    // A large table of strings is read on a thread of its own, from a second
    // handle on the file, while the sheet is read: its cells wait only for
    // the strings they name.
    SharedStringTable strings;
    ZipArchive stringsZip;
    std::optional<SideTask> stringsReader;
    struct StopOnExit {  // also when the sheet's read throws
        std::optional<SideTask>& task;
        SharedStringTable& table;
        ~StopOnExit() {
            if (!task) return;
            table.stopFilling();
            task.reset();
        }
    } stopOnExit{stringsReader, strings};
    {
        std::string stringsPart;
        if (const Relationship* r = findByType(workbookRels, "/sharedStrings"))
            if (zip.find(stringsPart = resolveTarget(workbookPart, r->target)) == nullptr)
                stringsPart.clear();
        if (stringsPart.empty() && zip.find("xl/sharedStrings.xml"))
            stringsPart = "xl/sharedStrings.xml";
        const ZipArchive::Entry* e = stringsPart.empty() ? nullptr : zip.find(stringsPart);
        if (!e) {
            strings.finish();
        } else if (const ZipArchive::Entry* own =
                       e->uncompressed >= kStringsAlongsideFrom && stringsZip.open(path).empty()
                           ? stringsZip.find(stringsPart)
                           : nullptr) {
            try {
                stringsReader.emplace([&stringsZip, &strings, own] {
                    try {
                        readSharedStrings(stringsZip, *own, strings);
                    } catch (...) {  // out of memory: the sheet must still hear of the end
                        strings.finish(std::string(faultText(ReadFault::OutOfMemory)));
                    }
                });
            } catch (const std::system_error&) {  // no thread to be had
                readSharedStrings(stringsZip, *own, strings);
            }
        } else {
            readSharedStrings(zip, *e, strings);
        }
    }
    // The strings' fault comes first, whatever befell the rest meanwhile.
    auto stringsDone = [&] {
        if (stringsReader) stringsReader->join();
        return strings.fault();
    };
    if (!stringsReader && !strings.fault().empty()) return fail(strings.fault());
    StylesHandler styles;
    {
        const ZipArchive::Entry* e = nullptr;
        if (const Relationship* r = findByType(workbookRels, "/styles"))
            e = zip.find(resolveTarget(workbookPart, r->target));
        if (!e) e = zip.find("xl/styles.xml");
        if (e)
            if (std::string fault = parseEntry(zip, *e, styles); !fault.empty()) {
                if (std::string first = stringsDone(); !first.empty()) return fail(first);
                return fail(fault);
            }
    }

    SheetContext context{strings, styles.xfKinds, workbook.date1904};
    ReadOutcome outcome = readSheetPart(zip, *sheetEntry, context, sink, options);
    if (outcome.cancelled) strings.stopFilling();  // not waited for to the end
    if (std::string first = stringsDone(); !first.empty() && first != strings.kNotWanted)
        return fail(first);
    if (!outcome.fault.empty()) return fail(outcome.fault);
    return outcome;
}

}  // namespace zor
namespace zor {

bool xlsxActiveSheetMayMerge(const std::string& path) {
    using namespace xlsx;
    ZipArchive zip;
    ActiveSheet active;
    if (!zip.open(path).empty() || !findActiveSheet(zip, active).empty()) return true;
    // Only the inflated text is searched, not parsed: a name that merely looks
    // like the element (in a comment, say) costs a buffered read, nothing worse.
    static constexpr std::string_view kName = "mergeCell";
    std::string tail;  // the end of the last piece, where the name may begin
    bool found = false;
    const bool read = zip.lookThrough(*active.sheet, [&](std::string_view piece) {
        if (piece.size() < kName.size()) {
            tail.append(piece);
            found = tail.find(kName) != std::string::npos;
        } else {
            tail.append(piece.substr(0, kName.size() - 1));
            found = tail.find(kName) != std::string::npos ||
                    piece.find(kName) != std::string_view::npos;
            tail.assign(piece.substr(piece.size() - (kName.size() - 1)));
        }
        if (tail.size() > kName.size()) tail.erase(0, tail.size() - (kName.size() - 1));
        return !found;
    });
    return found || !read;  // unreadable: the real read reports it
}

}  // namespace zor
