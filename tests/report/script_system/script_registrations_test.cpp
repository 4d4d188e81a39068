/*
 * Exercises how a TvsScript registers and resolves names: variables, enumerations, methods,
 * classes, forms and the symbols a compilation adds. The fixture hands each test a script that has
 * already been through AddRTTI; the test registers more on it, then checks the result through
 * Find, FindLocal and GetVariables or by running a short script text. Order matters in several
 * tests, because registering a name that is already visible, linking a parent or calling Clear
 * changes what later calls find. The class registry is shared beyond a single script, so the test
 * that fills it also empties it.
 */
#include "report/script/system/sys_functions.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"
#include "tests/support/gui_support.h"

#include "platform/gui/data_module.h"
#include "platform/gui/forms.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_object.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Host classes a script reaches by their names: entered in the class
// registry, as a host's forms and modules are.
class TScriptOrderForm final : public TForm {
public:
    using TForm::TForm;
};

class TScriptReportModule final : public TDataModule {
public:
    using TDataModule::TDataModule;
};

// Unlike the two classes above, this one is never passed to RegisterClass, so AddForm has to leave
// its instances out.
class TScriptUnlistedForm final : public TForm {
public:
    using TForm::TForm;
};

namespace {

class ScriptRegistrations : public ::testing::Test {
protected:
    ScriptRegistrations()
    {
        // Comes before AddRTTI so that the system functions are registered by the time the script
        // takes them in. GoogleTest builds a new fixture for each test, so this call has to
        // tolerate being repeated within one process.
        vsRegisterSysFunctions();
        script.AddRTTI();
    }

    // As a fixture member it outlives the forms and objects local to a test body, so symbols that
    // refer to those must not be used once the body has ended.
    TvsScript script { nullptr };
};

// The owner takes the child and nothing here deletes it, so the returned pointer is good only
// while the owner lives.
TComponent* Child(TComponent* owner, const std::string& name)
{
    auto* child = new TComponent(owner);
    child->SetName(name);
    return child;
}

} // namespace

TEST_F(ScriptRegistrations, ANameResolvesHereFirstThenUpTheParents)
{
    TvsScript parent(nullptr);
    parent.AddVariable("Shared", "Integer", I(1));
    parent.AddVariable("OnlyParent", "Integer", I(2));
    parent.GetLines().SetText("function Twice(x: Integer): Integer; begin Result := x * 2 end; begin end.");
    parent.AddRTTI();
    // Twice becomes a symbol of the parent only by compiling, which the lookup and both
    // CallFunction checks below rely on.
    ASSERT_TRUE(parent.Compile());
    // Added before SetParent on purpose: once the parent is linked its Shared would be visible and
    // this registration would be dropped, as happens to OnlyParent below.
    script.AddVariable("Shared", "Integer", I(10));
    script.SetParent(&parent);
    // Registrations see the parent's names too: these are kept as they are.
    script.AddVariable("OnlyParent", "Integer", I(20));
    script.AddVariable("Shared", "Integer", I(30));

    EXPECT_EQ(script.Find("Shared"), script.FindLocal("Shared"));
    EXPECT_EQ(VarToStr(script.GetVariables("Shared")), "10");
    EXPECT_EQ(script.FindLocal("OnlyParent"), nullptr);
    EXPECT_EQ(script.Find("OnlyParent"), parent.FindLocal("OnlyParent"));
    EXPECT_EQ(VarToStr(script.GetVariables("OnlyParent")), "2");
    EXPECT_NE(script.Find("Twice"), nullptr);
    // CallFunction calls this script's own procedures only.
    EXPECT_TRUE(VarIsNull(script.CallFunction("Twice", VarArrayOf({ I(4) }))));
    EXPECT_EQ(VarToStr(parent.CallFunction("Twice", VarArrayOf({ I(4) }))), "8");
}

