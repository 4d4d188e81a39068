/*
 * Compiles and runs small programs in four script languages and compares the variables they leave,
 * or the message and position of a fault, with expected text. The fixture keeps one parent script
 * with types, functions and classes, and puts an empty child script under it for each program. Run
 * takes source text through the grammar, the builder and execution, and ExpectResults repeats that
 * over a table of cases. Later tests skip the source text: they drive an automation member, a
 * hand-built statement tree and the builder's name lookup directly.
 */
#include "report/script/front/il_parser.h"
#include "report/script/front/program_builder.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/ole_helper.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/statements.h"

#include "script_program.h"

#include "platform/core/component.h"
#include "platform/core/exception.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant_object.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Host classes the programs below reach through with blocks and members.
class TBuildBox : public TComponent {
public:
    using TComponent::TComponent;
    int Width { 0 };
};

class TBuildPanel : public TBuildBox {
public:
    using TBuildBox::TBuildBox;
    std::string Title;
};

namespace {

using script_program::AddBasicTypes;

// Outcome of one Run. Ok speaks of compiling only: a program that compiles and then throws has Ok
// true and its message in RunError, so a test of a clean run has to check both.
struct TRun {
    bool Ok { false };
    std::string Message;
    std::string Position;
    std::string Unit;
    std::string RunError;
};

// A script whose parent holds what the system module registers: the types,
// True and False, the string and array helpers, a few functions and two
// classes. Units come from a table.
struct TCase;

class ProgramBuilder : public ::testing::Test {
protected:
    ProgramBuilder()
    {
        // The types go in first, because the constants, properties and function headers below
        // refer to them by name.
        AddBasicTypes(system);
        system.AddConst("True", "Boolean", TVariant(true));
        system.AddConst("False", "Boolean", TVariant(false));
        system.Add("__StringHelper", std::make_unique<TvsStringHelper>());
        system.Add("__ArrayHelper", std::make_unique<TvsArrayHelper>("__ArrayHelper", -1, TvsVarType::fvtVariant, ""));
        system.AddMethod("function IntToStr(i: Integer): String",
                         [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
                             return TVariant(std::to_string(caller.GetVParam(0).AsInt64()));
                         });
        TvsMethodHelper* source = system.AddMethod(
            "function Source(x: Variant): String",
            [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) { return caller.GetVParam(0); });
        // As a macro, the function receives its argument as source text instead of its value:
        // Source(1 +  2) returns "1 +  2" with both spaces, not 3.
        source->SetIsMacro(true);
        TvsClassVariable* object = system.AddClass(TClassRef::Of<TObject>(), "");
        // Deletes the object itself, so a script must not use the instance afterwards. Nothing
        // else in the fixture deletes what scripts create. The count lets a test see that the
        // handler ran; the 0 returned is only there because every handler returns a TVariant.
        object->AddMethod("procedure Free", [this](TObject* instance, const TClassRef&, const std::string&, TvsMethodHelper&) {
            ++freed;
            delete instance;
            return TVariant(int32_t { 0 });
        });
        // Naming TObject as the ancestor is what lets scripts call Free on a box; the panel below
        // in turn gets Width from TBuildBox.
        TvsClassVariable* box = system.AddClass(TClassRef::Of<TBuildBox>(), "TObject");
        box->AddProperty(
            "Width", "Integer", [](TObject* instance, const TClassRef&, const std::string&) {
                return TVariant(int32_t { static_cast<TBuildBox*>(instance)->Width });
            },
            [](TObject* instance, const TClassRef&, const std::string&, const TVariant& value) {
                static_cast<TBuildBox*>(instance)->Width = static_cast<int>(value.AsInt64());
            });
        box->AddConstructor("constructor Create", [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) {
            return VarFromObject(new TBuildBox(nullptr));
        });
        TvsClassVariable* panel = system.AddClass(TClassRef::Of<TBuildPanel>(), "TBuildBox");
        panel->AddProperty(
            "Title", "String", [](TObject* instance, const TClassRef&, const std::string&) {
                return TVariant(static_cast<TBuildPanel*>(instance)->Title);
            },
            [](TObject* instance, const TClassRef&, const std::string&, const TVariant& value) {
                static_cast<TBuildPanel*>(instance)->Title = VarToStr(value);
            });
        // Gives every test a usable child script from the start, so a test with a single program
        // can call Run at once.
        Fresh();
    }

