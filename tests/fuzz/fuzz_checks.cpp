#include "fuzz_checks.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"
#include "data/text/text_codec.h"
#include "exchange/import_formats.h"
#include "exchange/student_import.h"
#include "exchange/text/csv_reader.h"
#include "exchange/text/gb18030_decoder.h"
#include "exchange/text/text_scan.h"
#include "exchange/xlsx/xlsx_reader.h"
#include "fuzz_support.h"
#include "support/zip_builder.h"
#include "validation/batch_check.h"

namespace zor::fuzz {

namespace {

// The parts of the package, one after another, each ended by a NUL byte (XML
// holds none), in the order of kPartNames; pieces beyond them are further
// sheets. An empty piece leaves its part out.
constexpr const char* kPartNames[] = {
    "[Content_Types].xml",        "_rels/.rels",   "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedStrings.xml",
    "xl/worksheets/sheet1.xml",
};
constexpr std::size_t kParts = std::size(kPartNames);
constexpr std::size_t kMaxSheets = 8;

std::vector<test::ZipPart> xlsxPartsOf(std::string_view input) {
    std::vector<test::ZipPart> parts;
    for (std::size_t piece = 0; !input.empty() && piece < kParts + kMaxSheets - 1; ++piece) {
        const std::size_t end = input.find('\0');
        const std::string_view data = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (data.empty()) continue;
        std::string name =
            piece < kParts ? kPartNames[piece]
                           : "xl/worksheets/sheet" + std::to_string(piece - kParts + 2) + ".xml";
        parts.push_back({std::move(name), std::string(data)});
    }
    return parts;
}

struct Read {
    ReadOutcome result;
    std::string rows;
};

Read readXlsx(const std::string& path, std::size_t threadBlockBytes) {
    Read out;
    FlattenSink sink;
    SheetReadOptions options;
    options.threadBlockBytes = threadBlockBytes;
    out.result = readXlsxActiveSheet(path, sink, options);
    out.rows = std::move(sink.text);
    return out;
}

// The file read on one parser and in blocks of `block` bytes: the same rows,
// or both refuse (the refusal naming the file).
std::string sameOnOneParserAndInBlocks(const std::string& path, std::size_t block) {
    const Read single = readXlsx(path, 0);
    const Read blocks = readXlsx(path, block);
    if (std::string fault = refusalWithoutName(single.result.fault, path); !fault.empty())
        return fault;
    if (single.result.fault.empty() != blocks.result.fault.empty())
        return "one read refused the file, the other did not (blocks of " + std::to_string(block) +
               " bytes)\n--- one parser\n" + single.result.fault + "\n" + single.rows +
               "--- blocks\n" + blocks.result.fault + "\n" + blocks.rows;
    if (single.result.fault.empty() && single.rows != blocks.rows)
        return "the reads gave different rows (blocks of " + std::to_string(block) +
               " bytes)\n--- one parser\n" + single.rows + "--- blocks\n" + blocks.rows;
    return {};
}

}  // namespace

std::string checkXlsxBytes(std::string_view input) {
    static const InputFile file("bytes", ".xlsx");
    file.write(input);
    // The table of formats looks into the zip before any reader does; what it
    // refuses is still read by the xlsx reader below, for that reader's sake.
    if (const ImportFormat* format = recogniseFormat(file.path()); format && !format->offered()) {
        const std::string refusal = readActiveSheet(file.path()).error;
        if (std::string fault = refusalWithoutName(refusal, file.path()); !fault.empty())
            return fault;
        if (refusal.empty()) return "a format without reader read: " + std::string(format->name);
    }
    FlattenSink sink;
    if (std::string fault =
            refusalWithoutName(readXlsxActiveSheet(file.path(), sink, {}).fault, file.path());
        !fault.empty())
        return fault;
    // The blocks inflate the sheet themselves and sum its checksum up: a
    // damaged zip is refused by them as by minizip.
    return sameOnOneParserAndInBlocks(file.path(), 64);
}

std::string checkXlsxParts(std::string_view input) {
    static const InputFile file("parts", ".xlsx");
    const std::vector<test::ZipPart> parts = xlsxPartsOf(input);
    if (!test::writeZip(file.path(), parts)) return "minizip wrote no zip";
    // Blocks of 64 bytes cut at nearly every row, but each starts a thread:
    // a large sheet is cut into about 32 blocks instead.
    std::size_t largestSheet = 0;
    for (const auto& part : parts)
        if (part.name.starts_with("xl/worksheets/"))
            largestSheet = std::max(largestSheet, part.data.size());
    const std::size_t block = std::max<std::size_t>(64, largestSheet / 32);
    return sameOnOneParserAndInBlocks(file.path(), block);
}

namespace {

// The first look at the text the same by vectors and a character at a time,
// and the table decoder of GB18030 the same as iconv.
std::string checkTextLayers(std::string_view input) {
    if (wideScanAvailable()) {
        const TextScan wide = scanText(input, nullptr);
        const TextScan bytewise = scanTextBytewise(input, nullptr);
        if (wide.utf8 != bytewise.utf8 || wide.nul != bytewise.nul ||
            (!wide.nul && wide.newlines != bytewise.newlines))
            return "the text scans disagree: UTF-8 " + std::to_string(wide.utf8) + "/" +
                   std::to_string(bytewise.utf8) + ", NUL " + std::to_string(wide.nul) + "/" +
                   std::to_string(bytewise.nul) + ", lines " + std::to_string(wide.newlines) + "/" +
                   std::to_string(bytewise.newlines);
    }
    std::string decoded(gb18030Utf8Bound(input.size()), '\0');
    const char* end = decodeGb18030(input.data(), input.size(), decoded.data());
    if (end) decoded.resize(static_cast<std::size_t>(end - decoded.data()));
    const std::optional<std::string> byIconv = gb18030ToUtf8(input);
    if (end ? byIconv != decoded : byIconv.has_value())
        return "the GB18030 decoder and iconv disagree";
    return {};
}

}  // namespace

std::string checkTextImport(std::string_view input) {
    if (std::string fault = checkTextLayers(input); !fault.empty()) return fault;
    static const InputFile file("text", ".csv");
    file.write(input);
    // Workbook signatures go to the other readers, which have harnesses of their own.
    const ImportFormat* format = recogniseFormat(file.path());
    if (!format || format->read != readDelimitedText) return {};
    StudentImport imported = importStudentFile(file.path());
    if (!imported.error.empty()) return refusalWithoutName(imported.error, file.path());
    const std::size_t count = imported.rows.size();
    // The first row's number counts as stored, so that the last step has work.
    TextSet stored;
    if (count > 0 && imported.rows[0][col::kPeopleId])
        stored.insert(*imported.rows[0][col::kPeopleId]);
    RowBuffer rows(col::kStudentCount);
    RowBuffer erroneous(col::kStudentCount);
    rows.appendRows(std::move(imported.rows), imported.sourceLines);
    const BatchCheckSummary summary = runBatchCheck(rows, erroneous, stored, Date{2024, 6, 1});
    if (rows.rowCount() + erroneous.rowCount() != count || summary.checked != count ||
        summary.moved != erroneous.rowCount() ||
        summary.invalid + summary.duplicates + summary.alreadyStored + summary.blankRequired !=
            summary.moved)
        return "the batch check lost or made up rows: " + std::to_string(count) + " imported, " +
               std::to_string(rows.rowCount()) + " kept, " + std::to_string(erroneous.rowCount()) +
               " set apart";
    return {};
}

}  // namespace zor::fuzz
