/*
 * Checks the script engine's helpers through small tables of inputs and expected results: type
 * compatibility, literal parsing, declaration parsing, message texts and XML listings. Tests that
 * need registered names run on a fixture holding a fresh script with the basic types and a
 * two-step class chain; the others call free functions directly. What a test adds to that script
 * is looked up by the call it checks, so registration has to come before parsing or listing. Most
 * tables are walked by one loop that prints the failing input.
 */
#include "report/script/base/script_xml.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_messages.h"
#include "report/script/runtime/script_tools.h"
#include "script_program.h"

#include "platform/core/file_errors.h"
#include "platform/core/string_list.h"
#include "platform/variant/variant_array.h"

#include <gtest/gtest.h>

using namespace script_program;
using enum TvsVarType;

// Empty on purpose: the tests need only the inheritance chain from TObject through TBase to
// TDerived, which the fixture registers in the script.
class TBase : public TObject {
};
class TDerived : public TBase {
};

namespace {

// GoogleTest builds a new fixture for each test, so constants, methods and class members that one
// test adds to the script are not seen by the next.
class ScriptTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddBasicTypes(script);
        // The ancestor is given by its script name, not taken from the C++ type. TBase is
        // registered before TDerived, which names it.
        script.AddClass(TClassRef::Of<TBase>(), "TObject");
        script.AddClass(TClassRef::Of<TDerived>(), "TBase");
    }
    TvsScript script { nullptr };
};

} // namespace

TEST(ScriptMessages, TheSeventeenTextsAndTheirKeys)
{
    EXPECT_EQ(SIdUndeclared, "Undeclared identifier: ");
    EXPECT_EQ(SEventError, "Event handler must be a procedure");
    EXPECT_EQ(DefaultScriptMessage("SStringError"), "Strings doesn't have properties or methods");
    // An unknown key gives an empty text, not an exception.
    EXPECT_EQ(DefaultScriptMessage("SNoSuchKey"), "");
    EXPECT_EQ(FormatScriptMessage(SClassError, DefaultScriptMessage("SClassError"), "TFoo"),
              "Class TFoo does not have a default property");
    // A host's text that reads no name falls back to the built-in one.
    EXPECT_EQ(FormatScriptMessage("Язык не найден %d", DefaultScriptMessage("SLangNotFound"), "X"),
              "Language 'X' not found");
    // A host's text with %s is used in place of the built-in one, and its national letters pass
    // through unchanged.
    EXPECT_EQ(FormatScriptMessage("Язык '%s' не найден", DefaultScriptMessage("SLangNotFound"), "X"),
              "Язык 'X' не найден");
}

TEST_F(ScriptTools, TypesCompatibleTable)
{
    // A is the variable's type and B the value's. The names decide only between two enums,
    // compared without regard to case, or two classes. Fitting is not transitive: an enum fits an
    // Integer and an Integer fits a Float, yet an enum does not fit a Float. A Variant is not
    // accepted everywhere either, as the fvtConstructor row shows, and an unregistered class name
    // simply does not fit.
    struct {
        TvsVarType A;
        const char* AName;
        TvsVarType B;
        const char* BName;
        bool Fits;
    } cases[] = {
        { fvtInt, "", fvtInt, "", true },       { fvtInt, "", fvtFloat, "", true },
        { fvtInt, "", fvtVariant, "", true },   { fvtInt, "", fvtEnum, "T", true },
        { fvtInt, "", fvtString, "", false },   { fvtInt, "", fvtBool, "", false },
        { fvtBool, "", fvtBool, "", true },     { fvtBool, "", fvtInt, "", false },
        { fvtFloat, "", fvtInt, "", true },     { fvtFloat, "", fvtEnum, "T", false },
        { fvtString, "", fvtChar, "", true },   { fvtChar, "", fvtString, "", true },
        { fvtString, "", fvtInt, "", false },   { fvtArray, "", fvtArray, "", true },
        { fvtArray, "", fvtInt, "", false },    { fvtVariant, "", fvtClass, "TBase", true },
        { fvtEnum, "TA", fvtEnum, "ta", true }, { fvtEnum, "TA", fvtEnum, "TB", false },
        { fvtEnum, "TA", fvtInt, "", true },    { fvtConstructor, "", fvtVariant, "", false },
        // Not symmetric for classes: a derived value fits a base variable.
        { fvtClass, "TBase", fvtClass, "TDerived", true },
        { fvtClass, "TDerived", fvtClass, "TBase", false },
        { fvtClass, "TBase", fvtClass, "TBase", true },
        { fvtClass, "TBase", fvtClass, "TUnknown", false },
        { fvtClass, "TBase", fvtVariant, "", true },
    };
    // The script is passed along because class rows depend on the ancestors registered in it. A
    // failure prints the pair as target <- value, with the kinds as numbers.
    for (const auto& c : cases)
        EXPECT_EQ(TypesCompatible({ c.A, c.AName }, { c.B, c.BName }, &script), c.Fits)
            << static_cast<int>(c.A) << c.AName << " <- " << static_cast<int>(c.B) << c.BName;
}

