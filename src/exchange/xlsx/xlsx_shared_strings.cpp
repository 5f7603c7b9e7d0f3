#include "exchange/xlsx/xlsx_shared_strings.h"

#include <algorithm>
#include <memory>

#include "exchange/read_outcome.h"
#include "exchange/xlsx/xlsx_checksum.h"
#include "exchange/xlsx/xlsx_plain_markup.h"
#include "exchange/xlsx/xlsx_sheet_scan.h"
#include "exchange/xlsx/xlsx_string_table.h"
#include "parallel/block_pipeline.h"

namespace zor::xlsx {

namespace {

constexpr std::size_t kBlockBytes = 1u << 20;
// Below this the threads cost more than they bring.
constexpr std::uint64_t kParallelFrom = 4u * kBlockBytes;

struct ParsedStrings {
    SharedStrings strings;
    std::string fault;
    unsigned long line = 0;  // of the fault, within the block's parser
};

// The plain reader's parse; false when it was not sure, or when the table
// stopped it (expat then finds the same fault and its line).
bool parseWithPlainReader(const std::string& opening, const std::string& block, bool last,
                          ParsedStrings& out) {
    PlainMarkupReader reader(out.strings);
    using Result = PlainMarkupReader::Result;
    if (reader.read(opening, false) != Result::Read) return false;
    const std::size_t depth = reader.depth();
    if (reader.read(block, last) != Result::Read) return false;
    return last || reader.depth() == depth;
}

ParsedStrings parseWithExpat(const std::string& opening, const std::string& block, bool last) {
    ParsedStrings out;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        out.fault = std::string(faultText(ReadFault::OutOfMemory));
        return out;
    }
    attachHandler(parser, out.strings);
    const bool ok = XML_Parse(parser, opening.data(), static_cast<int>(opening.size()),
                              XML_FALSE) == XML_STATUS_OK;
    const int depth = out.strings.depth_;
    if (!ok || XML_Parse(parser, block.data(), static_cast<int>(block.size()),
                         last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
        out.fault = out.strings.stopped() && !out.strings.fault().empty()
                        ? out.strings.fault()
                        : XML_ErrorString(XML_GetErrorCode(parser));
        out.line = XML_GetCurrentLineNumber(parser);
    } else if (!last && out.strings.depth_ != depth) {
        // An item left open would be lost at the cut, and the rest read as if whole.
        out.fault = "元素未闭合";
        out.line = XML_GetCurrentLineNumber(parser);
    }
    XML_ParserFree(parser);
    out.strings.parser_ = nullptr;
    return out;
}

ParsedStrings parseBlock(const std::string& opening, const std::string& block, bool last) {
    {
        ParsedStrings plain;
        if (parseWithPlainReader(opening, block, last, plain)) return plain;
    }
    return parseWithExpat(opening, block, last);
}

// The opening tag of the table and the start of its items ("<si", "<x:si"),
// when the text before the first item is plain: an optional XML declaration in
// UTF-8, then the root's start tag alone. Empty when the cut is not safe.
struct TableHead {
    std::string opening;  // from the root's start tag to the first item
    std::string item;     // "<si" with the root's prefix
    std::size_t firstItem = std::string::npos;
};

TableHead readHead(std::string_view s) {
    TableHead head;
    std::size_t at = 0;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    if (s.substr(at, 5) == "<?xml") {
        const std::size_t end = s.find("?>", at);
        if (end == std::string_view::npos) return head;
        const std::string_view declaration = s.substr(at, end - at);
        const std::size_t enc = declaration.find("encoding");
        if (enc != std::string_view::npos) {
            const std::string_view value = declaration.substr(enc);
            if (value.find("UTF-8") == std::string_view::npos &&
                value.find("utf-8") == std::string_view::npos)
                return head;
        }
        at = end + 2;
    }
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
    if (at >= s.size() || s[at] != '<' || s.substr(at, 2) == "<!" || s.substr(at, 2) == "<?")
        return head;
    std::size_t nameEnd = at + 1;
    while (nameEnd < s.size() && !isTagNameEnd(s[nameEnd])) ++nameEnd;
    const std::string_view root = s.substr(at + 1, nameEnd - at - 1);
    if (root.size() < 3 || root.substr(root.size() - 3) != "sst") return head;
    std::string item(1, '<');
    item.append(root.substr(0, root.size() - 3)).append("si");
    const std::size_t rootEnd = s.find('>', nameEnd);
    if (rootEnd == std::string_view::npos || s[rootEnd - 1] == '/') return head;
    for (std::size_t pos = s.find(item, rootEnd); pos != std::string_view::npos;
         pos = s.find(item, pos + 1)) {
        if (pos + item.size() >= s.size()) return head;
        if (!isTagNameEnd(s[pos + item.size()])) continue;
        const std::string_view between = s.substr(at, pos - at);
        if (holdsMarkupDeclaration(between)) return head;
        head.opening = std::string(between);
        head.item = item;
        head.firstItem = pos;
        return head;
    }
    return head;
}

// Where the last item start of `s` lies (not at 0); npos when none.
std::size_t lastItemStart(std::string_view s, const std::string& item) {
    return lastRowStart(s, item);
}

// Inflates the part on the calling thread and publishes its strings as they
// come. Large plain tables are cut before their items into blocks parsed on
// the worker pool, the calling thread taking each in order when it needs room; past a place where a
// comment, CDATA or processing instruction may hide a tag, one expat parser reads on from the last
// cut (or from the start, when the head is not plain), its strings published after each chunk.
class StringsRead {
  public:
    StringsRead(ZipArchive& zip, const ZipArchive::Entry& entry, SharedStringTable& out)
        : zip_(zip),
          entry_(entry),
          out_(out),
          blocks_(entry.uncompressed >= kParallelFrom && WorkerPool::shared().threads() > 1),
          pipeline_(WorkerPool::shared()) {}
    ~StringsRead() {
        if (parser_) XML_ParserFree(parser_);
    }

