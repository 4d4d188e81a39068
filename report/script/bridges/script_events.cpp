/*
 * Turns native control events into runs of script procedures. Each function in vs_ievents packs
 * the event's arguments into variants, CallHandler stores them in the procedure's parameters and
 * runs it, and Param then fetches the var ones for conversion back to native types. Reading back
 * makes sense only after CallHandler returned true; otherwise the native arguments stay as they
 * came. One depth counter, shared by the bridges, lets InScriptEvent tell whether such a run is
 * under way.
 */
#include "report/script/bridges/script_events.h"

#include "report/script/base/script_text.h"
#include "report/script/runtime/script_symbols.h"

#include "platform/core/scope_exit.h"
#include "platform/rtti/published.h"
#include "platform/variant/variant_object.h"
#include "platform/variant/variant_ops.h"

namespace {

// A count rather than a flag: a procedure may set off another event, and the end of the inner run
// must not hide the outer one.
int GEventDepth = 0;

TVariant Sender(TObject* sender) { return VarFromObject(sender); }

int32_t IntOf(const TVariant& value)
{
    if (VarIsNull(value) || VarIsEmpty(value))
        return 0;
    if (VarType(value) == varBoolean)
        return value.AsBoolean() ? 1 : 0;
    return ScriptIndexOf(value);
}

bool BoolOf(const TVariant& value)
{
    if (VarIsNull(value) || VarIsEmpty(value))
        return false;
    if (VarType(value) == varBoolean)
        return value.AsBoolean();
    // Any other value is true when it differs from 0, so 2 gives true.
    return !VarCmp(value, TVariant(int32_t { 0 }), TVarCmp::opEq);
}

TVariant Int(int value) { return TVariant(int32_t { value }); }

} // namespace

TvsBridgeEvent::TvsBridgeEvent(TObject* object, TvsProcVariable* handler)
    : TvsCustomEvent(object, handler)
    , FObjectHandle(HandleOfObject(object))
    , FLink(std::make_shared<TLink>(TLink { this }))
{
}

// ~TvsBridgeOf has unhooked by now, while FLink could still be compared. A handler call in
// progress may hold the link beyond this point, and must find null there, not a dangling pointer.
TvsBridgeEvent::~TvsBridgeEvent() { FLink->Bridge = nullptr; }

std::vector<const TPropInfo*> EventPropertiesOf(TObject* object)
{
    std::vector<const TPropInfo*> events;
    for (const TPropInfo* info : GetPropList(object))
        if (info->Kind == TTypeKind::tkMethod && info->GetMethod && info->SetMethod)
            events.push_back(info);
    return events;
}

bool TvsBridgeEvent::CallHandler(const std::vector<TVariant>& values)
{
    TvsProcVariable* procedure = GetHandler();
    // Arguments live in the procedure's own parameters, so a nested run would overwrite those of
    // the outer one.
    if (!procedure || procedure->GetExecuting())
        return false;
    // Every declared parameter is set, so none keeps a value from an earlier run.
    for (int i = 0; i < procedure->ParamCount(); ++i)
        procedure->GetParam(i)->SetValue(static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)]
                                                                                : Null());
    ++GEventDepth;
    // Lowers the count even when the script raises; otherwise InScriptEvent would stay true from
    // then on.
    TScopeExit leave([] { --GEventDepth; });
    // Reading the value is what runs the procedure; its result is dropped.
    procedure->GetValue();
    return true;
}

TVariant TvsBridgeEvent::Param(int index) const
{
    TvsProcVariable* procedure = GetHandler();
    if (!procedure || index < 0 || index >= procedure->ParamCount())
        return Null();
    return procedure->GetParam(index)->GetValue();
}

bool InScriptEvent() { return GEventDepth > 0; }

// Var arguments are read back only from positions the procedure declares;
// the native value stays where it declares none.
namespace vs_ievents {

void Notify(TvsBridgeEvent& bridge, TObject* sender) { bridge.CallHandler({ Sender(sender) }); }

void Mouse(TvsBridgeEvent& bridge, TObject* sender, TMouseButton button, TShiftState shift, int x, int y)
{
    bridge.CallHandler({ Sender(sender), Int(button), Int(static_cast<int>(shift)), Int(x), Int(y) });
}

void MouseMove(TvsBridgeEvent& bridge, TObject* sender, TShiftState shift, int x, int y)
{
    bridge.CallHandler({ Sender(sender), Int(static_cast<int>(shift)), Int(x), Int(y) });
}

void Key(TvsBridgeEvent& bridge, TObject* sender, WORD& key, TShiftState shift)
{
    if (!bridge.CallHandler({ Sender(sender), Int(key), Int(static_cast<int>(shift)) }))
        return;
    TVariant value = bridge.Param(1);
    // Only the low 16 bits fit a key code: 65537 becomes 1.
    if (!VarIsNull(value))
        key = static_cast<WORD>(IntOf(value) & 0xFFFF);
}

void KeyPress(TvsBridgeEvent& bridge, TObject* sender, char32_t& key)
{
    if (!bridge.CallHandler({ Sender(sender), TVariant(EncodeScriptChar(key)) }))
        return;
    TVariant value = bridge.Param(1);
    if (VarIsNull(value))
        return;
    // An empty text swallows the key: there is no character to take.
    std::u32string text = DecodeScriptText(VarToStr(value));
    // Only the first character counts: "ab" gives 'a'.
    key = text.empty() ? 0 : text[0];
}

void Close(TvsBridgeEvent& bridge, TObject* sender, TCloseAction& action)
{
    if (!bridge.CallHandler({ Sender(sender), Int(action) }))
        return;
    TVariant value = bridge.Param(1);
    if (VarIsNull(value))
        return;
    int32_t chosen = IntOf(value);
    // A number outside the enumeration leaves the action as the control set it.
    if (chosen >= caNone && chosen <= caMinimize)
        action = static_cast<TCloseAction>(chosen);
}

void CloseQuery(TvsBridgeEvent& bridge, TObject* sender, bool& canClose)
{
    if (!bridge.CallHandler({ Sender(sender), TVariant(canClose) }))
        return;
    TVariant value = bridge.Param(1);
    if (!VarIsNull(value))
        canClose = BoolOf(value);
}

void CanResize(TvsBridgeEvent& bridge, TObject* sender, int& newWidth, int& newHeight, bool& resize)
{
    if (!bridge.CallHandler({ Sender(sender), Int(newWidth), Int(newHeight), TVariant(resize) }))
        return;
    // Each argument is read back on its own: a procedure declaring just the sender and the width
    // changes newWidth and nothing else.
    if (TVariant w = bridge.Param(1); !VarIsNull(w))
        newWidth = IntOf(w);
    if (TVariant h = bridge.Param(2); !VarIsNull(h))
        newHeight = IntOf(h);
    if (TVariant r = bridge.Param(3); !VarIsNull(r))
        resize = BoolOf(r);
}

} // namespace vs_ievents