TEST_F(ScriptRegistrations, AddVariableKeepsAValueThatSetVariablesChanges)
{
    script.AddVariable("Count", "Integer", I(1));
    script.AddVariable("Count", "Integer", I(2));
    EXPECT_EQ(VarToStr(script.GetVariables("Count")), "1");
    script.SetVariables("Count", I(3));
    EXPECT_EQ(VarToStr(script.GetVariables("Count")), "3");
    // Setting a name that does not exist creates it in this script with the type Variant, whereas
    // reading an unknown name gives Null and creates nothing.
    script.SetVariables("Fresh", TVariant(std::string("Привет")));
    TvsCustomVariable* fresh = script.FindLocal("Fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetTypeName(), "Variant");
    EXPECT_EQ(VarToStr(script.GetVariables("Fresh")), "Привет");
    EXPECT_TRUE(VarIsNull(script.GetVariables("Missing")));
}

TEST_F(ScriptRegistrations, EnumerationsCountFromZeroAndSetsByBits)
{
    // The uneven spaces around the commas are deliberate: they must not become part of the names.
    script.AddEnum("TLight", "lRed, lYellow,lGreen");
    script.AddEnumSet("TFlags", "a, b, c");
    struct TCase {
        const char* Name;
        int Value;
        const char* TypeName;
    };
    const TCase cases[] = {
        { "lRed", 0, "TLight" }, { "lYellow", 1, "TLight" }, { "lGreen", 2, "TLight" },
        { "a", 1, "TFlags" },    { "b", 2, "TFlags" },      { "c", 4, "TFlags" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvsCustomVariable* symbol = script.FindLocal(c.Name);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->GetKind(), TvsVarType::fvtEnum);
        EXPECT_EQ(symbol->GetTypeName(), c.TypeName);
        EXPECT_TRUE(symbol->GetReadOnly());
        EXPECT_EQ(symbol->GetValue().AsInteger(), c.Value);
    }
    // The type name is itself a symbol of the same kind as its members.
    for (const char* type : { "TLight", "TFlags" })
        EXPECT_EQ(script.FindLocal(type)->GetKind(), TvsVarType::fvtEnum);
    // Scripts use them as values, and may not assign them.
    script.GetLines().SetText("var r, g: Integer; begin r := a + c; g := lGreen end.");
    // The set members add up as bits, a + c = 1 + 4 = 5, while lGreen is the third name counted
    // from zero, so 2.
    ASSERT_TRUE(script.Run()) << script.GetErrorMsg();
    EXPECT_EQ(VarToStr(script.GetVariables("r")), "5");
    EXPECT_EQ(VarToStr(script.GetVariables("g")), "2");
    script.Clear();
    // Clear removed the set, so it is registered again; otherwise b would be an unknown name and
    // the failed compilation would say nothing about read-only symbols.
    script.AddEnumSet("TFlags", "a, b, c");
    script.GetLines().SetText("begin b := 1 end.");
    EXPECT_FALSE(script.Compile());
}

TEST_F(ScriptRegistrations, TheMethodAddedLastHidesTheOtherUntilItsOwnerClears)
{
    // These objects serve only as sources of two distinct owner tags.
    TObject first;
    TObject second;
    auto constant = [](int32_t value) {
        return [value](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) { return TVariant(value); };
    };
    // The tag applies to whatever is added after it, until another tag is set; 0 ends the marking.
    script.SetOwnerTag(OwnerTagOf(&first));
    script.AddMethod("function Answer: Integer", constant(1));
    script.SetOwnerTag(OwnerTagOf(&second));
    script.AddMethod("function Answer: Integer", constant(2));
    script.SetOwnerTag(0);
    // Reading a method by name through GetVariables calls it, so the text shows which of the two
    // registrations was found.
    EXPECT_EQ(VarToStr(script.GetVariables("Answer")), "2");
    script.ClearItems(OwnerTagOf(&second));
    EXPECT_EQ(VarToStr(script.GetVariables("Answer")), "1");
    script.ClearItems(OwnerTagOf(&first));
    EXPECT_EQ(script.Find("Answer"), nullptr);
}

TEST_F(ScriptRegistrations, ClearKeepsTheModulesSoTheSameTextCompilesToTheSameSymbols)
{
    const std::string text = "var a: Integer; s: String;\r\nfunction F: Integer; begin Result := 1 end;\r\nbegin end.";
    // Lists the names in index order, so the comparisons below also catch a changed order.
    auto names = [this] {
        std::vector<std::string> list;
        for (int i = 0; i < script.Count(); ++i)
            list.push_back(script.GetItemName(i));
        return list;
    };
    std::vector<std::string> modules = names();
    script.GetLines().SetText(text);
    ASSERT_TRUE(script.Compile());
    std::vector<std::string> compiled = names();
    script.Clear();
    EXPECT_EQ(names(), modules);
    // The text is not set again: Clear drops the compiled symbols but leaves the source lines.
    ASSERT_TRUE(script.Compile());
    EXPECT_EQ(names(), compiled);
}

TEST_F(ScriptRegistrations, TheGlobalUnitHoldsEveryModuleOnce)
{
    TvsScript* global = vsGlobalUnit();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(vsGlobalUnit(), global);
    EXPECT_NE(global->FindLocal("IntToStr"), nullptr);
    EXPECT_EQ(global->GetParent(), nullptr);
    // One set of registrations serves scripts that have none of their own.
    TvsScript child(nullptr);
    child.SetParent(global);
    // Length counts letters: the word has 6, though it takes 12 bytes in UTF-8.
    child.GetLines().SetText("var s: String; begin s := IntToStr(Length('Привет')) end.");
    ASSERT_TRUE(child.Run()) << child.GetErrorMsg();
    EXPECT_EQ(VarToStr(child.GetVariables("s")), "6");
    EXPECT_EQ(child.FindLocal("IntToStr"), nullptr);
}

TEST_F(ScriptRegistrations, AFormOrDataModuleIsReachedWithItsComponentsByName)
{
    RegisterClass(TClassRef::Of<TScriptOrderForm>());
    RegisterClass(TClassRef::Of<TScriptReportModule>());
    // The child components are plain TComponent objects, so their class is entered as well.
    RegisterClass(TClassRef::Of<TComponent>());
    // The bases a script knows its forms and modules by.
    script.AddClass(TClassRef::Of<TForm>(), "TComponent");
    script.AddClass(TClassRef::Of<TDataModule>(), "TComponent");

    TScriptOrderForm form(nullptr);
    form.SetName("OrderForm");
    TComponent* customer = Child(&form, "Customer");
    TComponent* amount = Child(&form, "Amount");
    // The children must exist by now, because AddForm picks up the components the form has at the
    // time of the call.
    script.AddForm(&form);
    TScriptReportModule module(nullptr);
    module.SetName("ReportModule");
    TComponent* source = Child(&module, "Source");
    script.AddComponent(&module);

    TvsClassVariable* formClass = script.FindClass("TScriptOrderForm");
    ASSERT_NE(formClass, nullptr);
    EXPECT_EQ(formClass->GetAncestorName(), "TForm");
    ASSERT_NE(script.FindClass("TScriptReportModule"), nullptr);
    EXPECT_EQ(script.FindClass("TScriptReportModule")->GetAncestorName(), "TDataModule");

    script.GetLines().SetText("var c, a, s, f: Variant;\r\n"
                              "begin c := OrderForm.Customer; a := OrderForm.Amount; s := ReportModule.Source;\r\n"
                              "  f := OrderForm end.");
    ASSERT_TRUE(script.Run()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
    EXPECT_EQ(VarToObject(script.GetVariables("c")), customer);
    EXPECT_EQ(VarToObject(script.GetVariables("a")), amount);
    EXPECT_EQ(VarToObject(script.GetVariables("s")), source);
    EXPECT_EQ(VarToObject(script.GetVariables("f")), &form);

    // Added again, the class keeps its symbol and the new child is found.
    TComponent* later = Child(&form, "Later");
    TScriptOrderForm second(nullptr);
    second.SetName("SecondForm");
    script.AddForm(&second);
    // Created after its form was added, and that form is not added again, so this child stays
    // unknown even though both forms share one class symbol.
    Child(&second, "Unseen");
    script.AddForm(&form);
    EXPECT_EQ(script.FindClass("TScriptOrderForm"), formClass);
    EXPECT_NE(formClass->Find("Later"), nullptr);
    EXPECT_EQ(formClass->Find("Unseen"), nullptr);
    EXPECT_EQ(VarToObject(formClass->Find("Later")->GetValue()), later);

    // Neither a form nor a data module, or a class the registry does not
    // know: nothing is added.
    TComponent plain(nullptr);
    // TComponent is in the registry here, so this object is refused for its kind alone. Naming
    // TComponent as an ancestor in AddClass did not create a symbol for it either.
    plain.SetName("Plain");
    script.AddComponent(&plain);
    TScriptUnlistedForm unlisted(nullptr);
    unlisted.SetName("Unlisted");
    script.AddForm(&unlisted);
    for (const char* name : { "Plain", "TComponent", "Unlisted", "TScriptUnlistedForm" })
        EXPECT_EQ(script.Find(name), nullptr) << name;
    // The registry outlasts the fixture, so the entries are taken out again before other tests
    // run.
    UnRegisterClass(TClassRef::Of<TScriptOrderForm>());
    UnRegisterClass(TClassRef::Of<TScriptReportModule>());
    UnRegisterClass(TClassRef::Of<TComponent>());
}

TEST_F(ScriptRegistrations, AMacroFunctionTakesAnyArgumentsAsTheirTextWhateverItsDeclaredTypes)
{
    std::vector<std::string> seen;
    auto pick = [&seen](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
        // The arguments arrive as source text, quotes included: 'many' is seen with its quotes,
        // although Count is declared Integer.
        seen.push_back(VarToStr(caller.GetVParam(0)) + " | " + VarToStr(caller.GetVParam(1)));
        return TVariant(int32_t { 1 });
    };
    struct TCase {
        const char* Language;
        const char* Text;
        const char* Seen;
    };
    for (const TCase& c : std::vector<TCase> { { "PascalScript", "begin Pick(1, 'many') end.", "1 | 'many'" },
             { "C++Script", "{ Pick(1, \"many\"); }", "1 | \"many\"" },
             { "JScript", "Pick(1, \"many\");", "1 | \"many\"" },
             { "BasicScript", "Pick(1, \"many\")", "1 | \"many\"" } }) {
        SCOPED_TRACE(c.Language);
        seen.clear();
        // Drops the Pick of the previous language, so each pass registers and calls just one.
        script.Clear();
        script.AddMethod("macrofunction Pick(Expr: Boolean; Count: Integer): Variant", pick);
        script.SetSyntaxType(c.Language);
        script.GetLines().SetText(c.Text);
        ASSERT_TRUE(script.Compile()) << script.GetErrorMsg();
        script.Execute();
        // Exactly one entry means that compiling did not call the function and executing called it
        // once.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.Seen);
    }
}
