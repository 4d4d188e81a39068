/*
 * Exercises the way host classes, their members and their objects appear to a script. The fixture
 * publishes the widget's properties, then registers the root class and the widget class, and binds
 * a live widget to the script variable w. A typical test finds or adds a member on a class symbol,
 * puts it behind w in a two-step path, and evaluates that path as a read, a write or a call.
 * Results are checked from both sides: the variant the script gets, and the state of the C++
 * object or the calls its callbacks recorded.
 */
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_messages.h"
#include "script_program.h"

#include "platform/rtti/published.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_object.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

using namespace script_program;
using enum TvsVarType;

// A host class with published properties of each kind a script reads.
class TScriptWidget : public TComponent {
public:
    explicit TScriptWidget(TComponent* AOwner)
        : TComponent(AOwner)
    {
    }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool on) { FVisible = on; }
    int GetWidth() const { return FWidth; }
    void SetWidth(int width) { FWidth = width; }
    int64_t GetTicks() const { return FTicks; }
    void SetTicks(int64_t ticks) { FTicks = ticks; }
    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption) { FCaption = caption; }
    char GetLetter() const { return FLetter; }
    void SetLetter(char letter) { FLetter = letter; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double ratio) { FRatio = ratio; }
    TNotifyEvent GetOnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
    // Fires the event from the host side. With no handler assigned it does nothing, so a test may
    // still click after the script has removed its handler.
    void Click()
    {
        if (FOnClick)
            FOnClick(this);
    }

private:
    bool FVisible { false };
    int FWidth { 0 };
    int64_t FTicks { 0 };
    std::string FCaption;
    // Starts as a visible letter, so a test that expects '\0' can tell a real write from no write.
    char FLetter { 'a' };
    double FRatio { 0 };
    TNotifyEvent FOnClick;
};

// Adds no behaviour. It gives the tests a distinct C++ class to register below TScriptWidget when
// they check what a descendant inherits.
class TScriptButton : public TScriptWidget {
public:
    using TScriptWidget::TScriptWidget;
};

namespace {

// PublishProperty takes no script, so the registration is not tied to one fixture. SetUp calls
// this before every test, and the static initialiser makes the lambda run once per process, which
// keeps the properties from being published again.
void PublishWidget()
{
    static const bool done = [] {
        PublishProperty(MakeProperty("Visible", BooleanTypeInfo(), &TScriptWidget::GetVisible, &TScriptWidget::SetVisible));
        PublishProperty(MakeProperty("Width", IntegerTypeInfo(), &TScriptWidget::GetWidth, &TScriptWidget::SetWidth));
        PublishProperty(MakeProperty("Ticks", Int64TypeInfo(), &TScriptWidget::GetTicks, &TScriptWidget::SetTicks));
        PublishProperty(MakeProperty("Caption", StringTypeInfo(), &TScriptWidget::GetCaption, &TScriptWidget::SetCaption));
        PublishProperty(MakeProperty("Letter", CharTypeInfo(), &TScriptWidget::GetLetter, &TScriptWidget::SetLetter));
        PublishProperty(MakeProperty("Ratio", DoubleTypeInfo(), &TScriptWidget::GetRatio, &TScriptWidget::SetRatio));
        PublishProperty(MakeProperty("OnClick", NotifyEventTypeInfo(), &TScriptWidget::GetOnClick, &TScriptWidget::SetOnClick));
        return true;
    }();
    (void)done;
}

// The bridge of TNotifyEvent: runs the script procedure when the event fires.
class TNotifyBridge final : public TvsCustomEvent {
public:
    using TvsCustomEvent::TvsCustomEvent;
    // The lambda is converted to TNotifyEvent before it goes into the std::any, because any_cast
    // finds a value by its exact type. It captures this, so the returned event must not be fired
    // after the bridge is destroyed. The sender is dropped; reading the handler's value is what
    // runs the procedure.
    std::any GetMethod() override
    {
        return std::any(TNotifyEvent([this](TObject*) { GetHandler()->GetValue(); }));
    }
};

TvsEventClass NotifyEventClass()
{
    // The first function makes a bridge for one object and one script procedure. The second yields
    // an empty event of the same TNotifyEvent type that the bridge returns.
    return { [](TObject* object, TvsProcVariable* handler) { return std::make_unique<TNotifyBridge>(object, handler); },
             [] { return std::any(TNotifyEvent()); } };
}

class ScriptClasses : public ::testing::Test {
protected:
    // Order matters here: the properties are published before the widget class is registered, and
    // TObject is registered before the class that names it as ancestor.
    void SetUp() override
    {
        PublishWidget();
        AddBasicTypes(script);
        objectClass = script.AddClass(TClassRef::Of<TObject>(), "");
        // After the object is gone the callback receives a null instance, and deleting null has no
        // effect, so a repeated Free is harmless. The zero is a filler, since a callback has to
        // return a variant even for a procedure.
        objectClass->AddMethod("procedure Free", [](TObject* instance, const TClassRef&, const std::string&, TvsMethodHelper&) {
            delete instance;
            return TVariant(int32_t { 0 });
        });
        widgetClass = script.AddClass(TClassRef::Of<TScriptWidget>(), "TObject");
        widget = std::make_unique<TScriptWidget>(nullptr);
        widgetVar = AddVar(script, "w", fvtClass, VarFromObject(widget.get()));
        // AddVar gets just the kind, fvtClass; the class the variable is declared with has to be
        // set separately.
        widgetVar->SetTypeName("TScriptWidget");
    }

