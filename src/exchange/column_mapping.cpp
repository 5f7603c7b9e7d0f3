/*
 * Decides which sheet column feeds each student column, from header texts, from typed letters or
 * by plain position, and turns the result back into text. These routes end in the same
 * ColumnMapping: `source` is indexed by student column and holds a 0-based sheet column, with -1
 * for one that is not imported. chooseMapping passes header cells through studentColumnOfHeader,
 * which strips decoration before the name is looked up, while parseColumnLetters and
 * columnLettersOf convert between that array and a comma list. Nothing is kept between calls;
 * problems come back as notes or as an error text.
 */
#include "exchange/column_mapping.h"

#include <algorithm>

#include "data/tables/schema.h"
#include "data/text/value.h"
#include "exchange/workbook_reader.h"

namespace zor {

ColumnMapping positionalMapping() { return ColumnMapping{}; }

bool isPositional(const ColumnMapping& m) { return m == positionalMapping(); }

// With nothing imported the rightmost source is -1, which would give 0 columns; the result is kept
// at 1 or more. Sources {4, 2, -1, …} with 4 the largest give 5.
std::uint32_t columnsRead(const ColumnMapping& m) {
    const int right = *std::max_element(m.source.begin(), m.source.end());
    return static_cast<std::uint32_t>(std::max(right + 1, 1));
}

namespace {

// Header cells are often "姓  名", "身份证号*" or "性别：" (a required mark, a
// colon, spaces to fill the width): none of these change the name.
std::string headerKey(std::string_view text) {
    static constexpr std::string_view kDropped[] = {" ",        "\t",           "\r", "\n",
                                                    "\xC2\xA0", "\xE3\x80\x80", "*",  "＊"};
    std::string key;
    for (std::size_t i = 0; i < text.size();) {
        bool dropped = false;
        // Matching at every byte is sound in UTF-8: the dropped sequences begin with a lead byte,
        // so they cannot match in the middle of another character.
        for (const std::string_view d : kDropped)
            if (text.substr(i, d.size()) == d) {
                i += d.size();
                dropped = true;
                break;
            }
        if (!dropped) key += text[i++];
    }
    // Runs after the other marks are gone, so that a colon followed by spaces or "*" is at the end
    // by now. A colon inside the name stays.
    for (const std::string_view colon : {std::string_view(":"), std::string_view("：")})
        if (key.ends_with(colon)) key.resize(key.size() - colon.size());
    return key;
}

std::string_view columnName(int c) { return kStudentColumns[static_cast<std::size_t>(c)].name; }

}  // namespace

int studentColumnOfHeader(std::string_view text) {
    const std::string key = headerKey(text);
    return key.empty() ? -1 : studentColumnNamed(key);
}

std::string sheetColumnLetters(int column) {
    std::string letters;
    // Letters are digits 1 to 26 with no zero, hence the n - 1 at each step. Column 27: n = 28
    // gives 'B', then n = 1 gives 'A'; reversed, "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters += static_cast<char>('A' + (n - 1) % 26);
    std::reverse(letters.begin(), letters.end());
    return letters;
}

MappingChoice chooseMapping(std::span<const HeadRow> head) {
    MappingChoice best;
    best.mapping = positionalMapping();
    std::size_t bestNamed = 1;  // a header names at least two columns
    for (const HeadRow& row : head) {
        MappingChoice choice;
        choice.mapping.source.fill(-1);
        choice.mapping.headerRow = row.sheetRow;
        std::size_t named = 0;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const int c = studentColumnOfHeader(row.cells[i]);
            if (c < 0) continue;
            int& source = choice.mapping.source[static_cast<std::size_t>(c)];
            // Sources start at -1 in this loop, so a value of 0 or more means an earlier cell of
            // the same row already took this student column. The repeat adds a note but does not
            // count towards `named`.
            if (source >= 0) {
                choice.notes.push_back(sheetColumnLetters(static_cast<int>(i)) + " 列“" +
                                       row.cells[i] + "”与 " + sheetColumnLetters(source) +
                                       " 列同指“" + std::string(columnName(c)) + "”，不导入");
                continue;
            }
            source = static_cast<int>(i);
            ++named;
        }
        // Strictly more names are needed to replace the best row, so the upper row wins a tie and
        // a title that names a single column is passed over.
        if (named <= bestNamed) continue;
        bestNamed = named;
        // Names all at their places in the export's order (some left out or
        // unknown): the export's layout, the other columns by position too.
        bool inPlace = true;
        for (std::size_t c = 0; c < choice.mapping.source.size(); ++c)
            inPlace = inPlace && (choice.mapping.source[c] < 0 ||
                                  choice.mapping.source[c] == static_cast<int>(c));
        // Fills the gaps too: with 系 in A and 姓名 in C but an unknown text in B, 年级 is still read
        // from B. headerRow stays that of the row found, so the mapping equals positionalMapping()
        // only when that is row 1.
        if (inPlace) choice.mapping.source = positionalSources();
        choice.byNames = true;
        choice.header = row.cells;
        best = std::move(choice);
    }
    return best;
}

