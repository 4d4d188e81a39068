#include "report/script/front/il_parser.h"

#include "report/script/base/script_text.h"
#include "report/script/base/script_xml_io.h"
#include "report/script/front/language_registry.h"
#include "report/script/front/program_builder.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_messages.h"

#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "platform/core/file_system.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// How deep the grammar walk may nest. Every element of the intermediate
// code is opened by a walk one level deeper than its parent's, and a unit
// adds its "uses" and "program", so below this limit the code always
// loads; the margin holds the frame and "types". It is also what keeps the
// native stack safe: about ten levels per parenthesis or block.
constexpr int kMaxWalkDepth = kMaxXMLDepth - 16;

// A unit read from a file is source text: anything larger is no unit.
constexpr size_t kMaxUnitFileSize = 16u << 20;

const char* const kNestingTooDeep = "Nesting too deep";
const char* const kStatementExpected = "Statement expected";
const char* const kTooComplex = "Text too complex to parse";

// How many grammar elements a text may walk. Alternatives that fail are
// walked again from the same place, and some texts (brackets left open
// inside indexes) made the walk grow exponentially with their length: a few
// hundred bytes took minutes. The scripts of the tests walk at most 35 per
// byte.
constexpr int64_t kWalksBase = 100000;
constexpr int64_t kWalksPerByte = 1000;

struct TDepthGuard {
    explicit TDepthGuard(int& depth)
        : Depth(++depth)
        , Counter(depth)
    {
    }
    ~TDepthGuard() { --Counter; }
    int Depth;
    int& Counter;
};

} // namespace

enum class TvsILParser::TItemKind {
    Rule, Char, Keyword, Ident, Number, String, VezString, Eol, Eof,
    Sequence, Switch, OptionalSwitch, Optional, Loop, OptionalLoop, Reference
};

// A grammar element as the walker needs it, its attributes read once.
struct TvsILParser::TGrammarItem {
    TItemKind Kind { TItemKind::Sequence };
    bool IsRule { false };
    std::string Expected;   // "text" in lower case: a token or a separator
    std::string Node;       // element wrapping what the item produces
    TvsILKind NodeKind { TvsILKind::Other };
    std::string Add;        // leaf emitted for the matched token
    TvsILKind AddKind { TvsILKind::Other };
    std::string AddText;    // the leaf's text instead of the token
    bool HasError { false };
    std::string ErrorText;  // message of the "err" attribute
    bool Term { false };    // its error may be withdrawn by a loop
    std::string Skip;       // "skip" attribute
    int Rule { -1 };        // a reference's rule; -1 when undefined
    std::vector<int> Children;
};

// Never changed once built: parsers on any thread read it at once.
struct TvsILParser::TCompiledGrammar {
    std::string Text;
    TvsXMLDocument Document;
    // The language's type aliases, the last element of every program.
    TvsILElement Types;
    // The scanner as the grammar's parser settings make it.
    TvsParser Lexer;
    bool DeclareVars { true };
    std::vector<TGrammarItem> Items;
    int ProgramRule { -1 };
};

TvsILParser::TvsILParser(TvsScript& script)
    : FScript(script)
{
}

// Every script and every unit it includes selects its language anew, and
// reading and compiling a grammar costs far more than most scripts take to
// parse: the few grammar texts in use are kept compiled. They are found by
// the registered text object first and by its content after, so a language
// registered again with another text is compiled again, and one registered
// again with the same text is not.
std::shared_ptr<const TvsILParser::TCompiledGrammar> TvsILParser::CompiledGrammar(
    const std::shared_ptr<const std::string>& text)
{
    struct TKept {
        std::shared_ptr<const std::string> Source;
        std::shared_ptr<const TCompiledGrammar> Grammar;
    };
    constexpr size_t kKeptGrammars = 8;
    static std::mutex mutex;
    static std::vector<TKept> kept; // the most recently used last
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto at = kept.begin(); at != kept.end(); ++at) {
            if (at->Source == text || at->Grammar->Text == *text) {
                TKept found { text, at->Grammar };
                kept.erase(at);
                kept.push_back(found);
                return found.Grammar;
            }
        }
    }
    // Compiled outside the lock: a malformed grammar raises, and another
    // thread may compile the same text meanwhile, to an equal result.
    std::shared_ptr<const TCompiledGrammar> grammar = CompileGrammar(*text);
    std::lock_guard<std::mutex> lock(mutex);
    if (kept.size() >= kKeptGrammars)
        kept.erase(kept.begin());
    kept.push_back({ text, grammar });
    return grammar;
}

