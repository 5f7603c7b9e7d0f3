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

bool needsEscape(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\\'; }

// Whether one of the eight bytes of `word` is `c` (exact, no false alarm).
bool holdsByte(std::uint64_t word, unsigned char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const std::uint64_t x = word ^ (kOnes * c);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

// The first byte from `i` on that needs an escape, or the end: eight bytes a
// step, as most fields hold none.
std::size_t nextEscape(std::string_view s, std::size_t i) {
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (holdsByte(word, '\t') || holdsByte(word, '\n') || holdsByte(word, '\r') ||
            holdsByte(word, '\\'))
            break;
    }
    for (; i < s.size(); ++i)
        if (needsEscape(s[i])) return i;
    return s.size();
}

void putField(OutBuffer& out, std::string_view s) {
    std::size_t run = 0;
    for (std::size_t i = nextEscape(s, 0); i < s.size(); i = nextEscape(s, i + 1)) {
        out.append(s.substr(run, i - run));
        const char pair[2] = {'\\', escapeOf(s[i])};
        out.append(std::string_view(pair, 2));
        run = i + 1;
    }
    out.append(s.substr(run));
}

}  // namespace

void TsvWriter::write(std::span<const TextView> fields) {
    for (int c = 0; c < col::kStudentCount; ++c) {
        if (c) out_.append("\t");
        const auto i = static_cast<std::size_t>(c);
        if (i >= fields.size() || !fields[i]) continue;
        // A date as its day, the way the workbook writes it.
        const bool date = kStudentColumns[i].type == ColumnType::DateTime;
        putField(out_, date ? dayPart(*fields[i]) : *fields[i]);
    }
    out_.append("\n");
}

void TsvWriter::writeFields(std::span<const TextView> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out_.append("\t");
        if (fields[i]) putField(out_, *fields[i]);
    }
    out_.append("\n");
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
            std::string& out = unescaped_[column];
            out.clear();
            for (std::size_t i = 0; i < field.size(); ++i) {
                if (field[i] != '\\') {
                    out.push_back(field[i]);
                    continue;
                }
                const char next = i + 1 < field.size() ? field[i + 1] : '\0';
                const char* from = "tnr\\";
                const char* to = "\t\n\r\\";
                const char* at = next ? std::strchr(from, next) : nullptr;
                if (!at) {
                    error_ = "第" + std::to_string(lineNo_) + "行有无法识别的转义符";
                    return false;
                }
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
