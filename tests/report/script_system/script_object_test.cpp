/*
 * Drives the script object as a host does: compile a text, run it, call its functions, evaluate
 * expressions, save and load its intermediate code, and stop it. Most tests share a path: Compile
 * sets the language and the text, Execute runs the main block, and the variables are then read as
 * text. Host methods and the line hook let a test act while the script runs. The order matters: a
 * script has to compile before it can run, and Clear drops its program while the system modules
 * stay. Other tests cover running out of memory, errors inside recursion, stops from another
 * thread and the limit on text length.
 */
#include "report/script/system/sys_functions.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"
#include "report/script/runtime/script_tools.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/variant/variant_array.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

class ScriptObject : public ::testing::Test {
protected:
    ScriptObject()
    {
        vsRegisterSysFunctions();
        script.AddRTTI();
    }

    // Builds the program without running it; on failure the reason is in GetErrorMsg. It does not
    // clear the script, so tests that go through several languages call Clear before it.
    bool Compile(const std::string& language, const std::string& text)
    {
        script.SetSyntaxType(language);
        script.GetLines().SetText(text);
        return script.Compile();
    }

    std::string Value(const std::string& name) { return VarToStr(script.GetVariables(name)); }

    TvsScript script { nullptr };
};

} // namespace

TEST_F(ScriptObject, EachLanguageCompilesRunsAndCallsItsFunctions)
{
    struct TCase {
        const char* Language;
        const char* Text;
        // An expression with a text literal, kept per case because PascalScript quotes text with
        // apostrophes and the others here with double quotes.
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
        // A call from the host works on the compiled program after its main block has ended: 10 +
        // 20 gives 30.
        EXPECT_EQ(VarToStr(script.CallFunction("Add", VarArrayOf({ I(10), I(20) }))), "30");
        EXPECT_EQ(VarToStr(script.Evaluate("Add(1, 2) * 2")), "6");
        // The word has six letters, which take twelve bytes in UTF-8, so 6 shows that characters
        // are counted.
        EXPECT_EQ(VarToStr(script.Evaluate(c.Length)), "6");
    }
}

TEST_F(ScriptObject, ARefusedCompileCannotRun)
{
    EXPECT_FALSE(Compile("PascalScript", "begin x := end."));
    EXPECT_FALSE(script.GetErrorMsg().empty());
    // The entry points differ in how they refuse: Execute and CallFunction throw, while Run
    // compiles the text itself and returns false.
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
    // Its indexes run from 1 to 3. Element 1 must reach parameter a, which a mapping from index 0
    // would get wrong.
    TVariant oneBased = VarArrayCreate({ 1, 3 }, varVariant);
    VarArrayPut(oneBased, I(1), { 1 });
    VarArrayPut(oneBased, I(2), { 2 });
    VarArrayPut(oneBased, I(3), { 3 });
    // b arrives as 2 and becomes 20 inside the function. CallFunction keeps that to itself; had it
    // changed the array, the same call through CallFunction1 below would give 1/200/3.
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
    // Lets the running script evaluate a text in the middle of a procedure, so the expression can
    // see that procedure's local variables.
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
    // Look is called with 20, local becomes 40, and local + 1 gives 41.
    EXPECT_EQ(Value("seen"), "41");
    EXPECT_EQ(VarToStr(script.Evaluate("1 + 2")), "3");
    // A broken expression does not throw; its error text comes back as the result, so a caller
    // cannot tell it from a value by type of outcome.
    std::string error = VarToStr(script.Evaluate("1 +"));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, "3");
}

TEST_F(ScriptObject, EvaluationsFollowOneAnotherAndNestWithoutSharingAnything)
{
    // The script that compiles expressions is kept from one to the next:
    // each must see the script as it is now, in its language now, and an
    // expression that evaluates another gets a script of its own.
    script.AddMethod("function Peek(text: String): Variant",
                     [this](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
                         return script.Evaluate(caller.GetVParam(0).AsString());
                     });
    // first is 4 in the expressions that follow, which read the program's variables as the run
    // left them.
    ASSERT_TRUE(Compile("PascalScript", "var first: Integer; begin first := 4 end.")) << script.GetErrorMsg();
    script.Execute();
    EXPECT_EQ(VarToStr(script.Evaluate("first * 2")), "8");
    // The inner expression gives 4 + 1 = 5 while the outer one is still being evaluated, and the
    // outer one multiplies it to 50.
    EXPECT_EQ(VarToStr(script.Evaluate("Peek('first + 1') * 10")), "50");
    // Three evaluations inside one another: the innermost gives 4, the next 5, the outermost 6.
    // The doubled apostrophes stand for one inside a PascalScript literal.
    EXPECT_EQ(VarToStr(script.Evaluate("Peek('Peek(''first'') + 1') + 1")), "6");
    // The outer levels must have left the script as it was, so a plain read still gives 4.
    EXPECT_EQ(VarToStr(script.Evaluate("first")), "4");

    // The old script goes; the expression sees the new one only.
    script.Clear();
    ASSERT_TRUE(Compile("C++Script", "int second; { second = 7; }")) << script.GetErrorMsg();
    script.Execute();
    EXPECT_EQ(VarToStr(script.Evaluate("second + 1")), "8");
    // The name went with the cleared script, so the result is an error text, and that text names
    // it.
    std::string gone = VarToStr(script.Evaluate("first"));
    EXPECT_NE(gone.find("first"), std::string::npos) << gone;
    // IntToStr belongs to the system modules, which Clear leaves in place. The double quotes
    // follow the language, now C++Script.
    EXPECT_EQ(VarToStr(script.Evaluate("IntToStr(second) + \"!\"")), "7!") << "the modules stay";
}