TEST_F(ScriptTools, AssignCompatibleRefusesFloatIntoInteger)
{
    // TypesCompatible accepts Integer and Float in both directions; AssignCompatible is stricter
    // and refuses the one that could lose a fraction. The target comes first, so (i, f) means i :=
    // f.
    TvsVariable i("i", fvtInt, "Integer"), f("f", fvtFloat, "Extended"), v("v", fvtVariant, "Variant");
    EXPECT_TRUE(AssignCompatible(i, i, &script));
    // A Variant is accepted for an Integer because what it holds is known only when the script
    // runs.
    EXPECT_TRUE(AssignCompatible(i, v, &script));
    EXPECT_FALSE(AssignCompatible(i, f, &script));
    EXPECT_TRUE(AssignCompatible(f, i, &script));
}

TEST_F(ScriptTools, StrToVarTypeFindsTheTypeOrGivesClass)
{
    EXPECT_EQ(StrToVarType("integer", &script), fvtInt);
    EXPECT_EQ(StrToVarType("String", &script), fvtString);
    // A name that is not a simple type gives fvtClass instead of an error, so this result alone
    // does not prove that such a class is registered.
    EXPECT_EQ(StrToVarType("TStringList", &script), fvtClass);
    // No types are added to the child, so "Boolean" has to be found through its parent. The child
    // is a local and is destroyed before the fixture's script it refers to.
    TvsScript child(nullptr);
    child.SetParent(&script);
    EXPECT_EQ(StrToVarType("Boolean", &child), fvtBool);
}

TEST(ScriptLiterals, ValuesOfLiteralTokens)
{
    // A decimal literal takes the first type that holds it: Integer up to 2147483647, Int64 up to
    // 9223372036854775807, then Double. For hex the number of digits decides: eight give a 32-bit
    // pattern, so $FFFFFFFF is -1, while the nine of $1FFFFFFFF give the Int64 8589934591.
    struct {
        const char* Text;
        TVarType Type;
        const char* Value;
    } cases[] = {
        { "10", varInteger, "10" },
        { "2147483647", varInteger, "2147483647" },
        // Beyond 32 bits a decimal literal keeps its value.
        { "3000000000", varInt64, "3000000000" },
        { "9223372036854775807", varInt64, "9223372036854775807" },
        { "99999999999999999999", varDouble, "1E20" },
        { "$FF", varInteger, "255" },
        // Up to 8 hex digits keep the 32-bit pattern colours rely on.
        { "$FFFFFFFF", varInteger, "-1" },
        { "$80000000", varInteger, "-2147483648" },
        { "$1FFFFFFFF", varInt64, "8589934591" },
        { "$FFFFFFFFFFFFFFFF", varInt64, "-1" },
        { "0x10", varInteger, "16" },
        { "1e3", varDouble, "1000" },
        { "'abc'", varString, "abc" },
        { "''", varString, "" },
        { "'Привет'", varString, "Привет" },
    };
    for (const auto& c : cases) {
        TVariant v = ParserStringToVariant(c.Text);
        // The type is checked apart from the text because different types can print alike:
        // $FFFFFFFF and $FFFFFFFFFFFFFFFF both read "-1", but one is varInteger and the other
        // varInt64.
        EXPECT_EQ(VarType(v), c.Type) << c.Text;
        EXPECT_EQ(VarToStr(v), c.Value) << c.Text;
    }
    // "." is the decimal point whatever the user's separator.
    EXPECT_EQ(VarType(ParserStringToVariant("2.5")), varDouble);
    // Compared as a number, so the check does not depend on how a double is turned into text.
    EXPECT_EQ(ParserStringToVariant("2.5").AsDouble(), 2.5);
    // No text at all gives Null, unlike the literal '' in the table, which gives an empty string.
    EXPECT_TRUE(VarIsNull(ParserStringToVariant("")));
    // In order: no digits after the sign, seventeen hex digits where sixteen fill 64 bits, letters
    // that are not hex digits, a second decimal point, and a bare word without quotes.
    for (const char* bad : { "$", "$12345678901234567", "$XY", "1.2.3", "abc" })
        EXPECT_THROW(ParserStringToVariant(bad), EConvertError) << bad;
}

