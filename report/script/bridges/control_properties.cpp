/*
 * Enters the properties and events of forms and standard controls in the property registry, each
 * as a record of small accessors that cast the object to its class and then use a getter, a setter
 * or an event field. What needs an object of its own, such as the items of a list, the lines of a
 * memo or an input hook, sits in a component owned by the control; it is looked up among the
 * control's components and made when first needed. The string lists handed out keep no copy of the
 * data, so a call on them works on the control itself.
 */
#include "report/script/bridges/control_properties.h"

#include "report/script/bridges/bridge_members.h"

#include "platform/gui/control_hooks.h"
#include "platform/gui/controls.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/item_list.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/memo.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/scrolling_control.h"
#include "platform/core/string_list.h"
#include "platform/rtti/published.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

using vs_bridge::Prop;

// One type record per event type name, kept for the program's life.
const TTypeInfo& EventType(const std::string& name)
{
    // The map needs no lock of its own, because its callers run inside the call_once of
    // PublishControlProperties. Map entries do not move when others are added, so a reference
    // returned earlier stays good while later names go in. A name asked for again, as TNotifyEvent
    // is, gives the same record.
    static std::map<std::string, TTypeInfo> types;
    auto it = types.find(name);
    if (it == types.end()) {
        TTypeInfo info;
        info.Name = name;
        info.Kind = TTypeKind::tkMethod;
        it = types.emplace(name, std::move(info)).first;
    }
    return it->second;
}

// Publishes an event that is a plain field of T. The handler travels in a std::any: a read copies
// the field and a write replaces it. The any must hold exactly an Event, since std::any_cast
// throws for another type and for an any that holds nothing; a handler is removed by passing an
// any that holds an empty Event.
template<typename T, typename Event>
void PublishEvent(const std::string& name, const std::string& typeName, Event T::*field)
{
    TPropInfo info = Prop<T>(name, EventType(typeName));
    info.GetMethod = [field](const TObject* o) { return std::any(dynamic_cast<const T*>(o)->*field); };
    info.SetMethod = [field](TObject* o, const std::any& v) { dynamic_cast<T*>(o)->*field = std::any_cast<Event>(v); };
    PublishProperty(std::move(info));
}

// Values travel as int64_t and are clamped before they are narrowed to int, so a huge number
// cannot wrap round to another sign. Writing 5000000 to Width calls the setter with 1000000, while
// -3 goes through unchanged.
template<typename T>
void PublishInt(const std::string& name, int (T::*get)() const, void (T::*set)(int))
{
    TPropInfo info = Prop<T>(name, IntegerTypeInfo());
    info.GetOrd = [get](const TObject* o) -> int64_t { return (dynamic_cast<const T*>(o)->*get)(); };
    info.SetOrd = [set](TObject* o, int64_t v) {
        (dynamic_cast<T*>(o)->*set)(static_cast<int>(std::clamp<int64_t>(v, -1000000, 1000000)));
    };
    PublishProperty(std::move(info));
}

// A boolean travels as an ordinal: a read gives 0 or 1, and a write takes every nonzero value as
// true, so 1 and -1 have the same effect.
template<typename T>
void PublishBool(const std::string& name, bool (T::*get)() const, void (T::*set)(bool))
{
    TPropInfo info = Prop<T>(name, BooleanTypeInfo());
    info.GetOrd = [get](const TObject* o) -> int64_t { return (dynamic_cast<const T*>(o)->*get)() ? 1 : 0; };
    info.SetOrd = [set](TObject* o, int64_t v) { (dynamic_cast<T*>(o)->*set)(v != 0); };
    PublishProperty(std::move(info));
}

// The getter returns a reference into the control, but the accessor's deduced return type is a
// plain std::string, so the reader gets a copy that a later change of the control cannot touch.
template<typename T>
void PublishText(const std::string& name, const std::string& (T::*get)() const, void (T::*set)(const std::string&))
{
    TPropInfo info = Prop<T>(name, StringTypeInfo());
    info.GetStr = [get](const TObject* o) { return (dynamic_cast<const T*>(o)->*get)(); };
    info.SetStr = [set](TObject* o, const std::string& v) { (dynamic_cast<T*>(o)->*set)(v); };
    PublishProperty(std::move(info));
}