TEST_F(ScriptObject, ClearKeepsTheModulesAndClearItemsOneOwner)
{
    TObject host;
    // The address of host serves as the tag. Items added from here until the tag is set back to 0
    // belong to it and can be removed together.
    script.SetOwnerTag(OwnerTagOf(&host));
    script.AddVariable("HostValue", "Integer", I(1));
    script.AddMethod("function Pos(a, b: String): Integer",
                     [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) { return TVariant(int32_t { -1 }); });
    // Back to 0, so that the items of the program compiled next do not belong to the host.
    script.SetOwnerTag(0);
    // The host's Pos hides the system one until its owner's items go.
    ASSERT_TRUE(Compile("PascalScript", "var p: Integer; begin p := Pos('b', 'abc') + HostValue end."));
    script.Execute();
    // The host's Pos returns -1, and with HostValue 1 that makes 0. The system one would have
    // given 2 + 1 = 3.
    EXPECT_EQ(Value("p"), "0");
    // The program goes first, as it uses HostValue and the host's Pos; the owner's items follow.
    script.ClearItems(0);
    script.ClearItems(OwnerTagOf(&host));
    EXPECT_EQ(script.Find("HostValue"), nullptr);
    ASSERT_TRUE(Compile("PascalScript", "var p: Integer; begin p := Pos('b', 'abc') end."));
    script.Execute();
    // With the host's function gone the name leads to the system Pos again, which finds b at place
    // 2.
    EXPECT_EQ(Value("p"), "2");

    script.Clear();
    EXPECT_EQ(script.FindLocal("r"), nullptr);
    EXPECT_NE(script.FindLocal("IntToStr"), nullptr);
    script.GetLines().SetText("var r: Integer; begin r := 3 end.");
    EXPECT_TRUE(script.Run());
    EXPECT_EQ(Value("r"), "3");

    // Unlike Clear, this takes the system modules out as well, and AddRTTI brings them back.
    script.ClearRTTI();
    EXPECT_EQ(script.FindLocal("IntToStr"), nullptr);
    script.AddRTTI();
    EXPECT_NE(script.FindLocal("IntToStr"), nullptr);
}

TEST_F(ScriptObject, ATerminatedScriptStopsFromAHostEvent)
{
    int calls = 0;
    script.AddMethod("procedure Tick", [this, &calls](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
        // The third call asks the script to stop while it is inside that very call.
        if (++calls == 3)
            script.Terminate();
        return Null();
    });
    ASSERT_TRUE(Compile("PascalScript", "var i: Integer; begin i := 0; while True do begin Tick; i := i + 1 end end."));
    script.Execute();
    EXPECT_EQ(calls, 3);
    // i counts completed passes. The stop takes effect after Tick returns and before the
    // assignment of the third pass, so it stays 2.
    EXPECT_EQ(Value("i"), "2");
}