// The registered text is held, not copied: a parser per script and per unit
// selects its language, and the text runs to kilobytes.
void TvsILParser::SelectLanguage(const std::string& language)
{
    FLexer.Clear();
    FLanguage = language;
    std::shared_ptr<const std::string> text = vsGetLanguageText(language);
    if (!FGrammar || FGrammarText != text) {
        FGrammar = CompiledGrammar(text);
        FGrammarText = std::move(text);
    }
    FLexer.AssignSettings(FGrammar->Lexer);
    FDeclareVars = FGrammar->DeclareVars;
    if (FScript.GetExtendedCharset())
        FLexer.AddNonAsciiToCharset();
}

int TvsILParser::CompileItem(TCompiledGrammar& grammar, const TvsXMLItem& element, bool isRule, const TvsXMLItem& errors)
{
    static const std::pair<const char*, TItemKind> kKinds[] = {
        { "char", TItemKind::Char }, { "keyword", TItemKind::Keyword }, { "ident", TItemKind::Ident },
        { "number", TItemKind::Number }, { "string", TItemKind::String }, { "vezstring", TItemKind::VezString },
        { "eol", TItemKind::Eol }, { "eof", TItemKind::Eof }, { "sequence", TItemKind::Sequence },
        { "switch", TItemKind::Switch }, { "optionalswitch", TItemKind::OptionalSwitch },
        { "optional", TItemKind::Optional }, { "loop", TItemKind::Loop }, { "optionalloop", TItemKind::OptionalLoop },
    };
    TGrammarItem item;
    item.IsRule = isRule;
    std::string kind = AnsiLowerCase(element.GetName());
    item.Kind = isRule ? TItemKind::Rule : TItemKind::Reference;
    if (!isRule) {
        for (const auto& [name, k] : kKinds) {
            if (kind == name)
                item.Kind = k;
        }
    }
    item.Expected = AnsiLowerCase(element.GetProp("text"));
    item.Node = AnsiLowerCase(element.GetProp("node"));
    item.NodeKind = vsILKindOf(item.Node);
    item.Add = element.GetProp("add");
    item.AddKind = vsILKindOf(item.Add);
    item.AddText = element.GetProp("addtext");
    std::string err = element.GetProp("err");
    item.HasError = !err.empty();
    if (item.HasError) {
        int at = errors.Find(err);
        if (at >= 0)
            item.ErrorText = errors.GetItem(at)->GetProp("text");
    }
    item.Term = element.GetProp("term") == "1";
    item.Skip = element.GetProp("skip");
    int index = static_cast<int>(grammar.Items.size());
    grammar.Items.push_back(item);
    std::vector<int> children;
    for (int i = 0; i < element.Count(); ++i)
        children.push_back(CompileItem(grammar, *element.GetItem(i), false, errors));
    grammar.Items[static_cast<size_t>(index)].Children = std::move(children);
    return index;
}

