#include "cli/tsv_rows.h"

#include <istream>
#include <ostream>

#include "data/date.h"
#include "data/schema.h"

namespace zor {

namespace {

void putField(std::string& line, TextView v, bool isDate) {
    if (!v) return;
    std::string_view s = *v;
    if (isDate) s = dayPart(s);
    for (char c : s) {
        switch (c) {
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\\':
                line += "\\\\";
                break;
            default:
                line.push_back(c);
        }
    }
}

template <typename Cell>
void writeRow(std::ostream& out, std::string& line, std::size_t count, Cell cell) {
    line.clear();
    for (int c = 0; c < col::kStudentCount; ++c) {
        if (c) line.push_back('\t');
        if (static_cast<std::size_t>(c) < count) putField(line, cell(c), c == col::kBirthDate);
    }
    line.push_back('\n');
    out.write(line.data(), std::streamsize(line.size()));
}

}  // namespace

void writeTsvRows(std::ostream& out, const std::vector<std::vector<Text>>& rows) {
    std::string line;
    for (const auto& row : rows)
        writeRow(out, line, row.size(), [&](int c) -> TextView {
            return row[static_cast<std::size_t>(c)] ? TextView(*row[static_cast<std::size_t>(c)])
                                                    : std::nullopt;
        });
}

void writeTsvRows(std::ostream& out, const RowBuffer& rows) {
    std::string line;
    const std::size_t columns = static_cast<std::size_t>(rows.columnCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        writeRow(out, line, columns, [&](int c) { return rows.get(r, c); });
}

TsvRead readTsvRows(std::istream& in, std::size_t columns) {
    TsvRead result;
    std::string line;
    for (std::size_t lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<Text> row;
        std::string field;
        auto endField = [&] {
            if (row.size() < columns) row.push_back(field.empty() ? Text() : Text(field));
            field.clear();
        };
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\t') {
                endField();
            } else if (c == '\\') {
                const char next = i + 1 < line.size() ? line[i + 1] : '\0';
                switch (next) {
                    case 't':
                        field.push_back('\t');
                        break;
                    case 'n':
                        field.push_back('\n');
                        break;
                    case 'r':
                        field.push_back('\r');
                        break;
                    case '\\':
                        field.push_back('\\');
                        break;
                    default:
                        result.error = "第" + std::to_string(lineNo) + "行有无法识别的转义符";
                        return result;
                }
                ++i;
            } else if (c == '\0') {
                // No workbook cell can hold it: refused rather than silently dropped.
                result.error = "第" + std::to_string(lineNo) + "行含有空字符（NUL），不是文本";
                return result;
            } else {
                field.push_back(c);
            }
        }
        endField();
        row.resize(columns);
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace zor