    // A new empty script under the system one.
    void Fresh()
    {
        // Replacing the holder destroys the previous script, so pointers taken from it become
        // invalid. The parent script, the unit table and the freed count are kept.
        holder = std::make_unique<TvsScript>(nullptr);
        holder->SetParent(&system);
        // A unit that is not in the table yields empty text instead of an error. The lookup is by
        // exact spelling, so a test must store the unit under the same name its uses clause gives.
        holder->OnGetUnit = [this](TvsScript&, const std::string& name, std::string& text) {
            auto at = units.find(name);
            text = at == units.end() ? std::string() : at->second;
        };
    }

    // Works in three steps, each needing the one before: MakeILScript turns the text into the
    // intermediate form by the chosen grammar, ParseILScript builds the program in holder from it,
    // and Execute runs it. The first step that fails ends the run.
    TRun Run(const std::string& language, const std::string& text)
    {
        TvsILParser parser(*holder);
        parser.SelectLanguage(language);
        TRun r;
        if (!parser.MakeILScript(text)) {
            // The prefix keeps a grammar error apart from a builder error, so a case that expects
            // a builder message cannot pass on text that failed to parse.
            r.Message = "syntax: " + holder->GetErrorMsg();
            r.Position = holder->GetErrorPos();
            return r;
        }
        r.Ok = parser.ParseILScript();
        r.Message = holder->GetErrorMsg();
        r.Position = holder->GetErrorPos();
        r.Unit = holder->GetErrorUnit();
        if (r.Ok) {
            // Execution errors are kept as data, so a test can expect them; Ok stays true. An
            // exception of a type not derived from Exception still leaves Run.
            try {
                holder->Execute();
            } catch (const Exception& e) {
                r.RunError = e.Message();
            }
        }
        return r;
    }

    // Reads from the current holder, so it must come after the Run in question and before the next
    // Fresh. Values are compared as text: an Integer 6 and the string "6" look alike here, and a
    // null Variant gives an empty string.
    std::string Value(const std::string& name) { return VarToStr(holder->GetVariables(name)); }

    // Runs each program in a fresh script: it compiles, runs without an
    // error and leaves the expected value in r.
    void ExpectResults(const std::vector<TCase>& cases);

