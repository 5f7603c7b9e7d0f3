#pragma once
// The parts of an xlsx package that the worksheet needs: the relationships
// that name the parts, the workbook (its sheets, the active tab, the date
// system), the shared strings and the number formats of the cell styles.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/cell_text.h"
#include "exchange/xlsx/xlsx_package.h"

namespace zor::xlsx {

// One relationship of a part: its id, its type and the target part.
struct Relationship {
    std::string id, type, target;
};

// Whether the relationship's type ends with `typeTail` ("/worksheet").
bool hasType(const Relationship& r, std::string_view typeTail);

// The zip path of a relationship target, relative to the folder of the part
// that holds the relationship (absolute targets start with "/"); ".." and "."
// are resolved.
std::string resolveTarget(std::string_view fromPart, std::string_view target);

// The part that holds the relationships of `part`:
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels", "" -> "_rels/.rels".
std::string relsPathOf(std::string_view part);

// Reads the relationships of a part; a missing rels part gives none. Empty on
// success, else the fault.
std::string readRels(ZipArchive& zip, const std::string& part, std::vector<Relationship>& out);

// The first relationship whose type ends with `typeTail`, or null.
const Relationship* findByType(const std::vector<Relationship>& rels, std::string_view typeTail);

// A sheet as the workbook part lists it.
struct SheetEntry {
    std::string name, relId, state;
};

class WorkbookHandler : public XmlHandler {
  public:
    std::vector<SheetEntry> sheets;
    int activeTab = -1;  // -1: no workbookView
    bool date1904 = false;

    void start(const char* name, const XML_Char** attrs) override;
    void end(const char*) override {}
};

// What the number format of each cell style (cellXfs) shows.
class StylesHandler : public XmlHandler {
  public:
    std::vector<FormatKind> xfKinds;  // by cellXfs index

    void start(const char* name, const XML_Char** attrs) override;
    void end(const char* name) override;

  private:
    std::unordered_map<int, FormatKind> custom_;
    bool inCellXfs_ = false;
};

// Shared strings in one block of text: a whole table, or the items of one
// stretch of it.
class SharedStrings : public XmlViewHandler {
  public:
    std::string_view at(std::size_t i) const {
        if (i + 1 >= offsets_.size()) return {};
        return std::string_view(arena_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }
    bool has(std::size_t i) const { return i + 1 < offsets_.size(); }
    std::size_t count() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
    std::size_t textBytes() const { return arena_.size(); }
    // Moves the items read so far out; an item still open stays to be finished.
    SharedStrings takeItems();
    // Puts the items of a later stretch of the table after these.
    void append(SharedStrings&& later);

    void startElement(std::string_view name, std::span<const XmlAttribute> attrs) override;
    void endElement(std::string_view name) override;
    void text(const char* s, int len) override;

  private:
    std::string arena_;
    std::vector<std::uint32_t> offsets_;
    std::string item_;
    bool inItem_ = false, inText_ = false;
    int phonetic_ = 0;
};

// The shared strings' text of a workbook is refused beyond this.
inline constexpr std::size_t kMaxSharedStringBytes = 256u << 20;

// A spreadsheet cell holds at most 32,767 characters; far more is a broken or
// hostile file. Shared strings and sheet cells are refused beyond this.
inline constexpr std::size_t kMaxCellBytes = 1u << 20;

}  // namespace zor::xlsx