// The string list of a control's items lives as long as the control: a
// component the control owns holds it.
class TItemsHolder final : public TComponent {
public:
    // Passing the control to the base constructor puts the holder among the control's components,
    // which is where ItemStringsOf looks for it.
    TItemsHolder(TComponent* AOwner, TItemList& items)
        : TComponent(AOwner)
        , Strings(items)
    {
    }
    TItemListStrings Strings;
};

// Gives the same list on each call for one control: the first holder found is used, and items
// matters only when a holder has to be made. The list is a member of its holder, so a caller must
// not delete it or keep the pointer longer than the control lives.
TStrings* ItemStringsOf(TComponent& control, TItemList& items)
{
    for (int i = 0; i < control.GetComponentCount(); ++i)
        if (auto* holder = dynamic_cast<TItemsHolder*>(control.GetComponent(i)))
            return &holder->Strings;
    return &(new TItemsHolder(&control, items))->Strings;
}

template<typename T>
void PublishItems()
{
    TPropInfo info = Prop<T>("Items", ClassTypeInfo<TStrings>());
    info.GetObject = [](const TObject* o) -> TObject* {
        // Const is cast away because a read may add the holder to the control. The property has no
        // setter: a script changes the items through the list and cannot put another list in its
        // place.
        auto* control = const_cast<T*>(dynamic_cast<const T*>(o));
        return ItemStringsOf(*control, control->GetItems());
    };
    PublishProperty(std::move(info));
}

// A memo's lines as a string list: each change rewrites the memo's text
// (its lines joined by CR LF), which stays the one place they are kept.
// Memo lines hold no objects.
class TMemoLinesStrings final : public TStrings {
public:
    explicit TMemoLinesStrings(TMemo& memo)
        : FMemo(memo)
    {
    }

    // Each call reads the memo anew. A loop that calls Count and Get once for each of 100 lines
    // builds 200 temporary lists, so long memos are better read in one go.
    int Count() const override { return Lines().Count(); }
    std::string Get(int index) const override
    {
        // The check and the read use the same copy of the lines, so the bound is the one that
        // belongs to the text returned.
        TStringList lines = Lines();
        CheckIndex(index, lines.Count() - 1);
        return lines.Get(index);
    }
    void Put(int index, const std::string& text) override
    {
        // The index is checked against the very copy that is about to be changed. With no lines
        // the upper bound is -1, which leaves no valid index.
        Change([&](TStringList& lines) {
            CheckIndex(index, lines.Count() - 1);
            lines.Put(index, text);
        });
    }
    TObject* GetObject(int index) const override
    {
        CheckIndex(index, Count() - 1);
        return nullptr;
    }
    // The object is dropped and only the index is checked; GetObject still answers null for that
    // line afterwards.
    void PutObject(int index, TObject*) override { CheckIndex(index, Count() - 1); }
    void Clear() override { FMemo.SetText({}); }
    void Delete(int index) override
    {
        Change([&](TStringList& lines) {
            CheckIndex(index, lines.Count() - 1);
            lines.Delete(index);
        });
    }
    void InsertObject(int index, const std::string& text, TObject*) override
    {
        // The upper bound is Count itself, not Count - 1, so that a line can be added at the end:
        // with 3 lines, index 3 appends. The object passed along is not kept.
        Change([&](TStringList& lines) {
            CheckIndex(index, lines.Count());
            lines.Insert(index, text);
        });
    }

private:
    // Returns a separate list filled from the memo; changing it has no effect on the memo until
    // SetLines gets it back.
    TStringList Lines() const
    {
        TStringList lines;
        FMemo.GetLines(lines);
        return lines;
    }
    // Runs one edit as read, change and write back. If the change throws, for example on a bad
    // index, SetLines is not reached and the memo keeps its text.
    template<typename F>
    void Change(F change)
    {
        TStringList lines = Lines();
        change(lines);
        FMemo.SetLines(lines);
    }

    // Not owned. The list must not outlive the memo, which holds because TMemoLinesHolder, a
    // component of that memo, contains it.
    TMemo& FMemo;
};

