#include "exchange/text/csv_reader.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "data/text_codec.h"

namespace zor {

namespace {

constexpr long long kMaxTextBytes = 512ll << 20;

// The text of the file as UTF-8, or the fault.
bool decode(std::string_view bytes, std::string& out, std::string& fault) {
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        bool bigEndian = bytes[0] == '\xFE';
        auto text = utf16ToUtf8(bytes.substr(2), bigEndian);
        if (!text) {
            fault = "以 UTF-16 标记开头，但内容不是正确的 UTF-16 文本";
            return false;
        }
        out = std::move(*text);
    } else {
        if (starts("\xEF\xBB\xBF")) {
            bytes.remove_prefix(3);
            if (!isValidUtf8(bytes)) {
                fault = "以 UTF-8 标记开头，但内容不是正确的 UTF-8 文本";
                return false;
            }
        }
        if (bytes.find('\0') != std::string_view::npos) {
            fault = "不是文本文件，也不是 Excel 工作簿";
            return false;
        }
        if (isValidUtf8(bytes)) {
            out.assign(bytes);
        } else if (auto text = gb18030ToUtf8(bytes)) {
            out = std::move(*text);
        } else {
            fault = "既不是 UTF-8 也不是 GBK/GB18030 编码的文本";
            return false;
        }
    }
    if (out.find('\0') != std::string::npos) {
        fault = "不是文本文件，也不是 Excel 工作簿";
        return false;
    }
    return true;
}

// Tab when the first line holds more tabs than commas, else comma.
char detectDelimiter(std::string_view text) {
    std::size_t tabs = 0, commas = 0;
    for (char c : text) {
        if (c == '\n' || c == '\r') break;
        if (c == '\t')
            ++tabs;
        else if (c == ',')
            ++commas;
    }
    return tabs > commas ? '\t' : ',';
}

}  // namespace

SheetReadResult readDelimitedBytes(const std::string& path, std::string_view bytes, SheetSink& sink,
                                   const SheetReadOptions& options) {
    SheetReadResult result;
    std::string text, fault;
    if (!decode(bytes, text, fault)) {
        result.error = fileFault(path, fault);
        return result;
    }
    const char delimiter = detectDelimiter(text);
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    sink.rowEstimate(lines);

    std::vector<Cell> cells;
    std::size_t used = 0;
    std::uint32_t record = 0;
    std::string field;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto pushField = [&]() -> bool {
        if (used >= kMaxSheetColumns) return false;
        if (options.maxColumns == 0 || used < options.maxColumns) {
            if (used >= cells.size()) cells.resize(used + 1);
            Cell& cell = cells[used];
            cell.kind = field.empty() ? Cell::Kind::Empty : Cell::Kind::String;
            cell.text.swap(field);
        }
        field.clear();
        ++used;
        return true;
    };
    while (i < n) {
        // one record
        ++record;
        if (record > kMaxSheetRows) {
            result.error = fileFault(path, "超过 1048576 行的上限");
            return result;
        }
        used = 0;
        bool endOfRecord = false;
        while (!endOfRecord) {
            field.clear();
            if (i < n && text[i] == '"') {
                ++i;
                for (;;) {
                    std::size_t q = text.find('"', i);
                    if (q == std::string::npos) {  // unterminated: the rest is the field
                        field.append(text, i, n - i);
                        i = n;
                        break;
                    }
                    field.append(text, i, q - i);
                    i = q + 1;
                    if (i < n && text[i] == '"') {
                        field.push_back('"');
                        ++i;
                    } else {
                        break;
                    }
                }
            }
            // unquoted text, or what follows a closing quote
            std::size_t start = i;
            while (i < n && text[i] != delimiter && text[i] != '\n' && text[i] != '\r') ++i;
            field.append(text, start, i - start);
            if (i >= n) {
                endOfRecord = true;
            } else if (text[i] == delimiter) {
                ++i;
            } else {
                if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
                ++i;
                endOfRecord = true;
            }
            if (!pushField()) {
                result.error =
                    fileFault(path, "第 " + std::to_string(record) + " 行超过 16384 列的上限");
                return result;
            }
        }
        std::size_t width = std::min<std::size_t>(used, cells.size());
        while (width > 0 && cells[width - 1].kind == Cell::Kind::Empty) --width;
        if (width == 0) continue;
        if (!sink.row(record, std::span<Cell>(cells.data(), width))) {
            result.cancelled = true;
            return result;
        }
    }
    return result;
}

SheetReadResult readDelimitedText(const std::string& path, SheetSink& sink,
                                  const SheetReadOptions& options) {
    SheetReadResult result;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        result.error = fileFault(path, "无法打开");
        return result;
    }
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
        if (got == 0) break;
        if (static_cast<long long>(bytes.size() + got) > kMaxTextBytes) {
            result.error = fileFault(path, "作为文本文件超过 512 MiB，拒绝读取");
            return result;
        }
        bytes.append(buf, got);
    }
    if (std::ferror(f.get())) {
        result.error = fileFault(path, "读取失败");
        return result;
    }
    return readDelimitedBytes(path, bytes, sink, options);
}

}  // namespace zor
