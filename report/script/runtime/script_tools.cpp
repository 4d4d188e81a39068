/*
 * Turns type names, literals and routine declarations written as text into script kinds, Variants
 * and symbols, decides which kinds may be assigned to each other, describes a script's symbols as
 * XML, and guards text length. Declaration parsing ties much of it together: a small scanner cuts
 * the text into tokens, types are resolved through the script's symbol table, and default values
 * go through the same literal conversion as other literals. The functions keep no state between
 * calls; what they know of types, classes and constants comes from the script passed in, and
 * several accept a null script and then answer without lookups. Malformed input is reported by
 * exceptions, not by return values.
 */
#include "report/script/runtime/script_tools.h"

#include "report/script/base/script_xml.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"

#include "platform/core/exception_class.h"
#include "platform/core/hex.h"
#include "platform/core/text_case.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_ops.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

// A name longer than kMaxTypeNameLength is cut, so two enumerations that differ only beyond that
// length compare as the same type in TypesCompatible.
TvsTypeRec MakeTypeRec(TvsVarType kind, const std::string& typeName)
{
    return { kind, typeName.substr(0, kMaxTypeNameLength) };
}

// The kind is that of whatever symbol the script finds under the name, not just of a type name. A
// name that is not found, or a null script, gives fvtClass, so an unknown type is treated as a
// class and not as an error.
TvsVarType StrToVarType(const std::string& typeName, const TvsScript* script)
{
    if (script)
        if (TvsCustomVariable* symbol = script->Find(typeName))
            return symbol->GetKind();
    return TvsVarType::fvtClass;
}

namespace {

// Both names must be known as classes to the script. With a null script the answer is false even
// for two equal names, which makes class-to-class checks fail while a Variant source still passes.
bool ClassDerives(const std::string& derived, const std::string& base, const TvsScript* script)
{
    if (!script)
        return false;
    TvsClassVariable* a = script->FindClass(base);
    TvsClassVariable* b = script->FindClass(derived);
    if (!a || !b)
        return false;
    return b->DescendsFrom(*a);
}

} // namespace

// The relation is not symmetric: a is the type that receives and b the type that is given. An
// enumeration, for example, takes an Integer and an Integer takes an enumeration, but a class
// takes only itself or descendants as ClassDerives judges them, so swapping the arguments changes
// the answer.
bool TypesCompatible(const TvsTypeRec& a, const TvsTypeRec& b, const TvsScript* script)
{
    using enum TvsVarType;
    TvsVarType t = b.Typ;
    switch (a.Typ) {
    case fvtInt: return t == fvtInt || t == fvtFloat || t == fvtVariant || t == fvtEnum;
    case fvtBool: return t == fvtBool || t == fvtVariant;
    case fvtFloat: return t == fvtInt || t == fvtFloat || t == fvtVariant;
    case fvtChar:
    case fvtString: return t == fvtChar || t == fvtString || t == fvtVariant;
    case fvtClass: return t == fvtVariant || (t == fvtClass && ClassDerives(b.TypeName, a.TypeName, script));
    case fvtArray: return t == fvtArray || t == fvtVariant;
    // A Variant target takes every kind, and the kinds above, apart from fvtConstructor, accept a
    // Variant source, because its real type is known only when the script runs.
    case fvtVariant: return true;
    case fvtEnum: return t == fvtInt || t == fvtVariant || (t == fvtEnum && SameText(a.TypeName, b.TypeName));
    case fvtConstructor: return false;
    }
    return false;
}

bool AssignCompatible(const TvsCustomVariable& target, const TvsCustomVariable& source, const TvsScript* script)
{
    // TypesCompatible lets a Float meet an Integer, but an assignment would lose the fraction, so
    // it is refused here first. The other direction, Integer into Float, still passes.
    if (target.GetKind() == TvsVarType::fvtInt && source.GetKind() == TvsVarType::fvtFloat)
        return false;
    return TypesCompatible(MakeTypeRec(target.GetKind(), target.GetTypeName()),
                           MakeTypeRec(source.GetKind(), source.GetTypeName()), script);
}

// ---------------------------------------------------------------- literals