TEST_F(ScriptObject, AScriptCatchesEveryRunTimeErrorByClass)
{
    // Three errors of different origin, each in its own try so that one does not hide the next: a
    // number too large to round, an object that cannot be created and a text that is no number.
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

// A script that asks for more memory than there is: its try statement
// catches the failure by class, one that does not catch it gives the host a
// script error, and the script goes on working once the memory is back.
TEST_F(ScriptObject, RunningOutOfMemoryIsAScriptErrorTheScriptCanCatch)
{
    // Grow doubles s without end, so it can leave the loop only through an error. rounds tells how
    // far it got.
    ASSERT_TRUE(Compile("PascalScript",
                        "var s, caught: String; rounds: Integer;\r\n"
                        "procedure Grow;\r\n"
                        "begin\r\n"
                        "  s := 'x';\r\n"
                        "  while True do begin s := s + s; rounds := rounds + 1 end\r\n"
                        "end;\r\n"
                        "function Built: Integer; begin Result := Length(s) end;\r\n"
                        "begin\r\n"
                        "  try Grow except caught := ExceptionClassName + ': ' + ExceptionMessage end;\r\n"
                        "  s := 'after'\r\n"
                        "end."))
        << script.GetErrorMsg();
    {
        // Allows 1 MiB, and holds until the end of the block. The script is compiled before it, so
        // the cap meets the run and not the compiling.
        TAllocationCap cap(1 << 20);
        script.Execute();
        EXPECT_EQ(Value("caught"), "EOutOfMemory: Out of memory");
        EXPECT_EQ(Value("s"), "after");
        // A lower bound: 15 doublings make 32768 characters, and where exactly the cap is met
        // depends on the storage and copies needed for each step.
        EXPECT_GE(script.GetVariables("rounds").AsInteger(), 15);
        try {
            // Called from the host, Grow has no try around it, so the error must come out of
            // CallFunction with the same class and message.
            script.CallFunction("Grow", Null());
            ADD_FAILURE() << "the script grew past the cap";
        } catch (const Exception& e) {
            EXPECT_EQ(ExceptionClassName(e), "EOutOfMemory");
            EXPECT_EQ(e.Message(), "Out of memory");
        }
        // Grow ran into the cap twice, once from the main block and once from the host.
        EXPECT_GT(cap.Refused(), 1);
    }
    // What the script built before memory ran out is still there.
    EXPECT_GE(script.CallFunction("Built", Null()).AsInteger(), 1 << 15);

    // The main block, uncaught: its run ends with the error, and runs again.
    script.Clear();
    ASSERT_TRUE(Compile("PascalScript", "var s: String;\r\nbegin\r\n  s := 'x';\r\n  while Length(s) < 4000000 do s := s + s\r\nend."))
        << script.GetErrorMsg();
    {
        TAllocationCap cap(1 << 20);
        // The whole run under the cap ends in the error, since this text has no try. The same
        // program is executed again below without compiling it anew.
        EXPECT_THROW(script.Execute(), EOutOfMemory);
    }
    script.Execute();
    // Doubling from one character stops at the first power of two not below 4000000. 2^21 is
    // 2097152 and too short, so the result is 2^22 = 4194304.
    EXPECT_EQ(Value("s").size(), 4194304u);
}

// An error raised deep in a recursion unwinds every level: a handler
// several levels up sees the error's class, each level above it its own
// locals, and the routines called afterwards (again, from the host or from
// another script run) start from a clean state. An error no script catches
// reaches the host with its class and message.
TEST_F(ScriptObject, AnErrorInsideARecursionUnwindsToItsHandler)
{
    // Down adds the numbers from n to 0 and, with fail set to 1, divides by zero at the very
    // bottom. Outer calls itself levels times, keeps mine in each call and catches the error in
    // the innermost one.
    ASSERT_TRUE(Compile("PascalScript",
                        "var r: String;\r\n"
                        "function Down(n, fail: Integer): Integer;\r\n"
                        "var k: Integer;\r\n"
                        "begin\r\n"
                        "  k := n;\r\n"
                        "  if n = 0 then begin\r\n"
                        "    if fail = 1 then Result := 10 div n else Result := 0\r\n"
                        "  end else Result := Down(n - 1, fail) + k\r\n"
                        "end;\r\n"
                        "function Outer(n, levels: Integer): String;\r\n"
                        "var mine: Integer;\r\n"
                        "begin\r\n"
                        "  mine := n * 3;\r\n"
                        "  if levels > 0 then Result := Outer(n + 1, levels - 1) + ',' + IntToStr(mine)\r\n"
                        "  else try Result := IntToStr(Down(n, 1))\r\n"
                        "  except Result := ExceptionClassName + ' ' + ExceptionMessage + ' ' + IntToStr(mine) end\r\n"
                        "end;\r\n"
                        "begin r := Outer(40, 2) + ';' + IntToStr(Down(40, 0)) + ';' + Outer(3, 0) end."))
        << script.GetErrorMsg() << " at " << script.GetErrorPos();
    script.Execute();
    // Outer(40, 2) reaches n = 42, where the handler prints its own mine, 126; the two levels
    // above add 123 and 120. Down(40, 0) is 40 * 41 / 2 = 820, and Outer(3, 0) has the single mine
    // 9.
    EXPECT_EQ(Value("r"), "EDivByZero Division by zero 126,123,120;820;EDivByZero Division by zero 9");

    // Three hundred levels deep without an error: 300 * 301 / 2 = 45150.
    EXPECT_EQ(VarToStr(script.CallFunction("Down", VarArrayOf({ I(300), I(0) }))), "45150");
    try {
        script.CallFunction("Down", VarArrayOf({ I(300), I(1) }));
        ADD_FAILURE() << "the division by zero did not reach the host";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionClassName(e), "EDivByZero");
        EXPECT_EQ(e.Message(), "Division by zero");
    }
    // The call before left 300 levels through an exception. The sum 4 + 3 + 2 + 1 = 10 shows that
    // no local value or stack entry of it was left behind.
    EXPECT_EQ(VarToStr(script.CallFunction("Down", VarArrayOf({ I(4), I(0) }))), "10");
    // The inner level has n = 2 and mine 6, the outer n = 1 and mine 3.
    EXPECT_EQ(VarToStr(script.CallFunction("Outer", VarArrayOf({ I(1), I(1) }))), "EDivByZero Division by zero 6,3");
}