    // w.<member>[args]
    std::unique_ptr<TvsDesignator> Member(TvsCustomVariable* object, TvsCustomVariable* member,
                                          std::vector<std::unique_ptr<TvsCustomVariable>> args = {})
    {
        // The first step takes no arguments; they all belong to the member. Member(w, Cells, {2,
        // 'b'}) therefore stands for w.Cells[2, 'b']. The object may also be a class symbol, which
        // gives TScriptWidget.Create(33).
        std::vector<TStep> steps;
        steps.push_back({ object, {} });
        steps.push_back({ member, std::move(args) });
        return Path(script, std::move(steps));
    }

    // Declared before the widget, so C++ destroys the widget first and the script after it.
    TvsScript script { nullptr };
    TvsClassVariable* objectClass { nullptr };
    TvsClassVariable* widgetClass { nullptr };
    // The fixture owns the widget and w merely refers to it. A test can reset this pointer to play
    // a host that frees an object the script still names.
    std::unique_ptr<TScriptWidget> widget;
    TvsVariable* widgetVar { nullptr };
};

} // namespace

// Each row is written through the script and read back, then compared by text and by variant type.
// 5000000000 does not fit 32 bits, so Ticks must come back as varInt64 although its script kind is
// fvtInt like Width. Letter keeps the first character of "Zed" and reads as a string. Ratio shows
// a decimal comma in the text form.
TEST_F(ScriptClasses, PublishedPropertiesOfEachKind)
{
    struct {
        const char* Name;
        TvsVarType Kind;
        TVariant Written;
        const char* Read;
        TVarType Type;
    } cases[] = {
        { "Visible", fvtBool, TVariant(true), "True", varBoolean },
        { "Width", fvtInt, I(120), "120", varInteger },
        { "Ticks", fvtInt, TVariant(int64_t { 5000000000 }), "5000000000", varInt64 },
        { "Caption", fvtString, TVariant("Пуск"), "Пуск", varString },
        { "Letter", fvtChar, TVariant("Zed"), "Z", varString },
        { "Ratio", fvtFloat, TVariant(0.5), "0,5", varDouble },
    };
    for (const auto& c : cases) {
        TvsCustomVariable* member = widgetClass->Find(c.Name);
        // ASSERT leaves the test at once, which is needed because the next line dereferences the
        // member.
        ASSERT_NE(member, nullptr) << c.Name;
        EXPECT_EQ(member->GetKind(), c.Kind) << c.Name;
        auto designator = Member(widgetVar, member);
        designator->SetValue(c.Written);
        TVariant read = designator->GetValue();
        EXPECT_EQ(VarToStr(read), c.Read) << c.Name;
        EXPECT_EQ(VarType(read), c.Type) << c.Name;
    }
    // Looks at the host object itself, so a value that was merely remembered on the script side
    // would not pass.
    EXPECT_TRUE(widget->GetVisible());
    EXPECT_EQ(widgetClass->Find("Visible")->GetTypeName(), "Boolean");
    // Events are not properties.
    EXPECT_EQ(dynamic_cast<TvsPropertyHelper*>(widgetClass->Find("OnClick")), nullptr);
}