TEST_F(ScriptTools, DeclarationStrings)
{
    // Has to exist before the table is parsed: Pad's default names this constant, and the parser
    // stores its value, 7, not the name.
    script.AddConst("DefaultWidth", "Integer", TVariant(int32_t { 7 }));
    struct {
        const char* Declaration;
        const char* Name;
        // A procedure has no result, which shows as fvtClass with an empty type name. TDateTime
        // has the kind fvtFloat but keeps its own type name.
        TvsVarType Kind;
        const char* TypeName;
        bool Macro;
        // Each parameter as "name:type[:var][:opt=value]".
        std::vector<std::string> Params;
    } cases[] = {
        { "function Copy(s: String; from, count: Integer): String", "Copy", fvtString, "String", false,
          { "s:String", "from:Integer", "count:Integer" } },
        { "procedure Delete(var s: String; from, count: Integer)", "Delete", fvtClass, "", false,
          { "s:String:var", "from:Integer", "count:Integer" } },
        { "function Pos(substr, s: String): Integer", "Pos", fvtInt, "Integer", false,
          { "substr:String", "s:String" } },
        { "procedure Inc(var i: Integer; incr: Integer = 1)", "Inc", fvtClass, "", false,
          { "i:Integer:var", "incr:Integer:opt=1" } },
        { "function Date: TDateTime", "Date", fvtFloat, "TDateTime", false, {} },
        { "procedure Clear", "Clear", fvtClass, "", false, {} },
        { "procedure WriteTime(const Section, Name: String; Value: TDateTime);", "WriteTime", fvtClass, "", false,
          { "Section:String", "Name:String", "Value:TDateTime" } },
        { "function ReadString(const Section, Ident, Default: String): String;", "ReadString", fvtString, "String",
          false, { "Section:String", "Ident:String", "Default:String" } },
        { "macrofunction IIF(Cond: Boolean; T, F: Variant): Variant", "IIF", fvtVariant, "Variant", true,
          { "Cond:Boolean", "T:Variant", "F:Variant" } },
        { "function Pad(s: String; w: Integer = DefaultWidth; c: String = 'x'; d: Integer = -2): String", "Pad",
          fvtString, "String", false, { "s:String", "w:Integer:opt=7", "c:String:opt=x", "d:Integer:opt=-2" } },
        { "procedure NoParams()", "NoParams", fvtClass, "", false, {} },
    };
    for (const auto& c : cases) {
        auto symbol = ParseMethodSyntax(c.Declaration, &script);
        EXPECT_EQ(symbol->GetName(), c.Name) << c.Declaration;
        EXPECT_EQ(symbol->GetKind(), c.Kind) << c.Declaration;
        EXPECT_EQ(symbol->GetTypeName(), c.TypeName) << c.Declaration;
        EXPECT_EQ(symbol->GetIsMacro(), c.Macro) << c.Declaration;
        std::vector<std::string> params;
        // Names that share one type, as in "from, count: Integer", become separate parameters,
        // each with that type. A const modifier leaves no mark in the text built here, while var
        // does.
        for (int i = 0; i < symbol->ParamCount(); ++i) {
            TvsParamItem* p = symbol->GetParam(i);
            std::string text = p->GetName() + ":" + p->GetTypeName();
            if (p->GetIsVar())
                text += ":var";
            // The default is read only for an optional parameter. It is a parsed value, so 'x'
            // comes back as x without its quotes and -2 keeps its sign.
            if (p->GetOptional())
                text += ":opt=" + VarToStr(p->GetDefValue());
            params.push_back(text);
        }
        EXPECT_EQ(params, c.Params) << c.Declaration;
    }
}