namespace {

struct TProgram {
    const char* Language;
    // The source of the unit that the program refers to as Tools.
    const char* Unit;
    const char* Text;
};

// One program per language: a used unit, a procedure, a loop, the system
// functions on Cyrillic text and, where the language has one, a try.
const std::vector<TProgram> kPrograms = {
    { "PascalScript", "function Twice(x: Integer): Integer; begin Result := x * 2 end;\r\nbegin end.",
      "uses 'Tools';\r\nvar log: String; i: Integer;\r\n"
      "procedure Note(s: String); begin log := log + s + ';' end;\r\n"
      "begin\r\n  for i := 1 to 3 do Note(IntToStr(Twice(i)));\r\n"
      "  try StrToInt('x') except Note(ExceptionClassName) end;\r\n"
      "  Note(Copy('Привет', 2, 3))\r\nend." },
    { "C++Script", "int Twice(int x) { return x * 2; }\r\n{}",
      "#include \"Tools\"\r\nString log; int i;\r\n"
      "void Note(String s) { log = log + s + \";\"; }\r\n"
      "{\r\n  for (i = 1; i <= 3; i++) Note(IntToStr(Twice(i)));\r\n"
      "  try { StrToInt(\"x\"); } except { Note(ExceptionClassName); }\r\n"
      "  Note(Copy(\"Привет\", 2, 3));\r\n}" },
    { "JScript", "function Twice(x) { return x * 2; }",
      "import \"Tools\"\r\nlog = \"\";\r\n"
      "function Note(s) { log = log + s + \";\"; }\r\n"
      "for (i = 1; i <= 3; i++) Note(IntToStr(Twice(i)));\r\n"
      "try { StrToInt(\"x\"); } except { Note(ExceptionClassName); }\r\n"
      "Note(Copy(\"Привет\", 2, 3));" },
    { "BasicScript", "Function Twice(x)\r\n  Return x * 2\r\nEnd Function",
      "Imports \"Tools\"\r\nlog = \"\"\r\n"
      "Sub Note(s)\r\n  log = log + s + \";\"\r\nEnd Sub\r\n"
      "For i = 1 To 3\r\n  Note(IntToStr(Twice(i)))\r\nNext\r\n"
      "Note(\"EConvertError\")\r\nNote(Copy(\"Привет\", 2, 3))" },
};

// Replaces the last occurrence only, and returns the text unchanged when there is none. In
// intermediate code this reaches the last use of a name and leaves its declaration alone.
std::string ReplaceLast(std::string text, const std::string& what, const std::string& by)
{
    size_t at = text.rfind(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), by);
    return text;
}

} // namespace