TEST_F(ScriptClasses, BooleanPropertiesWriteOrdinalOneForTrueOnly)
{
    auto visible = Member(widgetVar, widgetClass->Find("Visible"));
    visible->SetValue(TVariant(true));
    EXPECT_TRUE(widget->GetVisible());
    // The property is true at this point, so the false that follows proves that 5 was written as
    // something other than true and was not just ignored.
    visible->SetValue(I(5));
    EXPECT_FALSE(widget->GetVisible());
    // Sets the value from the host, then checks that the script reads a real boolean variant and
    // not an ordinal number.
    widget->SetVisible(true);
    EXPECT_EQ(VarType(visible->GetValue()), varBoolean);
}

// An empty text has no first character to take. The property must then become '\0' and not keep
// its initial 'a'.
TEST_F(ScriptClasses, AnEmptyTextIntoACharacterPropertyStoresCharacterZero)
{
    Member(widgetVar, widgetClass->Find("Letter"))->SetValue(TVariant(""));
    EXPECT_EQ(widget->GetLetter(), '\0');
}

// A read gives Null and a write is dropped without an exception. A method differs: its callback
// still runs, with a null instance, so a registered method has to be ready for that.
TEST_F(ScriptClasses, MembersOfAFreedObjectBehaveAsOnNil)
{
    std::vector<bool> instances;
    widgetClass->AddMethod("procedure Probe", [&](TObject* instance, const TClassRef&, const std::string&, TvsMethodHelper&) {
        instances.push_back(instance != nullptr);
        return TVariant(int32_t { 0 });
    });
    // Destroys the object without touching w, which goes on holding the variant made from it.
    widget.reset();
    EXPECT_TRUE(VarIsNull(Member(widgetVar, widgetClass->Find("Width"))->GetValue()));
    EXPECT_NO_THROW(Member(widgetVar, widgetClass->Find("Width"))->SetValue(I(3)));
    Member(widgetVar, widgetClass->Find("Probe"))->GetValue();
    // One entry means the callback did run once; false means it was given no object.
    EXPECT_EQ(instances, (std::vector<bool> { false }));
}

TEST_F(ScriptClasses, FreeingTwiceDoesNothingTheSecondTime)
{
    // The fixture does not own this widget. The Free call below is what deletes it.
    TvsVariable* other = AddVar(script, "other", fvtClass, VarFromObject(new TScriptWidget(nullptr)));
    auto free = Member(other, script.FindClass("TObject")->Find("Free"));
    free->GetValue();
    // Nothing has assigned to the variable since Free, yet its variant no longer yields the
    // deleted object. The second call on the same designator depends on this.
    EXPECT_EQ(VarToObject(other->GetValue()), nullptr);
    EXPECT_NO_THROW(free->GetValue());
}

// Covers three uses of a class name in a path: alone, followed by a constructor, and with an
// argument as a cast. The made counter tells which of them run the factory.
TEST_F(ScriptClasses, ClassNamesCastsAndConstructors)
{
    int made = 0;
    widgetClass->SetFactory([&made] {
        ++made;
        return new TScriptWidget(nullptr);
    });
    // The callback does not create the object. The factory has already made it, and the callback
    // initialises the instance it is handed and returns it as the value of the call.
    TvsMethodHelper* create = widgetClass->AddConstructor(
        "constructor Create(Width: Integer)", [](TObject* instance, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
            static_cast<TScriptWidget*>(instance)->SetWidth(caller.GetVParam(0).AsInteger());
            return VarFromObject(instance);
        });
    // The class name alone makes nothing.
    TVariant token = Path(script, widgetClass)->GetValue();
    EXPECT_EQ(made, 0);
    // ... and is no object.
    TvsVariable* holder = AddVar(script, "holder", fvtClass, token);
    // FAIL() records a failure and returns from the test, so a read that raises nothing cannot
    // pass unnoticed.
    try {
        Member(holder, widgetClass->Find("Width"))->GetValue();
        FAIL() << "a construction token was used as an object";
    } catch (const EvsScriptError& e) {
        EXPECT_EQ(std::string(e.what()), SClassRequired);
    }
    // TScriptWidget.Create(33)
    std::vector<std::unique_ptr<TvsCustomVariable>> args;
    args.push_back(Const(script, I(33)));
    // The class is the first step and the constructor the second. The factory runs once, the
    // callback sets the width from parameter 0, and the result is an object of width 33.
    TVariant made33 = Member(widgetClass, create, std::move(args))->GetValue();
    EXPECT_EQ(made, 1);
    auto* object = VarToObjectAs<TScriptWidget>(made33);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetWidth(), 33);
    // The script hands the new object over without keeping ownership, so the test deletes it.
    delete object;
    // TScriptWidget(w).Width: a cast passes the object through.
    std::vector<TStep> cast;
    cast.push_back({ widgetClass, {} });
    // The argument goes to the class step, not to Width; that is what makes the path a cast of w.
    cast[0].Args.push_back(Of(script, widgetVar));
    cast.push_back({ widgetClass->Find("Width"), {} });
    // 77 differs from the default 0 and from the 33 used above, so reading "77" shows that the
    // cast reached w and not a new widget. The count staying at 1 confirms it.
    widget->SetWidth(77);
    EXPECT_EQ(VarToStr(Path(script, std::move(cast))->GetValue()), "77");
    EXPECT_EQ(made, 1);
}

