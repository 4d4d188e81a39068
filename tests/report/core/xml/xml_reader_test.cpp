/*
 * Feeds bytes to the reader and compares the resulting tree, or the offset in the refusal, with
 * tables. LoadShape is the common path: it loads either whole or partially, turns the tree into
 * one line with Shape, and gives an empty text when the format is refused. Further tests cut a
 * document at every byte, start it in the middle of a stream, and probe the nesting cap from both
 * sides.
 */
#include "report/core/xml/xml_reader.h"

#include "tests/report/core/xml/xml_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The tree as one line: name[attributes](children...).
std::string Shape(const TvezXMLItem& item)
{
    std::string shape = item.GetName();
    if (!item.GetText().empty())
        shape += "[" + std::string(item.GetText()) + "]";
    // An unloadable element is marked + when its content is in memory and ~ when it is not:
    // a(p[n="1"]~) is a page left unread.
    if (item.GetUnloadable())
        shape += item.GetLoaded() ? "+" : "~";
    if (item.GetCount() > 0) {
        shape += "(";
        for (int i = 0; i < item.GetCount(); ++i)
            shape += (i ? "," : "") + Shape(*item.GetItems(i));
        shape += ")";
    }
    return shape;
}

struct TReadCase {
    const char* Name;
    std::string Bytes;
    // The shape of the loaded tree, or "" when the load must fail.
    std::string Whole;
    // The shape when the document is given the stream to keep, so that marked elements may stay
    // unread. It differs from Whole only in the unloadMarker row.
    std::string Partial;
};

// Lets the test framework print a failing row by its name instead of dumping its bytes.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }

class XmlReading : public testing::TestWithParam<TReadCase> { };

// Nested(2) is the header and <e><e></e></e>, so depth counts the root as well.
std::string Nested(int depth)
{
    std::string bytes = XmlHeader;
    for (int i = 0; i < depth; ++i)
        bytes += "<e>";
    for (int i = 0; i < depth; ++i)
        bytes += "</e>";
    return bytes;
}

// A refusal's message, when refusal is given.
std::string LoadShape(const std::string& bytes, bool partial, std::string* refusal = nullptr)
{
    TvezXMLDocument document;
    // Gives the root a name to lose: after a refusal the shape must still be this one, which shows
    // that a failed load leaves the document as it was.
    document.GetRoot()->SetName("untouched");
    try {
        if (partial)
            document.LoadFromStream(StreamOf(bytes));
        else
            LoadText(document, bytes);
    } catch (const TvezInvalidXMLException& e) {
        // The message names the offset where the reader stopped; the
        // tables below say which.
        EXPECT_EQ(std::string(e.what()).rfind("Invalid file format at offset ", 0), 0u) << e.what();
        EXPECT_EQ(Shape(*document.GetRoot()), "untouched");
        if (refusal)
            *refusal = e.what();
        // Cannot be mistaken for a loaded tree, whose shape begins with the root's name.
        return "";
    }
    return Shape(*document.GetRoot());
}

}

TEST_P(XmlReading, GivesTheTreeOrTheFormatError)
{
    const TReadCase& c = GetParam();
    // The same bytes are loaded both ways, since a malformed document has to be refused even when
    // parts of it could stay unread.
    EXPECT_EQ(LoadShape(c.Bytes, false), c.Whole);
    EXPECT_EQ(LoadShape(c.Bytes, true), c.Partial);
}

// A std::string, because the rows join it to literals with + and two character arrays cannot be
// added.
const std::string H = XmlHeader;

INSTANTIATE_TEST_SUITE_P(Table, XmlReading,
    testing::Values(
        TReadCase { "plain", H + "<a x=\"1\"><b/></a>", "a[x=\"1\"](b)", "a[x=\"1\"](b)" },
        TReadCase { "byteOrderMark", "\xEF\xBB\xBF" + H + "\r\n<a/>", "a", "a" },
        TReadCase { "headerMissing", "<a/>", "", "" },
        TReadCase { "empty", "", "", "" },
        TReadCase { "headerOnly", H, "", "" },
        TReadCase { "endTagsIgnoreCase", H + "<a><b/></A>", "a(b)", "a(b)" },
        TReadCase { "mismatchedEndTag", H + "<a><b></c></a>", "", "" },
        TReadCase { "textBetweenTagsDropped", H + "<a>hello</a>", "a", "a" },
        TReadCase { "emptyElementWithAttribute", H + "<a x=\"1\"/>", "a[x=\"1\"]", "a[x=\"1\"]" },
        TReadCase { "slashAfterBlank", H + "<a x=\"1\" />", "a[x=\"1\" ]", "a[x=\"1\" ]" },
        // Found by fuzzing: each write and read lost one of the blanks.
        TReadCase { "blanksBeforeAttributes", H + "<a    x=\"1\"/>", "a[x=\"1\"]", "a[x=\"1\"]" },
        TReadCase { "slashesEndingTheName", H + "<a><b// x=\"1\"/><c/ y/></a>", "a(b[x=\"1\"/],c[y/])",
                    "a(b[x=\"1\"/],c[y/])" },
        TReadCase { "comment", H + "<!-- x --><a><!-- <b> --><c/></a>", "a(c)", "a(c)" },
        // "--->" does not close the comment: the "-->" later does.
        TReadCase { "commentClosedByThreeDashes", H + "<a><!-- x ---><b/> --><c/></a>", "a(c)", "a(c)" },
        TReadCase { "commentNeverClosed", H + "<a><!-- x </a>", "", "" },
        TReadCase { "lessThanInTag", H + "<a <b/></a>", "", "" },
        TReadCase { "tagWithoutName", H + "<a>< b/></a>", "", "" },
        TReadCase { "rootNeverClosed", H + "<a><b/>", "", "" },
        TReadCase { "unloadMarker", H + "<a><p ld=\"0\" n=\"1\"><o/></p></a>", "a(p[n=\"1\"](o))",
                    "a(p[n=\"1\"]~)" },
        // Found by fuzzing: the text before a marker ended in "/", and was
        // written back as an empty tag.
        TReadCase { "slashBeforeMarker", H + "<a><p n=\"1/ ld=\"0\"><o/></p></a>", "", "" },
        TReadCase { "holdIsNoMarker", H + "<a><p Hold=\"0\"><o/></p></a>", "a(p[Hold=\"0\"](o))",
                    "a(p[Hold=\"0\"](o))" },
        TReadCase { "depthBeyondTheCap", Nested(vezMaxXMLDepth + 1), "", "" }),
    [](const testing::TestParamInfo<TReadCase>& info) { return info.param.Name; });