TEST_F(ScriptObject, IntermediateCodeSetOnANewScriptRunsTheSame)
{
    for (const TProgram& p : kPrograms) {
        SCOPED_TRACE(p.Language);
        script.Clear();
        std::string unit = p.Unit;
        // Holds unit by reference, so the handler is good for this pass only and is set again in
        // each one.
        script.OnGetUnit = [&unit](TvsScript&, const std::string&, std::string& text) { text = unit; };
        script.SetSyntaxType(p.Language);
        script.GetLines().SetText(p.Text);
        TMemoryStream code;
        ASSERT_TRUE(script.GetILCode(code)) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        // Nothing was built: the script has no program yet.
        EXPECT_EQ(script.FindLocal("Note"), nullptr);
        ASSERT_TRUE(script.Run()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        // Twice gives 2, 4 and 6, then comes the class of the failed conversion, then three
        // characters of the word from the second on. The BasicScript program writes the class name
        // itself, so the four languages share one expected text.
        EXPECT_EQ(Value("log"), "2;4;6;EConvertError;рив;");

        // The copy needs neither the text nor the unit.
        TvsScript copy(nullptr);
        // The code refers to system functions by name, so the modules must be in place before it
        // is loaded.
        copy.AddRTTI();
        copy.SetSyntaxType(p.Language);
        // Writing left the stream at its end, so it goes back to the start before it is read.
        code.SetPosition(0);
        ASSERT_TRUE(copy.SetILCode(code)) << copy.GetErrorMsg() << " at " << copy.GetErrorPos();
        copy.Execute();
        EXPECT_EQ(VarToStr(copy.GetVariables("log")), Value("log"));
        // Twice comes from the unit, so this shows that the unit's code travelled inside the
        // program's.
        EXPECT_EQ(VarToStr(copy.CallFunction("Twice", VarArrayOf({ I(21) }))), "42");
    }
}

TEST_F(ScriptObject, IntermediateCodeThatDoesNotBuildIsRefused)
{
    // Text that does not compile gives no code.
    script.GetLines().SetText("begin x := end.");
    TMemoryStream none;
    EXPECT_FALSE(script.GetILCode(none));
    EXPECT_FALSE(script.GetErrorMsg().empty());
    // A refused compile writes nothing, not even a beginning.
    EXPECT_EQ(none.GetSize(), 0);

    script.GetLines().SetText("var r: Integer; begin r := 1 + 2 end.");
    TMemoryStream good;
    ASSERT_TRUE(script.GetILCode(good));
    std::string code = good.Bytes();
    // Guards the last case below: if the code did not hold this operator, ReplaceLast would change
    // nothing and the case would load good code.
    ASSERT_NE(code.find("text=\"+\""), std::string::npos);
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Message;
    };
    // The cases get further one by one: bytes that are no complete XML, XML without a program, a
    // program with an incomplete statement, and whole programs with one name or operator
    // exchanged.
    const std::vector<TCase> cases = {
        { "Empty", "", "Invalid intermediate code" },
        { "NoXML", "begin end.", "Invalid intermediate code" },
        { "CutShort", code.substr(0, code.size() / 2), "Invalid intermediate code" },
        { "NoProgram", "<?xml version=\"1.0\"?><report/>", "Invalid intermediate code: the document holds no program" },
        { "IncompleteStatement", "<?xml version=\"1.0\"?><program><assignstmt pos=\"1:1\"/></program>",
          "Invalid intermediate code: 'assignstmt' is incomplete" },
        { "UndeclaredName", ReplaceLast(code, "\"r\"", "\"q\""), "Undeclared identifier: 'q'" },
        // The blank operator is the one an expression's root holds.
        { "RootOperatorInside", ReplaceLast(code, "text=\"+\"", "text=\" \""), "Unknown operator ' '" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvsScript copy(nullptr);
        copy.AddRTTI();
        TMemoryStream stream;
        stream.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
        stream.SetPosition(0);
        EXPECT_FALSE(copy.SetILCode(stream));
        // rfind with position 0 tests that the message starts with the expected text, so more
        // detail may follow it.
        EXPECT_EQ(copy.GetErrorMsg().rfind(c.Message, 0), 0u) << copy.GetErrorMsg();
        // A refused load leaves nothing that could be run.
        EXPECT_THROW(copy.Execute(), EvsScriptError);
    }
}

// Code the XML reader refuses says how far it got: the bytes up to and
// including the end tag that does not match.
TEST_F(ScriptObject, RefusedIntermediateCodeTellsTheByteWhereReadingStopped)
{
    const std::string bytes = "<?xml version=\"1.0\"?><program></b>";
    TvsScript copy(nullptr);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    EXPECT_FALSE(copy.SetILCode(stream));
    // The declaration takes 21 bytes, the program tag 9 and the wrong end tag 4, which makes 34.
    EXPECT_EQ(copy.GetErrorMsg(), "Invalid intermediate code: Invalid file format at byte 34");
}

TEST_F(ScriptObject, UnitCodeFromTheHostReplacesTheCodeHeldInTheProgram)
{
    // A separate script turns the unit into code whose Fresh returns 42, where the source handed
    // out below returns 1. The result then tells which of the two was used.
    TvsScript unit(nullptr);
    unit.GetLines().SetText("function Fresh: Integer; begin Result := 42 end;\r\nbegin end.");
    TMemoryStream unitCode;
    ASSERT_TRUE(unit.GetILCode(unitCode));
    std::vector<std::string> asked;
    // Supplies source for whichever unit is asked for: one function, named like the unit, that
    // returns 1.
    script.OnGetUnit = [](TvsScript&, const std::string& name, std::string& text) {
        text = "function " + name + ": Integer; begin Result := 1 end;\r\nbegin end.";
    };
    // Code is given for Fresh alone. For Old the text stays empty, and the unit compiled from
    // source is kept.
    script.OnGetILUnit = [&](TvsScript&, const std::string& name, std::string& code) {
        asked.push_back(name);
        if (name == "Fresh")
            code = unitCode.Bytes();
    };
    ASSERT_TRUE(Compile("PascalScript", "uses 'Fresh', 'Old';\r\nvar r: Integer; begin r := Fresh * 100 + Old end."))
        << script.GetErrorMsg();
    script.Execute();
    // The units are asked for in the reverse of their order in the uses clause.
    EXPECT_EQ(asked, (std::vector<std::string> { "Old", "Fresh" }));
    // 42 * 100 + 1: Fresh came from the host's code and Old from source. From source alone it
    // would be 101.
    EXPECT_EQ(Value("r"), "4201");

    script.Clear();
    script.OnGetILUnit = [](TvsScript&, const std::string&, std::string& code) { code = "<program"; };
    EXPECT_FALSE(Compile("PascalScript", "uses 'Broken';\r\nbegin end."));
    // The cut-off code fails the compile, and the message names the unit it came from.
    EXPECT_EQ(script.GetErrorMsg().rfind("Invalid intermediate code of unit 'Broken'", 0), 0u) << script.GetErrorMsg();
}

TEST_F(ScriptObject, TheLineMapKnowsTheExecutableLinesOfEachUnit)
{
    script.OnGetUnit = [](TvsScript&, const std::string&, std::string& text) {
        text = "procedure Helper;\r\nbegin\r\n  ShowMessage(1)\r\nend;\r\nbegin end.";
    };
    ASSERT_TRUE(Compile("PascalScript",
                        "uses 'Tools';\r\n"         // 1
                        "var a: Integer = 5;\r\n"    // 2: runs as an assignment
                        "    b: Integer;\r\n"        // 3
                        "procedure P;\r\n"           // 4
                        "begin\r\n"                  // 5
                        "  b := 1\r\n"               // 6
                        "end;\r\n"                   // 7
                        "begin\r\n"                  // 8
                        "  P;\r\n"                   // 9
                        "\r\n"                       // 10
                        "  if a > 1 then\r\n"        // 11
                        "    a := 2\r\n"             // 12
                        "end."))
        << script.GetErrorMsg();
    std::vector<int> lines;
    // Asks about each of the 13 lines of the main text; an empty unit name means the script
    // itself.
    for (int line = 1; line <= 13; ++line)
        if (script.IsExecutableLine(line, ""))
            lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<int> { 2, 6, 9, 11, 12 }));
    EXPECT_TRUE(script.IsExecutableLine(3, "Tools"));
    // Unit names are compared without regard to case.
    EXPECT_TRUE(script.IsExecutableLine(3, "TOOLS"));
    EXPECT_FALSE(script.IsExecutableLine(1, "Tools"));
    EXPECT_FALSE(script.IsExecutableLine(3, "Unknown"));
    EXPECT_FALSE(script.IsExecutableLine(9, "Unknown"));

    script.ClearItems(0);
    // The line map goes with the program.
    EXPECT_FALSE(script.IsExecutableLine(9, ""));
}

