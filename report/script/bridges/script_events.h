#pragma once

#include "report/script/runtime/class_symbols.h"

#include "platform/core/object_handle.h"
#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/rtti/published.h"
#include "platform/variant/variant.h"

#include <memory>
#include <vector>

// Event bridges: the native handler a control calls, passing the event's
// arguments to a script procedure and copying the var ones back.
//
// A bridge and its control may go in either order. The handler the control
// holds reaches the bridge only through a weak link, so a control that
// fires after its bridge went calls nothing; the bridge keeps the control
// as a handle, so one freed first is never touched. A bridge that goes
// first also takes its handler out of every event of the control that
// still holds it.
class TvsBridgeEvent : public TvsCustomEvent {
public:
    TvsBridgeEvent(TObject* object, TvsProcVariable* handler);
    ~TvsBridgeEvent() override;

    // Runs the procedure with values as its parameters in order (a
    // procedure with fewer gets the first ones; one with more gets Null in
    // the rest) unless it is running now; false when it did not run.
    bool CallHandler(const std::vector<TVariant>& values);
    // Parameter index of the procedure after a call; Null when it has none.
    TVariant Param(int index) const;

    // What the native handler holds: the bridge while it lives.
    struct TLink {
        TvsBridgeEvent* Bridge { nullptr };
    };
    const std::shared_ptr<TLink>& GetLink() const { return FLink; }

protected:
    // Takes the handler out of every event of the live object where
    // isOwn says it is this bridge's; empty is what replaces it.
    template<typename Event, typename IsOwn>
    void Unhook(IsOwn isOwn);

private:
    TObjectHandle FObjectHandle { 0 };
    std::shared_ptr<TLink> FLink;
};

// True while a bridge runs a script procedure: what a script frees then
// goes once the event has returned.
bool InScriptEvent();

// The native handler of one event type: calls Serve with the bridge while
// the bridge lives, and nothing after.
template<auto Serve>
struct TvsBridgeCall {
    std::weak_ptr<TvsBridgeEvent::TLink> Link;

    template<typename... Args>
    void operator()(Args&&... args) const
    {
        std::shared_ptr<TvsBridgeEvent::TLink> link = Link.lock();
        if (link && link->Bridge)
            Serve(*link->Bridge, std::forward<Args>(args)...);
    }
};

template<typename Event, auto Serve>
class TvsBridgeOf : public TvsBridgeEvent {
public:
    using TvsBridgeEvent::TvsBridgeEvent;
    ~TvsBridgeOf() override
    {
        Unhook<Event>([this](const Event& event) {
            const auto* call = event.template target<TvsBridgeCall<Serve>>();
            return call && call->Link.lock() == GetLink();
        });
    }
    std::any GetMethod() override { return std::any(Event(TvsBridgeCall<Serve> { GetLink() })); }
};

namespace vs_ievents {
void Notify(TvsBridgeEvent& bridge, TObject* sender);
void Mouse(TvsBridgeEvent& bridge, TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
void MouseMove(TvsBridgeEvent& bridge, TObject* sender, TShiftState shift, int x, int y);
void Key(TvsBridgeEvent& bridge, TObject* sender, WORD& key, TShiftState shift);
void KeyPress(TvsBridgeEvent& bridge, TObject* sender, char32_t& key);
void Close(TvsBridgeEvent& bridge, TObject* sender, TCloseAction& action);
void CloseQuery(TvsBridgeEvent& bridge, TObject* sender, bool& canClose);
void CanResize(TvsBridgeEvent& bridge, TObject* sender, int& newWidth, int& newHeight, bool& resize);
} // namespace vs_ievents

// The eight bridges, by the native event they serve.
class TvsNotifyEvent final : public TvsBridgeOf<TNotifyEvent, &vs_ievents::Notify> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};
class TvsMouseEvent final : public TvsBridgeOf<TMouseEvent, &vs_ievents::Mouse> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};
class TvsMouseMoveEvent final : public TvsBridgeOf<TMouseMoveEvent, &vs_ievents::MouseMove> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};
class TvsKeyEvent final : public TvsBridgeOf<TKeyEvent, &vs_ievents::Key> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};
class TvsKeyPressEvent final : public TvsBridgeOf<TKeyPressEvent, &vs_ievents::KeyPress> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};
class TvsCloseEvent final : public TvsBridgeOf<TCloseEvent, &vs_ievents::Close> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};
class TvsCloseQueryEvent final : public TvsBridgeOf<TCloseQueryEvent, &vs_ievents::CloseQuery> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};
class TvsCanResizeEvent final : public TvsBridgeOf<TCanResizeEvent, &vs_ievents::CanResize> {
public:
    using TvsBridgeOf::TvsBridgeOf;
};

// The event class of a bridge, for TvsClassVariable::AddEvent: the bridge,
// and the empty handler of its event type.
template<typename Bridge, typename Event>
TvsEventClass BridgeEventClass()
{
    return { [](TObject* object, TvsProcVariable* handler) -> std::unique_ptr<TvsCustomEvent> {
                return std::make_unique<Bridge>(object, handler);
            },
             [] { return std::any(Event()); } };
}

// The published event properties of the object, for Unhook.
std::vector<const TPropInfo*> EventPropertiesOf(TObject* object);

template<typename Event, typename IsOwn>
void TvsBridgeEvent::Unhook(IsOwn isOwn)
{
    TObject* object = ObjectOfHandle(FObjectHandle);
    if (!object)
        return;
    for (const TPropInfo* info : EventPropertiesOf(object)) {
        std::any current = info->GetMethod(object);
        const Event* event = std::any_cast<Event>(&current);
        if (event && isOwn(*event))
            info->SetMethod(object, std::any(Event()));
    }
}
