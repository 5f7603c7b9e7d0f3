#pragma once
// Every event a markup parser tells a handler, written down in order, so that
// two parsers can be held to each other: "<name", each attribute, ">",
// "</name>", and runs of text joined between two marks.
#include <optional>
#include <string>
#include <string_view>

#include "exchange/xlsx/xlsx_package.h"

namespace zor::test {

struct EventMarks {
    const char* beforeAttribute;
    const char* textOpen;
    const char* textClose;
};
// For expectations a person reads: "<c r=A1>[text]</c>".
inline constexpr EventMarks kReadableMarks{" ", "[", "]"};
// For comparing any input: control characters no attribute or text of
// well-formed markup holds.
inline constexpr EventMarks kUnambiguousMarks{"\x01", "\x03", "\x02"};

class XmlEventRecorder : public xlsx::XmlViewHandler {
  public:
    explicit XmlEventRecorder(const EventMarks& marks = kReadableMarks) : marks_(marks) {}
    void startElement(std::string_view name, std::span<const xlsx::XmlAttribute> attrs) override;
    void endElement(std::string_view name) override;
    void text(const char* s, int len) override;
    std::string events;

  private:
    EventMarks marks_;
};

// The opening a sheet's row blocks are read after.
inline constexpr std::string_view kSheetDataOpening = "<worksheet><sheetData>";

// expat's events on the opening and `body`; empty when it refuses them.
std::optional<std::string> expatEvents(std::string_view body, bool final,
                                       const EventMarks& marks = kReadableMarks);

}  // namespace zor::test
