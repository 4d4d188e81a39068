#include "report/script/system/sys_functions.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"
#include "report/script/runtime/script_tools.h"

#include "platform/core/exception.h"
#include "platform/variant/variant_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptObject : public ::testing::Test {
protected:
    ScriptObject()
    {
        vsRegisterSysFunctions();
        script.AddRTTI();
    }

    bool Compile(const std::string& language, const std::string& text)
    {
        script.SetSyntaxType(language);
        script.GetLines().SetText(text);
        return script.Compile();
    }

    std::string Value(const std::string& name) { return VarToStr(script.GetVariables(name)); }

    TvsScript script { nullptr };
};

TVariant I(int32_t v) { return TVariant(v); }

} // namespace

TEST_F(ScriptObject, EachLanguageCompilesRunsAndCallsItsFunctions)
{
    struct TCase {
        const char* Language;
        const char* Text;
        const char* Length;
    };
    const std::vector<TCase> cases = {
        { "PascalScript",
          "var r: Integer;\r\nfunction Add(a, b: Integer): Integer; begin Result := a + b end;\r\n"
          "begin r := Add(2, 3) end.", "Length('Привет')" },
        { "C++Script", "int r;\r\nint Add(int a, int b) { return a + b; }\r\n{ r = Add(2, 3); }", "Length(\"Привет\")" },
        { "JScript", "function Add(a, b) { return a + b; }\r\nr = Add(2, 3);", "Length(\"Привет\")" },
        { "BasicScript", "Function Add(a, b)\r\n  Return a + b\r\nEnd Function\r\nr = Add(2, 3)", "Length(\"Привет\")" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Language);
        script.Clear();
        ASSERT_TRUE(Compile(c.Language, c.Text)) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        script.Execute();
        EXPECT_EQ(Value("r"), "5");
        EXPECT_EQ(VarToStr(script.CallFunction("Add", VarArrayOf({ I(10), I(20) }))), "30");
        EXPECT_EQ(VarToStr(script.Evaluate("Add(1, 2) * 2")), "6");
        EXPECT_EQ(VarToStr(script.Evaluate(c.Length)), "6");
    }
}

TEST_F(ScriptObject, ARefusedCompileCannotRun)
{
    EXPECT_FALSE(Compile("PascalScript", "begin x := end."));
    EXPECT_FALSE(script.GetErrorMsg().empty());
    EXPECT_THROW(script.Execute(), EvsScriptError);
    EXPECT_THROW(script.CallFunction("Anything", Null()), EvsScriptError);
    EXPECT_FALSE(script.Run());
    // Cleared, the script compiles and runs again.
    script.Clear();
    EXPECT_TRUE(script.GetErrorMsg().empty());
    script.SetSyntaxType("PascalScript");
    script.GetLines().SetText("var r: Integer; begin r := 1 end.");
    EXPECT_TRUE(script.Run());
    EXPECT_EQ(Value("r"), "1");
}

TEST_F(ScriptObject, CallFunctionMapsElementsFromTheArraysLowBound)
{
    ASSERT_TRUE(Compile("PascalScript",
                        "function Pair(a: Integer; var b: Integer; c: Integer = 7): String;\r\n"
                        "begin b := b * 10; Result := IntToStr(a) + '/' + IntToStr(b) + '/' + IntToStr(c) end;\r\n"
                        "begin end."))
        << script.GetErrorMsg();
    TVariant oneBased = VarArrayCreate({ 1, 3 }, varVariant);
    VarArrayPut(oneBased, I(1), { 1 });
    VarArrayPut(oneBased, I(2), { 2 });
    VarArrayPut(oneBased, I(3), { 3 });
    EXPECT_EQ(VarToStr(script.CallFunction("Pair", oneBased)), "1/20/3");
    // Too few elements: the rest take their defaults, not the last call's values.
    EXPECT_EQ(VarToStr(script.CallFunction("Pair", VarArrayOf({ I(4), I(5) }))), "4/50/7");
    // Too many: the list-index error.
    EXPECT_THROW(script.CallFunction("Pair", VarArrayOf({ I(1), I(2), I(3), I(4) })), EListError);
    // CallFunction1 writes back into the same elements.
    EXPECT_EQ(VarToStr(script.CallFunction1("Pair", oneBased)), "1/20/3");
    EXPECT_EQ(VarArrayGet(oneBased, { 2 }).AsInteger(), 20);
    // Only this script's own procedures; anything else gives Null.
    EXPECT_TRUE(VarIsNull(script.CallFunction("IntToStr", VarArrayOf({ I(1) }))));
    EXPECT_TRUE(VarIsNull(script.CallFunction("Missing", Null())));
}