namespace {

// Up to 8 digits keep their 32-bit pattern; 9 to 16 are a 64-bit pattern.
TVariant HexLiteral(const std::string& text, size_t prefix)
{
    std::string digits = text.substr(prefix);
    // More than 16 digits would shift the first ones out of the 64-bit value unnoticed, so the
    // length is checked before the loop.
    if (digits.empty() || digits.size() > 16)
        throw EConvertError("'" + text + "' is not a valid hexadecimal literal");
    uint64_t value = 0;
    for (char c : digits) {
        int d = HexDigitValue(c);
        if (d < 0)
            throw EConvertError("'" + text + "' is not a valid hexadecimal literal");
        value = value << 4 | static_cast<uint64_t>(d);
    }
    if (digits.size() <= 8)
        return TVariant(static_cast<int32_t>(static_cast<uint32_t>(value)));
    return TVariant(static_cast<int64_t>(value));
}

// A sign, a point or an exponent makes this false, which sends the text to the floating-point
// branch of ParserStringToVariant.
bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// The first characters choose the form: a quote, a $ or 0x prefix, plain digits, and otherwise a
// floating-point number. Empty text gives Null; text that fits no form raises EConvertError.
TVariant ParserStringToVariant(const std::string& text)
{
    if (text.empty())
        return Null();
    // The first and last characters are dropped as the quotes and what stands between them is
    // taken unchanged.
    if (text[0] == '\'')
        return TVariant(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string());
    if (text[0] == '$')
        return HexLiteral(text, 1);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return HexLiteral(text, 2);
    if (AllDigits(text)) {
        int64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size()) {
            // Only the upper bound needs a test, since plain digits cannot be negative: 2147483647
            // stays an Int32 and 2147483648 becomes an Int64. Digits beyond Int64 leave this
            // branch and are read as a double below.
            if (value <= INT32_MAX)
                return TVariant(static_cast<int32_t>(value));
            return TVariant(value);
        }
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12abc" is refused instead of being read as 12.
    // std::from_chars takes a point as the decimal separator whatever the locale.
    if (error != std::errc() || end != text.data() + text.size())
        throw EConvertError("'" + text + "' is not a valid number");
    return TVariant(value);
}

// ---------------------------------------------------------------- format arguments

TVariant VarRecToVariant(const TFormatArg& arg)
{
    // Integers shrink to Int32 when they fit, matching how literals are typed; only larger ones
    // stay Int64.
    if (const int64_t* i = std::get_if<int64_t>(&arg))
        return *i >= INT32_MIN && *i <= INT32_MAX ? TVariant(static_cast<int32_t>(*i)) : TVariant(*i);
    if (const double* d = std::get_if<double>(&arg))
        return TVariant(*d);
    if (const std::string* s = std::get_if<std::string>(&arg))
        return TVariant(*s);
    if (const bool* b = std::get_if<bool>(&arg))
        return TVariant(*b);
    if (const TFormatObject* o = std::get_if<TFormatObject>(&arg))
        return TVariant(o->Handle);
    return Null();
}

// Anything but an array gives an empty list. The arguments are numbered from 0 whatever the
// array's lower bound: an array 1..3 gives three arguments, its element 1 becoming the first.
std::vector<TFormatArg> VariantToVarRec(const TVariant& array)
{
    std::vector<TFormatArg> args;
    if (!VarIsArray(array) || VarArrayDimCount(array) < 1)
        return args;
    int32_t high = VarArrayHighBound(array, 1);
    int32_t low = VarArrayLowBound(array, 1);
    // Elements at negative indexes are left out.
    for (int32_t i = std::max(low, 0); i <= high; ++i) {
        TVariant v = VarArrayGet(array, { i });
        TVarType type = VarType(v);
        if (VarTypeIsInteger(type))
            args.emplace_back(v.AsInt64());
        else if (type == varSingle || type == varDouble || type == varCurrency || type == varDate)
            args.emplace_back(v.AsDouble());
        else if (VarTypeIsString(type))
            args.emplace_back(v.AsString());
        else if (type == varBoolean)
            args.emplace_back(v.AsBoolean());
        else
            args.emplace_back(int64_t { 0 });
    }
    return args;
}

// ---------------------------------------------------------------- declarations

namespace {

// The few tokens of a member declaration: words, numbers, quoted strings
// and single punctuation characters.
class TDeclScanner {
public:
    explicit TDeclScanner(const std::string& text)
        : FText(text)
    {
    }

