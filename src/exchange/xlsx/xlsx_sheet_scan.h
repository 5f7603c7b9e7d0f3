#pragma once
// Looking at the raw XML text of a worksheet without parsing all of it: where
// its rows start, where it may be cut into blocks, and the opening tags that
// each block must repeat. The block pipeline cuts the sheet with these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/workbook_reader.h"

namespace zor::xlsx {

// Whether `c` may follow a tag name: space, '>', '/', tab, CR or LF.
bool isTagNameEnd(char c);

// Where the first start tag "<row" or "<PREFIX:row" begins; npos when none is
// complete in `s` (the name must be followed by a delimiter).
std::size_t findFirstRow(std::string_view s);

// Where the last start tag `pattern` ("<row", "<x:row") that is followed by a
// delimiter begins, searched from the back; npos when none, or only at 0.
std::size_t lastRowStart(std::string_view s, std::string_view pattern);

// The number of line feeds in `s`.
std::size_t countLines(std::string_view s);

// Whether the text holds a comment, CDATA section, declaration or processing
// instruction ("<!", "<?"), where a tag may hide from the plain searches above.
bool holdsMarkupDeclaration(std::string_view s);

// The last row of a dimension reference ("A1:L21" -> 21, "B7" -> 7); 0 when
// it is no cell reference.
std::uint32_t dimensionLastRow(std::string_view ref);

// The part of the sheet before its first row: the opening tags (with their
// prefixes, which the blocks repeat) and whether it is plain enough to cut the
// rest into blocks.
class SheetHead {
  public:
    // False when the head is not well-formed XML up to sheetData, ends inside
    // a token, declares entities (a DOCTYPE), or is not in UTF-8: such a sheet
    // stays on one parser.
    bool parse(std::string_view head);
    // "<worksheet ...><sheetData>" as names only: "<worksheet><sheetData>".
    std::string opening() const;
    // "<row" with the prefix of sheetData, if any.
    std::string rowPattern() const;
    bool hasDimension() const { return dimensionRows_ > 1; }
    std::uint32_t dimensionRows() const { return dimensionRows_; }
    // Merged ranges written before sheetData (Excel writes them after the
    // rows; some writers before): the blocks never see them.
    std::vector<MergedRange>& merges() { return merges_; }

  private:
    std::vector<std::string> stack_;
    bool plain_ = true;
    bool probing_ = false, probeOpened_ = false;
    std::uint32_t dimensionRows_ = 0;
    std::vector<MergedRange> merges_;

    friend struct SheetHeadCallbacks;
};

}  // namespace zor::xlsx