std::shared_ptr<const TvsILParser::TCompiledGrammar> TvsILParser::CompileGrammar(const std::string& text)
{
    auto grammar = std::make_shared<TCompiledGrammar>();
    grammar->Text = text;
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    grammar->Document.LoadFromStream(stream);
    TvsXMLItem* root = grammar->Document.Root();
    // A section the grammar lacks is an empty one; it is made here, while
    // the tree still belongs to this thread alone.
    TvsXMLItem* parser = root->FindItem("parser");
    const TvsXMLItem* keywords = parser->FindItem("keywords");
    for (int i = 0; i < keywords->Count(); ++i)
        grammar->Lexer.AddKeyword(keywords->GetItem(i)->GetName());
    for (int i = 0; i < parser->Count(); ++i) {
        const TvsXMLItem* setting = parser->GetItem(i);
        std::string name = AnsiLowerCase(setting->GetName());
        std::string v = setting->GetProp("text");
        if (name == "identchars")
            grammar->Lexer.ConstructCharset(v);
        else if (name == "commentline1")
            grammar->Lexer.SetCommentLine1(v);
        else if (name == "commentline2")
            grammar->Lexer.SetCommentLine2(v);
        else if (name == "commentblock1")
            grammar->Lexer.SetCommentBlock1(v);
        else if (name == "commentblock2")
            grammar->Lexer.SetCommentBlock2(v);
        else if (name == "stringquotes")
            grammar->Lexer.SetStringQuotes(v);
        else if (name == "hexsequence")
            grammar->Lexer.SetHexSequence(v);
        else if (name == "declarevars" && v == "0")
            grammar->DeclareVars = false;
        else if (name == "skipeol" && v == "0")
            grammar->Lexer.SetSkipEOL(false);
        else if (name == "skipchar")
            grammar->Lexer.SetSkipChar(v);
        else if (name == "casesensitive" && v == "1")
            grammar->Lexer.SetCaseSensitive(true);
    }
    const TvsXMLItem* errors = parser->FindItem("errors");
    std::vector<int> rules;
    std::vector<const TvsXMLItem*> ruleElements;
    for (int i = 0; i < root->Count(); ++i) {
        const TvsXMLItem* element = root->GetItem(i);
        rules.push_back(CompileItem(*grammar, *element, true, *errors));
        ruleElements.push_back(element);
    }
    // References are found by the rule's name, the first of that name.
    auto findRule = [&](const std::string& name) {
        for (size_t r = 0; r < rules.size(); ++r) {
            if (SameText(ruleElements[r]->GetName(), name))
                return rules[r];
        }
        return -1;
    };
    // Walk the compiled items beside their elements to resolve references.
    std::vector<std::pair<const TvsXMLItem*, int>> work;
    for (size_t r = 0; r < rules.size(); ++r)
        work.emplace_back(ruleElements[r], rules[r]);
    while (!work.empty()) {
        auto [element, index] = work.back();
        work.pop_back();
        TGrammarItem& item = grammar->Items[static_cast<size_t>(index)];
        if (item.Kind == TItemKind::Reference)
            item.Rule = findRule(element->GetName());
        for (int i = 0; i < element->Count(); ++i)
            work.emplace_back(element->GetItem(i), item.Children[static_cast<size_t>(i)]);
    }
    grammar->ProgramRule = findRule("program");
    // Made last, so that no rule of that name comes of it.
    grammar->Types = vsReadILElement(*root->FindItem("types"));
    return grammar;
}

TvsSourcePos TvsILParser::PositionAfterBlanks(int position)
{
    int save = FLexer.GetPosition();
    FLexer.SetPosition(position);
    FLexer.SkipSpaces();
    TvsSourcePos at = FLexer.GetSourcePos();
    FLexer.SetPosition(save);
    return at;
}

void TvsILParser::ReportError(const TGrammarItem& item, int start)
{
    if (!item.HasError || !FErrorMsg.empty())
        return;
    FErrorMsg = item.ErrorText;
    FErrorPos = PositionAfterBlanks(start);
    FWithdrawable = item.Term;
}

// Nesting beyond the limit and a unit that cannot be included end the
// walk: no loop may withdraw such an error, and every walk still on the
// stack fails at once. True when this error is the one recorded.
bool TvsILParser::ReportHardError(const std::string& message, int position)
{
    FHardError = true;
    if (!FErrorMsg.empty())
        return false;
    FErrorMsg = message;
    FErrorPos = PositionAfterBlanks(position);
    return true;
}