    // An empty token means the end of the text. A quoted string keeps its quotes, by which
    // DefaultValue recognises it, and one that is not closed runs to the end.
    std::string Next()
    {
        while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ')
            ++FPos;
        if (FPos >= FText.size())
            return {};
        size_t start = FPos;
        unsigned char c = static_cast<unsigned char>(FText[FPos]);
        if (c == '\'') {
            ++FPos;
            while (FPos < FText.size() && FText[FPos] != '\'')
                ++FPos;
            if (FPos < FText.size())
                ++FPos;
        } else if (IsWordChar(c) || c == '$') {
            ++FPos;
            // A point continues a word but does not start one, so 1.5 is a single token. A minus
            // is always a token of its own.
            while (FPos < FText.size() && (IsWordChar(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.'))
                ++FPos;
        } else {
            ++FPos;
        }
        return FText.substr(start, FPos - start);
    }

    // Reads ahead by running Next and putting the position back.
    std::string Peek()
    {
        size_t saved = FPos;
        std::string token = Next();
        FPos = saved;
        return token;
    }

private:
    // Bytes from 0x80 up count as word characters, which keeps multi-byte UTF-8 letters whole.
    static bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

    // An own copy, because ParseMethodSyntax builds a scanner on a temporary substring that is
    // gone after that statement.
    std::string FText;
    size_t FPos { 0 };
};

[[noreturn]] void BadDeclaration(const std::string& declaration, const std::string& why)
{
    throw EvsScriptError("Invalid declaration '" + declaration + "': " + why);
}

// Reads an optional minus and then one literal or name, leaving the scanner just behind it; "-5"
// arrives as two tokens and gives -5. A name is looked up as a script variable, and without a
// script it gives Null, which the caller takes as no default.
TVariant DefaultValue(TDeclScanner& scan, const TvsScript* script)
{
    std::string token = scan.Next();
    bool negative = token == "-";
    if (negative)
        token = scan.Next();
    if (token.empty())
        return Null();
    unsigned char c = static_cast<unsigned char>(token[0]);
    TVariant value;
    if (token[0] == '\'' || token[0] == '$' || std::isdigit(c))
        value = ParserStringToVariant(token);
    else
        value = script ? script->GetVariables(token) : Null();
    return negative ? -value : value;
}

} // namespace

// Builds a symbol with its parameters from text such as "function F(a, b: Integer = 5): String". A
// first word other than "function" is accepted and gives a symbol without a result type. Types
// must be registered in the script beforehand, or they resolve to fvtClass.
std::unique_ptr<TvsCustomVariable> ParseMethodSyntax(const std::string& declaration, const TvsScript* script)
{
    TDeclScanner scan(declaration);
    std::string kindWord = scan.Next();
    // The macro mark is joined to the word: "macrofunction" sets the flag and leaves "function".
    // Written apart, "macro function" leaves an empty kind word and is refused below.
    bool macro = kindWord.size() >= 5 && SameText(kindWord.substr(0, 5), "macro");
    if (macro)
        kindWord = kindWord.substr(5);
    bool isFunction = SameText(kindWord, "function");
    std::string name = scan.Next();
    if (kindWord.empty() || name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        BadDeclaration(declaration, "no name");

    std::string typeName;
    if (isFunction) {
        // The result type follows the parameter list, never a parameter.
        size_t colon = declaration.rfind(':');
        size_t close = declaration.rfind(')');
        if (colon == std::string::npos || (close != std::string::npos && colon < close))
            BadDeclaration(declaration, "a function needs a result type");
        // A second scanner reads the result type, so the first one stays behind the name, ready
        // for the parameter list.
        TDeclScanner after(declaration.substr(colon + 1));
        typeName = after.Next();
        if (typeName.empty() || typeName == ";")
            BadDeclaration(declaration, "a function needs a result type");
    }
    auto symbol = std::make_unique<TvsCustomVariable>(name, StrToVarType(typeName, script), typeName);
    symbol->SetIsMacro(macro);

    if (scan.Peek() != "(")
        return symbol;
    scan.Next();
    // Each turn reads one group: names, a colon, a type and perhaps a default. "var" holds for all
    // names of its group, while "const" is skipped and leaves no trace in the symbol.
    while (true) {
        std::vector<std::string> names;
        bool byRef = false;
        std::string token = scan.Next();
        while (!token.empty() && token != ":" && token != ")") {
            if (SameText(token, "var"))
                byRef = true;
            else if (!SameText(token, "const") && token != "," && token != ";")
                names.push_back(token);
            token = scan.Next();
        }
        if (token != ":")
            return symbol; // a group without ":" before ")" declares nothing
        std::string paramType = scan.Next();
        if (paramType.empty())
            BadDeclaration(declaration, "a parameter type is missing");
        TVariant defValue = Null();
        token = scan.Next();
        if (token == "=") {
            defValue = DefaultValue(scan, script);
            token = scan.Next();
        }
        TvsVarType paramKind = StrToVarType(paramType, script);
        for (size_t i = 0; i < names.size(); ++i) {
            // A default belongs to the last name of its group: in "a, b: Integer = 5", a is
            // required and b is optional with 5.
            bool last = i + 1 == names.size();
            bool optional = last && !VarIsNull(defValue);
            auto param = std::make_unique<TvsParamItem>(names[i], paramKind, paramType, optional, byRef);
            if (last)
                param->SetDefValue(defValue);
            symbol->AddParam(std::move(param));
        }
        // Only a semicolon starts another group; a closing parenthesis, the end of the text or any
        // other token finishes the list.
        if (token != ";")
            return symbol;
    }
}

// The line comes first: "12:5" gives Y 12 and X 5. Without a colon X keeps its initial value, and
// a part that does not start with a number counts as 0.
TvsPoint vsPosToPoint(const std::string& position)
{
    TvsPoint point;
    if (position.empty())
        return point;
    size_t colon = position.find(':');
    point.Y = std::atoi(position.substr(0, colon).c_str());
    if (colon != std::string::npos)
        point.X = std::atoi(position.substr(colon + 1).c_str());
    return point;
}

// ---------------------------------------------------------------- contents

namespace {

std::string MemberText(TvsCustomVariable* member)
{
    if (auto* method = dynamic_cast<TvsMethodHelper*>(member)) {
        std::string declaration = method->GetDeclaration();
        if (!method->GetIndexMethod())
            return declaration;
        // The declaration's first word is replaced and the rest kept with its leading blank:
        // "function Items(i: Integer): String" becomes "index property Items(i: Integer): String".
        size_t blank = declaration.find(' ');
        return "index property" + (blank == std::string::npos ? std::string() : declaration.substr(blank));
    }
    if (dynamic_cast<TvsEventHelper*>(member))
        return "event " + member->GetName();
    return "property " + member->GetName() + ": " + member->GetFullTypeName();
}

void AddMembers(const TvsClassVariable& cls, TvsXMLItem& parent)
{
    for (int i = 0; i < cls.GetMembersCount(); ++i) {
        TvsXMLItem* item = parent.Add();
        item->SetName("item");
        item->SetProp("text", MemberText(cls.GetMembers(i)));
    }
}

TvsXMLItem* AddItem(TvsXMLItem& parent, const std::string& text)
{
    TvsXMLItem* item = parent.Add();
    item->SetName("item");
    item->SetProp("text", text);
    return item;
}

} // namespace

// Sorts the script's own entries into five category nodes under item. The nodes are used without a
// null test, so FindItem must yield one for each name.
void GenerateXMLContents(const TvsScript& script, TvsXMLItem& item, bool functionsOnly)
{
    TvsXMLItem* functions = item.FindItem("Functions");
    TvsXMLItem* classes = item.FindItem("Classes");
    TvsXMLItem* types = item.FindItem("Types");
    TvsXMLItem* variables = item.FindItem("Variables");
    TvsXMLItem* constants = item.FindItem("Constants");
    std::vector<std::pair<std::string, std::string>> enums;

    for (int i = 0; i < script.Count(); ++i) {
        TObject* entry = script.GetItem(i);
        if (auto* method = dynamic_cast<TvsMethodHelper*>(entry)) {
            TvsXMLItem* category = functions->FindItem(method->GetCategory());
            category->SetProp("text", method->GetCategory());
            TvsXMLItem* f = AddItem(*category, method->GetDeclaration());
            f->SetProp("description", method->GetDescription());
            continue;
        }
        // Methods are handled above this test, so with functionsOnly set they are still listed and
        // all else is skipped.
        if (functionsOnly)
            continue;
        if (auto* cls = dynamic_cast<TvsClassVariable*>(entry)) {
            TvsXMLItem* c = AddItem(*classes, cls->GetName() + " = class(" + cls->GetAncestorName() + ")");
            AddMembers(*cls, *c);
            continue;
        }
        // Type names and script procedures do not derive from TvsVariable and drop out here.
        auto* variable = dynamic_cast<TvsVariable*>(entry);
        if (!variable)
            continue;
        // Read-only enumeration symbols are the values of their type. They are gathered by type
        // name, ignoring case, and written after the loop, since more values may follow at any
        // later entry: Red and Green of TColor end as "TColor: (Red,Green)".
        if (variable->GetKind() == TvsVarType::fvtEnum && variable->GetReadOnly()) {
            auto it = std::find_if(enums.begin(), enums.end(),
                                   [&](const auto& e) { return SameText(e.first, variable->GetTypeName()); });
            if (it == enums.end())
                enums.emplace_back(variable->GetTypeName(), variable->GetName());
            else
                it->second += "," + variable->GetName();
            continue;
        }
        // A writable enumeration symbol named like its type stands for the type itself and is not
        // listed as a variable.
        if (variable->GetKind() == TvsVarType::fvtEnum && SameText(variable->GetName(), variable->GetTypeName()))
            continue;
        std::string text = variable->GetName() + ": " + variable->GetFullTypeName();
        if (variable->GetReadOnly())
            AddItem(*constants, text + " = " + VarToStr(variable->GetValue()));
        else
            AddItem(*variables, text);
    }
    for (const auto& [typeName, names] : enums)
        AddItem(*types, typeName + ": (" + names + ")");
}

// Members of every class in the script that classRef inherits from go into the same item, as one
// flat list in the script's order and not grouped by class.
void GenerateMembers(const TvsScript& script, const TClassRef& classRef, TvsXMLItem& item)
{
    for (int i = 0; i < script.Count(); ++i)
        if (auto* cls = dynamic_cast<TvsClassVariable*>(script.GetItem(i)))
            if (classRef.InheritsFrom(cls->GetClassRef()))
                AddMembers(*cls, item);
}

// ---------------------------------------------------------------- exceptions

std::string ExceptionClassName(const std::exception& e)
{
    // Exception is tested first so that its descendants report their own class name. A
    // std::bad_alloc takes the name of the script's own out-of-memory class, and other standard
    // exceptions fall under the general one.
    if (dynamic_cast<const Exception*>(&e))
        return ExceptionClassOf(e);
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "EOutOfMemory";
    return "Exception";
}

// ---------------------------------------------------------------- text limit

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, and only C3 is
// counted.
int64_t Utf8Characters(std::string_view text)
{
    int64_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

// A length equal to the limit still passes.
void vsCheckTextLength(const std::string& operation, int64_t characters)
{
    if (characters > kMaxScriptStringLength)
        throw ERangeError(operation + ": the length " + std::to_string(characters) + " is above the limit of " +
                          std::to_string(kMaxScriptStringLength) + " characters");
}

// The byte total is never below the character total, so if it is within the limit no counting is
// needed. Only longer texts are scanned, and those with many multi-byte characters may still pass.
void vsCheckJoinedLength(const std::string& operation, std::string_view a, std::string_view b)
{
    // A character takes one byte at least.
    if (static_cast<int64_t>(a.size() + b.size()) <= kMaxScriptStringLength) [[likely]]
        return;
    vsCheckTextLength(operation, Utf8Characters(a) + Utf8Characters(b));
}

// The check runs before VarConcat, so a result over the limit is refused before it is built. Two
// strings are measured through views without copying; other values are first turned into text to
// measure them.
TVariant vsConcat(const TVariant& a, const TVariant& b)
{
    if (a.GetVarType() == varString && b.GetVarType() == varString)
        vsCheckJoinedLength("Concatenation", a.GetStringView(), b.GetStringView());
    else
        vsCheckJoinedLength("Concatenation", VarToStr(a), VarToStr(b));
    return VarConcat(a, b);
}