// The factory raises live to 1 before the callback throws. The failed call has to destroy the
// instance itself, since the exception leaves the caller with no object to delete.
TEST_F(ScriptClasses, AConstructorWhoseCallbackFailsLeavesNothingBehind)
{
    // Static because a member function of a local class cannot use an automatic variable of the
    // enclosing function.
    static int live = 0;
    struct TCounted : TScriptWidget {
        TCounted()
            : TScriptWidget(nullptr)
        {
            ++live;
        }
        // Overrides a virtual destructor, so the count also drops when the object is deleted
        // through a base pointer.
        ~TCounted() override { --live; }
    };
    widgetClass->SetFactory([] { return new TCounted; });
    TvsMethodHelper* create = widgetClass->AddConstructor(
        "constructor Create", [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) -> TVariant {
            throw Exception("cannot initialise");
        });
    EXPECT_THROW(Member(widgetClass, create)->GetValue(), Exception);
    EXPECT_EQ(live, 0);
}

TEST_F(ScriptClasses, IndexPropertiesWithBothCallbackKinds)
{
    std::vector<std::string> calls;
    widgetClass->AddIndexProperty("Cells", "Integer, String", "String",
                                  TvsCallMethodEvent([&](TObject*, const TClassRef&, const std::string& name, TVariant& params) {
                                      std::string call = name;
                                      // The array holds the two indexes on a read and one more
                                      // element, the new value, on a write, so the loop runs to
                                      // the array's own upper bound.
                                      for (int k = 0; k <= VarArrayHighBound(params, 1); ++k)
                                          call += " " + VarToStr(VarArrayGet(params, { k }));
                                      calls.push_back(call);
                                      return TVariant("cell");
                                  }));
    widgetClass->AddIndexProperty("Names", "Integer", "String",
                                  TvsCallMethodNewEvent([&](TObject*, const TClassRef&, const std::string& name, TvsMethodHelper& caller) {
                                      calls.push_back(name + " " + VarToStr(caller.GetVParam(0)) + " "
                                                      + VarToStr(caller.GetVParam(1)));
                                      return TVariant("name");
                                  }));
    // Builds a fresh path per call, because the arguments are moved into it.
    auto cells = [&] {
        std::vector<std::unique_ptr<TvsCustomVariable>> args;
        args.push_back(Const(script, I(2)));
        args.push_back(Const(script, TVariant("b")));
        return Member(widgetVar, widgetClass->Find("CELLS"), std::move(args));
    };
    EXPECT_EQ(VarToStr(cells()->GetValue()), "cell");
    cells()->SetValue(TVariant("x"));
    std::vector<std::unique_ptr<TvsCustomVariable>> args;
    args.push_back(Const(script, I(4)));
    auto names = Member(widgetVar, widgetClass->Find("names"), std::move(args));
    EXPECT_EQ(VarToStr(names->GetValue()), "name");
    names->SetValue(TVariant("y"));
    // On a write the value follows the indexes, hence "CELLS.SET 2 b x". On a read of Names
    // parameter 1 still exists but is empty, which leaves the trailing space in "NAMES.GET 4 ".
    EXPECT_EQ(calls, (std::vector<std::string> { "CELLS.GET 2 b", "CELLS.SET 2 b x", "NAMES.GET 4 ", "NAMES.SET 4 y" }));
}

