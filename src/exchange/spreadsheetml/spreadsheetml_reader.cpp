/*
 * Reads an XML spreadsheet held whole in memory, in two parses of the same bytes: the first picks
 * the worksheet, the second delivers its rows to the sink. Before either, text declared in a GB
 * encoding is converted to UTF-8. Faults from both parses get the file's name here, while a
 * cancelled read passes through as it is.
 */
#include "exchange/spreadsheetml/spreadsheetml_reader.h"

#include <algorithm>
#include <optional>

#include "data/text/ascii.h"
#include "data/text/text_codec.h"
#include "exchange/file_bytes.h"
#include "exchange/spreadsheetml/spreadsheetml_sheet.h"
#include "exchange/text/gb18030_decoder.h"

namespace zor {

namespace {

// Besides bounding memory, this keeps the length within the int that XML_Parse takes, even after
// GBK's two-byte characters have grown to three in UTF-8.
constexpr std::uint64_t kMaxDocumentBytes = 256u << 20;

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

// The encoding the XML declaration names, lowercased; empty when none.
std::string declaredEncoding(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    if (!head.starts_with("<?xml")) return {};
    // Without a closing "?>" in the head, the whole head is searched. UTF-16 bytes do not match
    // "<?xml" above and so count as undeclared, which leaves their detection to the parser.
    const std::string_view decl = head.substr(0, head.find("?>"));
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    const std::size_t open = decl.find_first_of("\"'", at);
    if (open == std::string_view::npos) return {};
    const std::size_t close = decl.find(decl[open], open + 1);
    if (close == std::string_view::npos) return {};
    return lowered(decl.substr(open + 1, close - open - 1));
}

}  // namespace

bool isSpreadsheetXml(FileProbe& file) {
    std::string_view head = file.textHead();
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    while (!head.empty() && (head.front() == ' ' || head.front() == '\n' || head.front() == '\r' ||
                             head.front() == '\t'))
        head.remove_prefix(1);
    // Being XML is not enough: the head must also hold the spreadsheet namespace or the Excel
    // progid.
    if (!head.starts_with("<")) return false;
    return head.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos ||
           head.find("progid=\"Excel.Sheet\"") != std::string_view::npos;
}

ReadOutcome readSpreadsheetXml(const std::string& path, SheetSink& sink,
                               const SheetReadOptions& options) {
    std::string bytes;
    if (ReadOutcome r = readFileBytes(path, kMaxDocumentBytes, bytes); !r.fault.empty()) return r;
    // Expat knows UTF-8, UTF-16 and Latin-1 itself; the GB encodings are
    // turned into UTF-8 first, and the parser told so.
    const std::string encoding = declaredEncoding(std::string_view(bytes).substr(0, 1024));
    // Null lets Expat follow the document's own declaration. A name given here overrides it, which
    // converted text needs because its declaration still names the GB encoding.
    const char* told = nullptr;
    if (namesGb18030Family(encoding)) {
        std::optional<std::string> text = gb18030ToUtf8(bytes);
        if (!text)
            return ReadOutcome::failed(fileFault(
                path, "声明为 " + encoding + " 编码，但其中的文字不是正确的 GBK/GB18030 文本"));
        bytes = std::move(*text);
        told = "UTF-8";
    }
    auto fail = [&](const std::string& fault) {
        return ReadOutcome::failed(fileFault(path, "是 XML 表格，但" + fault));
    };
    const spreadsheetml::ActiveWorksheet active = spreadsheetml::findActiveWorksheet(bytes, told);
    if (!active.fault.empty()) return fail(active.fault);
    ReadOutcome outcome = spreadsheetml::readWorksheet(bytes, told, active.index, sink, options);
    if (!outcome.fault.empty()) return fail(outcome.fault);
    return outcome;
}

}  // namespace zor