void TvsILParser::EmitLeaf(const TGrammarItem& item, const std::string& text)
{
    FOutput.push_back(vsILLeaf(item.AddKind, item.Add, text, FLexer.GetSourcePos()));
}

// A bracketed report expression becomes a call of the report's function
// Get with the bracketed text as its argument.
void TvsILParser::EmitReportExpression(const std::string& text)
{
    TvsSourcePos pos = FLexer.GetSourcePos();
    TvsILElement designator = vsILNode(TvsILKind::Dsgn, "dsgn", pos);
    designator.Children.push_back(vsILLeaf(TvsILKind::Node, "node", "Get", pos));
    TvsILElement argument = vsILNode(TvsILKind::Expr, "expr", pos);
    argument.Children.push_back(vsILLeaf(TvsILKind::String, "string", "'" + text + "'", pos));
    designator.Children.push_back(std::move(argument));
    FOutput.push_back(std::move(designator));
}

bool TvsILParser::TokenMatches(const TGrammarItem& item, const std::string& token) const
{
    if (token.empty())
        return false;
    if (item.Expected.empty())
        return true;
    return FLexer.GetCaseSensitive() ? token == item.Expected : SameText(token, item.Expected);
}

bool TvsILParser::Walk(int index)
{
    if (FHardError)
        return false;
    if (++FWalks > FWalkLimit) {
        ReportHardError(kTooComplex, FLexer.GetPosition());
        return false;
    }
    TDepthGuard depth(FDepth);
    if (depth.Depth > kMaxWalkDepth) {
        ReportHardError(kNestingTooDeep, FLexer.GetPosition());
        return false;
    }
    const TGrammarItem& item = FGrammar->Items[static_cast<size_t>(index)];
    int start = FLexer.GetPosition();
    size_t entry = FOutput.size();
    bool matched = true;
    bool tokenTest = true;
    std::string token;
    switch (item.Kind) {
    case TItemKind::Char:
        if (item.Skip != "0")
            FLexer.SkipSpaces();
        token = FLexer.GetChar();
        break;
    case TItemKind::Keyword: token = FLexer.GetWord(); break;
    case TItemKind::Ident: token = FLexer.GetIdent(); break;
    case TItemKind::Number: token = FLexer.GetNumber(); break;
    case TItemKind::String: token = FLexer.GetString(); break;
    case TItemKind::VezString:
        token = FLexer.GetVezString();
        EmitReportExpression(token);
        break;
    case TItemKind::Eol:
        tokenTest = false;
        matched = FLexer.GetEOL();
        break;
    case TItemKind::Eof:
        tokenTest = false;
        FLexer.SkipSpaces();
        matched = FLexer.GetPosition() > FLexer.GetSize();
        break;
    case TItemKind::Rule:
    case TItemKind::Sequence: tokenTest = false; break;
    case TItemKind::Switch:
    case TItemKind::OptionalSwitch: return WalkSwitch(item, start);
    case TItemKind::Optional: return WalkOptional(item, start);
    case TItemKind::Loop:
    case TItemKind::OptionalLoop: return WalkLoop(item, start);
    case TItemKind::Reference:
        if (item.Rule < 0)
            throw Exception(SInvalidLanguage);
        tokenTest = false;
        matched = Walk(item.Rule);
        break;
    }
    if (tokenTest)
        matched = TokenMatches(item, token);
    if (!matched) {
        ReportError(item, start);
        FLexer.SetPosition(start);
    } else {
        if (!item.IsRule)
            ApplyNode(item, true, start, entry);
        if (!item.Add.empty())
            EmitLeaf(item, item.AddText.empty() ? token : item.AddText);
        for (int child : item.Children) {
            if (!Walk(child)) {
                matched = false;
                FLexer.SetPosition(start);
                break;
            }
        }
    }
    if (item.IsRule)
        ApplyNode(item, matched, start, entry);
    return matched;
}