    // Declared before holder so that it is destroyed after it: the child script points to this one
    // as its parent.
    TvsScript system { nullptr };
    std::unique_ptr<TvsScript> holder;
    std::map<std::string, std::string> units;
    int freed { 0 };
};

// The last digits of 0, 1, ..., n, one after the other.
std::string LastDigits(int n)
{
    // For n = 12 this gives "0123456789012". The deep recursion case needs this rising order
    // because its innermost level, n = 0, is the first to append its digit.
    std::string digits;
    for (int i = 0; i <= n; ++i)
        digits += static_cast<char>('0' + i % 10);
    return digits;
}

// Shared by the tables below. It is declared ahead of the fixture because ExpectResults names it
// in its signature, and defined only here, before the first use that needs its members.
struct TCase {
    const char* Name;
    const char* Language;
    std::string Text;
    std::string Expected; // the value of r after the run
};

void ProgramBuilder::ExpectResults(const std::vector<TCase>& cases)
{
    for (const TCase& c : cases) {
        // Adds the case name to each failure in this pass. The checks are non-fatal, so one bad
        // case does not hide the ones after it.
        SCOPED_TRACE(c.Name);
        // Without a new script, a variable or function of the previous case would still be
        // declared and could clash or leave an old r behind.
        Fresh();
        TRun r = Run(c.Language, c.Text);
        EXPECT_TRUE(r.Ok) << r.Message << " at " << r.Position;
        EXPECT_EQ(r.RunError, "");
        EXPECT_EQ(Value("r"), c.Expected);
    }
}

TEST_F(ProgramBuilder, ProgramsRunToTheirResults)
{
    // Some results, traced. CaseStatement: 1, 3 and 4 add 1 each, 6 adds 10, and 2 and 5 fall to
    // else for 200, together 213. InitialisedLocalEachCall: i starts at 5 in both calls, so 6 + 6
    // = 12. CompoundAssignments: 15, 12, 24, 6. RepeatAndWhile: 3, then 6 and 12.
    // NestedWithInnermostFirst: both objects have Width, so the inner p takes 2 while b keeps 1,
    // giving "12T".
    const std::vector<TCase> cases = {
        { "CallBeforeDeclaration", "JScript", "r = F(2);\r\nfunction F(x) { return x * 3; }", "6" },
        { "PascalCallsForward", "PascalScript",
          "var r: Integer;\r\nprocedure A; begin B end;\r\nprocedure B; begin r := 9 end;\r\nbegin A end.", "9" },
        { "InitialisedLocalEachCall", "PascalScript",
          "var r: Integer;\r\nprocedure P;\r\nvar i: Integer = 5;\r\nbegin i := i + 1; r := r + i end;\r\n"
          "begin r := 0; P; P end.", "12" },
        { "ArrayCountGivesZeroBased", "PascalScript",
          "var a: array[10] of Integer; r: Integer;\r\nbegin a[0] := 1; a[9] := 7; r := a[0] + a[9] end.", "8" },
        { "ArrayRangeBounds", "PascalScript",
          "var a: array[1..10] of Integer; r: Integer;\r\nbegin a[1] := 2; a[10] := 3; r := a[1] * a[10] end.", "6" },
        { "TwoDimensions", "C++Script", "int r, a[3][2];\r\n{ a[2][1] = 5; r = a[2][1] + 1; }", "6" },
        { "BasicUndeclaredIsGlobal", "BasicScript", "r = 5", "5" },
        { "JScriptUndeclaredIsGlobal", "JScript", "r = \"x\" + \"y\";", "xy" },
        { "BasicIfEmptyThen", "BasicScript", "r = 1\r\nIf r = 2 Then\r\nElse\r\n  r = 3\r\nEnd If", "3" },
        { "CppReturn", "C++Script", "int r;\r\nint F(int x) { return x + 1; r = 100; }\r\n{ r = F(4); }", "5" },
        { "VoidIsProcedure", "C++Script", "int r;\r\nvoid P() { r = 7; }\r\n{ P(); }", "7" },
        { "VarParameter", "PascalScript",
          "var r: Integer;\r\nprocedure Inc2(var x: Integer); begin x := x + 2 end;\r\nbegin r := 1; Inc2(r) end.", "3" },
        { "DefaultParameter", "PascalScript",
          "var r: Integer;\r\nfunction F(a: Integer; b: Integer = 10): Integer; begin Result := a + b end;\r\n"
          "begin r := F(1) + F(1, 1) end.", "13" },
        { "Recursion", "JScript", "function Fact(n) { if (n <= 1) return 1; return n * Fact(n - 1); }\r\nr = Fact(10);", "3628800" },
        { "ConstantFolded", "PascalScript", "const K = 2 * 21;\r\nvar r: Integer;\r\nbegin r := K end.", "42" },
        { "CaseStatement", "PascalScript",
          "var r, i: Integer;\r\nbegin r := 0; for i := 1 to 6 do case i of 1, 3..4: r := r + 1; 6: r := r + 10 else r := r + 100 end end.",
          "213" },
        { "CompoundAssignments", "JScript", "r = 10; r += 5; r -= 3; r *= 2; r /= 4;", "6" },
        { "StringCharacter", "PascalScript", "var s, r: String;\r\nbegin s := 'abc'; s[2] := 'X'; r := s + s[3] end.", "aXcc" },
        { "VariantArrayIndex", "JScript", "var a = [1, 2]; r = 0;", "0" },
        { "TryExcept", "PascalScript",
          "var r, z: Integer;\r\nbegin z := 0; try r := 1 div z except r := -1 end end.", "-1" },
        { "RepeatAndWhile", "PascalScript",
          "var r: Integer;\r\nbegin r := 0; repeat r := r + 1 until r >= 3; while r < 10 do r := r * 2 end.", "12" },
        { "AddressOf", "PascalScript", "var r: String;\r\nprocedure P; begin end;\r\nbegin r := @P end.", "P" },
        { "NewAndDelete", "C++Script", "int r;\r\n{ TBuildBox b = new TBuildBox; b.Width = 4; r = b.Width; delete b; }", "4" },
        { "WithBlock", "PascalScript",
          "var b: TBuildBox; r: Integer;\r\nbegin b := TBuildBox.Create; with b do Width := 11; r := b.Width; b.Free end.", "11" },
        { "NestedWithInnermostFirst", "PascalScript",
          "var b: TBuildBox; p: TBuildPanel; r: String;\r\n"
          "begin b := TBuildBox.Create; p := TBuildPanel.Create; b.Width := 1;\r\n"
          "  with b do with p do begin Width := 2; Title := 'T' end;\r\n"
          "  r := IntToStr(b.Width) + IntToStr(p.Width) + p.Title; b.Free; p.Free end.", "12T" },
        { "WithOnAVariant", "JScript", "var o = TBuildBox.Create;\r\nwith (o) Width = 3;\r\nr = o.Width; o.Free;", "3" },
        { "LateBoundMember", "JScript", "var o; o = TBuildBox.Create; o.Width = 8; r = o.Width; o.Free;", "8" },
        // Faults mended: a function declared in a nested block, also one named
        // like a system function; the three parts of a JScript for; Set.
        { "JScriptFunctionInsideIf", "JScript", "if (true) { function G() { return 4; } }\r\nr = G();", "4" },
        { "FunctionNamedLikeSystemOne", "JScript",
          "if (true) { function IntToStr(x) { return \"mine\"; } }\r\nr = IntToStr(1);", "mine" },
        { "JScriptForWithoutInitialPart", "JScript", "var i = 0; r = 0; for (; i < 3; i++) r += 2;", "6" },
        { "JScriptForTwoVariables", "JScript", "r = 0; for (var i = 0, j = 5; i < 3; i++) r += j;", "15" },
        { "JScriptForCallAsStep", "JScript", "function Step() { k++; }\r\nk = 0; r = 0; for (; k < 4; Step()) r++;", "4" },
        { "BasicSet", "BasicScript", "Dim r\r\nSet r = 5", "5" },
        { "MacroArgumentText", "PascalScript", "var r: String;\r\nbegin r := Source(1 +  2) end.", "1 +  2" },
    };
    ExpectResults(cases);
}

// Calls and loops: each level of a recursion keeps its own locals and
// parameters, by value and by reference, also when an exception leaves
// inner levels; loop steps, conditions and compound assignments give what
// the general operators give.
TEST_F(ProgramBuilder, CallsAndLoopsKeepTheirMeaning)
{
    // Some results, traced. ExceptionLeavesInnerLevels: F(0) throws, F(1) catches it and gives 100
    // + 1, then F(2) adds 2 and F(3) adds 3, which makes 106. DeepRecursion: twice the sum of 1 to
    // 200 is 40200, over 201 calls. The compound case reads r as 5 before F sets it to 100, so the
    // result is 6. StepBeyondInteger passes 2147483647 and must widen, not wrap.
    // BodyChangesTheCounter enters the body with i at 0, 3, 6 and 9.
    const std::vector<TCase> cases = {
        { "RecursionKeepsEachLevelsLocals", "PascalScript",
          "var r: String;\r\nfunction F(n: Integer): String;\r\nvar k: Integer; t: String;\r\n"
          "begin k := n * 10; t := 'L' + IntToStr(n);\r\n"
          "  if n > 0 then Result := F(n - 1) else Result := '';\r\n"
          "  Result := Result + t + IntToStr(k) + ';' end;\r\nbegin r := F(2) end.",
          "L00;L110;L220;" },
        { "JScriptRecursionKeepsEachLevelsLocals", "JScript",
          "function F(n) { var t = \"L\" + IntToStr(n); var s = \"\"; if (n > 0) s = F(n - 1); return s + t; }\r\n"
          "r = F(3);",
          "L0L1L2L3" },
        { "RecursionThroughAVarParameter", "PascalScript",
          "var r: Integer;\r\nprocedure Acc(n: Integer; var total: Integer);\r\n"
          "begin if n > 0 then begin total := total + n; Acc(n - 1, total) end end;\r\n"
          "begin r := 0; Acc(4, r) end.",
          "10" },
        // 200 levels, each with its own Integer and String locals, passing
        // two var parameters down: every level reads back its own locals
        // after the call, and the var parameters reach the caller's
        // variables with what the deepest level and each on the way back
        // did to them.
        { "DeepRecursionKeepsLocalsAndVarParameters", "PascalScript",
          "var r, s: String; c: Integer;\r\n"
          "function Depth(n: Integer; var count: Integer; var trail: String): Integer;\r\n"
          "var k: Integer; t: String;\r\n"
          "begin k := n * 2; t := IntToStr(n mod 10); count := count + 1;\r\n"
          "  if n > 0 then Result := Depth(n - 1, count, trail) + k else Result := 0;\r\n"
          "  trail := trail + t end;\r\n"
          "begin c := 0; s := ''; r := IntToStr(Depth(200, c, s)); r := r + ' ' + IntToStr(c) + ' ' + s end.",
          "40200 201 " + LastDigits(200) },
        { "ExceptionLeavesInnerLevels", "PascalScript",
          "var r: Integer;\r\nfunction F(n: Integer): Integer;\r\nvar k: Integer;\r\n"
          "begin k := n;\r\n"
          "  if n = 0 then Result := 1 div n\r\n"
          "  else begin try Result := F(n - 1) except Result := k * 100 end; Result := Result + k end end;\r\n"
          "begin r := F(3) end.",
          "106" },
        { "CompoundTakesTheTargetFromBeforeTheSource", "PascalScript",
          "var r: Integer;\r\nfunction F: Integer; begin r := 100; Result := 1 end;\r\n"
          "begin r := 5; r := r + F end.",
          "6" },
        { "TextAppendedToAString", "PascalScript",
          "var r: String; v: Variant;\r\nbegin r := 'a'; v := 'b'; r := r + v; r := r + 'c'; r := r + r end.",
          "abcabc" },
        { "TextAppendedToAVariant", "JScript", "var v = \"b\"; r = \"a\"; r += v; r = r + \"c\";", "abc" },
        { "StepBeyondInteger", "JScript", "r = 2147483646; r++; r++; r += 1;", "2147483649" },
        { "LoopOverFloats", "JScript", "var i = 0.5; r = 0; while (i < 3) { i = i + 1; r++; }", "3" },
        { "ConditionOnText", "PascalScript",
          "var r: Integer;\r\nbegin r := 0; if 'b' > 'a' then r := r + 1; if 'a' = 'a' then r := r + 2 end.", "3" },
        { "BodyChangesTheCounter", "JScript", "r = 0; for (var i = 0; i < 10; i++) { i += 2; r++; }", "4" },
    };
    ExpectResults(cases);
}

TEST_F(ProgramBuilder, OneProgramInFourLanguagesGivesOneResult)
{
    // The squares 1, 4, 9 and 16 give -1 + 4 - 1 + 16 = 18. Pascal declares exactly the indices 1
    // to 4; the others declare five elements counted from 0 and leave element 0 unused, so that
    // index 4 exists.
    const std::vector<TCase> cases = {
        { "Pascal", "PascalScript",
          "var a: array[1..4] of Integer; i, r: Integer;\r\n"
          "function Sq(x: Integer): Integer; begin Result := x * x end;\r\n"
          "begin r := 0; for i := 1 to 4 do a[i] := Sq(i);\r\n"
          "  for i := 1 to 4 do if a[i] mod 2 = 0 then r := r + a[i] else r := r - 1 end.",
          "18" },
        { "Cpp", "C++Script",
          "int a[5], i, r;\r\nint Sq(int x) { return x * x; }\r\n"
          "{ r = 0; for (i = 1; i <= 4; i++) a[i] = Sq(i);\r\n"
          "  for (i = 1; i <= 4; i++) if (a[i] % 2 == 0) r = r + a[i]; else r = r - 1; }",
          "18" },
        { "JScript", "JScript",
          "var a[5];\r\nfunction Sq(x) { return x * x; }\r\n"
          "r = 0; for (i = 1; i <= 4; i++) a[i] = Sq(i);\r\n"
          "for (i = 1; i <= 4; i++) if (a[i] % 2 == 0) r = r + a[i]; else r = r - 1;",
          "18" },
        { "Basic", "BasicScript",
          "Dim a[5]\r\nFunction Sq(x)\r\n  Return x * x\r\nEnd Function\r\nr = 0\r\n"
          "For i = 1 To 4\r\n  a[i] = Sq(i)\r\nNext\r\nFor i = 1 To 4\r\n"
          "  If a[i] Mod 2 = 0 Then\r\n    r = r + a[i]\r\n  Else\r\n    r = r - 1\r\n  End If\r\nNext",
          "18" },
    };
    ExpectResults(cases);
}

TEST_F(ProgramBuilder, FaultsAreReportedWithTheirPosition)
{
    struct TError {
        const char* Language;
        std::string Text;
        std::string Message;
        std::string Position;
    };
    // Positions are line:column, counted from 1. For a faulty name the column is the one just past
    // it: in "begin x := 1" the x stands in column 7 and 8 is reported. For a constant expression
    // or an array bound it is where the expression starts, as with 1:11 for "1 div 0" after "const
    // K = ".
    const std::vector<TError> cases = {
        { "PascalScript", "var a: Integer;\r\nvar a: String;\r\nbegin end.", "Identifier redeclared: 'a'", "2:6" },
        { "PascalScript", "var a: TNothing;\r\nbegin end.", "Unknown type: 'TNothing'", "1:16" },
        { "PascalScript", "var a: Integer;\r\nbegin a := 'x' end.", "Incompatible types: 'Integer', 'String'", "2:15" },
        { "PascalScript", "begin x := 1 end.", "Undeclared identifier: 'x'", "1:8" },
        { "C++Script", "{ x = 1; }", "Undeclared identifier: 'x'", "1:4" },
        { "C++Script", "int r;\r\n{ r = new r; }", "Class type required", "2:12" },
        { "C++Script", "int i;\r\n{ delete i; }", "Class type required", "2:11" },
        { "PascalScript", "var a: array[2] of Integer;\r\nbegin a.x := 1 end.", "Index required", "2:10" },
        { "PascalScript", "var s: String;\r\nbegin s.Length := 1 end.", "Strings doesn't have properties or methods", "2:15" },
        { "PascalScript", "var b: TBuildBox;\r\nbegin b[1] := 1 end.", "Class TBuildBox does not have a default property",
          "2:9" },
        { "PascalScript", "var i: Integer;\r\nbegin i[1] := 1 end.", "Array type required", "2:9" },
        { "PascalScript", "var r: String;\r\nbegin r := IntToStr end.", "Not enough actual parameters", "2:20" },
        { "PascalScript", "var r: String;\r\nbegin r := IntToStr(1, 2) end.", "Too many actual parameters", "2:20" },
        { "PascalScript", "const K = 1;\r\nbegin K := 2 end.", "Left side cannot be assigned to", "2:7" },
        { "PascalScript", "var s: String;\r\nbegin for s := 1 to 2 do end.", "For loop variable must be numeric variable", "2:12" },
        { "PascalScript", "var i: Integer;\r\nbegin for i := 'a' to 2 do end.", "Incompatible types: 'Integer', 'String'", "2:19" },
        { "PascalScript", "var a: array[0..2000000000] of Integer;\r\nbegin end.",
          "Array too large: more than 4194304 elements", "1:14" },
        { "PascalScript", "var a: array[5..1] of Integer;\r\nbegin end.", "Invalid array bounds: 5..1", "1:14" },
        { "PascalScript", "var a: array[1, 2, 3, 4] of Integer;\r\nbegin end.", "Too many array dimensions: 4, at most 3", "1:23" },
        { "PascalScript", "const K = 1 div 0;\r\nbegin end.", "Division by zero", "1:11" },
        { "PascalScript", "var a: array[1 div 0] of Integer;\r\nbegin end.", "Division by zero", "1:14" },
    };
    for (const TError& c : cases) {
        SCOPED_TRACE(c.Text);
        Fresh();
        TRun r = Run(c.Language, c.Text);
        EXPECT_FALSE(r.Ok);
        // The expected texts carry no "syntax: " prefix, so each of these programs must pass the
        // grammar and be refused by the builder.
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_EQ(r.Position, c.Position);
        // An empty unit name means that the fault lies in the main script.
        EXPECT_EQ(r.Unit, "");
    }
}

TEST_F(ProgramBuilder, FaultInAUnitNamesTheUnit)
{
    // The body of P is never called, yet the unknown x must be reported: names are resolved while
    // building, not on the first call.
    units["U.pas"] = "procedure P;\r\nbegin x := 1 end;\r\nbegin end.";
    TRun r = Run("PascalScript", "uses 'U.pas';\r\nbegin end.");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Undeclared identifier: 'x'");
    EXPECT_EQ(r.Position, "2:8");
    EXPECT_EQ(r.Unit, "U.pas");
}

TEST_F(ProgramBuilder, MacroArgumentTextComesFromItsUnit)
{
    units["U.pas"] = "function F: String;\r\nbegin Result := Source(7 *  6) end;\r\nbegin end.";
    TRun r = Run("PascalScript", "uses 'U.pas';\r\nvar r: String;\r\nbegin r := F end.");
    ASSERT_TRUE(r.Ok) << r.Message << " at " << r.Position;
    EXPECT_EQ(Value("r"), "7 *  6");
}

TEST_F(ProgramBuilder, MemberUnknownToALateBoundObjectFailsWhenReached)
{
    // Although b has a declared class, an unknown member is no compile error: it is left to be
    // looked up on the object at run time, so the fault appears in RunError and not in Message.
    TRun r = Run("PascalScript", "var b: TBuildBox;\r\nbegin b := TBuildBox.Create; b.Nothing := 1 end.");
    ASSERT_TRUE(r.Ok) << r.Message << " at " << r.Position;
    EXPECT_EQ(r.RunError, "Undeclared identifier: 'Nothing'");
}

TEST_F(ProgramBuilder, MemberOfANullVariantFailsAtEveryUse)
{
    // Nothing is assigned to o, so it stays null. The loop runs the same statement twice: the
    // first failure must not leave anything behind that lets the second use succeed.
    TRun r = Run("JScript", "var o; n = 0; for (i = 0; i < 2; i++) try { o.Width = 1; } except { n++; }");
    ASSERT_TRUE(r.Ok) << r.Message << " at " << r.Position;
    EXPECT_EQ(r.RunError, "");
    EXPECT_EQ(Value("n"), "2");
    // The failed assignment must leave o empty too.
    EXPECT_EQ(Value("o"), "");
}

TEST_F(ProgramBuilder, DeleteFreesTheObject)
{
    TRun r = Run("C++Script", "{ TBuildBox b = new TBuildBox; delete b; }");
    ASSERT_TRUE(r.Ok) << r.Message << " at " << r.Position;
    // Shows that the delete statement goes through the registered Free handler, and does so once.
    EXPECT_EQ(freed, 1);
}

TEST(AutomationMember, EveryUseReportsThatAutomationIsMissing)
{
    TvsOLEHelper member("Open");
    // Gives the member one parameter without a value; the read below must still end in a script
    // error.
    member.AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtVariant, "", false, false));
    try {
        member.GetValue();
        FAIL() << "a read succeeded";
    } catch (const EvsScriptError& e) {
        EXPECT_EQ(e.Message(), "OLE error 80004001: Open: automation is not available on this system");
    }
    EXPECT_THROW(member.SetValue(TVariant(int32_t { 1 })), EvsScriptError);
    // One argument above the limit of 64. The message expected below is about the count and not
    // about missing automation, so the count has to be checked first.
    std::vector<TVariant> many(65, TVariant(int32_t { 0 }));
    try {
        member.DispatchInvoke(many, TvsOLEHelper::kMethod, nullptr);
        FAIL() << "65 arguments were taken";
    } catch (const EvsScriptError& e) {
        EXPECT_EQ(e.Message(), "Too many arguments for automation member 'Open': 65, at most 64");
    }
}

