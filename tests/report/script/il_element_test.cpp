/*
 * Checks how the element tree of intermediate code turns into XML and back. One test builds a tree
 * by hand and compares the written bytes with a literal; another loads a document through
 * TvsILParser, looks at the values in the tree and writes it out again. Both go through Written,
 * so the byte comparisons cover escaping, attribute order and which attributes are left out.
 */
#include "report/script/front/il_element.h"

#include "report/script/base/script_xml.h"
#include "report/script/front/il_parser.h"
#include "report/script/runtime/script.h"

#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The document form of element, as the code is written out.
std::string Written(const TvsILElement& element)
{
    TvsXMLDocument document;
    // The element is written into the document's own root, so its name becomes the outermost tag.
    vsWriteILElement(element, *document.Root());
    TMemoryStream stream;
    document.SaveToStream(stream);
    return stream.Bytes();
}

const std::string kXMLDeclaration = "<?xml version=\"1.0\"?>";

TEST(ILElement, KindsFollowTheNameWithoutRegardToCase)
{
    struct TCase {
        const char* Name;
        TvsILKind Kind;
    };
    // A name has to match as a whole: varparam and varparams give different kinds, and exprs is
    // not taken for expr.
    const std::vector<TCase> cases = {
        { "assignstmt", TvsILKind::AssignStmt }, { "AssignStmt", TvsILKind::AssignStmt },
        { "VBFORSTMT", TvsILKind::VbForStmt }, { "varparams", TvsILKind::VarParams },
        { "varparam", TvsILKind::VarParam }, { "expr", TvsILKind::Expr }, { "file", TvsILKind::File },
        { "types", TvsILKind::Types }, { "program", TvsILKind::Program },
        // An alias is known by its place under "types", never by its name.
        { "alias", TvsILKind::Other }, { "", TvsILKind::Other }, { "exprs", TvsILKind::Other },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(vsILKindOf(c.Name), c.Kind) << c.Name;
}

// Values become text only when written: a token's text escaped, an
// expression's end only where one is known.
TEST(ILElement, ElementsAreWrittenInTheDocumentForm)
{
    TvsILElement program;
    program.Kind = TvsILKind::Program;
    program.Name = "program";
    TvsILElement designator = vsILNode(TvsILKind::Dsgn, "dsgn", TvsSourcePos::At(1, 7));
    designator.Children.push_back(vsILLeaf(TvsILKind::Node, "node", "Get", TvsSourcePos::At(1, 8)));
    TvsILElement argument = vsILNode(TvsILKind::Expr, "expr", TvsSourcePos::At(1, 9));
    argument.Children.push_back(vsILLeaf(TvsILKind::String, "string", "'a\"<b>&c'", TvsSourcePos::At(1, 9)));
    // Children takes a copy, so argument must be complete before this push, and designator before
    // it goes into program.
    designator.Children.push_back(argument);
    program.Children.push_back(designator);
    // Only this element has an end position, so only it is written with pos1; argument, also an
    // expr, gets pos alone.
    program.Children.push_back(vsILNode(TvsILKind::Expr, "expr", TvsSourcePos::At(2, 1), TvsSourcePos::At(2, 4)));
    TvsILElement uses;
    uses.Kind = TvsILKind::Uses;
    // Form picks the attribute that carries Text: this one is written as unit="...", where a leaf
    // writes text="...".
    uses.Form = TvsILElement::TForm::Unit;
    uses.Name = "uses";
    uses.Text = "a&b.pas";
    program.Children.push_back(uses);
    EXPECT_EQ(Written(program),
        kXMLDeclaration + "<program><dsgn pos=\"1:7\"><node text=\"Get\" pos=\"1:8\"/><expr pos=\"1:9\">"
                  "<string text=\"'a&#34;&#60;b&#62;&#38;c'\" pos=\"1:9\"/></expr></dsgn>"
                  "<expr pos=\"2:1\" pos1=\"2:4\"/><uses unit=\"a&#38;b.pas\"/></program>");
}

// Code read from a document holds the values of its attributes and is
// written back byte for byte, attributes the builder never reads included.
TEST(ILElement, ADocumentIsReadOnceAndWrittenBackAsItWas)
{
    // The blank in pos=" 7:3" is checked from both sides: Pos must come out as 7:3, yet the blank
    // must be there again when the code is written.
    const std::string bytes = kXMLDeclaration
        + "<program><uses unit=\"U&#38;1\" extra=\"x\"><program><var pos=\"2:3\"><ident text=\"a&#34;\" pos=\"2:5\"/>"
          "</var></program></uses><expr pos=\"7:1\" pos1=\"7:9\"><op text=\"+\" pos=\" 7:3\"/></expr>"
          "<types><integer type=\"Int&#38;\" note=\"n\"/><node type=\"X\"/></types></program>";
    TvsScript script(nullptr);
    TvsILParser parser(script);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Loading reads from the current position, which the write has left at the end.
    stream.SetPosition(0);
    parser.LoadILCode(stream);
    const TvsILElement& code = parser.GetILCode();
    EXPECT_EQ(Written(code), bytes);

    ASSERT_EQ(code.Kind, TvsILKind::Program);
    const TvsILElement& uses = code.Children[0];
    EXPECT_EQ(uses.Kind, TvsILKind::Uses);
    EXPECT_EQ(uses.Text, "U&1");
    const TvsILElement& ident = uses.Children[0].Children[0].Children[0];
    EXPECT_EQ(ident.Kind, TvsILKind::Ident);
    EXPECT_EQ(ident.Text, "a\"");
    EXPECT_EQ(ident.Pos, TvsSourcePos::At(2, 5));
    const TvsILElement& expression = code.Children[1];
    EXPECT_EQ(expression.Pos1, TvsSourcePos::At(7, 9));
    EXPECT_EQ(expression.Children[0].Pos, TvsSourcePos::At(7, 3));
    // Find points at the child inside Children, not at a copy; IndexOf gives -1 for a kind that no
    // child has.
    EXPECT_EQ(expression.Find(TvsILKind::Op), &expression.Children[0]);
    EXPECT_EQ(expression.IndexOf(TvsILKind::Dsgn), -1);
    const TvsILElement* types = code.Find(TvsILKind::Types);
    ASSERT_NE(types, nullptr);
    // Both integer and node become Alias here, although node elements have a kind of their own in
    // other places.
    for (const TvsILElement& alias : types->Children)
        EXPECT_EQ(alias.Kind, TvsILKind::Alias) << alias.Name;
    EXPECT_EQ(types->Children[0].Text, "Int&");
}

} // namespace
