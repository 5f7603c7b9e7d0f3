#pragma once
// The worksheet part of an xlsx: its rows turned into cells. Large sheets are
// inflated in blocks cut at row boundaries and the blocks parsed on several
// threads, then delivered to the sink in sheet order.
#include <string>
#include <string_view>
#include <vector>

#include "exchange/cell_text.h"
#include "exchange/workbook_reader.h"
#include "exchange/xlsx_package.h"

namespace zor::xlsx {

// All shared strings of a workbook in one block of text.
class SharedStrings : public XmlHandler {
  public:
    std::string_view at(std::size_t i) const {
        if (i + 1 >= offsets_.size()) return {};
        return std::string_view(arena_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }
    bool has(std::size_t i) const { return i + 1 < offsets_.size(); }

    void start(const char* name, const XML_Char** attrs) override;
    void end(const char* name) override;
    void text(const char* s, int len) override;

  private:
    std::string arena_;
    std::vector<std::uint32_t> offsets_;
    std::string item_;
    bool inItem_ = false, inText_ = false;
    int phonetic_ = 0;
};

// What the cells of a sheet need from the rest of the workbook.
struct SheetContext {
    const SharedStrings& strings;
    const std::vector<FormatKind>& xfKinds;  // by cellXfs index
    bool date1904 = false;
};

struct SheetOutcome {
    std::string fault;  // empty when read
    bool cancelled = false;
};

SheetOutcome readSheetPart(ZipArchive& zip, const ZipArchive::Entry& entry,
                           const SheetContext& context, SheetSink& sink,
                           const SheetReadOptions& options);

}  // namespace zor::xlsx
