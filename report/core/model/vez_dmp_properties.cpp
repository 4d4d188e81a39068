/*
 * Publishes the properties of the character-printer classes and enters the classes and their
 * designer objects in the registries. Getters and setters are wrapped in lambdas that cast the
 * object and go through the normal setters, so a value set by name is masked and passed on just as
 * one set from code. The class registration runs once behind a flag, and the object registration
 * calls it first.
 */
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_publish.h"
#include "report/core/registry/design_registries.h"
#include "report/core/registry/object_registry.h"

#include <mutex>

namespace {

using vezPublish::As;

// The names stand in the order of the enumeration's elements, because bit n of the set belongs to
// element n. The element type is a static of its own and is built before the set type that is made
// from it.
const TTypeInfo& FontStylesTypeInfo()
{
    static const TTypeInfo element = EnumTypeInfo("TvezDMPFontStyle", { "fsxBold", "fsxItalic", "fsxUnderline",
        "fsxSuperScript", "fsxSubScript", "fsxCondensed", "fsxWide", "fsx12cpi", "fsx15cpi" });
    static const TTypeInfo info = SetTypeInfo("TvezDMPFontStyles", element);
    return info;
}

// FontStyle, written only while the object does not follow its page.
template<typename T>
void FontStyle(const TClassRef& owner)
{
    TPropInfo info = vezPublish::Prop(owner, "FontStyle", FontStylesTypeInfo());
    info.GetOrd = [](const TObject* o) -> int64_t { return As<T>(o)->GetFontStyle(); };
    info.SetOrd = [](TObject* o, int64_t v) { As<T>(o)->SetFontStyle(static_cast<TvezDMPFontStyles>(v)); };
    // A page has no page to follow, so its FontStyle is published without a storing condition.
    if constexpr (std::is_same_v<T, TvezDMPPage>)
        PublishProperty(std::move(info));
    else
        PublishProperty(std::move(info).StoredIf([](const TObject* o) { return !As<T>(o)->GetParentFont(); }));
}

// The default of 1 matches a line that follows its page. The setter goes through the virtual
// SetParentFont, so switching it on also fetches the page's flags.
void DmpParentFont(const TClassRef& owner)
{
    TPropInfo info = vezPublish::Prop(owner, "ParentFont", BooleanTypeInfo());
    info.GetOrd = [](const TObject* o) -> int64_t { return As<TvezComponent>(o)->GetParentFont(); };
    info.SetOrd = [](TObject* o, int64_t v) { As<TvezComponent>(o)->SetParentFont(v != 0); };
    PublishProperty(std::move(info).WithDefault(1));
}

}

void vezRegisterDMPClasses()
{
    // The constructors of these classes call this function, so nothing run inside the lambda may
    // create one of them: entering call_once again with the same flag from within would deadlock.
    static std::once_flag once;
    std::call_once(once, [] {
        vezRegisterPageClasses();
        FontStyle<TvezDMPPage>(TClassRef::Of<TvezDMPPage>());
        vezRegisterMemoClasses();
        const TClassRef memo = TClassRef::Of<TvezDMPMemoView>();
        // The memo's properties are published in two groups so that FontStyle takes its place
        // between FlowTo and Frame.
        vezPublishMemoProperties(memo, { "AutoWidth", "AllowExpressions", "DataField", "DataSet", "DisplayFormat",
                                         "ExpressionDelimiters", "FlowTo" });
        FontStyle<TvezDMPMemoView>(memo);
        vezPublishMemoProperties(memo, { "Frame", "HAlign", "HideZeros", "Memo", "ParentFont", "RTLReading",
                                         "SuppressRepeated", "WordWrap", "VAlign" });
        const TClassRef line = TClassRef::Of<TvezDMPLineView>();
        FontStyle<TvezDMPLineView>(line);
        DmpParentFont(line);
        using C = TvezDMPCommand;
        PublishProperty(MakeProperty("Command", StringTypeInfo(), &C::GetCommand, &C::SetCommand));
        for (const TClassRef& c :
             { TClassRef::Of<TvezDMPPage>(), memo, line, TClassRef::Of<TvezDMPCommand>() })
            RegisterClass(c);
    });
}

void vezRegisterDMPObjects()
{
    vezRegisterDMPClasses();
    TvezObjectCollection& objects = vezObjects();
    objects.RegisterObject1(TClassRef::Of<TvezDMPMemoView>(), nullptr, "", "", 0, 2, { ctDMP });
    objects.RegisterObject1(TClassRef::Of<TvezDMPLineView>(), nullptr, "", "", 0, 5, { ctDMP });
    objects.RegisterObject1(TClassRef::Of<TvezDMPCommand>(), nullptr, "", "", 0, 21, { ctDMP });
}