TEST_F(ScriptObject, TheOutermostLineHookSeesProceduresWithTheirOwnScript)
{
    struct TLine {
        TvsScript* Sender;
        std::string Position;
        // Compares both fields, which lets whole lists of lines be compared below.
        bool operator==(const TLine&) const = default;
    };
    std::vector<TLine> lines;
    // Set on the outer script alone, yet it also hears of lines inside procedures. The sender then
    // is the procedure's own script.
    script.OnRunLine = [&](TvsScript& sender, const std::string& unitName, const std::string& pos) {
        EXPECT_EQ(unitName, "");
        lines.push_back({ &sender, pos });
    };
    ASSERT_TRUE(Compile("PascalScript",
                        "var r: Integer;\r\n"
                        "procedure P;\r\nbegin\r\n  r := r + 1\r\nend;\r\n"
                        "begin\r\n  P;\r\n  r := r * 10\r\nend."))
        << script.GetErrorMsg();
    script.Execute();
    // FindLocal gives a general symbol; P is declared as a procedure in the text above, so the
    // cast fits. The inner script is needed to recognise the sender.
    TvsScript* local = &static_cast<TvsProcVariable*>(script.FindLocal("P"))->GetLocalScript();
    EXPECT_EQ(lines, (std::vector<TLine> { { &script, "7:3" }, { local, "4:3" }, { &script, "8:3" } }));
    EXPECT_EQ(Value("r"), "10");
    // Evaluating reports no lines.
    lines.clear();
    EXPECT_EQ(VarToStr(script.Evaluate("r + 1")), "11");
    EXPECT_TRUE(lines.empty());
    // The hook is still set after the evaluation, although it was not called during it.
    EXPECT_TRUE(static_cast<bool>(script.OnRunLine));
}

TEST_F(ScriptObject, TerminateFromAHostEventEndsTheLoopTheProcedureAndTheMainBlock)
{
    int calls = 0;
    // The method reads this variable by reference, so the test can move the stop for the second
    // run.
    int stopAt = 3;
    script.AddMethod("procedure Tick", [&](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
        if (++calls == stopAt)
            script.Terminate();
        return Null();
    });
    ASSERT_TRUE(Compile("PascalScript",
                        "var i, after: Integer;\r\n"
                        "procedure Spin;\r\nbegin\r\n  while True do begin Tick; i := i + 1 end;\r\n  after := 1\r\nend;\r\n"
                        "begin i := 0; after := 0; Spin; after := 2 end."))
        << script.GetErrorMsg();
    script.Execute();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Value("i"), "2");
    // Still 0: the stop skipped both the statement after the loop in Spin and the one after the
    // call in the main block.
    EXPECT_EQ(Value("after"), "0");
    // The next run starts with the flags cleared.
    EXPECT_FALSE(script.GetTerminated());
    EXPECT_FALSE(script.GetExitFlag());
    stopAt = 5;
    script.Execute();
    EXPECT_EQ(calls, 5);
    // calls goes on from 3 while the main block sets i back to 0. Call 4 completes a pass and call
    // 5 stops the script, so i is 1.
    EXPECT_EQ(Value("i"), "1");
}

