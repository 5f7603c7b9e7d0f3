#include "exchange/xlsx_write/sheet_xml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace zor {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character a cell cannot hold as it is; `bytes` is 0 when v[i] is none.
struct Unwritable {
    std::size_t bytes = 0;
    unsigned code = 0;
};

Unwritable unwritableAt(std::string_view v, std::size_t i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c < 0x20 && c != '\t' && c != '\n') return {1, c};
    if (c == 0xEF && i + 2 < v.size() && v[i + 1] == '\xBF' &&
        (v[i + 2] == '\xBE' || v[i + 2] == '\xBF'))
        return {3, v[i + 2] == '\xBE' ? 0xFFFEu : 0xFFFFu};
    return {};
}

// Whether "_xHHHH" starts at v[i] and what follows would close it as an
// escape: an underscore, or the escape of an unwritable character.
bool startsEscapeLookalike(std::string_view v, std::size_t i) {
    if (i + 7 > v.size() || v[i] != '_' || v[i + 1] != 'x' ||
        !std::all_of(v.begin() + static_cast<std::ptrdiff_t>(i + 2),
                     v.begin() + static_cast<std::ptrdiff_t>(i + 6), isHex))
        return false;
    return v[i + 6] == '_' || unwritableAt(v, i + 6).bytes > 0;
}

// Bytes that need a second look; all others are copied as they are.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
    for (const char c : {'&', '<', '>', '_', '\xEF'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

void appendNumber(std::string& out, std::size_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// A column's width as the file gives it: the characters, and the pixels of
// the cell's margins (5 in digits of 7 pixels, in 256ths, as spreadsheet
// programs round it).
void appendWidth(std::string& out, std::size_t characters) {
    char text[32];
    std::snprintf(text, sizeof text, "%.16g", static_cast<double>(characters) + 182.0 / 256);
    out += text;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

void appendCellText(std::string& out, std::string_view v, bool entities) {
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < v.size();) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (!kSpecial[c]) {
            ++i;
            continue;
        }
        out.append(v.data() + run, i - run);
        if (const Unwritable u = unwritableAt(v, i); u.bytes > 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "_x%04X_", u.code);
            out.append(escape);
            i += u.bytes;
        } else {
            if (!entities && (c == '&' || c == '<' || c == '>'))
                out.push_back(static_cast<char>(c));
            else if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else {
                if (startsEscapeLookalike(v, i)) out += "_x005F";
                out.push_back(static_cast<char>(c));
            }
            ++i;
        }
        run = i;
    }
    out.append(v.data() + run, v.size() - run);
}

void appendTextCell(std::string& xml, int column, std::size_t row, int style,
                    std::string_view text) {
    xml += "<c r=\"";
    xml.push_back(static_cast<char>('A' + column));
    appendNumber(xml, row);
    xml += style == kHeaderStyle ? "\" s=\"1\" t=\"inlineStr\"><is>"
                                 : "\" s=\"2\" t=\"inlineStr\"><is>";
    // Spaces at either end are the text's own (a line feed or tab escaped
    // above never stands there: only those three are left as they are).
    const bool keepSpace = !text.empty() && (isXmlSpace(text.front()) || isXmlSpace(text.back()));
    xml += keepSpace ? "<t xml:space=\"preserve\">" : "<t>";
    appendCellText(xml, text);
    xml += "</t></is></c>";
}

std::string sheetHead(int columns, std::size_t lastRow, std::span<const std::size_t> widths) {
    std::string h =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"A1:";
    h.push_back(static_cast<char>('A' + columns - 1));
    appendNumber(h, lastRow);
    h += "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
         "<sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    for (int c = 0; c < columns; ++c) {
        h += "<col min=\"";
        appendNumber(h, static_cast<std::size_t>(c + 1));
        h += "\" max=\"";
        appendNumber(h, static_cast<std::size_t>(c + 1));
        h += "\" width=\"";
        appendWidth(h, widths[static_cast<std::size_t>(c)]);
        h += "\" style=\"2\" customWidth=\"1\"/>";
    }
    h += "</cols><sheetData>";
    return h;
}

std::size_t longestSheetHead(int columns) {
    constexpr std::size_t kLastSheetRow = 1048576, kWidest = 999;
    std::array<std::size_t, 26> widths;
    widths.fill(kWidest);
    return sheetHead(columns, kLastSheetRow, widths).size();
}

}  // namespace zor
