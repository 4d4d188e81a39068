#include "report/script/base/script_xml.h"
#include "report/script/base/script_xml_io.h"
#include "report/script/base/xml_escape.h"

#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Save(const TvsXMLDocument& doc)
{
    TMemoryStream stream;
    doc.SaveToStream(stream);
    return stream.Bytes();
}

void Load(TvsXMLDocument& doc, const std::string& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    doc.LoadFromStream(stream);
}

TEST(ScriptXmlEscape, EscapesWhatWouldBreakAnAttribute)
{
    struct TCase {
        std::string Text;
        std::string Escaped;
    };
    const std::vector<TCase> cases = {
        { "a\"b<c>d\ne\rf", "a&#34;b&#60;c&#62;d&#10;e&#13;f" },
        { "it's", "it's" },
        { "a&b", "a&#38;b" },
        { "&quot;", "&#38;quot;" },
        { "&#160;", "&#38;#160;" },
        { std::string("\x01\x1F\t", 3), "&#1;&#31;\t" },
        { std::string("\0", 1), "&#0;" },
        { "Привет", "Привет" },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(StrToXML(c.Text), c.Escaped) << c.Text;
        EXPECT_EQ(XMLToStr(StrToXML(c.Text)), c.Text) << c.Text;
    }
}

TEST(ScriptXmlEscape, ReadsReferencesAndLeavesOtherAmpersands)
{
    struct TCase {
        std::string Text;
        std::string Plain;
    };
    const std::vector<TCase> cases = {
        { "&#65;&#34;&amp;", "A\"&amp;" },
        { "a&quot;b", "a\"b" },
        { "&lt;", "&lt;" },
        { "a & b", "a & b" },        // an older document's lone ampersand
        { "x&", "x&" },
        { "&#12", "&#12" },          // no semicolon: kept as text
        { "&#;", "&#;" },
        { "&#99999999;", "&#99999999;" },
        { "&#1114112;", "&#1114112;" }, // beyond Unicode
        { "&#55296;", "&#55296;" },     // a surrogate
        { "&#1048;", "И" },             // Unicode code point, not a code page
        { "&#152;", "\xC2\x98" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(XMLToStr(c.Text), c.Plain) << c.Text;
}

TEST(ScriptXmlEscape, ValueToXMLByType)
{
    EXPECT_EQ(ValueToXML(TVariant(42)), "42");
    EXPECT_EQ(ValueToXML(TVariant(int64_t(-5000000000))), "-5000000000");
    EXPECT_EQ(ValueToXML(TVariant(1.5)), "1,5");
    EXPECT_EQ(ValueToXML(TVariant(true)), "1");
    EXPECT_EQ(ValueToXML(TVariant(false)), "0");
    EXPECT_EQ(ValueToXML(TVariant(std::string("a<b"))), "a&#60;b");
    EXPECT_EQ(ValueToXML(Null()), "");
}

// A string value is escaped by the script engine's rules, which write every
// control character but the tab as a reference (a template's XML keeps them).
TEST(ScriptXmlEscape, ValueToXMLEscapesControlCharacters)
{
    EXPECT_EQ(ValueToXML(TVariant(std::string("a\tb\x01" "c\nd"))), "a\tb&#1;c&#10;d");
    EXPECT_EQ(ValueToXML(TVariant(std::string("x\x01")), [](std::string_view) { return std::string("own"); }), "own");
}

// A date is written as the locale's date alone, as DateToStr writes it,
// whether or not the value has a time of day.
TEST(ScriptXmlEscape, ValueToXMLWritesTheDateOfADate)
{
    struct TCase {
        TDateTime Value;
        const char* Text;
    };
    const TCase cases[] = {
        { EncodeDate(2024, 3, 5), "05.03.2024" },
        { EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 30, 0), "05.03.2024" },
        { EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999), "31.12.1999" },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ValueToXML(VarFromDateTime(c.Value)), c.Text);
        EXPECT_EQ(ValueToXML(VarFromDateTime(c.Value)), DateToStr(c.Value));
        EXPECT_NE(ValueToXML(VarFromDateTime(c.Value)), DateTimeToStr(c.Value));
    }
}

