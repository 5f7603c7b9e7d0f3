#include "exchange/text/csv_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "data/text/text_codec.h"
#include "exchange/text/gb18030_decoder.h"
#include "exchange/text/text_scan.h"

namespace zor {

namespace {

constexpr long long kMaxTextBytes = 512ll << 20;
// Files up to this size stay mapped whole: cheaper than faulting pages in twice.
constexpr long long kReleasedFrom = 32ll << 20;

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

ReadOutcome refuse(const std::string& path, std::string_view fault) {
    return ReadOutcome::failed(fileFault(path, fault));
}

ReadOutcome refuse(const std::string& path, ReadFault fault) {
    return ReadOutcome::failed(fileFault(path, fault));
}

constexpr const char* kNotGb18030 = "既不是 UTF-8 也不是 GBK/GB18030 编码的文本";

// Where the first byte lies that cannot begin or continue a GB18030 character
// in the n bytes at `in`; n when the bytes are well formed (a code the
// decoder still refuses is then named by the start of its piece).
std::size_t firstBadGb18030(const unsigned char* in, std::size_t n) {
    auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    auto digit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    std::size_t i = 0;
    while (i < n) {
        if (in[i] < 0x80) {
            ++i;
        } else if (!lead(in[i]) || i + 1 >= n) {
            return i;
        } else if ((in[i + 1] >= 0x40 && in[i + 1] <= 0x7E) || lead(in[i + 1]) ||
                   in[i + 1] == 0x80) {
            i += 2;
        } else if (digit(in[i + 1]) && i + 3 < n && lead(in[i + 2]) && digit(in[i + 3])) {
            i += 4;
        } else {
            return i;
        }
    }
    return n;
}

// The fault of a piece of a field that is no GB18030: the line of the file
// and the column of the sheet it lies in, and the byte.
std::string badBytesFault(std::string_view text, const char* piece, std::size_t n,
                          std::size_t field) {
    std::size_t at = firstBadGb18030(reinterpret_cast<const unsigned char*>(piece), n);
    if (at == n) at = 0;
    const char* bad = piece + at;
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.data(), bad, '\n'));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(*bad)));
    return std::string(kNotGb18030) + "（第 " + std::to_string(line) + " 行第 " +
           std::to_string(field + 1) + " 列有无法识别的字节 " + hex + "）";
}

// A field ="…" (quoted or not) is what web systems write so that spreadsheets
// keep an identity number's digits: a formula giving a text, which they show
// as that text. A formula that does more (="a"&"b") stays as it is.
void unwrapTextFormula(std::string& field) {
    if (field.size() < 3 || field[0] != '=' || field[1] != '"' || field.back() != '"') return;
    std::string inner;
    inner.reserve(field.size() - 3);
    for (std::size_t i = 2; i + 1 < field.size(); ++i) {
        if (field[i] == '"') {
            if (i + 2 >= field.size() || field[i + 1] != '"') return;  // a lone quote
            ++i;
        }
        inner.push_back(field[i]);
    }
    field = std::move(inner);
}

// Finds the first of three bytes (the delimiter, CR and LF that end an
// unquoted field, or the quote that ends a quoted piece) 16 bytes at a time,
// and tells whether a byte above ASCII came before it.
#if defined(__SSE2__)
class StopBytes {
  public:
    StopBytes(char a, char b, char c)
        : a_(a),
          b_(b),
          c_(c),
          as_(_mm_set1_epi8(a)),
          bs_(_mm_set1_epi8(b)),
          cs_(_mm_set1_epi8(c)) {}
    const char* find(const char* p, const char* end, bool& high) const {
        int highs = 0;
        for (; end - p >= 16; p += 16) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hits =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(in, as_), _mm_cmpeq_epi8(in, bs_)),
                             _mm_cmpeq_epi8(in, cs_));
            if (const int mask = _mm_movemask_epi8(hits)) {
                high = (highs | (_mm_movemask_epi8(in) & (mask ^ (mask - 1)))) != 0;
                return p + __builtin_ctz(static_cast<unsigned>(mask));
            }
            highs |= _mm_movemask_epi8(in);
        }
        for (; p < end && *p != a_ && *p != b_ && *p != c_; ++p) highs |= *p & 0x80;
        high = highs != 0;
        return p;
    }

  private:
    char a_, b_, c_;
    __m128i as_, bs_, cs_;
};
#else
// Processors without SSE2 look at one byte at a time.
class StopBytes {
  public:
    StopBytes(char a, char b, char c) : a_(a), b_(b), c_(c) {}
    const char* find(const char* p, const char* end, bool& high) const {
        int highs = 0;
        for (; p < end && *p != a_ && *p != b_ && *p != c_; ++p) highs |= *p & 0x80;
        high = highs != 0;
        return p;
    }

