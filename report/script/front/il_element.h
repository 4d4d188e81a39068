#pragma once

#include "report/script/runtime/source_pos.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TvsXMLItem;

// What an element of the intermediate code is. The names are those the
// grammars' "node" and "add" attributes write and the walker adds
// ("program", "uses", "types"), matched without regard to case; any other
// name is Other, which the builder passes over. An alias is a child of
// "types", whatever its name.
enum class TvsILKind : uint8_t {
    Other,
    Program, Uses, Types, Alias,
    CompoundStmt, AssignStmt, CallStmt, IfStmt, ThenStmt, ElseStmt, CaseStmt, CaseSelector, RepeatStmt,
    WhileStmt, ForStmt, VbForStmt, CppForStmt, TryStmt, FinallyStmt, ExceptStmt, With, Break, Continue,
    Exit, Return, Delete, Empty,
    Var, Const, Array, Dim, Init, Procedure, Function, Parameters, VarParams,
    Expr, Dsgn, Set, New,
    Ident, Type, Name, Node, Number, String, Op, Addr, Range, Downto, Inverse, Modificator, VarParam, File,
};

TvsILKind vsILKindOf(std::string_view name);

// One element of the intermediate code as the grammar walk hands it to the
// builder within one compile: its kind decided once, its positions and its
// token as values. It becomes document text only when the code is written
// out, in the form the document has always had:
//
//   <assignstmt pos="1:7">                   a grammar node: where it begins
//     <dsgn pos="1:7">
//       <node text="a" pos="1:8"/>           a token: its text (escaped)
//     </dsgn>                                  and where it ends
//     <expr pos="1:12" pos1="1:17">...</expr> an expression: also its end
//   </assignstmt>
//   <uses unit="Tools.pas"><program>...</program></uses>
//
// An element read from a document keeps the attribute text it was read
// with, so that it is written back byte for byte.
struct TvsILElement {
    // How the element's attributes are written.
    enum class TForm : uint8_t {
        Node,     // pos, then pos1 when known
        Leaf,     // text, then pos
        Unit,     // unit
        Verbatim, // Attributes as they stand
    };

    TvsILKind Kind { TvsILKind::Other };
    TForm Form { TForm::Verbatim };
    // As written: the builder's messages quote it, the writer writes it.
    std::string Name;
    // A token's text, a unit's name or an alias's type, unescaped.
    std::string Text;
    // Where a node begins; just past a token.
    TvsSourcePos Pos;
    // Just past an expression; unknown for a report expression's argument.
    TvsSourcePos Pos1;
    std::string Attributes;
    std::vector<TvsILElement> Children;

    // The first child of that kind; nil when none.
    const TvsILElement* Find(TvsILKind kind) const;
    // Its index; -1 when none.
    int IndexOf(TvsILKind kind) const;
};

// A node or a token the walk makes.
TvsILElement vsILNode(TvsILKind kind, std::string name, TvsSourcePos pos, TvsSourcePos pos1 = {});
TvsILElement vsILLeaf(TvsILKind kind, std::string name, std::string text, TvsSourcePos pos);

// The element of a document, its children and their attributes read once.
TvsILElement vsReadILElement(const TvsXMLItem& item);
// Makes item the document form of element, with all its children.
void vsWriteILElement(const TvsILElement& element, TvsXMLItem& item);