// Both callbacks double the first parameter and overwrite the second with 99. Just a is declared
// var, so a goes from 5 to 10 while b keeps its 5.
TEST_F(ScriptClasses, VarParametersOfRegisteredMethods)
{
    // procedure Twice(var a: Integer; b: Integer) with each callback kind.
    TvsMethodHelper* arrayStyle = script.AddMethod(
        "procedure TwiceA(var a: Integer; b: Integer)", TvsCallMethodEvent([](TObject*, const TClassRef&, const std::string&, TVariant& params) {
            // This style returns var results by changing the params array in place.
            VarArrayPut(params, I(VarArrayGet(params, { 0 }).AsInteger() * 2), { 0 });
            VarArrayPut(params, I(99), { 1 });
            return TVariant(int32_t { 0 });
        }));
    // Switched off for the third pass, where the callback sets nothing. The variable must then
    // keep its 5 and not pick up the 10 left from the call before.
    bool write = true;
    TvsMethodHelper* callerStyle = script.AddMethod(
        "procedure TwiceC(var a: Integer; b: Integer)", TvsCallMethodNewEvent([&](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
            if (write) {
                caller.SetVParam(0, I(caller.GetVParam(0).AsInteger() * 2));
                caller.SetVParam(1, I(99));
            }
            return TVariant(int32_t { 0 });
        }));
    for (TvsMethodHelper* method : { arrayStyle, callerStyle, callerStyle }) {
        TvsVariable* a = AddVar(script, "a", fvtInt, I(5));
        TvsVariable* b = AddVar(script, "b", fvtInt, I(5));
        a->SetValue(I(5));
        b->SetValue(I(5));
        std::vector<TStep> steps;
        steps.push_back({ method, {} });
        steps[0].Args.push_back(Of(script, a));
        steps[0].Args.push_back(Of(script, b));
        Path(script, std::move(steps))->GetValue();
        EXPECT_EQ(VarToStr(a->GetValue()), write ? "10" : "5");
        EXPECT_EQ(VarToStr(b->GetValue()), "5");
        // Changed after the checks, so the expected value above matches the flag the call ran
        // with.
        if (method == callerStyle)
            write = false;
    }
}

TEST_F(ScriptClasses, MemberLookupIgnoresAsciiCaseAndClimbsAncestors)
{
    TvsClassVariable* button = script.AddClass(TClassRef::Of<TScriptButton>(), "TScriptWidget");
    // Added to the base after the button class was registered and still found through it, so
    // lookup climbs to the ancestor when asked and does not rely on a copy made at registration.
    // The empty callback is fine because the method is not called.
    TvsMethodHelper* onlyInBase = widgetClass->AddMethod("procedure Repaint", TvsCallMethodNewEvent());
    EXPECT_EQ(widgetClass->Find("REPAINT"), onlyInBase);
    EXPECT_EQ(widgetClass->Find("rePaint"), onlyInBase);
    EXPECT_EQ(button->Find("repaint"), onlyInBase);
    EXPECT_NE(button->Find("free"), nullptr);
    EXPECT_EQ(button->Find("Nothing"), nullptr);
    // Published properties come first and win over a later member.
    widgetClass->AddProperty("Width", "String", TvsGetValueEvent());
    // The later Width is typed String and has an empty getter; GetPublished tells which of the two
    // the lookup returned.
    EXPECT_TRUE(dynamic_cast<TvsPropertyHelper*>(widgetClass->Find("Width"))->GetPublished());
}

TEST_F(ScriptClasses, ADefaultPropertyIsInheritedByClassesRegisteredLater)
{
    // Has to come before the button class is registered, because a class takes over its ancestor's
    // default property at that point.
    TvsMethodHelper* items = widgetClass->AddDefaultProperty(
        "Items", "Integer", "String", TvsCallMethodNewEvent([](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
            return TVariant("item " + VarToStr(caller.GetVParam(0)));
        }));
    TvsClassVariable* button = script.AddClass(TClassRef::Of<TScriptButton>(), "TScriptWidget");
    EXPECT_EQ(button->GetDefProperty(), items);
    std::vector<std::unique_ptr<TvsCustomVariable>> args;
    args.push_back(Const(script, I(3)));
    // Reads the property obtained from the button class on w, a plain widget: index 3 reaches the
    // callback as parameter 0 and gives "item 3".
    EXPECT_EQ(VarToStr(Member(widgetVar, button->GetDefProperty(), std::move(args))->GetValue()), "item 3");
}