    std::string run() {
        // The checksum is taken here, by the faster routine, not by minizip.
        if (std::string fault = zip_.openEntry(entry_, true); !fault.empty()) return fault;
        std::string fault = produce();
        while (fault.empty() && pipeline_.pending() > 0) fault = collect();
        pipeline_.stop();  // waits for what is still being parsed
        const bool checksumOk = zip_.closeEntry(checksum_);
        if (fault.empty() && !single_.stopped() && !checksumOk) fault = checksumFault(entry_.name);
        return fault;
    }

  private:
    struct Block {
        ParsedStrings parsed;
        std::size_t line = 1;  // of its first byte in the part
    };

    std::string produce() {
        std::string pending;
        TableHead head;
        bool headDone = false;
        for (;;) {
            if (!out_.wanted()) return SharedStringTable::kNotWanted;
            const std::size_t had = pending.size();
            pending.resize(had + static_cast<std::size_t>(kChunk));
            const int n = zip_.read(pending.data() + had, kChunk);
            if (n < 0) return zip_.fault();
            checksum_ = crc32Of(checksum_, pending.data() + had, static_cast<std::size_t>(n));
            pending.resize(had + static_cast<std::size_t>(n));
            const bool atEnd = n == 0;
            if (parser_) {
                if (std::string fault = feed(pending, atEnd); !fault.empty() || atEnd) return fault;
                pending.clear();
                continue;
            }
            if (!headDone) {
                head = blocks_ ? readHead(pending) : TableHead{};
                if (head.firstItem == std::string::npos) {
                    if (blocks_ && !atEnd && pending.size() < kBlockBytes) continue;
                    if (std::string fault = startSingle(false); !fault.empty()) return fault;
                    if (std::string fault = feed(pending, atEnd); !fault.empty() || atEnd)
                        return fault;
                    pending.clear();
                    continue;
                }
                opening_ = head.opening;
                openingLines_ = countLines(opening_);
                line_ = 1 + countLines(std::string_view(pending).substr(0, head.firstItem));
                pending.erase(0, head.firstItem);
                headDone = true;
            }
            bool hidden = false;
            while (!atEnd && pending.size() >= kBlockBytes) {
                const std::size_t cut = lastItemStart(pending, head.item);
                if (cut == std::string::npos) break;
                std::string text = pending.substr(0, cut);
                if ((hidden = holdsMarkupDeclaration(text))) break;
                pending.erase(0, cut);
                if (std::string fault = push(std::move(text), false); !fault.empty()) return fault;
            }
            if (atEnd && !hidden) hidden = holdsMarkupDeclaration(pending);
            if (hidden) {
                // the blocks before are published first, in order
                while (pipeline_.pending() > 0)
                    if (std::string fault = collect(); !fault.empty()) return fault;
                if (std::string fault = startSingle(true); !fault.empty()) return fault;
                if (std::string fault = feed(pending, atEnd); !fault.empty() || atEnd) return fault;
                pending.clear();
                continue;
            }
            if (atEnd) return push(std::move(pending), true);
        }
    }