TEST_F(ScriptTools, AFunctionDeclarationWithoutResultTypeIsRefusedNamingIt)
{
    // Caught by hand instead of with EXPECT_THROW because the message has to quote the refused
    // declaration.
    try {
        script.AddMethod("function Broken(a: Integer)", TvsCallMethodNewEvent());
        FAIL() << "accepted";
    } catch (const EvsScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("function Broken(a: Integer)"), std::string::npos) << e.what();
    }
    // A refused declaration must leave nothing behind in the script.
    EXPECT_EQ(script.FindLocal("Broken"), nullptr);
    EXPECT_THROW(ParseMethodSyntax("procedure", &script), EvsScriptError);
}

TEST(ScriptToolFunctions, PositionTextsToPoints)
{
    // The text puts the line first and the column second, so "3:14" gives Y = 3 and X = 14.
    // Swapping them would still parse.
    EXPECT_EQ(vsPosToPoint("3:14").X, 14);
    EXPECT_EQ(vsPosToPoint("3:14").Y, 3);
    EXPECT_EQ(vsPosToPoint("").X, 0);
    EXPECT_EQ(vsPosToPoint("").Y, 0);
}

TEST(ScriptToolFunctions, FormatArgumentsPassStringsWhole)
{
    // Longer than 255 characters, so a length kept in a single byte would cut it short.
    std::string longText(300, 'x');
    TVariant array = VarArrayOf({ TVariant(int32_t { 5 }), TVariant(2.5), TVariant(longText), TVariant(true), Null() });
    std::vector<TFormatArg> args = VariantToVarRec(array);
    ASSERT_EQ(args.size(), 5u);
    // std::get throws when another type is held, so these lines check the type as well as the
    // value. The 32-bit 5 arrives widened to int64_t.
    EXPECT_EQ(std::get<int64_t>(args[0]), 5);
    EXPECT_EQ(std::get<double>(args[1]), 2.5);
    EXPECT_EQ(std::get<std::string>(args[2]).size(), 300u);
    EXPECT_TRUE(std::get<bool>(args[3]));
    // Null is passed on as the integer 0, which is why the loop back to variants below stops
    // before this element.
    EXPECT_EQ(std::get<int64_t>(args[4]), 0);
    EXPECT_EQ(Format("%s", TFormatArgs(&args[2], 1)), longText);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(VarToStr(VarRecToVariant(args[i])), VarToStr(VarArrayGet(array, { static_cast<int32_t>(i) })));
}

namespace scope_of_test {
// An exception class declared in a namespace.
class ENamespaced final : public Exception {
public:
    using Exception::Exception;
};
}

// Each of the system's exceptions is named by its own class, however deep it
// derives; another C++ exception keeps a fixed name.
TEST(ScriptToolFunctions, ExceptionClassNamesAreTheExceptionsOwn)
{
    // An exception_ptr keeps the full type of what it holds, so unrelated classes fit in one table
    // without being cut down to a base. Two rows show special cases: std::bad_alloc shares the
    // name EOutOfMemory, and ENamespaced is named without its namespace.
    struct {
        std::exception_ptr Error;
        const char* Name;
    } cases[] = {
        { std::make_exception_ptr(Exception("x")), "Exception" },
        { std::make_exception_ptr(EvsScriptError("x")), "EvsScriptError" },
        { std::make_exception_ptr(EStackOverflow()), "EStackOverflow" },
        { std::make_exception_ptr(EConvertError("x")), "EConvertError" },
        { std::make_exception_ptr(EDivByZero("x")), "EDivByZero" },
        { std::make_exception_ptr(EZeroDivide("x")), "EZeroDivide" },
        { std::make_exception_ptr(EInvalidOp()), "EInvalidOp" },
        { std::make_exception_ptr(EOutOfMemory()), "EOutOfMemory" },
        { std::make_exception_ptr(std::bad_alloc()), "EOutOfMemory" },
        { std::make_exception_ptr(ERangeError("x")), "ERangeError" },
        { std::make_exception_ptr(EVariantError("x")), "EVariantError" },
        { std::make_exception_ptr(EVariantTypeCastError(varString, varDouble)), "EVariantTypeCastError" },
        { std::make_exception_ptr(EListError("x")), "EListError" },
        { std::make_exception_ptr(EStringListError("x")), "EStringListError" },
        { std::make_exception_ptr(EFOpenError("x")), "EFOpenError" },
        { std::make_exception_ptr(EReadError("x")), "EReadError" },
        { std::make_exception_ptr(EWriteError("x")), "EWriteError" },
        { std::make_exception_ptr(scope_of_test::ENamespaced("x")), "ENamespaced" },
        { std::make_exception_ptr(std::runtime_error("x")), "Exception" },
        { std::make_exception_ptr(std::out_of_range("x")), "Exception" },
    };
    for (const auto& c : cases) {
        try {
            // Rethrowing is the way to reach the stored object. It is caught by reference, since a
            // copy as std::exception would lose the class whose name is wanted.
            std::rethrow_exception(c.Error);
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionClassName(e), c.Name);
        }
    }
}