TEST(ScriptXmlItem, PropertiesAreFoundInTheAttributeText)
{
    TvsXMLItem item;
    item.SetText("text=\"a&#62;b\" Node=\"x\" spaced = \"y\"");
    EXPECT_EQ(item.GetProp("TEXT"), "a>b");
    EXPECT_EQ(item.GetProp("node"), "x");
    EXPECT_EQ(item.GetProp("spaced"), "");
    EXPECT_FALSE(item.PropExists("spaced"));
    EXPECT_TRUE(item.PropExists("node"));
    EXPECT_EQ(item.GetProp("ext"), ""); // inside another name
}

// Values and names in national letters beside ASCII ones: an attribute is
// found by its whole name, in any case, and only after a blank.
TEST(ScriptXmlItem, PropertiesAreFoundBesideNationalLetters)
{
    struct TCase {
        const char* Text;
        const char* Name;
        const char* Value;
    };
    const TCase cases[] = {
        { "text=\"Отчёт №1\" pos=\"3:4\"", "POS", "3:4" },
        { "text=\"Отчёт №1\" pos=\"3:4\"", "Text", "Отчёт №1" },
        { "ätext=\"no\" text=\"yes\"", "text", "yes" },
        { "имя=\"Значение\" x=\"1\"", "ИМЯ", "Значение" },
        { "имя=\"Значение\" x=\"1\"", "X", "1" },
        { "Имя=\"a\"", "имя", "a" },
        { "text=\"a pos=&#34;b&#34;\"", "pos", "" },
    };
    for (const TCase& c : cases) {
        TvsXMLItem item;
        item.SetText(c.Text);
        EXPECT_EQ(item.GetProp(c.Name), c.Value) << c.Text << " / " << c.Name;
        EXPECT_EQ(item.PropExists(c.Name), *c.Value != 0) << c.Text << " / " << c.Name;
    }
}

TEST(ScriptXmlItem, SetPropKeepsPlaceOrAppends)
{
    TvsXMLItem item;
    item.SetProp("a", "1");
    EXPECT_EQ(item.GetText(), "a=\"1\"");
    item.SetProp("b", "x\"y");
    EXPECT_EQ(item.GetText(), "a=\"1\" b=\"x&#34;y\"");
    item.SetProp("A", "22");
    EXPECT_EQ(item.GetText(), "A=\"22\" b=\"x&#34;y\"");
    EXPECT_EQ(item.GetProp("b"), "x\"y");
}

TEST(ScriptXmlItem, FindItemAddsAMissingChild)
{
    TvsXMLItem item;
    item.Add()->SetName("Types");
    EXPECT_EQ(item.Find("types"), 0);
    EXPECT_EQ(item.FindItem("TYPES"), item.GetItem(0));
    EXPECT_EQ(item.Find("errors"), -1);
    TvsXMLItem* added = item.FindItem("errors");
    EXPECT_EQ(item.Count(), 2);
    EXPECT_EQ(added->GetName(), "errors");
    EXPECT_EQ(added->GetParent(), &item);
}

TEST(ScriptXmlItem, RefusesCyclesAndBadIndexes)
{
    TvsXMLItem root;
    TvsXMLItem* child = root.Add();
    TvsXMLItem* grandchild = child->Add();
    EXPECT_THROW(root.AddItem(&root), EInvalidOperation);
    EXPECT_THROW(grandchild->AddItem(&root), EInvalidOperation);
    EXPECT_THROW(grandchild->InsertItem(0, child), EInvalidOperation);
    EXPECT_THROW(root.SetParent(grandchild), EInvalidOperation);
    EXPECT_THROW(root.InsertItem(2, root.Add()), EListError);
    EXPECT_THROW(root.GetItem(5), EListError);
    EXPECT_EQ(grandchild->Root(), &root);
    EXPECT_EQ(root.Count(), 2);
}

