/*
 * Reads the active table of an OpenDocument zip into the sink. The table's name comes from
 * settings.xml, then content.xml is parsed with a row reader that feeds the sink as it goes and
 * gathers the merged ranges, which are sent after the last row.
 */
#include "exchange/ods/ods_reader.h"

#include "exchange/ods/ods_table.h"
#include "exchange/xlsx/xlsx_package.h"

namespace zor {

ReadOutcome readOdsActiveSheet(const std::string& path, SheetSink& sink,
                               const SheetReadOptions& options) {
    auto fail = [&](const std::string& fault) {
        return ReadOutcome::failed(fileFault(path, fault));
    };
    xlsx::ZipArchive zip;
    if (std::string fault = zip.open(path); !fault.empty()) return fail(fault);
    const xlsx::ZipArchive::Entry* content = zip.find("content.xml");
    if (!content) return fail("不是 OpenDocument 表格（其中没有 content.xml）");
    // The active table is named in the view settings; without them, the first.
    ods::ActiveTableSetting setting;
    // Faulty settings are no reason to refuse the file: a half-read name is dropped and the first
    // table is read.
    if (const xlsx::ZipArchive::Entry* settings = zip.find("settings.xml"))
        if (!xlsx::parseEntry(zip, *settings, setting).empty()) setting.activeTable.clear();
    std::string table = setting.activeTable;
    // At most two passes: one that finds no table has sent no rows, so the second cannot repeat
    // any.
    for (int pass = 0; pass < 2; ++pass) {
        ods::TableRows rows(table, sink, options);
        if (std::string fault = xlsx::parseEntry(zip, *content, rows); !fault.empty())
            return fail(fault);
        ReadOutcome outcome;
        outcome.cancelled = rows.cancelled;
        if (rows.found()) {
            if (!outcome.cancelled)
                for (const MergedRange& m : rows.merges) sink.merged(m);
            return outcome;
        }
        if (table.empty()) break;
        table.clear();  // no table of that name: the first
    }
    return fail(std::string(faultText(ReadFault::NoWorksheet)));
}

}  // namespace zor