// Plays the same part for a memo's lines as TItemsHolder does for items. It is a type of its own
// so that the dynamic_cast in MemoLinesOf finds this holder and no other component.
class TMemoLinesHolder final : public TComponent {
public:
    explicit TMemoLinesHolder(TMemo& memo)
        : TComponent(&memo)
        , Lines(memo)
    {
    }
    TMemoLinesStrings Lines;
};

// Finds or makes the one holder of this memo, so repeated reads of Lines give the same pointer,
// valid as long as the memo.
TStrings* MemoLinesOf(TMemo& memo)
{
    for (int i = 0; i < memo.GetComponentCount(); ++i)
        if (auto* holder = dynamic_cast<TMemoLinesHolder*>(memo.GetComponent(i)))
            return &holder->Lines;
    return &(new TMemoLinesHolder(memo))->Lines;
}

// The input hook of a control lives as long as the control: a component the
// control owns holds it, made when a script first gives one of its events a
// handler.
class TInputHookHolder final : public TComponent {
public:
    explicit TInputHookHolder(TControl& control)
        : TComponent(&control)
        , Hook(control)
    {
    }
    TControlInputHook Hook;
};

// Only looks and never makes a hook. Null therefore means that nothing has needed one for this
// control yet, and callers that do need one go through InputHookOf.
TControlInputHook* FindInputHook(const TControl& control)
{
    for (int i = 0; i < control.GetComponentCount(); ++i)
        if (auto* holder = dynamic_cast<TInputHookHolder*>(control.GetComponent(i)))
            return &holder->Hook;
    return nullptr;
}

// Events the window's input gives every control, whatever its kind: they
// reach the handler through the control's input hook.
template<typename T, typename Event>
void PublishHookEvent(const std::string& name, const std::string& typeName, Event TControlInputHook::*field)
{
    TPropInfo info = Prop<T>(name, EventType(typeName));
    // Reading an event must not create a hook. Without one the answer is an empty Event, still
    // wrapped in the any, so that a reader can cast it to the same type in both cases.
    info.GetMethod = [field](const TObject* o) {
        TControlInputHook* hook = FindInputHook(*dynamic_cast<const T*>(o));
        return std::any(hook ? hook->*field : Event());
    };
    // An existing hook takes the new value even when it is empty, which is how a handler is
    // removed. Without a hook, an empty value is ignored, as there is nothing to clear, and only a
    // real handler causes a hook to be made.
    info.SetMethod = [field](TObject* o, const std::any& v) {
        auto* control = dynamic_cast<T*>(o);
        Event event = std::any_cast<Event>(v);
        if (TControlInputHook* hook = FindInputHook(*control))
            hook->*field = std::move(event);
        else if (event)
            InputHookOf(*control).*field = std::move(event);
    };
    PublishProperty(std::move(info));
}

} // namespace

TControlInputHook& InputHookOf(TControl& control)
{
    // Looking first keeps it to one hook per control; a second one would split the handlers, since
    // FindInputHook stops at the first it meets.
    if (TControlInputHook* hook = FindInputHook(control))
        return *hook;
    return (new TInputHookHolder(control))->Hook;
}

