/*
 * Makes a dialog control's state reachable by property name: each TPropInfo built here pairs a
 * name and type with a getter and a setter that cast the TObject and work on the wrapper. The
 * base's properties are published once, together with the class, while the vezPublishControl
 * functions add optional ones to whatever owner class a concrete control passes. Ordinals travel
 * as int64_t and texts as strings. Setters go through the control's Set methods, except that event
 * names are written straight into their fields.
 */
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_publish.h"

#include <mutex>

namespace {

using TDialogCtl = TvezDialogControl;

// Getters receive a const object and setters a mutable one, hence the two overloads. The accessors
// dereference the result at once, so the object must be a TvezDialogControl.
const TDialogCtl* AsDialogControl(const TObject* o) { return vezPublish::As<TDialogCtl>(o); }
TDialogCtl* AsDialogControl(TObject* o) { return vezPublish::As<TDialogCtl>(o); }
using vezPublish::Prop;

void PublishBase()
{
    const TClassRef owner = TClassRef::Of<TDialogCtl>();
    vezPublish::Bounds(owner);
    vezPublish::Font(owner);
    vezPublish::GroupIndex(owner);
    TPropInfo enabled = Prop(owner, "Enabled", BooleanTypeInfo());
    enabled.GetOrd = [](const TObject* o) -> int64_t { return AsDialogControl(o)->GetEnabled(); };
    // A nonzero ordinal counts as true: 1 and -1 both enable the control, 0 disables it.
    enabled.SetOrd = [](TObject* o, int64_t v) { AsDialogControl(o)->SetEnabled(v != 0); };
    PublishProperty(std::move(enabled).WithDefault(1));
    TPropInfo hint = Prop(owner, "Hint", StringTypeInfo());
    hint.GetStr = [](const TObject* o) { return AsDialogControl(o)->GetHint(); };
    hint.SetStr = [](TObject* o, const std::string& v) { AsDialogControl(o)->SetHint(v); };
    PublishProperty(std::move(hint));
    vezPublish::Visible(owner);
}

}

void vezRegisterDialogControlClasses()
{
    static std::once_flag once;
    // Concurrent callers wait until the first has finished. If the registration throws, the flag
    // stays unset and the next call runs it again from the start.
    std::call_once(once, [] {
        vezRegisterComponentProperties();
        PublishBase();
        RegisterClass(TClassRef::Of<TDialogCtl>());
    });
}

namespace vezPublishControl {

void Caption(const TClassRef& owner)
{
    TPropInfo caption = Prop(owner, "Caption", StringTypeInfo());
    caption.GetStr = [](const TObject* o) { return AsDialogControl(o)->GetCaption(); };
    caption.SetStr = [](TObject* o, const std::string& v) { AsDialogControl(o)->SetCaption(v); };
    PublishProperty(std::move(caption));
}

void Color(const TClassRef& owner)
{
    TPropInfo color = Prop(owner, "Color", ColorTypeInfo());
    color.GetOrd = [](const TObject* o) -> int64_t { return AsDialogControl(o)->GetColor(); };
    color.SetOrd = [](TObject* o, int64_t v) { AsDialogControl(o)->SetColor(static_cast<TColor>(v)); };
    PublishProperty(std::move(color).WithDefault(clBtnFace));
}

void TabStop(const TClassRef& owner)
{
    TPropInfo tabStop = Prop(owner, "TabStop", BooleanTypeInfo());
    tabStop.GetOrd = [](const TObject* o) -> int64_t { return AsDialogControl(o)->GetTabStop(); };
    tabStop.SetOrd = [](TObject* o, int64_t v) { AsDialogControl(o)->SetTabStop(v != 0); };
    PublishProperty(std::move(tabStop).WithDefault(1));
}

void Events(const TClassRef& owner)
{
    struct TEvent {
        const char* Name;
        // A pointer to member lets one pair of accessors serve every row; a further event needs
        // only its field and a row here.
        std::string TDialogCtl::*Field;
    };
    static const TEvent events[] = {
        { "OnClick", &TDialogCtl::OnClick },
        { "OnDblClick", &TDialogCtl::OnDblClick },
        { "OnEnter", &TDialogCtl::OnEnter },
        { "OnExit", &TDialogCtl::OnExit },
        { "OnKeyDown", &TDialogCtl::OnKeyDown },
        { "OnKeyPress", &TDialogCtl::OnKeyPress },
        { "OnKeyUp", &TDialogCtl::OnKeyUp },
        { "OnMouseDown", &TDialogCtl::OnMouseDown },
        { "OnMouseMove", &TDialogCtl::OnMouseMove },
        { "OnMouseUp", &TDialogCtl::OnMouseUp },
    };
    for (const TEvent& event : events) {
        TPropInfo info = Prop(owner, event.Name, StringTypeInfo());
        // Copied so that the lambdas hold the member pointer by value and do not depend on the
        // loop variable after this pass.
        auto field = event.Field;
        info.GetStr = [field](const TObject* o) { return AsDialogControl(o)->*field; };
        info.SetStr = [field](TObject* o, const std::string& v) { AsDialogControl(o)->*field = v; };
        PublishProperty(std::move(info));
    }
}

}