// An alternative that fails takes back what it emitted before failing, so
// that "array[10]" does not keep the expression its range alternative read.
bool TvsILParser::WalkSwitch(const TGrammarItem& item, int start)
{
    size_t entry = FOutput.size();
    for (int child : item.Children) {
        if (Walk(child))
            return true;
        FOutput.resize(entry);
    }
    if (item.Kind == TItemKind::OptionalSwitch)
        return true;
    ReportError(item, start);
    return false;
}

bool TvsILParser::WalkOptional(const TGrammarItem& item, int start)
{
    for (int child : item.Children) {
        if (!Walk(child)) {
            FLexer.SetPosition(start);
            break;
        }
    }
    return true;
}

// Passes repeat while they make progress (and, with a separator, while the
// separator follows). What the last, failed pass's leading children
// consumed stays consumed, so a separator before a closing bracket is
// accepted.
bool TvsILParser::WalkLoop(const TGrammarItem& item, int start)
{
    int passes = 0;
    int passEnd = start;
    bool failed = false;
    for (;;) {
        ++passes;
        int passStart = FLexer.GetPosition();
        failed = false;
        for (int child : item.Children) {
            if (!Walk(child)) {
                failed = true;
                break;
            }
        }
        passEnd = FLexer.GetPosition();
        if (!failed && !item.Expected.empty()) {
            FLexer.SkipSpaces();
            if (FLexer.GetChar() != item.Expected) {
                FLexer.SetPosition(passEnd);
                break;
            }
        }
        if (failed || FLexer.GetPosition() == passStart)
            break;
    }
    bool matched = !failed;
    if (passes >= 2) {
        matched = true;
        FLexer.SetPosition(passEnd);
        if ((item.Skip == "1" || FWithdrawable) && !FHardError) {
            FErrorMsg.clear();
            FErrorPos = {};
        }
    }
    if (!matched && item.Kind == TItemKind::OptionalLoop) {
        FLexer.SetPosition(start);
        matched = true;
    }
    return matched;
}

// A node of the grammar wraps what its walk produced: the elements emitted
// since the walk began become the children of one new element.
void TvsILParser::ApplyNode(const TGrammarItem& item, bool success, int start, size_t entry)
{
    if (item.Node.empty())
        return;
    if (item.NodeKind == TvsILKind::Uses) {
        IncludeUnits(entry, start);
        return;
    }
    if (!success) {
        FOutput.resize(entry);
        return;
    }
    TvsSourcePos end = item.NodeKind == TvsILKind::Expr ? FLexer.GetSourcePos() : TvsSourcePos {};
    TvsILElement element = vsILNode(item.NodeKind, item.Node, PositionAfterBlanks(start), end);
    element.Children.reserve(FOutput.size() - entry);
    for (size_t i = entry; i < FOutput.size(); ++i)
        element.Children.push_back(std::move(FOutput[i]));
    FOutput.resize(entry);
    FOutput.push_back(std::move(element));
}

// The file leaves a uses clause emitted name its units; each is replaced by
// the unit's own intermediate code, the last named first.
void TvsILParser::IncludeUnits(size_t& entry, int start)
{
    std::vector<std::string> names;
    std::vector<const TvsILElement*> work;
    for (size_t i = FOutput.size(); i > entry; --i)
        work.push_back(&FOutput[i - 1]);
    // In document order, at any depth, as the clause wrote them: the string
    // tokens of the leaves the grammars name "file", without their quotes.
    while (!work.empty()) {
        const TvsILElement* element = work.back();
        work.pop_back();
        if (element->Form == TvsILElement::TForm::Leaf && element->Name == "file") {
            const std::string& name = element->Text;
            names.push_back(name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string());
        }
        for (size_t c = element->Children.size(); c > 0; --c)
            work.push_back(&element->Children[c - 1]);
    }
    FOutput.resize(entry);
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        IncludeUnit(*name, entry, start);
}

