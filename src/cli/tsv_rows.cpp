#include "cli/tsv_rows.h"

#include <cstdint>
#include <cstring>

#include "data/text/date.h"

namespace zor {

namespace {

char escapeOf(char c) {
    switch (c) {
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

// Must name the same characters as escapeOf, which gives 0 for others and would put a NUL into the
// pair.
bool needsEscape(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\\'; }

// Whether one of the eight bytes of `word` is `c` (exact, no false alarm).
bool holdsByte(std::uint64_t word, unsigned char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const std::uint64_t x = word ^ (kOnes * c);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

bool holdsEscape(std::uint64_t word) {
    return holdsByte(word, '\t') || holdsByte(word, '\n') || holdsByte(word, '\r') ||
           holdsByte(word, '\\');
}

char* putEscaped(char* to, char c) {
    if (needsEscape(c)) {
        *to++ = '\\';
        *to++ = escapeOf(c);
    } else {
        *to++ = c;
    }
    return to;
}

// Copies the field to `to`, escaped, eight bytes a step where none is to be
// escaped (as in most fields); `to` has room for twice the field.
char* copyField(char* to, std::string_view s) {
    const char* p = s.data();
    const char* const end = p + s.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (!holdsEscape(word)) {
            std::memcpy(to, &word, 8);
            to += 8;
            continue;
        }
        for (int k = 0; k < 8; ++k) to = putEscaped(to, p[k]);
    }
    for (; p < end; ++p) to = putEscaped(to, *p);
    return to;
}

// A field longer than the output block, in pieces through it.
void putLongField(OutBuffer& out, std::string_view s) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!needsEscape(s[i])) continue;
        out.append(s.substr(run, i - run));
        const char pair[2] = {'\\', escapeOf(s[i])};
        out.append(std::string_view(pair, 2));
        run = i + 1;
    }
    out.append(s.substr(run));
}

// The most bytes the line of fields takes escaped: `field(i)` the i-th of
// `count` (null: an empty field).
template <typename Field>
std::size_t lineBytesAtMost(std::size_t count, Field field) {
    std::size_t most = count;  // the separators and the line end
    for (std::size_t i = 0; i < count; ++i)
        if (const TextView f = field(i)) most += 2 * f->size();
    return most;
}

// The line into `to`, which has room for lineBytesAtMost(); returns its end.
template <typename Field>
char* copyLine(char* to, std::size_t count, Field field) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i) *to++ = '\t';
        if (const TextView f = field(i)) to = copyField(to, *f);
    }
    *to++ = '\n';
    return to;
}

// One line of fields, written into the block at once when it fits escaped.
template <typename Field>
void putLine(OutBuffer& out, std::size_t count, Field field) {
    const std::size_t most = lineBytesAtMost(count, field);
    if (most <= out.blockSize()) {
        out.reserve(most);
        char* const from = out.claim(0);
        out.claim(static_cast<std::size_t>(copyLine(from, count, field) - from));
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out.append("\t");
        if (const TextView f = field(i)) putLongField(out, *f);
    }
    out.append("\n");
}

// The i-th student field as written: missing as null, a date as its day,
// the way the workbook writes it.
TextView writtenField(std::span<const TextView> fields, std::size_t i) {
    if (i >= fields.size() || !fields[i]) return std::nullopt;
    if (kStudentColumns[i].type == ColumnType::DateTime) return dayPart(*fields[i]);
    return fields[i];
}

}  // namespace

void TsvWriter::write(std::span<const TextView> fields) {
    putLine(out_, col::kStudentCount, [&](std::size_t i) { return writtenField(fields, i); });
}

void TsvWriter::appendLine(std::string& to, std::span<const TextView> fields) {
    const auto field = [&](std::size_t i) { return writtenField(fields, i); };
    const std::size_t had = to.size();
    to.resize(had + lineBytesAtMost(col::kStudentCount, field));
    char* const from = to.data();
    to.resize(static_cast<std::size_t>(copyLine(from + had, col::kStudentCount, field) - from));
}

void TsvWriter::writeFields(std::span<const TextView> fields) {
    putLine(out_, fields.size(), [&](std::size_t i) { return fields[i]; });
}

void TsvWriter::write(const RowBuffer& rows) {
    std::array<TextView, col::kStudentCount> fields{};
    const int columns = std::min(rows.columnCount(), static_cast<int>(col::kStudentCount));
    const std::span<TextView> row(fields.data(), static_cast<std::size_t>(columns));
    constexpr std::size_t kAhead = 16;  // rows loaded ahead of the one written
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        if (r + kAhead < rows.rowCount()) rows.prefetch(r + kAhead);
        rows.views(r, row);
        write(row);
    }
}

bool TsvReader::next(std::span<const TextView>& fields) {
    std::string_view line;
    // error_ is tested first, so after a faulty line no more input is read and each further call
    // returns false.
    if (!error_.empty() || !lines_.next(line)) {
        if (lines_.failed() && error_.empty()) error_ = "读取输入时出错";
        return false;
    }
    ++lineNo_;
    fields_.fill(std::nullopt);
    std::size_t column = 0;
    for (std::size_t start = 0; column < fields_.size(); ++column) {
        const std::size_t tab = line.find('\t', start);
        std::string_view field = line.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (field.find('\0') != std::string_view::npos) {
            // No workbook cell can hold it: refused rather than silently dropped.
            error_ = "第" + std::to_string(lineNo_) + "行含有空字符（NUL），不是文本";
            return false;
        }
        if (field.find('\\') != std::string_view::npos) {
            // Decoded text needs storage that outlives this loop, one string per column. Fields
            // without a backslash are views into the line reader's buffer, so the row lasts only
            // until the next call.
            std::string& out = unescaped_[column];
            out.clear();
            for (std::size_t i = 0; i < field.size(); ++i) {
                if (field[i] != '\\') {
                    out.push_back(field[i]);
                    continue;
                }
                // A backslash that ends the field gives '\0', which must not reach strchr: it
                // would match the terminator of from and pass as a known escape.
                const char next = i + 1 < field.size() ? field[i + 1] : '\0';
                const char* from = "tnr\\";
                const char* to = "\t\n\r\\";
                const char* at = next ? std::strchr(from, next) : nullptr;
                if (!at) {
                    error_ = "第" + std::to_string(lineNo_) + "行有无法识别的转义符";
                    return false;
                }
                // from and to run in parallel: for the pair \n, at - from is 1 and to[1] is the
                // newline.
                out.push_back(to[at - from]);
                ++i;
            }
            field = out;
        }
        if (!field.empty()) fields_[column] = field;
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    fields = fields_;
    return true;
}

}  // namespace zor