TEST(ScriptXmlItem, MovingAndDestroyingKeepOneOwner)
{
    TvsXMLItem a;
    TvsXMLItem b;
    TvsXMLItem* x = a.Add();
    x->SetName("x");
    b.Add()->SetName("first");
    b.InsertItem(0, x);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(b.IndexOf(x), 0);
    EXPECT_EQ(x->GetParent(), &b);
    b.InsertItem(1, x); // moving within the same parent
    EXPECT_EQ(b.IndexOf(x), 1);
    delete b.GetItem(0); // an item freed on its own leaves its parent
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b.GetItem(0)->GetName(), "x");
}

TEST(ScriptXmlItem, AssignCopiesDeepTrees)
{
    TvsXMLItem source;
    source.SetName("a");
    source.SetText("k=\"v\"");
    source.SetData(7);
    TvsXMLItem* item = &source;
    for (int i = 0; i < 100000; ++i)
        item = item->Add();
    item->SetName("leaf");
    TvsXMLItem copy;
    copy.Add();
    copy.Assign(&source);
    EXPECT_EQ(copy.GetName(), "a");
    EXPECT_EQ(copy.GetProp("k"), "v");
    EXPECT_EQ(copy.GetData(), 7);
    const TvsXMLItem* walk = &copy;
    int depth = 0;
    while (walk->Count() > 0) {
        ASSERT_EQ(walk->Count(), 1);
        walk = walk->GetItem(0);
        ++depth;
    }
    EXPECT_EQ(depth, 100000);
    EXPECT_EQ(walk->GetName(), "leaf");
    copy.Assign(copy.GetItem(0)->GetItem(0)); // a part of itself
    EXPECT_EQ(copy.Count(), 1);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.GetName(), "");
}

TEST(ScriptXmlDocument, WritesOneLineOrIndentedLines)
{
    TvsXMLDocument doc;
    doc.Root()->SetName("program");
    TvsXMLItem* stmt = doc.Root()->Add();
    stmt->SetName("assignstmt");
    stmt->SetProp("pos", "1:7");
    doc.Root()->Add()->SetName("types");
    EXPECT_EQ(Save(doc), "<?xml version=\"1.0\"?><program><assignstmt pos=\"1:7\"/><types/></program>");
    doc.SetAutoIndent(true);
    EXPECT_EQ(Save(doc), "<?xml version=\"1.0\"?>\r\n<program>\r\n  <assignstmt pos=\"1:7\"/>\r\n  <types/>\r\n</program>\r\n");
}

TEST(ScriptXmlDocument, ReadsElementsAttributesAndComments)
{
    TvsXMLDocument doc;
    Load(doc, "<?xml version=\"1.0\"?>\r\n<!-- a <b> comment -->\r\n<language text=\"Pascal\">\r\n"
              "  text outside tags\r\n  <parser><x text=\"&#62;\" /></parser>\r\n  <empty/>\r\n</LANGUAGE>");
    TvsXMLItem* root = doc.Root();
    EXPECT_EQ(root->GetName(), "language");
    EXPECT_EQ(root->GetText(), "text=\"Pascal\"");
    ASSERT_EQ(root->Count(), 2);
    TvsXMLItem* parser = root->GetItem(0);
    ASSERT_EQ(parser->Count(), 1);
    EXPECT_EQ(parser->GetItem(0)->GetText(), "text=\"&#62;\" ");
    EXPECT_EQ(parser->GetItem(0)->GetProp("text"), ">");
    EXPECT_EQ(root->GetItem(1)->GetName(), "empty");
    EXPECT_EQ(root->GetItem(1)->Count(), 0);
}

TEST(ScriptXmlDocument, ReaderLeavesTheStreamAfterTheDocument)
{
    TMemoryStream stream;
    std::string bytes = "<?xml version=\"1.0\"?><a><b/></a>tail";
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TvsXMLDocument doc;
    doc.LoadFromStream(stream);
    EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(bytes.size() - 4));
}

TEST(ScriptXmlDocument, UnclosedRootIsKept)
{
    TvsXMLDocument doc;
    Load(doc, "<?xml version=\"1.0\"?><a><b/><c>");
    EXPECT_EQ(doc.Root()->GetName(), "a");
    EXPECT_EQ(doc.Root()->Count(), 2);
}

