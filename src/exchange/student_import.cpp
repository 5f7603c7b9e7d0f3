#include "exchange/student_import.h"

#include <algorithm>

#include "data/schema.h"

namespace zor {

namespace {

bool digitsAt(std::string_view s, std::size_t& i, std::size_t minLen, std::size_t maxLen,
              int& out) {
    std::size_t start = i;
    out = 0;
    while (i < s.size() && i - start < maxLen && s[i] >= '0' && s[i] <= '9')
        out = out * 10 + (s[i++] - '0');
    return i - start >= minLen;
}

// Consumes one date separator: '-', '/', '.', or the given Chinese unit.
bool separatorAt(std::string_view s, std::size_t& i, std::string_view unit) {
    if (i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
        ++i;
        return true;
    }
    if (s.substr(i, unit.size()) == unit) {
        i += unit.size();
        return true;
    }
    return false;
}

std::string yearMonth(const Date& d) {
    std::string day = formatIsoDay(d);  // yyyy-MM-dd
    return day.substr(0, 4) + day.substr(5, 2);
}

}  // namespace

std::optional<Date> parseTypedDate(std::string_view text) {
    std::string_view s = trimSpaces(text);
    while (!s.empty() && (s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    Date d;
    std::size_t i = 0;
    if (s.size() == 8 && s.find_first_not_of("0123456789") == std::string_view::npos) {
        digitsAt(s, i, 4, 4, d.year);
        digitsAt(s, i, 2, 2, d.month);
        digitsAt(s, i, 2, 2, d.day);
    } else {
        if (!digitsAt(s, i, 4, 4, d.year) || !separatorAt(s, i, "年") ||
            !digitsAt(s, i, 1, 2, d.month) || !separatorAt(s, i, "月") ||
            !digitsAt(s, i, 1, 2, d.day))
            return std::nullopt;
        if (s.substr(i, 3) == "日") i += 3;
        // A time of day after the date carries nothing for a birth date.
        if (i < s.size() && s[i] != ' ' && s[i] != 'T') return std::nullopt;
    }
    if (!isValidDay(d.year, d.month, d.day)) return std::nullopt;
    return d;
}

namespace {

// The field of a cell; its text is moved, not copied.
Text fieldOf(Cell& cell, int column) {
    if (cell.kind == Cell::Kind::Empty || cell.text.empty()) return std::nullopt;
    switch (column) {
        case col::kBirthDate: {
            if (cell.kind == Cell::Kind::Date) return formatIsoDay(cell.date);
            auto d = parseTypedDate(cell.text);
            return d ? Text(formatIsoDay(*d)) : std::nullopt;
        }
        case col::kEnrolMonth:
        case col::kGraduationMonth:
            if (cell.kind == Cell::Kind::Date) return yearMonth(cell.date);
            return std::move(cell.text);
        default:
            return std::move(cell.text);
    }
}

bool allNull(const std::vector<Text>& row) {
    return std::all_of(row.begin(), row.end(), [](const Text& t) { return !t; });
}

class StudentSink : public SheetSink {
  public:
    StudentSink(StudentImport& out, ImportProgress* progress) : out_(out), progress_(progress) {}

    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        ++read_;
        if (progress_ && read_ % 1024 == 0 && !progress_->progress(read_, estimate_)) return false;
        if (sheetRow == 1) return true;  // the header
        std::size_t n = std::min<std::size_t>(cells.size(), col::kStudentCount);
        // Skipped only when none of its twelve cells holds a value (formatted
        // but unused rows); an unreadable birth date still keeps its row.
        bool any = std::any_of(
            cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(n),
            [](const Cell& c) { return c.kind != Cell::Kind::Empty && !c.text.empty(); });
        if (!any) return true;
        std::vector<Text> fields(col::kStudentCount);
        for (std::size_t c = 0; c < n; ++c) fields[c] = fieldOf(cells[c], static_cast<int>(c));
        out_.rows.push_back(std::move(fields));
        out_.sourceLines.push_back(static_cast<int>(sheetRow));
        return true;
    }

    void merged(const MergedRange& m) override {
        if (m.firstColumn >= col::kStudentCount) return;
        // Rows are in sheet order almost always; a binary search finds the first one in range.
        auto& lines = out_.sourceLines;
        bool sorted = std::is_sorted(lines.begin(), lines.end());
        std::size_t from =
            sorted ? static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(),
                                                               static_cast<int>(m.firstRow)) -
                                              lines.begin())
                   : 0;
        for (std::size_t i = from; i < lines.size(); ++i) {
            std::uint32_t r = static_cast<std::uint32_t>(lines[i]);
            if (sorted && r > m.lastRow) break;
            if (r < m.firstRow || r > m.lastRow) continue;
            for (std::uint32_t c = m.firstColumn; c <= m.lastColumn && c < col::kStudentCount; ++c)
                if (r != m.firstRow || c != m.firstColumn) out_.rows[i][c] = std::nullopt;
            mergesEmptied_ = true;
        }
    }

    void rowEstimate(std::size_t rows) override {
        estimate_ = rows;
        if (out_.rows.capacity() == 0 && rows > 0 && rows <= kMaxSheetRows) {
            out_.rows.reserve(std::min<std::size_t>(rows, 200000));
            out_.sourceLines.reserve(std::min<std::size_t>(rows, 200000));
        }
    }

    // Rows that merged ranges left without a value go.
    void dropEmptiedRows() {
        if (!mergesEmptied_) return;
        std::size_t w = 0;
        for (std::size_t i = 0; i < out_.rows.size(); ++i) {
            if (allNull(out_.rows[i])) continue;
            if (w != i) {
                out_.rows[w] = std::move(out_.rows[i]);
                out_.sourceLines[w] = out_.sourceLines[i];
            }
            ++w;
        }
        out_.rows.resize(w);
        out_.sourceLines.resize(w);
    }

    std::size_t read() const { return read_; }

  private:
    StudentImport& out_;
    ImportProgress* progress_;
    std::size_t read_ = 0;
    std::size_t estimate_ = 0;
    bool mergesEmptied_ = false;
};

}  // namespace

StudentImport importStudentFile(const std::string& path, ImportProgress* progress) {
    StudentImport out;
    StudentSink sink(out, progress);
    SheetReadOptions options;
    options.maxColumns = col::kStudentCount;
    SheetReadResult r = readActiveSheet(path, sink, options);
    if (!r.error.empty() || r.cancelled) {
        out.rows.clear();
        out.sourceLines.clear();
        out.rows.shrink_to_fit();
        out.sourceLines.shrink_to_fit();
        out.error = std::move(r.error);
        out.cancelled = r.cancelled;
        return out;
    }
    sink.dropEmptiedRows();
    if (progress) progress->progress(sink.read(), sink.read());
    return out;
}

}  // namespace zor
