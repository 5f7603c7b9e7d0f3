#include "exchange/import_formats.h"

#include <algorithm>
#include <vector>

#include "exchange/access/access_file.h"
#include "exchange/access/access_students.h"
#include "exchange/html/html_reader.h"
#include "exchange/ods/ods_reader.h"
#include "exchange/spreadsheetml/spreadsheetml_reader.h"
#include "exchange/text/csv_reader.h"
#include "exchange/xls/cfb_container.h"
#include "exchange/xls/xls_workbook_reader.h"
#include "exchange/xlsx/xlsx_package.h"
#include "exchange/xlsx/xlsx_reader.h"

namespace zor {

namespace {

bool isZipWith(FileProbe& file, std::string_view entry) {
    const xlsx::ZipArchive* zip = file.zip();
    return zip && zip->find(entry);
}

// A WPS Spreadsheets file whose compound file holds a BIFF Workbook stream is
// read by the .xls row like any other; one without it, holding WPS's own
// streams (ETExtData) or only named as WPS names its files, is refused.
bool isWpsWithoutWorkbook(FileProbe& file) {
    const xls::CompoundFile* cfb = file.compoundFile();
    if (!cfb || cfb->findStream({"Workbook", "Book"}) >= 0) return false;
    return cfb->findStream({"ETExtData"}) >= 0 || file.hasExtension(".et") ||
           file.hasExtension(".ett");
}

// A compound file (also one cut short within its signature: a damaged .xls)
// or the bare BIFF records of Excel 2.x-4.0.
bool isBiff(FileProbe& file) {
    const std::string_view head = file.head();
    return (head.size() >= 4 && xls::kCompoundFileSignature.starts_with(head.substr(0, 8))) ||
           xls::looksLikeBareBiff(head);
}

bool isXlsb(FileProbe& file) { return isZipWith(file, "xl/workbook.bin"); }

// A zip holding Index/ (Numbers 3 and later), or the package as a folder.
bool isNumbers(FileProbe& file) {
    if (const xlsx::ZipArchive* zip = file.zip()) return zip->hasEntryUnder("Index/");
    return file.folderHolds("Index.zip") || file.folderHolds("Index") ||
           file.folderHolds("index.xml.gz");
}

// OpenDocument keeps its sheets in content.xml and, unlike any Open XML
// package, has no [Content_Types].xml.
bool isOpenDocument(FileProbe& file) {
    return isZipWith(file, "content.xml") && !isZipWith(file, "[Content_Types].xml");
}

bool isZip(FileProbe& file) { return file.startsWith({"PK\x03\x04", 4}); }

bool isAccess(FileProbe& file) { return access::hasAccessSignature(file.head()); }

bool mayAlwaysMerge(const std::string&) { return true; }

const ImportFormat kFormats[] = {
    {.name = "WPS 表格",
     .extensions = ".et .ett",
     .recognises = isWpsWithoutWorkbook,
     .refusal = "是 WPS 表格文件（.et/.ett），无法读取（请在 WPS 表格中用“另存为”选择 xlsx "
                "格式保存后再导入）"},
    // An .xls workbook holds at most 65,536 rows and is never streamed.
    {.name = "Excel 97-2003 工作簿",
     .extensions = ".xls",
     .recognises = isBiff,
     .read = readXlsActiveSheet,
     .mayMergeAfterRows = mayAlwaysMerge},
    // What web systems write as "Excel": an XML Spreadsheet 2003 file or a
    // web page, both named .xls. The XML goes first: its namespaces name html.
    {.name = "Excel 2003 XML 表格",
     .extensions = ".xls .xml",
     .recognises = isSpreadsheetXml,
     .read = readSpreadsheetXml,
     .mayMergeAfterRows = mayAlwaysMerge},
    {.name = "网页表格",
     .extensions = ".xls .htm .html",
     .recognises = isHtmlTablePage,
     .read = readHtmlTable,
     .mayMergeAfterRows = mayAlwaysMerge},
    {.name = "Excel 二进制工作簿",
     .extensions = ".xlsb",
     .recognises = isXlsb,
     .refusal = "是 Excel 二进制工作簿（.xlsb），无法读取（请在 Excel 中用“另存为”选择“Excel "
                "工作簿(*.xlsx)”保存后再导入）"},
    {.name = "Apple Numbers 表格",
     .extensions = ".numbers",
     .recognises = isNumbers,
     .refusal = "是 Apple Numbers 表格（.numbers），无法读取（请在 Numbers 中用“文件 > 导出为 > "
                "Excel”存成 xlsx 后再导入）"},
    {.name = "OpenDocument 表格",
     .extensions = ".ods",
     .recognises = isOpenDocument,
     .read = readOdsActiveSheet,
     .mayMergeAfterRows = mayAlwaysMerge},
    {.name = "Excel 工作簿",
     .extensions = ".xlsx",
     .recognises = isZip,
     .read = readXlsxActiveSheet,
     .mayMergeAfterRows = xlsxActiveSheetMayMerge},
    {.name = "文本文件", .extensions = ".csv .txt", .read = readDelimitedText},
    {.name = "Access 数据库",
     .extensions = ".mdb .accdb",
     .recognises = isAccess,
     .readStudents = readAccessStudents},
};

// Each name once, in the table's order: two formats may share a name (web
// pages saved as .xls beside real .xls workbooks).
std::string offeredExtensions(std::string_view each) {
    std::vector<std::string_view> names;
    for (const ImportFormat& format : kFormats) {
        if (!format.offered()) continue;
        std::string_view list = format.extensions;
        while (!list.empty()) {
            const std::size_t space = list.find(' ');
            const std::string_view name = list.substr(0, space);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            list.remove_prefix(space == std::string_view::npos ? list.size() : space + 1);
        }
    }
    std::string out;
    for (std::string_view name : names)
        out.append(out.empty() ? "" : " ").append(each).append(name);
    return out;
}

}  // namespace

std::span<const ImportFormat> importFormats() { return kFormats; }

const ImportFormat* recogniseFormat(FileProbe& file) {
    if (!file.opened()) return nullptr;
    const ImportFormat* rest = nullptr;
    for (const ImportFormat& format : kFormats) {
        if (!format.recognises)
            rest = &format;
        else if (format.recognises(file))
            return &format;
    }
    return file.head().empty() ? nullptr : rest;
}

const ImportFormat* recogniseFormat(const std::string& path) {
    FileProbe file(path);
    return recogniseFormat(file);
}

std::string importFilePatterns() { return offeredExtensions("*"); }

std::string importFormatsHelp() {
    std::string out;
    for (const ImportFormat& format : kFormats) {
        if (!format.offered()) continue;
        if (!out.empty()) out += "、";
        out.append(format.name).append(" (").append(format.extensions).append(")");
    }
    return out;
}

}  // namespace zor