TEST(ScriptXmlDocument, MalformedDocumentsAreRefusedAndChangeNothing)
{
    const std::vector<std::string> bad = {
        "<a/>",                                      // no declaration
        "<?xml version=\"1.0\"?><a></b>",            // wrong end tag
        "<?xml version=\"1.0\"?><a <b/></a>",        // "<" inside a tag
        "<?xml version=\"1.0\"?><a><b text=\"x",     // tag open at the end
        "<?xml version=\"1.0\"?><a><!-- open",       // comment open at the end
        "<?xml version=\"1.0\"?><a><!-- --->",       // a third dash: not closed
        "<?xml",
    };
    std::string deep = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < kMaxXMLDepth + 2; ++i)
        deep += "<a>";
    for (const std::string& bytes : { bad[0], bad[1], bad[2], bad[3], bad[4], bad[5], bad[6], deep }) {
        TvsXMLDocument doc;
        doc.Root()->SetName("kept");
        doc.Root()->Add();
        try {
            Load(doc, bytes);
            ADD_FAILURE() << "accepted: " << bytes.substr(0, 60);
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid file format");
        }
        EXPECT_EQ(doc.Root()->GetName(), "kept");
        EXPECT_EQ(doc.Root()->Count(), 1);
    }
}

// Each refusal tells how far reading got: the bytes read up to and including
// the one found wrong, or all of them when they ran out; an older document
// counts its own single-byte characters, not the UTF-8 it was read as.
TEST(ScriptXmlDocument, RefusalsTellTheByteWhereReadingStopped)
{
    const std::string header = "<?xml version=\"1.0\"?>"; // 21 bytes
    std::string deep = header;
    for (int i = 0; i < kMaxXMLDepth + 2; ++i)
        deep += "<a>";
    struct TCase {
        std::string Bytes;
        int64_t Offset;
    };
    const std::vector<TCase> cases = {
        { "<a/>", 4 },                                  // no declaration: its whole first tag
        { "<?xml", 5 },                                 // cut inside the declaration
        { header + "<a></b>", 28 },                     // the wrong end tag read whole
        { header + "<a <b/></a>", 25 },                 // the "<" inside a tag
        { header + "<a><b text=\"x", 34 },              // open at the end
        { header + "<a><!-- --->", 33 },                // a comment never closed
        { deep, 21 + 3 * (kMaxXMLDepth + 1) },          // the tags read before the one too deep
        { header + "<a t=\"\xC0\"></b>", 34 },          // Windows-1251: one byte a character
    };
    for (const TCase& c : cases) {
        TvsXMLDocument doc;
        try {
            Load(doc, c.Bytes);
            ADD_FAILURE() << "accepted: " << c.Bytes.substr(0, 60);
        } catch (const EvsXMLFormatError& e) {
            EXPECT_STREQ(e.what(), "Invalid file format");
            EXPECT_EQ(e.Offset(), c.Offset) << c.Bytes.substr(0, 60);
            EXPECT_EQ(e.MessageAtOffset(), "Invalid file format at byte " + std::to_string(c.Offset));
        }
    }
}

// A document read from the middle of a stream counts from where it began.
TEST(ScriptXmlDocument, RefusalOffsetCountsFromTheDocumentStart)
{
    const std::string before = "leading bytes";
    const std::string bytes = before + "<?xml version=\"1.0\"?><a></b>";
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(static_cast<int64_t>(before.size()));
    TvsXMLDocument doc;
    try {
        doc.LoadFromStream(stream);
        ADD_FAILURE() << "accepted";
    } catch (const EvsXMLFormatError& e) {
        EXPECT_EQ(e.Offset(), 28);
    }
}

TEST(ScriptXmlItem, AdoptChildrenMovesAllInOrder)
{
    TvsXMLItem from;
    for (const char* name : { "a", "b", "c" })
        from.Add()->SetName(name);
    TvsXMLItem to;
    to.Add()->SetName("first");
    to.AdoptChildren(from);
    EXPECT_EQ(from.Count(), 0);
    ASSERT_EQ(to.Count(), 4);
    const char* expected[] = { "first", "a", "b", "c" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(to.GetItem(i)->GetName(), expected[i]);
        EXPECT_EQ(to.GetItem(i)->GetParent(), &to);
    }
    // Children of an ancestor would hold that ancestor's line: refused,
    // with nothing moved.
    TvsXMLItem* inner = to.GetItem(1)->Add();
    EXPECT_THROW(inner->AdoptChildren(to), EInvalidOperation);
    EXPECT_EQ(to.Count(), 4);
    to.AdoptChildren(to);
    EXPECT_EQ(to.Count(), 4);
}