namespace {

// Loops that never end by themselves, most with nothing in their body, in
// each language.
struct TEndlessLoop {
    const char* Language;
    const char* Text;
};

// The list is built at the first call and shared by the two tests that go through it.
const std::vector<TEndlessLoop>& EndlessLoops()
{
    // Empty bodies matter, because such a loop has no statement at which a stop could be noticed,
    // only its own step. Counting to 2147483647, the largest 32-bit number, takes long enough to
    // pass for endless, and a Step of 0 never moves x past 1.
    static const std::vector<TEndlessLoop> loops = {
        { "PascalScript", "begin while True do ; end." },
        { "PascalScript", "begin while True do begin end end." },
        { "PascalScript", "begin repeat until False end." },
        { "PascalScript", "var i: Integer; begin for i := 1 to 2147483647 do ; end." },
        { "PascalScript", "var i: Integer; begin for i := 2147483647 downto 1 do begin end end." },
        { "PascalScript", "begin while True do continue end." },
        { "PascalScript", "procedure Nop; begin end; begin while True do Nop end." },
        { "C++Script", "{ while (true); }" },
        { "C++Script", "{ while (true) {} }" },
        { "C++Script", "{ do ; while (true); }" },
        { "C++Script", "{ for (; true; ); }" },
        { "C++Script", "int i; { for (i = 0; true; i++) {} }" },
        { "JScript", "while (true) {}" },
        { "JScript", "do {} while (true);" },
        { "JScript", "for (; true; ) {}" },
        { "BasicScript", "While True\r\nWend" },
        { "BasicScript", "Do\r\nLoop Until False" },
        { "BasicScript", "Do\r\nLoop While True" },
        { "BasicScript", "For i = 1 To 2147483647\r\nNext" },
        { "BasicScript", "For x = 0 To 1 Step 0\r\nNext" },
    };
    return loops;
}

using TClock = std::chrono::steady_clock;

} // namespace

TEST_F(ScriptObject, EveryEndlessLoopStopsSoonAfterTerminateFromTheLineHook)
{
    constexpr int stopAt = 50;
    for (const TEndlessLoop& loop : EndlessLoops()) {
        SCOPED_TRACE(std::string(loop.Language) + ": " + loop.Text);
        script.Clear();
        ASSERT_TRUE(Compile(loop.Language, loop.Text)) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        int lines = 0;
        TClock::time_point stopped;
        script.OnRunLine = [&](TvsScript& sender, const std::string&, const std::string&) {
            // The first 49 reports show that the loop goes round; the stop comes at the 50th, with
            // the time taken just before it.
            if (++lines == stopAt) {
                stopped = TClock::now();
                sender.Terminate();
            }
        };
        script.Execute();
        const auto took = TClock::now() - stopped;
        // The hook refers to variables of this pass, so it is taken off before they go.
        script.OnRunLine = nullptr;
        // The hook is called at every step, and nothing runs after the stop.
        EXPECT_EQ(lines, stopAt);
        // Measured from the stop to the return of Execute.
        EXPECT_LT(took, std::chrono::milliseconds(100));
        // The run clears its own stop when it ends, so the next loop starts afresh.
        EXPECT_FALSE(script.GetTerminated());
    }
}

TEST_F(ScriptObject, EveryEndlessLoopStopsSoonAfterTerminateFromAnotherThread)
{
    for (const TEndlessLoop& loop : EndlessLoops()) {
        SCOPED_TRACE(std::string(loop.Language) + ": " + loop.Text);
        script.Clear();
        ASSERT_TRUE(Compile(loop.Language, loop.Text)) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        // The first line the loop reports tells the other thread it runs.
        std::promise<void> running;
        bool told = false;
        script.OnRunLine = [&](TvsScript&, const std::string&, const std::string&) {
            // A promise can be fulfilled once; a second set_value would throw, and the hook is
            // called again and again.
            if (!told) {
                told = true;
                running.set_value();
            }
        };
        // Written by the other thread and read by this one, hence atomic. It holds the clock's
        // plain count, which is turned back into a time point below.
        std::atomic<TClock::rep> stoppedAt { 0 };
        std::thread stopper([&] {
            running.get_future().wait();
            // Taken before Terminate, so the measured time includes the call itself.
            stoppedAt = TClock::now().time_since_epoch().count();
            script.Terminate();
        });
        script.Execute();
        const TClock::time_point ended = TClock::now();
        // The thread uses the promise and the time of this pass, so it has to finish before they
        // are destroyed.
        stopper.join();
        script.OnRunLine = nullptr;
        EXPECT_LT(ended - TClock::time_point(TClock::duration(stoppedAt.load())), std::chrono::milliseconds(100));
    }
}

TEST_F(ScriptObject, AStopReachesTheProceduresAndEndsWithTheRunItWasMadeIn)
{
    // A loop inside a procedure called from a loop: the stop made on the
    // main script ends both.
    ASSERT_TRUE(Compile("PascalScript",
                        "var n: Integer;\r\n"
                        "procedure Spin; begin n := n + 1; while True do ; end;\r\n"
                        "procedure SetN(x: Integer); begin n := x end;\r\n"
                        "begin n := 0; while True do Spin end."))
        << script.GetErrorMsg();
    // Spin's own script is the sender of the lines inside it, which tells them from lines of the
    // main block.
    TvsScript* local = &static_cast<TvsProcVariable*>(script.FindLocal("Spin"))->GetLocalScript();
    int lines = 0;
    script.OnRunLine = [&](TvsScript& sender, const std::string&, const std::string&) {
        // Waits for ten lines from inside Spin, so its inner loop is going round, then stops the
        // main script and not Spin's.
        if (&sender == local && ++lines == 10)
            script.Terminate();
    };
    script.Execute();
    // Spin adds 1 on entry, so 1 shows that the main loop did not call it a second time.
    EXPECT_EQ(Value("n"), "1");
    // A stop asked while nothing runs is dropped by the next run.
    script.OnRunLine = nullptr;
    script.Terminate();
    script.CallFunction("SetN", VarArrayOf({ I(7) }));
    EXPECT_EQ(Value("n"), "7");
    // Asked during a call, it ends that call only.
    script.OnRunLine = [&](TvsScript&, const std::string&, const std::string&) { script.Terminate(); };
    script.CallFunction("SetN", VarArrayOf({ I(8) }));
    // The hook stops the call at the line it reports, before n := x is carried out, so the 7 of
    // the call before stays.
    EXPECT_EQ(Value("n"), "7");
    script.OnRunLine = nullptr;
    script.CallFunction("SetN", VarArrayOf({ I(9) }));
    EXPECT_EQ(Value("n"), "9");
    // No stop is left waiting on this thread for a later run.
    EXPECT_FALSE(vsStopPending());
}