TEST(XmlReader, DocumentCutAnywhereIsRefusedOrLoadedWhole)
{
    const std::string bytes = H + "\r\n<r a=\"1\">\r\n  <!-- c -->\r\n  <p ld=\"0\">\r\n    <o x=\"&#60;\"/>\r\n  </p>\r\n</r>\r\n";
    const std::string whole = "r[a=\"1\"](p(o[x=\"&#60;\"]))";
    // The offset just behind the root's end tag. Only a line break follows, so the last three
    // cuts, from here to the full length, still load whole.
    size_t closed = bytes.find("</r>") + 4;
    // Runs up to and including the full size, so the uncut document is tested too.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        std::string refusal;
        std::string shape = LoadShape(bytes.substr(0, cut), false, &refusal);
        EXPECT_EQ(shape, cut >= closed ? whole : "") << "cut at " << cut;
        // A cut document ran out where it was cut.
        if (cut < closed) {
            EXPECT_EQ(refusal, "Invalid file format at offset " + std::to_string(cut));
        }
    }
}

// The offset in a refusal is that of the byte the reader stopped at, or the
// stream's end where it ran out, counted from the stream's start.
TEST(XmlReader, RefusalsNameTheOffsetWhereTheReaderStopped)
{
    // Offsets count from 0. In <a/> the reader stops at the closing > of the tag, byte 3; in
    // <a><b></c></a> at the > of </c>, byte 9 behind the header. An unclosed comment or root runs
    // to the end, 14 and 9 bytes behind it. Each <e> takes 3 bytes, so the tag one beyond the cap
    // ends at 3 * (cap + 1) - 1.
    const struct {
        const char* Name;
        std::string Bytes;
        size_t Offset;
    } cases[] = {
        { "empty", "", 0 },
        { "firstTagIsNoHeader", "<a/>", 3 },
        { "lessThanInTag", H + "<a <b/></a>", H.size() + 3 },
        { "tagWithoutName", H + "<a>< b/></a>", H.size() + 7 },
        { "mismatchedEndTag", H + "<a><b></c></a>", H.size() + 9 },
        { "commentNeverClosed", H + "<a><!-- x </a>", H.size() + 14 },
        { "rootNeverClosed", H + "\r\n<a><b/>", H.size() + 9 },
        { "depthBeyondTheCap", Nested(vezMaxXMLDepth + 1), H.size() + 3 * (vezMaxXMLDepth + 1) - 1 },
    };
    for (const auto& c : cases) {
        std::string refusal;
        EXPECT_EQ(LoadShape(c.Bytes, false, &refusal), "") << c.Name;
        EXPECT_EQ(refusal, "Invalid file format at offset " + std::to_string(c.Offset)) << c.Name;
    }

    // A document further into its stream: the offset is the stream's.
    const std::string before = "bytes before the document";
    auto stream = StreamOf(before + H + "<a><b></c></a>");
    // The load starts at the stream's current position, but the offset still counts from byte 0:
    // 25 bytes before the document, 38 of header and 9 more make 72.
    stream->SetPosition(static_cast<int64_t>(before.size()));
    TvezXMLDocument document;
    try {
        document.LoadFromStream(*stream);
        ADD_FAILURE() << "loaded";
    } catch (const TvezInvalidXMLException& e) {
        EXPECT_EQ(e.what(), "Invalid file format at offset " + std::to_string(before.size() + H.size() + 9));
    }
}

TEST(XmlReader, PositionsAndTheStreamBehindTheLastByte)
{
    auto stream = StreamOf("  <a x=\"1\">  <b>");
    {
        // The inner scope ends the reader before the stream's own position is checked. Two blanks
        // and the nine bytes of the tag make 11, so whoever reads the stream next starts right
        // behind the tag, with nothing of <b> consumed.
        TvezXMLReader reader(*stream);
        std::string name, text;
        ASSERT_TRUE(reader.ReadItem(name, text));
        EXPECT_EQ(name, "a");
        EXPECT_EQ(text, "x=\"1\"");
        EXPECT_EQ(reader.GetPosition(), 11);
    }
    EXPECT_EQ(stream->GetPosition(), 11);
}

TEST(XmlReader, NestingIsCapped)
{
    std::string atCap = LoadShape(Nested(vezMaxXMLDepth), false);
    // The shape of this tree is e(e(...)), one letter for each level, so counting them proves that
    // no level was dropped at the cap.
    EXPECT_EQ(std::count(atCap.begin(), atCap.end(), 'e'), vezMaxXMLDepth);
    EXPECT_FALSE(LoadShape(Nested(vezMaxXMLDepth), true).empty());
}