  private:
    char a_, b_, c_;
};
#endif

// Put a piece of a field (the text between quotes, or after them) into its
// cell as UTF-8, told whether the piece holds bytes above ASCII.
struct Utf8Pieces {
    static bool add(std::string& cell, const char* from, std::size_t n, bool) {
        cell.append(from, n);
        return true;
    }
};
// GB18030 with bytes above ASCII is decoded straight into the cell, which
// grows by the most the piece can take and is cut back after.
struct Gb18030Pieces {
    static bool add(std::string& cell, const char* from, std::size_t n, bool high) {
        if (!high) return Utf8Pieces::add(cell, from, n, high);
        const std::size_t before = cell.size();
        cell.resize(before + gb18030Utf8Bound(n));
        const char* end = decodeGb18030(from, n, cell.data() + before);
        if (!end) return false;
        cell.resize(static_cast<std::size_t>(end - cell.data()));
        return true;
    }
};

// Splits the text into records and fields and hands each record to the sink,
// `Pieces` turning the bytes of a field into its cell's UTF-8. The delimiter,
// quote and line ends are ASCII, which GB18030 never uses inside a character,
// so either encoding is split where it lies, in the one pass that decodes it.
// The cells are reused from record to record: a field costs a copy into a
// string that already has room, never an allocation of its own.
template <typename Pieces>
ReadOutcome parseRecords(const std::string& path, std::string_view text, SheetSink& sink,
                         const SheetReadOptions& options, PageRelease* release) {
    ReadOutcome result;
    const char delimiter = detectDelimiter(text);
    std::vector<Cell> cells;
    std::size_t used = 0;
    std::uint32_t record = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    const StopBytes fieldEnds(delimiter, '\n', '\r');
    const StopBytes quote('"', '"', '"');
    while (p < end) {
        if (release) release->before(p);
        if (++record > kMaxSheetRows) {
            return refuse(path, "超过 1048576 行的上限");
        }
        used = 0;
        for (bool endOfRecord = false; !endOfRecord;) {
            if (used >= kMaxSheetColumns) {
                return refuse(path, "第 " + std::to_string(record) + " 行超过 16384 列的上限");
            }
            const bool kept = options.maxColumns == 0 || used < options.maxColumns;
            if (kept && used >= cells.size()) cells.resize(used + 1);
            std::string* field = kept ? &cells[used].text : nullptr;
            if (field) field->clear();
            if (p < end && *p == '"') {
                ++p;
                for (;;) {
                    bool high = false;
                    const char* closing = quote.find(p, end, high);
                    if (field &&
                        !Pieces::add(*field, p, static_cast<std::size_t>(closing - p), high))
                        return refuse(
                            path,
                            badBytesFault(text, p, static_cast<std::size_t>(closing - p), used));
                    p = closing;
                    if (p == end) break;  // unterminated: the rest is the field
                    ++p;
                    if (p < end && *p == '"') {
                        if (field) field->push_back('"');
                        ++p;
                    } else {
                        break;
                    }
                }
            }
            // unquoted text, or what follows a closing quote
            const char* start = p;
            bool high = false;
            p = fieldEnds.find(p, end, high);
            if (field && !Pieces::add(*field, start, static_cast<std::size_t>(p - start), high))
                return refuse(
                    path, badBytesFault(text, start, static_cast<std::size_t>(p - start), used));
            if (p == end) {
                endOfRecord = true;
            } else if (*p == delimiter) {
                ++p;
            } else {
                if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
                ++p;
                endOfRecord = true;
            }
            if (field && field->size() >= 3 && (*field)[0] == '=') unwrapTextFormula(*field);
            if (field) cells[used].kind = field->empty() ? Cell::Kind::Empty : Cell::Kind::String;
            ++used;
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

ReadOutcome readText(const std::string& path, std::string_view bytes, SheetSink& sink,
                     const SheetReadOptions& options, PageRelease* release) {
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        const bool bigEndian = bytes[0] == '\xFE';
        const auto text = utf16ToUtf8(bytes.substr(2), bigEndian);
        if (!text) return refuse(path, "以 UTF-16 标记开头，但内容不是正确的 UTF-16 文本");
        if (text->find('\0') != std::string::npos) return refuse(path, ReadFault::NotText);
        sink.rowEstimate(1 +
                         static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n')));
        return parseRecords<Utf8Pieces>(path, *text, sink, options, nullptr);
    }
    const bool bom = starts("\xEF\xBB\xBF");
    if (bom) bytes.remove_prefix(3);
    // One look at every byte decides the encoding, finds any NUL and counts
    // the lines; the text is then parsed where it lies.
    const TextScan scan = scanText(bytes, release);
    if (release) release->restart();
    if (bom && !scan.utf8) return refuse(path, "以 UTF-8 标记开头，但内容不是正确的 UTF-8 文本");
    if (scan.nul) return refuse(path, ReadFault::NotText);
    sink.rowEstimate(scan.newlines + 1);
    if (scan.utf8) return parseRecords<Utf8Pieces>(path, bytes, sink, options, release);
    // Every byte below 0x80 stands for itself in GB18030. A fault found part
    // way has the rows before it read already; the importers drop them again.
    return parseRecords<Gb18030Pieces>(path, bytes, sink, options, release);
}

// The file mapped into memory, unmapped at the end.
struct Mapping {
    void* base = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (base != MAP_FAILED) ::munmap(base, size);
    }
};

}  // namespace

ReadOutcome readDelimitedBytes(const std::string& path, std::string_view bytes, SheetSink& sink,
                               const SheetReadOptions& options) {
    return readText(path, bytes, sink, options, nullptr);
}

ReadOutcome readDelimitedText(const std::string& path, SheetSink& sink,
                              const SheetReadOptions& options) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return refuse(path, ReadFault::CannotOpen);
    // A regular file is read where it lies, mapped, its pages given back behind the reader.
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (st.st_size > kMaxTextBytes) return refuse(path, "作为文本文件超过 512 MiB，拒绝读取");
        Mapping m;
        m.size = static_cast<std::size_t>(st.st_size);
        m.base = ::mmap(nullptr, m.size, PROT_READ, MAP_PRIVATE, ::fileno(f.get()), 0);
        if (m.base != MAP_FAILED) {
            ::madvise(m.base, m.size, MADV_SEQUENTIAL);
            const char* base = static_cast<const char*>(m.base);
            PageRelease release(base);
            return readText(path, std::string_view(base, m.size), sink, options,
                            st.st_size >= kReleasedFrom ? &release : nullptr);
        }
    }
    std::string bytes;  // a pipe, or a file that cannot be mapped
    char buf[1 << 16];
    for (;;) {  // the rest, or all of a file whose size is not known
        const std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
        if (got == 0) break;
        if (static_cast<long long>(bytes.size() + got) > kMaxTextBytes)
            return refuse(path, "作为文本文件超过 512 MiB，拒绝读取");
        bytes.append(buf, got);
    }
    if (std::ferror(f.get())) return refuse(path, "读取失败");
    return readDelimitedBytes(path, bytes, sink, options);
}

}  // namespace zor
