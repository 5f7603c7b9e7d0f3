#include "exchange/xlsx/xlsx_reader.h"

#include <string_view>
#include <vector>

#include "exchange/xlsx/xlsx_block_pipeline.h"
#include "exchange/xlsx/xlsx_package.h"
#include "exchange/xlsx/xlsx_workbook_parts.h"

namespace zor {

using namespace xlsx;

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

    SheetContext context{strings, styles.xfKinds, workbook.date1904};
    SheetOutcome outcome = readSheetPart(zip, *sheetEntry, context, sink, options);
    if (!outcome.fault.empty()) return fail(outcome.fault);
    result.cancelled = outcome.cancelled;
    return result;
}

}  // namespace zor