#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_publish.h"

#include <mutex>

namespace {

using T = TvezDialogControl;

const T* As(const TObject* o) { return vezPublish::As<T>(o); }
T* As(TObject* o) { return vezPublish::As<T>(o); }
using vezPublish::Prop;

void PublishBase()
{
    const TClassRef owner = TClassRef::Of<T>();
    vezPublish::Bounds(owner);
    vezPublish::Font(owner);
    vezPublish::GroupIndex(owner);
    TPropInfo enabled = Prop(owner, "Enabled", BooleanTypeInfo());
    enabled.GetOrd = [](const TObject* o) -> int64_t { return As(o)->GetEnabled(); };
    enabled.SetOrd = [](TObject* o, int64_t v) { As(o)->SetEnabled(v != 0); };
    PublishProperty(std::move(enabled).WithDefault(1));
    TPropInfo hint = Prop(owner, "Hint", StringTypeInfo());
    hint.GetStr = [](const TObject* o) { return As(o)->GetHint(); };
    hint.SetStr = [](TObject* o, const std::string& v) { As(o)->SetHint(v); };
    PublishProperty(std::move(hint));
    vezPublish::Visible(owner);
}

}

void vezRegisterDialogControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        vezRegisterComponentProperties();
        PublishBase();
        RegisterClass(TClassRef::Of<T>());
    });
}

namespace vezPublishControl {

void Caption(const TClassRef& owner)
{
    TPropInfo caption = Prop(owner, "Caption", StringTypeInfo());
    caption.GetStr = [](const TObject* o) { return As(o)->GetCaption(); };
    caption.SetStr = [](TObject* o, const std::string& v) { As(o)->SetCaption(v); };
    PublishProperty(std::move(caption));
}

void Color(const TClassRef& owner)
{
    TPropInfo color = Prop(owner, "Color", ColorTypeInfo());
    color.GetOrd = [](const TObject* o) -> int64_t { return As(o)->GetColor(); };
    color.SetOrd = [](TObject* o, int64_t v) { As(o)->SetColor(static_cast<TColor>(v)); };
    PublishProperty(std::move(color).WithDefault(clBtnFace));
}

void TabStop(const TClassRef& owner)
{
    TPropInfo tabStop = Prop(owner, "TabStop", BooleanTypeInfo());
    tabStop.GetOrd = [](const TObject* o) -> int64_t { return As(o)->GetTabStop(); };
    tabStop.SetOrd = [](TObject* o, int64_t v) { As(o)->SetTabStop(v != 0); };
    PublishProperty(std::move(tabStop).WithDefault(1));
}

void Events(const TClassRef& owner)
{
    struct TEvent {
        const char* Name;
        std::string T::*Field;
    };
    static const TEvent events[] = {
        { "OnClick", &T::OnClick },
        { "OnDblClick", &T::OnDblClick },
        { "OnEnter", &T::OnEnter },
        { "OnExit", &T::OnExit },
        { "OnKeyDown", &T::OnKeyDown },
        { "OnKeyPress", &T::OnKeyPress },
        { "OnKeyUp", &T::OnKeyUp },
        { "OnMouseDown", &T::OnMouseDown },
        { "OnMouseMove", &T::OnMouseMove },
        { "OnMouseUp", &T::OnMouseUp },
    };
    for (const TEvent& event : events) {
        TPropInfo info = Prop(owner, event.Name, StringTypeInfo());
        auto field = event.Field;
        info.GetStr = [field](const TObject* o) { return As(o)->*field; };
        info.SetStr = [field](TObject* o, const std::string& v) { As(o)->*field = v; };
        PublishProperty(std::move(info));
    }
}

}
