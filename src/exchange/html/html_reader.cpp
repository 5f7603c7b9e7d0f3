/*
 * Loads a web page, converts it to UTF-8 and streams its table rows into the sink. Faults from
 * each stage come back with the path in them.
 */
#include "exchange/html/html_reader.h"

#include "exchange/file_bytes.h"
#include "exchange/html/html_table.h"
#include "exchange/html/html_text.h"

namespace zor {

namespace {
// Pages of a few thousand students are a few MiB; one this large is no export.
constexpr std::uint64_t kMaxPageBytes = 256u << 20;
}  // namespace

bool isHtmlTablePage(FileProbe& file) { return html::looksLikeTablePage(file.textHead()); }

ReadOutcome readHtmlTable(const std::string& path, SheetSink& sink,
                          const SheetReadOptions& options) {
    std::string bytes;
    if (ReadOutcome r = readFileBytes(path, kMaxPageBytes, bytes); !r.fault.empty()) return r;
    const std::optional<std::string> page = html::decodePage(bytes);
    if (!page) {
        // A page that declares no charset gets a message naming the encodings in general.
        const std::string charset = html::declaredCharset(std::string_view(bytes).substr(0, 4096));
        return ReadOutcome::failed(fileFault(
            path, "是网页，但其中的文字不是正确的 " +
                      (charset.empty() ? std::string("UTF-8 或 GBK/GB18030") : charset) + " 编码"));
    }
    // The decoded page is a string of its own, so the raw bytes are given up before parsing to
    // avoid holding both.
    bytes.clear();
    bytes.shrink_to_fit();
    ReadOutcome outcome = html::readFirstTable(*page, sink, options);
    if (!outcome.fault.empty()) outcome.fault = fileFault(path, "是网页，" + outcome.fault);
    return outcome;
}

}  // namespace zor