bool TvsILParser::ReadUnitText(const std::string& unitName, std::string& text, int start)
{
    if (FScript.OnGetUnit) {
        FScript.OnGetUnit(FScript, unitName, text);
        return true;
    }
    std::string reason;
    if (FileKindOf(unitName) != TFileKind::Regular) {
        reason = "no such file";
    } else {
        try {
            text = ReadFileBytes(unitName, kMaxUnitFileSize);
            return true;
        } catch (const Exception& e) {
            reason = e.Message();
        }
    }
    ReportHardError("Unit '" + unitName + "' cannot be read: " + reason, start);
    return false;
}

void TvsILParser::IncludeUnit(const std::string& unitName, size_t& entry, int start)
{
    // After a unit has failed the text fails too; parsing the remaining
    // units would only repeat the work, and since each failed unit's list
    // is dropped, units naming one another would be parsed again along
    // every order of the names.
    if (FHardError || FUnits.IndexOf(unitName) >= 0)
        return;
    FUnits.Add(unitName);
    std::string text;
    if (!ReadUnitText(unitName, text, start))
        return;
    std::optional<TvsILElement> code;
    if (!text.empty()) {
        TvsILParser unit(FScript);
        unit.FUnitName = unitName;
        unit.FDepthBase = FDepth + 2;
        unit.SelectLanguage(FLanguage);
        unit.FUnits.Assign(FUnits);
        if (unit.MakeILScript(text)) {
            FUnits.Assign(unit.FUnits);
            FUnitTexts[unitName] = text;
            for (auto& [name, unitText] : unit.FUnitTexts)
                FUnitTexts[name] = unitText;
            // The unit's whole program, its types included, moves over.
            code = std::move(unit.FCode);
        } else {
            // The unit's error, already counted in its own text.
            std::string position = FScript.GetErrorPos();
            if (ReportHardError(FScript.GetErrorMsg(), start)) {
                FErrorPos = TvsSourcePos::FromText(position);
                if (FScript.GetErrorUnit().empty())
                    FScript.SetErrorUnit(unitName);
            }
        }
    }
    TvsILElement uses;
    uses.Kind = TvsILKind::Uses;
    uses.Form = TvsILElement::TForm::Unit;
    uses.Name = "uses";
    uses.Text = unitName;
    if (code)
        uses.Children.push_back(std::move(*code));
    FOutput.insert(FOutput.begin() + static_cast<std::ptrdiff_t>(entry), std::move(uses));
    ++entry;
}

// "#language Name" on the first line switches the language for the rest of
// the text. The position where scanning starts.
int TvsILParser::ReadLanguageLine()
{
    if (FLexer.CharAt(1) != U'#')
        return 1;
    FLexer.SetPosition(2);
    std::string word = FLexer.GetWord();
    if (AnsiLowerCase(word) != "language") {
        FLexer.SetPosition(1);
        return 1;
    }
    int cr = FLexer.FindChar(U'\r', FLexer.GetPosition());
    std::string name = FLexer.Slice(FLexer.GetPosition(), cr);
    size_t first = name.find_first_not_of(" \t");
    size_t last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    SelectLanguage(name);
    return std::min(cr + 2, FLexer.GetSize() + 1);
}