TEST_F(ScriptClasses, EventMembersBindScriptProceduresAndRemoveHandlers)
{
    TvsEventHelper* onClick = widgetClass->AddEvent("OnClick", NotifyEventClass());
    auto owned = std::make_unique<TvsProcVariable>("Clicked", fvtClass, "", &script, TvsProcVariable::TKind::Procedure);
    // The raw pointer is taken first because script.Add takes over the ownership.
    TvsProcVariable* clicked = owned.get();
    script.Add("Clicked", std::move(owned));
    TvsVariable* count = AddVar(script, "count", fvtInt, I(0));
    // The local script's root statement is the procedure's body. It raises count by one per run,
    // so two clicks give 2.
    clicked->GetLocalScript().GetRootStatement().AddStatement(Call(clicked->GetLocalScript(), Path(script, count), "+"));
    AddVar(script, "notAProcedure", fvtInt, I(1));

    auto event = Member(widgetVar, onClick);
    // A handler is assigned by the name of the procedure. Reading the event afterwards gives an
    // empty text, not that name.
    event->SetValue(TVariant("Clicked"));
    widget->Click();
    widget->Click();
    EXPECT_EQ(VarToStr(count->GetValue()), "2");
    EXPECT_EQ(VarToStr(event->GetValue()), "");
    // Writing 0 unbinds the procedure. The count stays at 2 after another click, and the widget's
    // own event is empty again.
    event->SetValue(I(0));
    widget->Click();
    EXPECT_EQ(VarToStr(count->GetValue()), "2");
    EXPECT_FALSE(widget->GetOnClick());
    try {
        // The name does exist in the script but belongs to a variable, so this tests the check of
        // the symbol's kind and not a failed lookup.
        event->SetValue(TVariant("notAProcedure"));
        FAIL() << "a variable was taken as an event handler";
    } catch (const EvsScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "Event handler must be a procedure");
    }
}

TEST_F(ScriptClasses, ComponentMembersFollowTheComponent)
{
    auto* child = new TScriptWidget(widget.get());
    child->SetName("btnOk");
    // The member takes its name and its type name from the component, so SetName has to come
    // first.
    TvsComponentHelper* member = widgetClass->AddComponent(child);
    EXPECT_EQ(member->GetName(), "btnOk");
    EXPECT_EQ(member->GetTypeName(), "TScriptWidget");
    EXPECT_EQ(VarToObject(Member(widgetVar, widgetClass->Find("BTNOK"))->GetValue()), child);
    // Deletes the child ahead of its owner. The member symbol itself stays valid and its value
    // turns into a nil object.
    delete child;
    EXPECT_EQ(VarToObject(member->GetValue()), nullptr);
}

TEST_F(ScriptClasses, HostPropertiesThroughGetterAndSetter)
{
    std::string stored;
    // The callbacks get the name in upper case whatever the registration used, which is why the
    // text read back starts with "TEXT" and not "Text".
    TvsPropertyHelper* text = widgetClass->AddProperty(
        "Text", "String", [&](TObject* instance, const TClassRef&, const std::string& name) {
            return TVariant(name + (instance ? " of an object" : " of nil") + ": " + stored);
        },
        [&](TObject*, const TClassRef&, const std::string&, const TVariant& value) { stored = VarToStr(value); });
    // Leaving out the setter makes the property read-only. Writing to it is silently ignored, so
    // the 9 below raises nothing and the value stays 3.
    TvsPropertyHelper* readOnly = widgetClass->AddProperty("Count", "Integer", [](TObject*, const TClassRef&, const std::string&) {
        return TVariant(int32_t { 3 });
    });
    Member(widgetVar, text)->SetValue(TVariant("abc"));
    EXPECT_EQ(VarToStr(Member(widgetVar, text)->GetValue()), "TEXT of an object: abc");
    EXPECT_TRUE(readOnly->GetReadOnly());
    EXPECT_NO_THROW(Member(widgetVar, readOnly)->SetValue(I(9)));
    EXPECT_EQ(VarToStr(Member(widgetVar, readOnly)->GetValue()), "3");
}
