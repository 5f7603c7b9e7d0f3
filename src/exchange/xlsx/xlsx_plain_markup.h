#pragma once
// A hand-written reader for the plain markup that fills the rows of a sheet
// and the items of the shared strings: elements, attributes, text and the
// predefined and numeric character references, in UTF-8. It tells a handler
// what expat would tell it, several times faster. Whatever it is not sure to
// read as expat does (comments, CDATA, processing instructions, doctypes, CR,
// entity references in attributes, names beyond ASCII, anything malformed)
// makes it give up, and the caller parses that text with expat instead: so
// the results never differ, and expat still words every refusal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/xlsx/xlsx_package.h"

namespace zor::xlsx {

class PlainMarkupReader {
  public:
    enum class Result {
        Read,     // all of the text went to the handler
        Unsure,   // gave up: the handler heard part of the text at most
        Stopped,  // the handler stopped the read
    };

    explicit PlainMarkupReader(XmlViewHandler& handler) : handler_(handler) {}

    // Reads the next text of the document. `final`: the document ends with
    // it, so every element must be closed by then; otherwise the text must end
    // between tokens (a chunk's cut never falls inside a tag or reference).
    Result read(std::string_view text, bool final);

    // How many elements are open after the text read so far.
    std::size_t depth() const { return open_.size(); }

  private:
    // The names of the open elements: views into the text being read, and
    // into names_ for those left open by an earlier text.
    std::vector<std::string_view> open_;
    std::string names_;
    void keepOpenNames();
    Result readTokens(const char* p, const char* end);

    // A cell written as nearly all are, <c a="v" ...><v>digits</v></c>, in one step.
    enum class Cell { NotOne, Read, Stopped };
    Cell plainCell(const char*& p, const char* end);
    bool startTag(const char*& p, const char* end);
    bool endTag(const char*& p, const char* end);
    bool text(const char*& p, const char* end);
    bool attributeValue(const char*& p, const char* end, std::string_view& value);
    bool reference(const char*& p, const char* end, std::string& into);

    XmlViewHandler& handler_;
    bool rootClosed_ = false;
    bool final_ = false;

    // Room reused from tag to tag: no allocation once it has grown.
    std::vector<XmlAttribute> attributes_;  // views into the text being read
    std::string decoded_;                   // text with references replaced
};

}  // namespace zor::xlsx