    std::string push(std::string text, bool last) {
        while (!pipeline_.hasRoom())
            if (std::string fault = collect(); !fault.empty()) return fault;
        const std::size_t line = line_;
        line_ += countLines(text);
        // (the job is copied into the pool's queue: the text is shared, not copied)
        auto shared = std::make_shared<std::string>(std::move(text));
        pipeline_.add([this, shared, last, line](Block& b) {
            b.line = line;
            b.parsed = parseBlock(opening_, *shared, last);
        });
        return {};
    }

    // Publishes the oldest block's strings.
    std::string collect() {
        Block b;
        pipeline_.next(b);  // (one is pending: the producer is this thread)
        ParsedStrings& parsed = b.parsed;
        if (!parsed.fault.empty()) {
            if (parsed.strings.stopped() && parsed.fault == parsed.strings.fault())
                return parsed.fault;
            const unsigned long within =
                parsed.line > openingLines_ ? parsed.line - openingLines_ : 1;
            return xmlFault(entry_.name, static_cast<unsigned long>(b.line) + within - 1,
                            parsed.fault.c_str());
        }
        return out_.add(std::move(parsed.strings));
    }

    // One parser from here on: from the start of the part, or behind the
    // opening of the table from the last cut, at line line_.
    std::string startSingle(bool fromCut) {
        parser_ = XML_ParserCreate(nullptr);
        if (!parser_) return std::string(faultText(ReadFault::OutOfMemory));
        attachHandler(parser_, single_);
        if (!fromCut) return {};
        lineOffset_ = static_cast<long>(line_) - 1 - static_cast<long>(openingLines_);
        return feed(opening_, false);
    }

    std::string feed(std::string_view text, bool final) {
        if (XML_Parse(parser_, text.data(), static_cast<int>(text.size()),
                      final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            if (single_.stopped()) return single_.fault();
            const long line = static_cast<long>(XML_GetCurrentLineNumber(parser_)) + lineOffset_;
            return xmlFault(entry_.name, static_cast<unsigned long>(std::max(line, 1L)),
                            XML_ErrorString(XML_GetErrorCode(parser_)));
        }
        return out_.add(single_.takeItems());
    }

    ZipArchive& zip_;
    const ZipArchive::Entry& entry_;
    SharedStringTable& out_;
    const bool blocks_;
    std::string opening_;  // set before the first block, never again
    std::size_t openingLines_ = 0;
    std::size_t line_ = 1;
    BlockPipeline<Block> pipeline_;
    XML_Parser parser_ = nullptr;
    SharedStrings single_;
    long lineOffset_ = 0;
    std::uint32_t checksum_ = 0;  // of the bytes inflated so far
};

}  // namespace

std::string readSharedStrings(ZipArchive& zip, const ZipArchive::Entry& entry,
                              SharedStringTable& out) {
    std::string fault = StringsRead(zip, entry, out).run();
    out.finish(fault);
    return fault;
}

}  // namespace zor::xlsx