std::optional<ColumnMapping> parseColumnLetters(std::string_view text, std::uint32_t headerRow,
                                                std::string& error) {
    std::vector<std::string_view> items;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Empty items count, so "A,,C" is three items and an empty text is one. This check also keeps
    // `c` within m.source below.
    if (items.size() != col::kStudentCount) {
        error =
            "--columns 要按“系,年级,姓名,…,缴费年限”的次序给出 12 项（用逗号分隔，空或 - "
            "表示不导入），现在是 " +
            std::to_string(items.size()) + " 项";
        return std::nullopt;
    }
    ColumnMapping m;
    m.headerRow = headerRow;
    for (std::size_t c = 0; c < items.size(); ++c) {
        std::string letters(trimSpaces(items[c]));
        std::transform(letters.begin(), letters.end(), letters.begin(), [](char ch) {
            return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        });
        const int column = letters.empty() || letters == "-" ? -1 : sheetColumnIndex(letters);
        const bool valid = column == -1 || (column >= 0 && letters.size() <= 3 &&
                                            column < static_cast<int>(kMaxSheetColumns));
        if (!valid) {
            error = "--columns 第 " + std::to_string(c + 1) + " 项（" +
                    std::string(columnName(static_cast<int>(c))) + "）“" + std::string(items[c]) +
                    "”不是列字母（A 到 XFD，空或 - 表示不导入）";
            return std::nullopt;
        }
        // Looks only at entries already parsed, because the later ones still hold the positional
        // defaults. Skipped columns may repeat.
        for (std::size_t before = 0; before < c; ++before)
            if (column >= 0 && m.source[before] == column) {
                error = "--columns 把 " + letters + " 列同时给了“" +
                        std::string(columnName(static_cast<int>(before))) + "”和“" +
                        std::string(columnName(static_cast<int>(c))) + "”";
                return std::nullopt;
            }
        m.source[c] = column;
    }
    return m;
}

// Carries the sources only; headerRow has to be passed to parseColumnLetters separately.
std::string columnLettersOf(const ColumnMapping& m) {
    std::string text;
    for (std::size_t c = 0; c < m.source.size(); ++c) {
        if (c) text += ',';
        text += m.source[c] < 0 ? "-" : sheetColumnLetters(m.source[c]);
    }
    return text;
}

std::vector<std::string> describeMapping(const MappingChoice& choice) {
    std::vector<std::string> lines;
    for (int c = 0; c < col::kStudentCount; ++c) {
        const int s = choice.mapping.source[static_cast<std::size_t>(c)];
        std::string line = std::string(columnName(c)) + " ← ";
        if (s < 0) {
            line += "不导入";
        } else {
            line += sheetColumnLetters(s) + " 列";
            // The header has no cell here when the mapping is positional without a header, or when
            // a source lies right of a short header row; the letters then stand alone.
            if (static_cast<std::size_t>(s) < choice.header.size())
                line += "“" + choice.header[static_cast<std::size_t>(s)] + "”";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Only the ends of the text are trimmed, unlike a header, where inner spaces are dropped as well.
// A stored code given as text is not accepted unless it is also a display text.
std::optional<std::string_view> storedCodeOf(int column, std::string_view text) {
    const std::string_view t = trimSpaces(text);
    for (const CodeValue& code : codeValues(column))
        if (code.display == t) return code.stored;
    if (column == col::kSex) {
        if (t == "男性") return "1";
        if (t == "女性") return "2";
    }
    return std::nullopt;
}

}  // namespace zor
