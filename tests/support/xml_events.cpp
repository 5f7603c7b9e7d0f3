/*
 * Writes parser events into one string as they arrive, so equal strings mean equal event sequences
 * under the same marks. The expat run feeds a fixed opening and then the body to one parser.
 */
#include "support/xml_events.h"

#include <cstring>

namespace zor::test {

void XmlEventRecorder::startElement(std::string_view name,
                                    std::span<const xlsx::XmlAttribute> attrs) {
    events += "<";
    events += name;
    for (const xlsx::XmlAttribute& a : attrs)
        events.append(marks_.beforeAttribute).append(a.name).append("=").append(a.value);
    events += ">";
}

void XmlEventRecorder::endElement(std::string_view name) {
    events.append("</").append(name).append(">");
}

void XmlEventRecorder::text(const char* s, int len) {
    // A parser may deliver one text in pieces: after "ab" the string ends in "[ab]", and a
    // following "c" drops the "]" to give "[abc]". After a tag it ends in ">", so a new run opens.
    if (events.ends_with(marks_.textClose))
        events.resize(events.size() - std::strlen(marks_.textClose));  // runs of text joined
    else
        events += marks_.textOpen;
    events.append(s, static_cast<std::size_t>(len));
    events += marks_.textClose;
}

std::optional<std::string> expatEvents(std::string_view body, bool final, const EventMarks& marks) {
    XmlEventRecorder r(marks);
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return std::nullopt;
    xlsx::attachHandler(parser, r);
    // The opening is never the final piece; with `final` set, the body itself must close worksheet
    // and sheetData or expat refuses it.
    const bool ok =
        XML_Parse(parser, kSheetDataOpening.data(), static_cast<int>(kSheetDataOpening.size()),
                  XML_FALSE) == XML_STATUS_OK &&
        XML_Parse(parser, body.data(), static_cast<int>(body.size()), final) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok) return std::nullopt;
    return r.events;
}

}  // namespace zor::test