TEST(ScriptXmlDocument, DepthUpToTheLimitRoundTrips)
{
    TvsXMLDocument doc;
    TvsXMLItem* item = doc.Root();
    item->SetName("a");
    for (int i = 0; i < kMaxXMLDepth; ++i) {
        item = item->Add();
        item->SetName("a");
    }
    std::string saved = Save(doc);
    TvsXMLDocument again;
    Load(again, saved);
    EXPECT_EQ(Save(again), saved);
    item->Add()->SetName("b");
    EXPECT_THROW(Save(doc), Exception);
}

TEST(ScriptXmlDocument, ValuesRoundTripThroughSaveAndLoad)
{
    const std::vector<std::string> values = {
        "&#160;", "&quot;", "a & b", std::string("\x01 and \x1F", 7), "Привет, \"мир\" <>", "line\r\nbreak",
    };
    TvsXMLDocument doc;
    doc.Root()->SetName("program");
    for (const std::string& v : values) {
        TvsXMLItem* item = doc.Root()->Add();
        item->SetName("string");
        item->SetProp("text", v);
    }
    TvsXMLDocument again;
    Load(again, Save(doc));
    ASSERT_EQ(again.Root()->Count(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.Root()->GetItem(static_cast<int>(i))->GetProp("text"), values[i]);
}

TEST(ScriptXmlDocument, OlderDocumentsReadAsBefore)
{
    TvsXMLDocument doc;
    // A lone ampersand that an older writer left unescaped, and Windows-1251
    // text ("Имя" and byte 0x98).
    Load(doc, "<?xml version=\"1.0\"?><string text=\"'R&D \xC8\xEC\xFF\x98'\"/>");
    EXPECT_EQ(doc.Root()->GetProp("text"), "'R&D Имя\xC2\x98'");
}

TEST(ScriptXmlDocument, FilesSaveAndLoad)
{
    std::string path = ::testing::TempDir() + "script_xml_test.xml";
    TvsXMLDocument doc;
    doc.Root()->SetName("root");
    TvsXMLItem* item = doc.Root()->Add();
    item->SetName("item");
    item->SetProp("v", "Ёлка");
    doc.SaveToFile(path);
    TvsXMLDocument again;
    again.LoadFromFile(path);
    EXPECT_EQ(again.Root()->GetItem(0)->GetProp("v"), "Ёлка");
}

} // namespace

namespace {

// Found by fuzz_script_xml: several blanks after the name lost one each
// time the document was written and read again.
TEST(ScriptXmlDocument, BlanksAfterTheNameReadBackAsWritten)
{
    TvsXMLDocument doc;
    Load(doc, "<?xml version=\"1.0\"?><a    x=\"1\"  ><b   /></a>");
    EXPECT_EQ(doc.Root()->GetText(), "x=\"1\"");
    EXPECT_EQ(doc.Root()->GetItem(0)->GetText(), "");
    std::string saved = Save(doc);
    TvsXMLDocument again;
    Load(again, saved);
    EXPECT_EQ(Save(again), saved);
}

// Found by fuzz_script_xml: a name ending in two slashes kept one, which
// the next read took as the end of an empty element.
TEST(ScriptXmlDocument, NameWithSlashesReadsBackAsWritten)
{
    TvsXMLDocument doc;
    Load(doc, "<?xml version=\"1.0\"?><a><b// x/><c/></a>");
    ASSERT_EQ(doc.Root()->Count(), 2);
    EXPECT_EQ(doc.Root()->GetItem(0)->GetName(), "b");
    EXPECT_EQ(doc.Root()->GetItem(0)->GetText(), "x/");
    std::string saved = Save(doc);
    TvsXMLDocument again;
    Load(again, saved);
    EXPECT_EQ(Save(again), saved);
}

} // namespace