TEST_F(ScriptObject, AppendingToTextKeepsTheTextWhateverTheVariablesType)
{
    // Appends of a constant, of another variable and of the variable itself,
    // then a number added to the text.
    struct TCase {
        const char* Language;
        const char* Text;
    };
    const std::vector<TCase> cases = {
        { "PascalScript", "var s: String; t: String; i: Integer;\r\n"
                          "begin s := ''; t := 'ab'; for i := 1 to 3 do s := s + 'x';\r\n"
                          "  s := s + t; s := s + s; r := s end." },
        { "PascalScript", "var s: Variant; t: Variant; i: Integer;\r\n"
                          "begin s := ''; t := 'ab'; for i := 1 to 3 do s := s + 'x';\r\n"
                          "  s := s + t; s := s + s; r := s end." },
        { "C++Script", "Variant s, t; int i;\r\n"
                       "{ s = \"\"; t = \"ab\"; for (i = 1; i <= 3; i++) s = s + \"x\"; s += t; s = s + s; r = s; }" },
        { "JScript", "var s = \"\", t = \"ab\";\r\nfor (var i = 1; i <= 3; i++) s = s + \"x\";\r\n"
                     "s = s + t; s = s + s; r = s;" },
        { "BasicScript", "s = \"\"\r\nt = \"ab\"\r\nFor i = 1 To 3\r\n  s = s + \"x\"\r\nNext\r\n"
                         "s = s + t\r\ns = s + s\r\nr = s" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + ": " + c.Text);
        script.Clear();
        // The host declares r because the case texts assign it without declaring it. It is added
        // after Clear, which would take it out.
        script.AddVariable("r", "Variant", Null());
        ASSERT_TRUE(Compile(c.Language, c.Text)) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        script.Execute();
        // Three x and ab make xxxab, and adding the text to itself doubles it. A text grown in
        // place while it is also the right-hand side would give something else.
        EXPECT_EQ(Value("r"), "xxxabxxxab");
    }
}

TEST_F(ScriptObject, NoOperationMakesATextAboveTheLimitOfSetLength)
{
    // v and s hold exactly the limit, 2^26 characters, made by doubling;
    // each step would go one character (or the whole text) beyond it, and
    // the error it raises is caught and noted.
    struct TCase {
        // The statement to try, then the operation and the length its error has to name.
        const char* Step;
        const char* Operation;
        const char* Length;
    };
    const std::vector<TCase> cases = {
        { "s := s + 'x'", "Concatenation", "67108865" },
        { "s := 'x' + s", "Concatenation", "67108865" },
        { "s := s + s", "Concatenation", "134217728" },
        { "v := v + 'x'", "Concatenation", "67108865" },
        { "v := v + v", "Concatenation", "134217728" },
        { "Insert('x', s, 1)", "Insert", "67108865" },
        { "SetLength(s, 67108865)", "SetLength", "67108865" },
        { "t := Format('%s%s', [s, 'x'])", "Format", "67108865" },
    };
    // One character doubled 26 times gives 2^26 = 67108864, exactly the limit, and s takes the
    // same text. Note writes down the error being handled.
    std::string text = "var s, t, log: String; v: Variant; i: Integer;\r\n"
                       "procedure Note; begin log := log + ExceptionClassName + ' ' + ExceptionMessage + '|' end;\r\n"
                       "begin v := 'x'; for i := 1 to 26 do v := v + v; s := v;\r\n";
    std::string expected;
    for (const TCase& c : cases) {
        // Each step has a try of its own, and none is written if it raised nothing. The expected
        // text grows in the same order as the script.
        text += std::string("  try ") + c.Step + "; log := log + 'none|' except Note end;\r\n";
        expected += std::string("ERangeError ") + c.Operation + ": the length " + c.Length +
                    " is above the limit of 67108864 characters|";
    }
    text += "end.";
    ASSERT_TRUE(Compile("PascalScript", text)) << script.GetErrorMsg();
    script.Execute();
    // The lengths also show that a refused step leaves s and v as they were: the next one again
    // starts from 67108864, giving 67108865 for one more character and 134217728 for a doubling.
    EXPECT_EQ(Value("log"), expected);
}