bool TvsILParser::MakeILScript(const std::string& text)
{
    // Text is handled as the lines it holds, each ended by CR LF, the way a
    // script's lines and a unit's lines give it: a BasicScript statement on
    // the last line needs its line end.
    std::string lines = NormaliseLineEnds(text);
    if (!lines.empty() && lines.back() != '\n')
        lines += "\r\n";
    FLexer.SetText(lines);
    FOutput.clear();
    FErrorMsg.clear();
    FErrorPos = {};
    FWithdrawable = false;
    FHardError = false;
    FDepth = FDepthBase;
    FWalks = 0;
    FWalkLimit = kWalksBase + kWalksPerByte * static_cast<int64_t>(lines.size());
    // Each compile of a main text includes its units anew; a unit's parser
    // gets the includer's list instead.
    if (FUnitName.empty()) {
        FScript.SetErrorUnit("");
        FUnits.Clear();
        FUnitTexts.clear();
        FUnitLexers.clear();
    }
    FLexer.SetPosition(ReadLanguageLine());
    int start = FLexer.GetPosition();
    int program = FGrammar ? FGrammar->ProgramRule : -1;
    bool matched = program < 0 || Walk(program);
    bool ok = matched && FErrorMsg.empty();
    if (!ok && FErrorMsg.empty()) {
        FErrorMsg = kStatementExpected;
        FErrorPos = PositionAfterBlanks(start);
    }
    FCode = TvsILElement {};
    FDocumentMade = false;
    if (ok) {
        FCode.Kind = TvsILKind::Program;
        FCode.Name = "program";
        FCode.Children = std::move(FOutput);
        FCode.Children.push_back(FGrammar ? FGrammar->Types : TvsILElement {});
        FErrorPos = {};
    }
    FOutput.clear();
    FScript.SetErrorMsg(FErrorMsg);
    FScript.SetErrorPos(FErrorPos.Text());
    return ok;
}

// The builder is handed the source text of each expression: the main
// text's lines are the lexer's own, a unit's are read again from its text
// the first time one of its expressions asks.
bool TvsILParser::ParseILScript()
{
    auto sourceText = [this](const std::string& unitName, TvsSourcePos from, TvsSourcePos to) {
        if (!from.Known || !to.Known)
            return std::string();
        TvsParser* lexer = &FLexer;
        if (!unitName.empty()) {
            auto text = FUnitTexts.find(unitName);
            if (text == FUnitTexts.end())
                return std::string();
            std::unique_ptr<TvsParser>& unitLexer = FUnitLexers[unitName];
            if (!unitLexer) {
                unitLexer = std::make_unique<TvsParser>();
                std::string lines = NormaliseLineEnds(text->second);
                if (!lines.empty() && lines.back() != '\n')
                    lines += "\r\n";
                unitLexer->SetText(lines);
            }
            lexer = unitLexer.get();
        }
        int first = lexer->GetPlainPosition(from.Column, from.Line);
        int last = lexer->GetPlainPosition(to.Column, to.Line);
        if (first < 0 || last < first)
            return std::string();
        return lexer->Slice(first, last);
    };
    TvsProgramBuilder builder(FScript, FCode, FDeclareVars, sourceText);
    FScript.SetErrorUnit("");
    try {
        builder.Build();
    } catch (const EvsScriptError& e) {
        FScript.SetErrorMsg(e.Message());
        FScript.SetErrorPos(e.Position().Text());
        FScript.SetErrorUnit(builder.GetUnitName());
        return false;
    }
    FScript.SetErrorMsg("");
    FScript.SetErrorPos("");
    return true;
}

void TvsILParser::LoadILCode(TStream& stream)
{
    try {
        FILDocument.LoadFromStream(stream);
    } catch (const EvsXMLFormatError& e) {
        throw Exception(e.MessageAtOffset());
    }
    FCode = vsReadILElement(*FILDocument.Root());
    FDocumentMade = true;
    if (!SameText(FILDocument.Root()->GetName(), "program"))
        throw Exception("the document holds no program");
}

void TvsILParser::SaveILCode(TStream& stream) const
{
    if (FDocumentMade) {
        FILDocument.SaveToStream(stream);
        return;
    }
    TvsXMLDocument document;
    document.SetAutoIndent(FILDocument.GetAutoIndent());
    vsWriteILElement(FCode, *document.Root());
    document.SaveToStream(stream);
}

TvsXMLDocument& TvsILParser::GetILDocument()
{
    if (!FDocumentMade) {
        vsWriteILElement(FCode, *FILDocument.Root());
        FDocumentMade = true;
    }
    return FILDocument;
}

std::unique_ptr<TvsScriptCompiler> vsMakeScriptCompiler(TvsScript& script)
{
    return std::make_unique<TvsILParser>(script);
}
