// The .xlsx reader fed well-formed zips whose parts come from the input: the
// container hides most XML from a fuzzer that mutates raw bytes. The input is
// the parts one after another, each ended by a NUL byte (XML holds none), in
// the order of kPartNames; pieces beyond them are further sheets. An empty
// piece leaves its part out of the package.
//
// Each package is read twice, on one parser and in blocks of 64 bytes on the
// worker threads: both must give the same rows, or both refuse the file.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/xlsx/xlsx_reader.h"
#include "fuzz_support.h"
#include "support/zip_builder.h"

namespace {

constexpr const char* kPartNames[] = {
    "[Content_Types].xml",        "_rels/.rels",   "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedStrings.xml",
    "xl/worksheets/sheet1.xml",
};
constexpr std::size_t kParts = std::size(kPartNames);
constexpr std::size_t kMaxSheets = 8;

std::vector<zor::test::ZipPart> partsOf(std::string_view input) {
    std::vector<zor::test::ZipPart> parts;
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
    zor::SheetReadResult result;
    std::string rows;
};

Read read(const std::string& path, std::size_t threadBlockBytes) {
    Read out;
    zor::fuzz::FlattenSink sink;
    zor::SheetReadOptions options;
    options.threadBlockBytes = threadBlockBytes;
    out.result = zor::readXlsxActiveSheet(path, sink, options);
    out.rows = std::move(sink.text);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zor::fuzz::InputFile file("parts", ".xlsx");
    const auto parts = partsOf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!zor::test::writeZip(file.path(), parts)) std::abort();
    const Read single = read(file.path(), 0);
    const Read blocks = read(file.path(), 64);
    if (single.result.error.empty() != blocks.result.error.empty())
        zor::fuzz::differ("one read refused the file, the other did not",
                          single.result.error + "\n" + single.rows,
                          blocks.result.error + "\n" + blocks.rows);
    if (single.result.error.empty() && single.rows != blocks.rows)
        zor::fuzz::differ("the reads gave different rows", single.rows, blocks.rows);
    return 0;
}
