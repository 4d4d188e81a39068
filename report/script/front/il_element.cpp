/*
 * Converts the intermediate code between its elements in memory and the items of its XML document.
 * Writing composes one attribute string per element, as its Form directs, and recurses into the
 * children. Reading fills the typed fields from the attributes but also keeps their raw text, with
 * Form left at Verbatim, so a later write repeats that text. Kinds come from a name table, except
 * for aliases, which are known by their parent.
 */
#include "report/script/front/il_element.h"

#include "report/script/base/script_xml.h"
#include "report/script/base/xml_escape.h"

#include "platform/core/text_case.h"

#include <utility>

namespace {

// Names here must be in lower case: vsILKindOf lowers only the name it is given, so an entry with
// a capital would never match.
struct TKindName {
    const char* Name;
    TvsILKind Kind;
};

// Alias is missing: it is a place, not a name.
constexpr TKindName kKindNames[] = {
    { "program", TvsILKind::Program }, { "uses", TvsILKind::Uses }, { "types", TvsILKind::Types },
    { "compoundstmt", TvsILKind::CompoundStmt }, { "assignstmt", TvsILKind::AssignStmt },
    { "callstmt", TvsILKind::CallStmt }, { "ifstmt", TvsILKind::IfStmt }, { "thenstmt", TvsILKind::ThenStmt },
    { "elsestmt", TvsILKind::ElseStmt }, { "casestmt", TvsILKind::CaseStmt },
    { "caseselector", TvsILKind::CaseSelector }, { "repeatstmt", TvsILKind::RepeatStmt },
    { "whilestmt", TvsILKind::WhileStmt }, { "forstmt", TvsILKind::ForStmt }, { "vbforstmt", TvsILKind::VbForStmt },
    { "cppforstmt", TvsILKind::CppForStmt }, { "trystmt", TvsILKind::TryStmt },
    { "finallystmt", TvsILKind::FinallyStmt }, { "exceptstmt", TvsILKind::ExceptStmt }, { "with", TvsILKind::With },
    { "break", TvsILKind::Break }, { "continue", TvsILKind::Continue }, { "exit", TvsILKind::Exit },
    { "return", TvsILKind::Return }, { "delete", TvsILKind::Delete }, { "empty", TvsILKind::Empty },
    { "var", TvsILKind::Var }, { "const", TvsILKind::Const }, { "array", TvsILKind::Array }, { "dim", TvsILKind::Dim },
    { "init", TvsILKind::Init }, { "procedure", TvsILKind::Procedure }, { "function", TvsILKind::Function },
    { "parameters", TvsILKind::Parameters }, { "varparams", TvsILKind::VarParams }, { "expr", TvsILKind::Expr },
    { "dsgn", TvsILKind::Dsgn }, { "set", TvsILKind::Set }, { "new", TvsILKind::New }, { "ident", TvsILKind::Ident },
    { "type", TvsILKind::Type }, { "name", TvsILKind::Name }, { "node", TvsILKind::Node },
    { "number", TvsILKind::Number }, { "string", TvsILKind::String }, { "op", TvsILKind::Op },
    { "addr", TvsILKind::Addr }, { "range", TvsILKind::Range }, { "downto", TvsILKind::Downto },
    { "inverse", TvsILKind::Inverse }, { "modificator", TvsILKind::Modificator },
    { "varparam", TvsILKind::VarParam }, { "file", TvsILKind::File },
};

// The attribute text of an element as the document's writer and reader
// keep it: name="escaped value", one blank apart.
void AppendAttribute(std::string& text, const char* name, std::string_view value)
{
    if (!text.empty())
        text += ' ';
    text += name;
    text += "=\"";
    // Nothing is escaped here; callers pass token texts and unit names through StrToXML first.
    text += value;
    text += '"';
}

// A leaf with text a and position 1:8 gives text="a" pos="1:8". The order of the attributes is
// part of the document's form.
std::string AttributesOf(const TvsILElement& element)
{
    std::string text;
    switch (element.Form) {
    case TvsILElement::TForm::Node:
        AppendAttribute(text, "pos", element.Pos.Text());
        if (element.Pos1.Known)
            AppendAttribute(text, "pos1", element.Pos1.Text());
        break;
    case TvsILElement::TForm::Leaf:
        AppendAttribute(text, "text", StrToXML(element.Text));
        AppendAttribute(text, "pos", element.Pos.Text());
        break;
    case TvsILElement::TForm::Unit: AppendAttribute(text, "unit", StrToXML(element.Text)); break;
    // For an element read from a document, changes to Text, Pos or Pos1 do not reach the output
    // unless Form is changed too.
    case TvsILElement::TForm::Verbatim: text = element.Attributes; break;
    }
    return text;
}

void WriteElement(const TvsILElement& element, TvsXMLItem& item)
{
    item.SetName(element.Name);
    item.SetText(AttributesOf(element));
    for (const TvsILElement& child : element.Children)
        WriteElement(child, *item.Add());
}

TvsILElement ReadElement(const TvsXMLItem& item, bool alias)
{
    TvsILElement element;
    element.Name = item.GetName();
    // An alias may bear any name, even one in the table: a child of "types" called "string" is an
    // Alias, not a String.
    element.Kind = alias ? TvsILKind::Alias : vsILKindOf(element.Name);
    element.Attributes = item.GetText();
    // The attribute that feeds Text depends on the kind: unit="Tools.pas" on a "uses" element
    // gives Tools.pas.
    if (element.Kind == TvsILKind::Alias)
        element.Text = item.GetProp("type");
    else if (element.Kind == TvsILKind::Uses)
        element.Text = item.GetProp("unit");
    else
        element.Text = item.GetProp("text");
    element.Pos = TvsSourcePos::FromText(item.GetProp("pos"));
    element.Pos1 = TvsSourcePos::FromText(item.GetProp("pos1"));
    element.Children.reserve(static_cast<size_t>(item.Count()));
    // Only direct children of a Types element are aliases. An alias has kind Alias itself, so its
    // own children are named by the table again.
    for (int i = 0; i < item.Count(); ++i)
        element.Children.push_back(ReadElement(*item.GetItem(i), element.Kind == TvsILKind::Types));
    return element;
}

} // namespace