void PublishControlProperties()
{
    // The registry is shared by the whole program, while this function is called again for each
    // script that gets the form classes, so only the first call may enter the records.
    static std::once_flag once;
    std::call_once(once, [] {
        TPropInfo name = Prop<TControl>("Name", StringTypeInfo());
        name.GetStr = [](const TObject* o) { return dynamic_cast<const TControl*>(o)->GetName(); };
        name.SetStr = [](TObject* o, const std::string& v) { dynamic_cast<TControl*>(o)->SetName(v); };
        PublishProperty(std::move(name));
        PublishInt<TControl>("Left", &TControl::GetLeft, &TControl::SetLeft);
        PublishInt<TControl>("Top", &TControl::GetTop, &TControl::SetTop);
        PublishInt<TControl>("Width", &TControl::GetWidth, &TControl::SetWidth);
        PublishInt<TControl>("Height", &TControl::GetHeight, &TControl::SetHeight);
        PublishText<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption);
        PublishText<TControl>("Hint", &TControl::GetHint, &TControl::SetHint);
        PublishBool<TControl>("Visible", &TControl::GetVisible, &TControl::SetVisible);
        PublishBool<TControl>("Enabled", &TControl::GetEnabled, &TControl::SetEnabled);
        TPropInfo color = Prop<TControl>("Color", ColorTypeInfo());
        color.GetOrd = [](const TObject* o) -> int64_t { return dynamic_cast<const TControl*>(o)->GetColor(); };
        // The value is cut to its low 32 bits before it becomes a colour: a -1 that arrives as a
        // 64-bit number turns into 0xFFFFFFFF instead of being clamped as PublishInt would do.
        color.SetOrd = [](TObject* o, int64_t v) {
            dynamic_cast<TControl*>(o)->SetColor(static_cast<TColor>(static_cast<uint32_t>(v)));
        };
        PublishProperty(std::move(color));
        PublishEvent<TControl>("OnClick", "TNotifyEvent", &TControl::OnClick);
        PublishEvent<TControl>("OnResize", "TNotifyEvent", &TControl::OnResize);
        PublishEvent<TControl>("OnMouseUp", "TMouseEvent", &TControl::OnMouseUp);
        PublishEvent<TWinControl>("OnEnter", "TNotifyEvent", &TWinControl::OnEnter);
        PublishEvent<TWinControl>("OnExit", "TNotifyEvent", &TWinControl::OnExit);
        PublishHookEvent<TControl>("OnDblClick", "TNotifyEvent", &TControlInputHook::OnDblClick);
        PublishHookEvent<TControl>("OnMouseDown", "TMouseEvent", &TControlInputHook::OnMouseDown);
        PublishHookEvent<TControl>("OnMouseMove", "TMouseMoveEvent", &TControlInputHook::OnMouseMove);
        PublishHookEvent<TControl>("OnCanResize", "TCanResizeEvent", &TControlInputHook::OnCanResize);
        // Edits and forms keep their own key events, which come after the
        // window's shortcuts; every other windowed control has the hook's.
        PublishHookEvent<TWinControl>("OnKeyDown", "TKeyEvent", &TControlInputHook::OnKeyDown);
        PublishHookEvent<TWinControl>("OnKeyPress", "TKeyPressEvent", &TControlInputHook::OnKeyPress);
        // Edits and forms publish their own OnKeyDown and OnKeyPress below but no OnKeyUp, so for
        // them too this event comes from the hook.
        PublishHookEvent<TWinControl>("OnKeyUp", "TKeyEvent", &TControlInputHook::OnKeyUp);

        PublishText<TEdit>("Text", &TEdit::GetText, &TEdit::SetText);
        PublishEvent<TEdit>("OnChange", "TNotifyEvent", &TEdit::OnChange);
        PublishEvent<TEdit>("OnKeyDown", "TKeyEvent", &TEdit::OnKeyDown);
        PublishEvent<TEdit>("OnKeyPress", "TKeyPressEvent", &TEdit::OnKeyPress);
        PublishBool<TCheckBox>("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked);

        PublishItems<TListBox>();
        PublishItems<TComboBox>();
        PublishEvent<TComboBox>("OnChange", "TNotifyEvent", &TComboBox::OnChange);
        PublishEvent<TComboBox>("OnDropDown", "TNotifyEvent", &TComboBox::OnDropDown);
        PublishEvent<TComboBox>("OnCloseUp", "TNotifyEvent", &TComboBox::OnCloseUp);
        PublishBool<TComboBox>("DroppedDown", &TComboBox::GetDroppedDown, &TComboBox::SetDroppedDown);

        // Has no setter either: assigning to a single line or clearing goes through the list,
        // which rewrites the memo's text.
        TPropInfo lines = Prop<TMemo>("Lines", ClassTypeInfo<TStrings>());
        lines.GetObject = [](const TObject* o) -> TObject* {
            return MemoLinesOf(*const_cast<TMemo*>(dynamic_cast<const TMemo*>(o)));
        };
        PublishProperty(std::move(lines));
        PublishBool<TMemo>("ReadOnly", &TMemo::GetReadOnly, &TMemo::SetReadOnly);
        PublishBool<TMemo>("WordWrap", &TMemo::GetWordWrap, &TMemo::SetWordWrap);
        PublishEvent<TMemo>("OnChange", "TNotifyEvent", &TMemo::OnChange);
        PublishBool<TRadioButton>("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked);

        // The bar is handed out as an object with published properties of its own, so a script
        // gets to Position in two steps, first VertScrollBar and then the property of the bar. The
        // bar stays part of its control.
        TPropInfo bar = Prop<TScrollingWinControl>("VertScrollBar", ClassTypeInfo<TControlScrollBar>());
        bar.GetObject = [](const TObject* o) -> TObject* {
            return &const_cast<TScrollingWinControl*>(dynamic_cast<const TScrollingWinControl*>(o))->GetVertScrollBar();
        };
        PublishProperty(std::move(bar));
        PublishInt<TControlScrollBar>("Position", &TControlScrollBar::GetPosition, &TControlScrollBar::SetPosition);
        // Only GetOrd is filled in, so unlike Position this record offers no way to write the
        // range.
        TPropInfo range = Prop<TControlScrollBar>("Range", IntegerTypeInfo());
        range.GetOrd = [](const TObject* o) -> int64_t { return dynamic_cast<const TControlScrollBar*>(o)->GetRange(); };
        PublishProperty(std::move(range));
        PublishBool<TControlScrollBar>("Tracking", &TControlScrollBar::GetTracking, &TControlScrollBar::SetTracking);

        PublishEvent<TForm>("OnCreate", "TNotifyEvent", &TForm::OnCreate);
        PublishEvent<TForm>("OnDestroy", "TNotifyEvent", &TForm::OnDestroy);
        PublishEvent<TForm>("OnShow", "TNotifyEvent", &TForm::OnShow);
        PublishEvent<TForm>("OnHide", "TNotifyEvent", &TForm::OnHide);
        PublishEvent<TForm>("OnClose", "TCloseEvent", &TForm::OnClose);
        PublishEvent<TForm>("OnCloseQuery", "TCloseQueryEvent", &TForm::OnCloseQuery);
        PublishEvent<TForm>("OnKeyDown", "TKeyEvent", &TForm::OnKeyDown);
        PublishEvent<TForm>("OnKeyPress", "TKeyPressEvent", &TForm::OnKeyPress);
        PublishBool<TForm>("KeyPreview", &TForm::GetKeyPreview, &TForm::SetKeyPreview);
        PublishHookEvent<TForm>("OnActivate", "TNotifyEvent", &TControlInputHook::OnActivate);
        PublishHookEvent<TForm>("OnDeactivate", "TNotifyEvent", &TControlInputHook::OnDeactivate);
        PublishHookEvent<TForm>("OnPaint", "TNotifyEvent", &TControlInputHook::OnPaint);
    });
}

// Asks the control each time, so the count is right even after the control's items were changed by
// other code.
int TItemListStrings::Count() const { return FItems.GetCount(); }

std::string TItemListStrings::Get(int index) const
{
    // On an empty list the upper bound is -1, so no index is valid; with 3 items the bounds are 0
    // to 2.
    CheckIndex(index, Count() - 1);
    return FItems.GetString(index);
}

void TItemListStrings::Put(int index, const std::string& text)
{
    CheckIndex(index, Count() - 1);
    FItems.SetString(index, text);
}

TObject* TItemListStrings::GetObject(int index) const
{
    CheckIndex(index, Count() - 1);
    return FItems.GetObject(index);
}

void TItemListStrings::PutObject(int index, TObject* object)
{
    CheckIndex(index, Count() - 1);
    FItems.SetObject(index, object);
}

void TItemListStrings::Clear() { FItems.Clear(); }

void TItemListStrings::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    FItems.Delete(index);
}

void TItemListStrings::InsertObject(int index, const std::string& text, TObject* object)
{
    // Count itself is allowed here, so with 3 items index 3 adds at the end, while Get and Put
    // stop at 2.
    CheckIndex(index, Count());
    FItems.Insert(index, text, object);
}

// Leaves the place of the new item to the item list and returns the index it reports; no index
// comes in, so there is none to check.
int TItemListStrings::AddObject(const std::string& text, TObject* object) { return FItems.AddObject(text, object); }