TEST(AutomationMember, ItsErrorIsCaughtByTheScript)
{
    using namespace script_program;
    // Built by hand from statements, without source text: try Quit except r := 1.
    TvsScript script(nullptr);
    TvsVariable* r = AddVar(script, "r", TvsVarType::fvtInt, TVariant(int32_t { 0 }));
    auto member = std::make_unique<TvsOLEHelper>("Quit");
    // The script takes ownership in the next step, which empties the unique_ptr, while the call
    // still has to refer to the member. The raw pointer is good for as long as the script lives.
    TvsOLEHelper* raw = member.get();
    script.Add("", std::move(member));
    auto statement = std::make_unique<TvsTryStmt>(&script, "1:1", "");
    statement->SetKind(TvsTryStmt::TKind::Except);
    statement->AddStatement(Call(script, Path(script, raw)));
    statement->GetHandler().AddStatement(Assign(script, Path(script, r), Const(script, TVariant(int32_t { 1 }))));
    script.GetRootStatement().AddStatement(std::move(statement));
    EXPECT_NO_THROW(script.Execute());
    // Proves that the handler ran; the absence of an exception alone would also fit a call that
    // quietly did nothing.
    EXPECT_EQ(r->GetValue().AsInt64(), 1);
}

// The first name of a designator, looked up as the builder does: with
// blocks of the script from the innermost out, then the script and its
// parents. (No automation object can be made here: this system has none.)
TEST_F(ProgramBuilder, ResolveHeadFindsWhatTheFirstNameRefersTo)
{
    using TKind = TvsProgramBuilder::THead::TKind;
    holder->AddVariable("n", "Integer", TVariant(int32_t { 0 }));
    holder->AddVariable("text", "Variant", TVariant(std::string("x")));
    // Box and panel hold no object. The lookup still finds their members, since it goes by the
    // declared class and not by the value.
    holder->AddVariable("box", "TBuildBox", TVariant(int32_t { 0 }));
    holder->AddVariable("panel", "TBuildPanel", TVariant(int32_t { 0 }));
    holder->AddVariable("any", "Variant", Null());
    // Lives in the parent script, so that a with block can be opened that belongs to a script
    // other than the one being resolved.
    system.AddVariable("elsewhere", "TBuildBox", TVariant(int32_t { 0 }));
    struct TCase {
        const char* Name;
        std::vector<std::string> Withs; // the innermost last; "elsewhere" is the parent's
        // True demands declarations, so an unknown name is an error; false makes an unknown name a
        // new variable of the script.
        bool DeclareVars;
        const char* Text;
        TKind Kind;
        const char* Symbol;
    };
    // A with block on a typed object wins only if its class has the member, and the innermost such
    // block is taken: Width finds box, while Title passes box by and finds panel. A Variant cannot
    // tell its members in advance, so it takes a name only when nothing else knows it: n stays the
    // variable, Title becomes late bound. In AWithOfAnotherScript the block is ignored, so Width
    // is made as a new variable of holder.
    const std::vector<TCase> cases = {
        { "AVariable", {}, true, "n", TKind::Local, "n" },
        { "AFunctionOfTheParent", {}, true, "IntToStr", TKind::Local, "IntToStr" },
        { "AVariantHoldingText", {}, true, "text", TKind::Local, "text" },
        { "AClass", {}, true, "TBuildBox", TKind::Class, "TBuildBox" },
        { "AMemberOfTheWithObject", { "box" }, true, "Width", TKind::WithMember, "box" },
        { "ANameTheWithObjectLacks", { "box" }, true, "n", TKind::Local, "n" },
        { "TheInnermostObjectWithTheMember", { "panel", "box" }, true, "Width", TKind::WithMember, "box" },
        { "AnOuterObjectWithTheMember", { "panel", "box" }, true, "Title", TKind::WithMember, "panel" },
        { "ANameUnknownInAWithOnAVariant", { "box", "any" }, true, "Title", TKind::LateBound, "any" },
        { "ANameKnownInAWithOnAVariant", { "any" }, true, "n", TKind::Local, "n" },
        { "AWithOfAnotherScript", { "elsewhere" }, false, "Width", TKind::Local, "Width" },
        { "UndeclaredWhereDeclarationsAreNotRequired", {}, false, "fresh", TKind::Local, "fresh" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvsILElement root;
        // A new builder for each case starts without open with blocks. The script is shared,
        // however, so a variable made by one case is still there for the next; the cases that make
        // one come last for that reason.
        TvsProgramBuilder builder(*holder, root, c.DeclareVars, nullptr);
        for (const std::string& with : c.Withs) {
            TvsScript& owner = with == "elsewhere" ? system : *holder;
            builder.OpenWith(with, *owner.FindLocal(with), owner);
        }
        TvsProgramBuilder::THead head = builder.ResolveHead(*holder, c.Text);
        EXPECT_EQ(head.Kind, c.Kind);
        // Must be fatal, because the next check dereferences the symbol.
        ASSERT_NE(head.Symbol, nullptr);
        EXPECT_EQ(head.Symbol->GetName(), c.Symbol);
    }
    // A name made for its first use is a Variant of the script.
    TvsCustomVariable* fresh = holder->FindLocal("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetKind(), TvsVarType::fvtVariant);

    TvsILElement root;
    // Same script, but with declarations required: the lookup must throw instead of making a
    // variable.
    TvsProgramBuilder strict(*holder, root, true, nullptr);
    try {
        strict.ResolveHead(*holder, "missing");
        ADD_FAILURE() << "an undeclared name was resolved";
    } catch (const EvsScriptError& e) {
        EXPECT_EQ(e.Message(), "Undeclared identifier: 'missing'");
    }
}

} // namespace