TEST_F(ScriptObject, EvaluateGivesValuesOrTheCompileError)
{
    script.AddMethod("function Peek(text: String): Variant",
                     [this](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
                         return script.Evaluate(caller.GetVParam(0).AsString());
                     });
    ASSERT_TRUE(Compile("PascalScript",
                        "var seen: Variant;\r\n"
                        "procedure Look(x: Integer); var local: Integer; begin local := x * 2; seen := Peek('local + 1') end;\r\n"
                        "begin Look(20) end."))
        << script.GetErrorMsg();
    script.Execute();
    EXPECT_EQ(Value("seen"), "41");
    EXPECT_EQ(VarToStr(script.Evaluate("1 + 2")), "3");
    std::string error = VarToStr(script.Evaluate("1 +"));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, "3");
}

TEST_F(ScriptObject, ClearKeepsTheModulesAndClearItemsOneOwner)
{
    TObject host;
    script.SetOwnerTag(OwnerTagOf(&host));
    script.AddVariable("HostValue", "Integer", I(1));
    script.AddMethod("function Pos(a, b: String): Integer",
                     [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) { return TVariant(int32_t { -1 }); });
    script.SetOwnerTag(0);
    // The host's Pos hides the system one until its owner's items go.
    ASSERT_TRUE(Compile("PascalScript", "var p: Integer; begin p := Pos('b', 'abc') + HostValue end."));
    script.Execute();
    EXPECT_EQ(Value("p"), "0");
    script.ClearItems(0);
    script.ClearItems(OwnerTagOf(&host));
    EXPECT_EQ(script.Find("HostValue"), nullptr);
    ASSERT_TRUE(Compile("PascalScript", "var p: Integer; begin p := Pos('b', 'abc') end."));
    script.Execute();
    EXPECT_EQ(Value("p"), "2");

    script.Clear();
    EXPECT_EQ(script.FindLocal("r"), nullptr);
    EXPECT_NE(script.FindLocal("IntToStr"), nullptr);
    script.GetLines().SetText("var r: Integer; begin r := 3 end.");
    EXPECT_TRUE(script.Run());
    EXPECT_EQ(Value("r"), "3");

    script.ClearRTTI();
    EXPECT_EQ(script.FindLocal("IntToStr"), nullptr);
    script.AddRTTI();
    EXPECT_NE(script.FindLocal("IntToStr"), nullptr);
}

TEST_F(ScriptObject, ATerminatedScriptStopsFromAHostEvent)
{
    int calls = 0;
    script.AddMethod("procedure Tick", [this, &calls](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
        if (++calls == 3)
            script.Terminate();
        return Null();
    });
    ASSERT_TRUE(Compile("PascalScript", "var i: Integer; begin i := 0; while True do begin Tick; i := i + 1 end end."));
    script.Execute();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Value("i"), "2");
}

TEST_F(ScriptObject, AScriptCatchesEveryRunTimeErrorByClass)
{
    ASSERT_TRUE(Compile("PascalScript",
                        "var a, b, c: String;\r\n"
                        "begin\r\n"
                        "  try Round(1e300) except a := ExceptionClassName end;\r\n"
                        "  try CreateOleObject('Word.Application') except b := ExceptionMessage end;\r\n"
                        "  try StrToInt('x') except c := ExceptionClassName end\r\n"
                        "end."))
        << script.GetErrorMsg();
    script.Execute();
    EXPECT_EQ(Value("a"), "EConvertError");
    EXPECT_NE(Value("b").find("Word.Application"), std::string::npos);
    EXPECT_EQ(Value("c"), "EConvertError");
}