TEST_F(ScriptTools, ContentsAsXmlWithEscapedTexts)
{
    // The last two arguments are the category and the description. The default value holds a
    // quote, an ampersand and both angle brackets, to test the escaping.
    script.AddMethod("function Quote(s: String = '<\"&>'): String", TvsCallMethodNewEvent(), "ctString", "Puts \"quotes\"");
    script.AddConst("Limit", "Integer", TVariant(int32_t { 10 }));
    script.AddVariable("Name", "String", TVariant("a"));
    script.AddEnum("TMode", "mdOne, mdTwo");
    TvsXMLItem root;
    GenerateXMLContents(script, root, false);
    TvsXMLItem* functions = root.FindItem("Functions");
    ASSERT_EQ(functions->Count(), 1);
    // Functions are grouped one level deeper than the other kinds: a category item first, then the
    // function inside it.
    TvsXMLItem* category = functions->GetItem(0);
    EXPECT_EQ(category->GetName(), "ctString");
    // GetProp undoes the escaping, so the result equals the declaration as it was registered.
    EXPECT_EQ(category->GetItem(0)->GetProp("text"), "function Quote(s: String = '<\"&>'): String");
    EXPECT_EQ(category->GetItem(0)->GetProp("description"), "Puts \"quotes\"");
    // The raw attribute text holds no bare quote or angle bracket.
    EXPECT_EQ(category->GetItem(0)->GetText().find("<\""), std::string::npos);
    EXPECT_EQ(root.FindItem("Constants")->GetItem(0)->GetProp("text"), "Limit: Integer = 10");
    // A variable is listed without its value "a", while the constant above shows its 10.
    EXPECT_EQ(root.FindItem("Variables")->GetItem(0)->GetProp("text"), "Name: String");
    EXPECT_EQ(root.FindItem("Types")->GetItem(0)->GetProp("text"), "TMode: (mdOne,mdTwo)");
    TvsXMLItem* classes = root.FindItem("Classes");
    ASSERT_EQ(classes->Count(), 2);
    EXPECT_EQ(classes->GetItem(0)->GetProp("text"), "TBase = class(TObject)");

    TvsXMLItem onlyFunctions;
    GenerateXMLContents(script, onlyFunctions, true);
    // FindItem adds a child that is missing, so a count of 0 holds whether the section was written
    // empty or not at all.
    EXPECT_EQ(onlyFunctions.FindItem("Constants")->Count(), 0);
    EXPECT_EQ(onlyFunctions.FindItem("Functions")->Count(), 1);
}

TEST_F(ScriptTools, MembersOfAClassAndItsAncestors)
{
    // Members are spread over both classes, so the listing shows whether inherited ones are
    // collected too.
    script.FindClass("TBase")->AddMethod("procedure Reset", TvsCallMethodNewEvent());
    script.FindClass("TDerived")->AddIndexProperty("Cells", "Integer", "String", TvsCallMethodNewEvent());
    script.FindClass("TDerived")->AddProperty("Name", "String", TvsGetValueEvent());
    script.FindClass("TDerived")->AddEvent("OnChange", TvsEventClass());
    TvsXMLItem derived;
    GenerateMembers(script, TClassRef::Of<TDerived>(), derived);
    std::vector<std::string> texts;
    for (int i = 0; i < derived.Count(); ++i)
        texts.push_back(derived.GetItem(i)->GetProp("text"));
    // The ancestor's member comes before the class's own. An index property is declared with types
    // only, so its parameter is listed under the made-up name p0.
    EXPECT_EQ(texts, (std::vector<std::string> { "procedure Reset", "index property Cells(p0: Integer): String",
                                                 "property Name: String", "event OnChange" }));
    TvsXMLItem base;
    GenerateMembers(script, TClassRef::Of<TBase>(), base);
    // Collecting goes only upwards: TBase lists its Reset and none of the three members added to
    // TDerived.
    EXPECT_EQ(base.Count(), 1);
}
