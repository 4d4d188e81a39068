#include "report/script/front/il_parser.h"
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
class ProgramBuilder : public ::testing::Test {
protected:
    ProgramBuilder()
    {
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
        source->SetIsMacro(true);
        TvsClassVariable* object = system.AddClass(TClassRef::Of<TObject>(), "");
        object->AddMethod("procedure Free", [this](TObject* instance, const TClassRef&, const std::string&, TvsMethodHelper&) {
            ++freed;
            delete instance;
            return TVariant(int32_t { 0 });
        });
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
        Fresh();
    }

    // A new empty script under the system one.
    void Fresh()
    {
        holder = std::make_unique<TvsScript>(nullptr);
        holder->SetParent(&system);
        holder->OnGetUnit = [this](TvsScript&, const std::string& name, std::string& text) {
            auto at = units.find(name);
            text = at == units.end() ? std::string() : at->second;
        };
    }

    TRun Run(const std::string& language, const std::string& text)
    {
        TvsILParser parser(*holder);
        parser.SelectLanguage(language);
        TRun r;
        if (!parser.MakeILScript(text)) {
            r.Message = "syntax: " + holder->GetErrorMsg();
            r.Position = holder->GetErrorPos();
            return r;
        }
        r.Ok = parser.ParseILScript();
        r.Message = holder->GetErrorMsg();
        r.Position = holder->GetErrorPos();
        r.Unit = holder->GetErrorUnit();
        if (r.Ok) {
            try {
                holder->Execute();
            } catch (const Exception& e) {
                r.RunError = e.Message();
            }
        }
        return r;
    }

    std::string Value(const std::string& name) { return VarToStr(holder->GetVariables(name)); }

    TvsScript system { nullptr };
    std::unique_ptr<TvsScript> holder;
    std::map<std::string, std::string> units;
    int freed { 0 };
};

struct TCase {
    const char* Name;
    const char* Language;
    std::string Text;
    std::string Expected; // the value of r after the run
};

TEST_F(ProgramBuilder, ProgramsRunToTheirResults)
{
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
        { "LateBoundMember", "JScript", "var o; o = TBuildBox.Create; o.Width = 8; r = o.Width; o.Free;", "8" },
        { "MacroArgumentText", "PascalScript", "var r: String;\r\nbegin r := Source(1 +  2) end.", "1 +  2" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        TRun r = Run(c.Language, c.Text);
        EXPECT_TRUE(r.Ok) << r.Message << " at " << r.Position;
        EXPECT_EQ(r.RunError, "");
        EXPECT_EQ(Value("r"), c.Expected);
    }
}

} // namespace