TvsILKind vsILKindOf(std::string_view name)
{
    std::string lower = AnsiLowerCase(name);
    for (const TKindName& entry : kKindNames) {
        if (lower == entry.Name)
            return entry.Kind;
    }
    // The name "alias" ends here as well, since the table leaves it out.
    return TvsILKind::Other;
}

const TvsILElement* TvsILElement::Find(TvsILKind kind) const
{
    int at = IndexOf(kind);
    // The pointer leads into Children, so adding or removing children may leave it dangling; use
    // it before changing the list.
    return at < 0 ? nullptr : &Children[static_cast<size_t>(at)];
}

// Looks at direct children only, not at deeper levels.
int TvsILElement::IndexOf(TvsILKind kind) const
{
    for (size_t i = 0; i < Children.size(); ++i) {
        if (Children[i].Kind == kind)
            return static_cast<int>(i);
    }
    return -1;
}

TvsILElement vsILNode(TvsILKind kind, std::string name, TvsSourcePos pos, TvsSourcePos pos1)
{
    TvsILElement element;
    element.Kind = kind;
    // Form has to be set: the default, Verbatim, would write the empty Attributes and lose the
    // positions.
    element.Form = TvsILElement::TForm::Node;
    element.Name = std::move(name);
    element.Pos = pos;
    element.Pos1 = pos1;
    return element;
}

TvsILElement vsILLeaf(TvsILKind kind, std::string name, std::string text, TvsSourcePos pos)
{
    TvsILElement element;
    element.Kind = kind;
    element.Form = TvsILElement::TForm::Leaf;
    element.Name = std::move(name);
    // Kept unescaped; AttributesOf escapes it when the leaf is written.
    element.Text = std::move(text);
    element.Pos = pos;
    return element;
}

TvsILElement vsReadILElement(const TvsXMLItem& item)
{
    // The top element is never an alias. One named "types" still gets kind Types from its name, so
    // its children are read as aliases.
    return ReadElement(item, false);
}

void vsWriteILElement(const TvsILElement& element, TvsXMLItem& item)
{
    // WriteElement only adds children, so whatever the item held before has to go first, or a
    // second write would append to the first.
    item.Assign(nullptr);
    WriteElement(element, item);
}
