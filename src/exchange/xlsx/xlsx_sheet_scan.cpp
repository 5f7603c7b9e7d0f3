/*
 * Searches raw worksheet text for row tags and decides whether the text before the first row
 * allows the rest to be cut into blocks. The searches are plain byte scans that do not follow XML
 * structure. SheetHead::parse() instead runs the head through Expat, whose callbacks record the
 * open elements, the dimension and the merged ranges. opening() and rowPattern() index that record
 * of open elements directly, so they need a parse() that returned true.
 */
#include "exchange/xlsx/xlsx_sheet_scan.h"

#include <cstring>

#include "exchange/cell_text.h"
#include "exchange/xlsx/xlsx_package.h"

namespace zor::xlsx {

bool isTagNameEnd(char c) {
    return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n';
}

// Finds the bare name first and then looks left, so one search serves any prefix. In "<x:row " the
// name is found at 3, the step back over "x:" ends at 1, and 0 is returned. "rowBreaks" fails the
// delimiter test, and "brow" fails the test for what stands before the name.
std::size_t findFirstRow(std::string_view s) {
    for (std::size_t p = s.find("row"); p != std::string_view::npos; p = s.find("row", p + 1)) {
        if (p + 3 >= s.size()) return std::string_view::npos;  // the delimiter is still to come
        if (!isTagNameEnd(s[p + 3])) continue;
        std::size_t q = p;
        if (q > 0 && s[q - 1] == ':') {  // step back over the prefix
            --q;
            while (q > 0 && s[q - 1] != '<' && s[q - 1] != ' ' && s[q - 1] != '>') --q;
        }
        if (q > 0 && s[q - 1] == '<') return q - 1;
    }
    return std::string_view::npos;
}

// Walks backwards past longer names such as "<rowBreaks" and past a match whose delimiter lies
// beyond the end of `s`, since that name may still go on. A match at 0 counts as none, so a cut at
// the result has text in front of it.
std::size_t lastRowStart(std::string_view s, std::string_view pattern) {
    std::size_t pos = s.size();
    while (pos > 0) {
        std::size_t p = s.rfind(pattern, pos - 1);
        if (p == std::string_view::npos || p == 0) return std::string_view::npos;
        std::size_t after = p + pattern.size();
        if (after < s.size() && isTagNameEnd(s[after])) return p;
        pos = p;
    }
    return std::string_view::npos;
}

std::size_t countLines(std::string_view s) {
    std::size_t n = 0;
    const char* end = s.data() + s.size();
    // After a line feed in the last byte, p equals end and memchr over zero bytes returns null,
    // which ends the loop.
    for (const char* p = s.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p)
        ++n;
    return n;
}

bool holdsMarkupDeclaration(std::string_view s) {
    // Searched by the rare second character, which is fast.
    const char* end = s.data() + s.size();
    // A hit on the first byte has no predecessor inside `s`, hence the test against s.data() ahead
    // of p[-1].
    for (char second : {'!', '?'})
        for (const char* p = s.data(); (p = static_cast<const char*>(std::memchr(
                                            p, second, static_cast<std::size_t>(end - p))));
             ++p)
            if (p > s.data() && p[-1] == '<') return true;
    return false;
}

std::uint32_t dimensionLastRow(std::string_view ref) {
    std::size_t colon = ref.find(':');
    // Without a colon the reference is a single cell, which is then its own last cell.
    std::string_view last = colon == std::string_view::npos ? ref : ref.substr(colon + 1);
    std::uint32_t column = 0, row = 0;
    return parseCellReference(last, column, row) ? row : 0;
}

namespace {
constexpr const char* kProbe = "zor-probe";
}

struct SheetHeadCallbacks {
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* self = static_cast<SheetHead*>(data);
        // The probe is not pushed, and onEnd() ignores its end too, so stack_ still shows the
        // elements the head left open. It counts only when exactly two of them are open.
        if (self->probing_) {
            self->probeOpened_ = self->stack_.size() == 2 && is(name, kProbe);
            return;
        }
        self->stack_.emplace_back(name);
        if (is(localName(name), "dimension"))
            if (const char* ref = attribute(attrs, "ref"))
                if (std::uint32_t rows = dimensionLastRow(ref)) self->dimensionRows_ = rows;
        if (is(localName(name), "mergeCell"))
            if (const char* ref = attribute(attrs, "ref"))
                if (MergedRange m; parseRangeReference(ref, m)) self->merges_.push_back(m);
    }
    static void XMLCALL onEnd(void* data, const XML_Char*) {
        auto* self = static_cast<SheetHead*>(data);
        if (self->probing_) return;
        if (!self->stack_.empty()) self->stack_.pop_back();
    }
    // A declaration that names no encoding passes null and leaves plain_ as it was.
    static void XMLCALL onDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
        // Blocks are parsed as UTF-8: any other encoding keeps the sheet on one parser.
        if (encoding && !is(encoding, "UTF-8") && !is(encoding, "utf-8"))
            static_cast<SheetHead*>(data)->plain_ = false;
    }
    static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int) {
        // Entities declared there would be unknown to the blocks.
        static_cast<SheetHead*>(data)->plain_ = false;
    }
};

// Needs a fresh SheetHead, because results of an earlier call are not reset. The parser is created
// without namespace handling, so names keep their prefix, which rowPattern() relies on.
bool SheetHead::parse(std::string_view head) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return false;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &SheetHeadCallbacks::onStart, &SheetHeadCallbacks::onEnd);
    XML_SetXmlDeclHandler(parser, &SheetHeadCallbacks::onDecl);
    XML_SetStartDoctypeDeclHandler(parser, &SheetHeadCallbacks::onDoctype);
    // XML_FALSE says more text follows; as a final piece the head would be refused for its
    // unclosed elements.
    bool ok =
        XML_Parse(parser, head.data(), static_cast<int>(head.size()), XML_FALSE) == XML_STATUS_OK;
    // The parser holds back a token the head ends inside ("<row", "&amp", an
    // open comment): an element put behind the head opens inside sheetData
    // only when nothing was held back, and the first block starts right there.
    const std::string probe = std::string("<") + kProbe + "/>";
    // After a head ending in "<row" the probe is a syntax error, and after an open comment it is
    // swallowed without an element event. Either way probeOpened_ stays false.
    probing_ = true;
    ok = ok && XML_Parse(parser, probe.data(), static_cast<int>(probe.size()), XML_FALSE) ==
                   XML_STATUS_OK;
    probing_ = false;
    XML_ParserFree(parser);
    return ok && probeOpened_ && plain_ && stack_.size() == 2 &&
           is(localName(stack_[1].c_str()), "sheetData");
}

std::string SheetHead::opening() const {
    std::string out(1, '<');
    out.append(stack_[0]).append("><").append(stack_[1]).append(">");
    return out;
}

// For "x:sheetData" the colon is at 1, so "x:" is copied and the result is "<x:row"; without a
// colon it is "<row".
std::string SheetHead::rowPattern() const {
    const std::string& s = stack_[1];
    std::size_t colon = s.rfind(':');
    std::string pattern(1, '<');
    if (colon != std::string::npos) pattern.append(s, 0, colon + 1);
    pattern.append("row");
    return pattern;
}

}  // namespace zor::xlsx
