// The plain markup reader tells a handler exactly what expat tells it, or
// gives up: never a different element, attribute or text, and never a text
// read that expat refuses.
#include "exchange/xlsx/xlsx_plain_markup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/xml_events.h"

namespace zor::xlsx {
namespace {

using test::expatEvents;
using Recorder = test::XmlEventRecorder;
// Read before each body and leaves elements open: a body may close `sheetData` and `worksheet`
// without having opened them.
constexpr std::string_view kOpening = test::kSheetDataOpening;

using Result = PlainMarkupReader::Result;

// One text read after `kOpening`. `final` says that the document ends with it, so nothing may stay
// open: a body ending at `</sheetData>` alone is Unsure when final, because `worksheet` is still
// open.
struct Case {
    std::string_view body;
    bool final;
    Result expected;
};

// Reads one body with a recorder and reader of its own, so a case that gives up leaves nothing
// behind for the next. A failed ASSERT returns from this helper only, and the loop over the cases
// goes on.
void expectAsExpat(const Case& c) {
    Recorder r;
    PlainMarkupReader reader(r);
    ASSERT_EQ(reader.read(kOpening, false), Result::Read);
    const Result got = reader.read(c.body, c.final);
    // Not fatal, so a body read against expectation still goes on to the comparison with expat
    // below.
    EXPECT_EQ(got, c.expected) << c.body;
    // Events told before the reader gave up or was stopped are not compared; only a complete read
    // has to match.
    if (got != Result::Read) return;
    const std::optional<std::string> reference = expatEvents(c.body, c.final);
    // The reference is empty where expat refuses the body, so this must hold before it is
    // dereferenced.
    ASSERT_TRUE(reference) << "read what expat refuses: " << c.body;
    // The recorder is not cleared after the opening, so the reference has to cover the events of
    // the opening too.
    EXPECT_EQ(r.events, *reference) << c.body;
}

TEST(PlainMarkupReader, ReadsTheMarkupOfRowsAsExpatDoes) {
    // Unsure does not mean broken XML: comments, CDATA and processing instructions are well formed
    // and still left to expat. A text that is not final may end between tags with elements open,
    // as after `</c>`, but not inside a tag, as after `</`. Character references must name a
    // character XML allows: `&#x1F600;` is read, while the surrogate `&#xD800;` and `&#x110000;`,
    // one past the last code point, are not.
    const Case cases[] = {
        {R"(<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" s="2"><v>34700</v></c></row>)",
         false, Result::Read},
        {R"(<x:row r='2'><x:c r = 'A2' t	=	"str"><x:f>A1&amp;"x"</x:f><x:v>a&lt;b&gt;c</x:v></x:c></x:row>)",
         false, Result::Read},
        {R"(<row><c t="inlineStr"><is><r><rPr><b/></rPr><t xml:space="preserve"> 张 </t></r><rPh sb="0" eb="1"><t>zhang</t></rPh></is></c></row>)",
         false, Result::Read},
        {"<row>\n  <c><v>&#65;&#x42;&#x1F600;&#20013;&quot;&apos;</v></c>\n</row>\n", false,
         Result::Read},
        {R"(<row r="3"><c r="C3" t="e"><v>#N/A</v></c><c/><c></c></row>)", false, Result::Read},
        {R"(<row><c><v>]] ] ></v></c></row>)", false, Result::Read},
        {R"(<row a="x>y]" b="河南" c=""/>)", false, Result::Read},
        {"<row><c><v>1</v></c></row></sheetData><mergeCells count=\"1\"><mergeCell "
         "ref=\"A1:B1\"/></mergeCells></worksheet>\n ",
         true, Result::Read},
        {"", false, Result::Read},
        // Cells of the usual shape, read in one step, and near misses read tag by tag.
        {R"(<row><c r="A1" s="12" t="s"><v>7</v></c><c r="B1"><v></v></c><c r="C1" t="n"><v>-1.5E-3</v></c></row>)",
         false, Result::Read},
        {R"(<row><c r="A1"><v>1</v><f>A2</f></c><c r="B1" t="s"><v>1</v></c ><c  r="C1"><v>2</v></c></row>)",
         false, Result::Read},
        {R"(<row><c r='A1'><v>1</v></c><c r="B1"><v>a&amp;b</v></c><c r="C1"><v> 3 </v></c><c>)"
         R"(<v>4</v></c><c r="D1" x:t="s"><v>5</v></c><c r="E1"><v>6</v></c></row>)",
         false, Result::Read},
        {R"(<row><c r="A1"><v>1</v></c><c r="B1" r="B2"><v>1</v></c></row>)", false,
         Result::Unsure},
        {R"(<row><c r="A1" t="s"><v>1</v></)", false, Result::Unsure},
        {R"(<row><c r="A1" t="s"><v>1</v></c>)", false, Result::Read},
        // Left to expat: what it rewrites, and what may be wrong.
        {"<row><c><v>1\r\n</v></c></row>", false, Result::Unsure},
        {R"(<row r="1&#50;"/>)", false, Result::Unsure},
        {"<row r=\"1\t\"/>", false, Result::Unsure},
        {R"(<row><c><v>&nbsp;</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>&#0;</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>&#xD800;</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>&#X41;</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>&#x110000;</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>&#;</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>&amp</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>a]]>b</v></c></row>)", false, Result::Unsure},
        {R"(<row><c><v>1</c></v></row>)", false, Result::Unsure},
        {R"(<row><c r="A1" r="B1"/></row>)", false, Result::Unsure},
        {R"(<row><c r="A1"t="s"/></row>)", false, Result::Unsure},
        {R"(<row><c r=A1/></row>)", false, Result::Unsure},
        {R"(<row><c r="A<1"/></row>)", false, Result::Unsure},
        {R"(<row><名/></row>)", false, Result::Unsure},
        {R"(<row><:c/></row>)", false, Result::Unsure},
        {R"(<row><c><v>1</v></c></row><!-- x -->)", false, Result::Unsure},
        {R"(<row><c><v><![CDATA[1]]></v></c></row>)", false, Result::Unsure},
        {R"(<row><?pi x?></row>)", false, Result::Unsure},
        {"<row><c><v>\x01</v></c></row>", false, Result::Unsure},
        {"<row><c><v>\xC3</v></c></row>", false, Result::Unsure},
        {"<row><c><v>\xC0\xAF</v></c></row>", false, Result::Unsure},
        {"<row><c><v>\xED\xA0\x80</v></c></row>", false, Result::Unsure},
        {"<row><c><v>\xEF\xBF\xBE</v></c></row>", false, Result::Unsure},
        {"<row><c><v>\xF4\x90\x80\x80</v></c></row>", false, Result::Unsure},
        {"<row a=\"\xE4\xB8\"/>", false, Result::Unsure},
        // a chunk's end inside a token, and a document that does not end right
        {R"(<row><c r="A1)", false, Result::Unsure},
        {"<row/>\n", false, Result::Read},
        {"<row/>]", false, Result::Unsure},
        {R"(<row><c><v>1</v></c></row></sheetData></worksheet>)", false, Result::Read},
        {R"(<row><c><v>1</v></c></row></sheetData>)", true, Result::Unsure},
        {R"(</sheetData></worksheet>x)", true, Result::Unsure},
        {R"(</sheetData></worksheet><worksheet/>)", true, Result::Unsure},
        {R"(</sheetData></worksheet></worksheet>)", true, Result::Unsure},
        {R"(</sheetData></worksheet><!-- end -->)", true, Result::Unsure},
    };
    for (const Case& c : cases) expectAsExpat(c);
}

// Elements left open by one text are closed by a later one, after the first
// text is gone: the reader keeps their names, not views into that text.
TEST(PlainMarkupReader, ClosesElementsOpenedByATextThatIsGone) {
    Recorder r;
    PlainMarkupReader reader(r);
    {
        std::string first = "<x:worksheet><x:sheetData><x:row r=\"1\">";
        ASSERT_EQ(reader.read(first, false), Result::Read);
        // Overwrites the characters at the same length before the string goes, so a view kept into
        // it would most likely show '#' and fail to match the closing tags.
        first.assign(first.size(), '#');
    }
    std::string second = "<x:c/></x:row>";
    ASSERT_EQ(reader.read(second, false), Result::Read);
    second.assign(second.size(), '#');
    // Three elements were opened by the first text; `<x:c/>` opens and closes itself and
    // `</x:row>` closes the third, which leaves two.
    EXPECT_EQ(reader.depth(), 2u);
    EXPECT_EQ(reader.read("</x:sheetData></x:worksheet>", true), Result::Read);
    // Names are told without their prefix, and an empty element gives both a start and an end.
    EXPECT_EQ(r.events, "<worksheet><sheetData><row r=1><c></c></row></sheetData></worksheet>");
    // A mismatch with a kept name is still caught.
    PlainMarkupReader other(r);
    // The temporary string is gone when this statement ends, so the next read can compare only
    // with names the reader kept.
    ASSERT_EQ(other.read(std::string("<a><b>"), false), Result::Read);
    // The innermost open element is `b`, so closing `a` first does not match.
    EXPECT_EQ(other.read("</a>", false), Result::Unsure);
}

// The handler stops the read: the reader says so and tells it nothing more,
// also inside a cell read in one step.
TEST(PlainMarkupReader, StopsWhereTheHandlerStops) {
    class StopAtSecondRow : public Recorder {
      public:
        void startElement(std::string_view name, std::span<const XmlAttribute> attrs) override {
            Recorder::startElement(name, attrs);
            // Only rows are counted, since the name is tested before the increment.
            if (name == "row" && ++rows == 2) stop("enough");
        }
        int rows = 0;
    } handler;
    PlainMarkupReader reader(handler);
    EXPECT_EQ(reader.read("<sheetData><row/><row><c/></row><row/>", false), Result::Stopped);
    // The row that stops the read is itself recorded, as the base is called first; its cell, its
    // end and the third row are not.
    EXPECT_EQ(handler.events, "<sheetData><row></row><row>");
    EXPECT_EQ(handler.fault(), "enough");

    // Stops after the first event that makes the whole log end with the given text, whichever of
    // the three callbacks brought it.
    class StopAt : public Recorder {
      public:
        explicit StopAt(std::string_view event) : event_(event) {}
        void startElement(std::string_view name, std::span<const XmlAttribute> attrs) override {
            Recorder::startElement(name, attrs);
            // The log is compared, not the single event, so the text may span several: `<c
            // r=B1><v>` matches at the start of `v`, but not in cell A1.
            if (events.ends_with(event_)) stop("enough");
        }
        void text(const char* s, int len) override {
            Recorder::text(s, len);
            if (events.ends_with(event_)) stop("enough");
        }
        void endElement(std::string_view name) override {
            Recorder::endElement(name);
            if (events.ends_with(event_)) stop("enough");
        }

      private:
        std::string event_;
    };
    const std::string cells = R"(<row><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)";
    const std::string before = "<row><c r=A1><v>[1]</v></c>";
    // One stop after each of the five events of the second cell: its start, the start of `v`, the
    // text, and the two ends.
    for (const std::string_view at : {"<c r=B1>", "<c r=B1><v>", "<c r=B1><v>[2]",
                                      "<c r=B1><v>[2]</v>", "<c r=B1><v>[2]</v></c>"}) {
        StopAt stopping(at);
        PlainMarkupReader cellReader(stopping);
        EXPECT_EQ(cellReader.read(cells, false), Result::Stopped) << at;
        // Equality shows both that nothing follows the stop and that nothing before it is lost:
        // stopping at `[2]` leaves no `</v>` in the log.
        EXPECT_EQ(stopping.events, before + std::string(at)) << at;
    }
}

}  // namespace
}  // namespace zor::xlsx
