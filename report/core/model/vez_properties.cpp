/*
 * Builds the descriptors through which report objects show their properties: a name, a type, an
 * owner class and a pair of accessor lambdas, handed to PublishProperty.
 * vezRegisterComponentProperties publishes the common set and the font's own properties once per
 * process, while the helpers in vezPublish publish further ones for the owner class they are
 * given. Ordinals, booleans and sets travel as int64_t, so their setters narrow the value to what
 * the object's member takes. The type descriptions here are function-local statics, because a
 * descriptor keeps the address of its type and not a copy.
 */
#include "report/core/model/vez_publish.h"

#include "platform/gdi/graphics.h"
#include "platform/gdi/graphics_objects.h"

#include <mutex>

namespace {

using vezPublish::As;
using vezPublish::Prop;

const TTypeInfo& FontStyleTypeInfo()
{
    // Four names, so a set over this type needs four bits; the mask in the Style setter of
    // PublishFont has to match this count.
    static const TTypeInfo info = EnumTypeInfo("TFontStyle", { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" });
    return info;
}

const TTypeInfo& CharsetTypeInfo()
{
    static const TTypeInfo info = IntegerSubTypeInfo("TFontCharset");
    return info;
}

void PublishFont()
{
    const TClassRef font = TClassRef::Of<TFont>();
    TPropInfo charset = Prop(font, "Charset", CharsetTypeInfo());
    charset.GetOrd = [](const TObject* o) -> int64_t { return As<TFont>(o)->GetCharset(); };
    // The low eight bits are kept, so 204 passes unchanged, 256 becomes 0 and -1 becomes 255.
    charset.SetOrd = [](TObject* o, int64_t v) { As<TFont>(o)->SetCharset(static_cast<int>(v & 0xFF)); };
    PublishProperty(std::move(charset).WithDefault(1));
    TPropInfo color = Prop(font, "Color", ColorTypeInfo());
    color.GetOrd = [](const TObject* o) -> int64_t { return As<TFont>(o)->GetColor(); };
    color.SetOrd = [](TObject* o, int64_t v) { As<TFont>(o)->SetColor(static_cast<TColor>(v)); };
    PublishProperty(std::move(color));
    TPropInfo height = Prop(font, "Height", IntegerTypeInfo());
    height.GetOrd = [](const TObject* o) -> int64_t { return As<TFont>(o)->GetHeight(); };
    height.SetOrd = [](TObject* o, int64_t v) { As<TFont>(o)->SetHeight(static_cast<int>(v)); };
    PublishProperty(std::move(height));
    TPropInfo name = Prop(font, "Name", StringTypeInfo());
    name.GetStr = [](const TObject* o) { return As<TFont>(o)->GetName(); };
    name.SetStr = [](TObject* o, const std::string& v) { As<TFont>(o)->SetName(v); };
    PublishProperty(std::move(name));
    TPropInfo size = Prop(font, "Size", IntegerTypeInfo());
    size.GetOrd = [](const TObject* o) -> int64_t { return As<TFont>(o)->GetSize(); };
    size.SetOrd = [](TObject* o, int64_t v) { As<TFont>(o)->SetSize(static_cast<int>(v)); };
    // Size is marked as not stored while Height carries no such mark, so the extent of the font is
    // kept through Height and Size remains a second way to read and set it.
    PublishProperty(std::move(size).Stored(false));
    TPropInfo style = Prop(font, "Style", vezFontStylesTypeInfo());
    style.GetOrd = [](const TObject* o) -> int64_t { return As<TFont>(o)->GetStyle(); };
    // Bits above the four styles are dropped before the cast: 0x13 becomes 3, which leaves the
    // first two styles set.
    style.SetOrd = [](TObject* o, int64_t v) { As<TFont>(o)->SetStyle(static_cast<TFontStyles>(v & 0x0F)); };
    PublishProperty(std::move(style).WithDefault(0));
}

}

const TTypeInfo& vezRestrictionsTypeInfo()
{
    // The element type is static as well, so it lives as long as the set type built on it.
    static const TTypeInfo element
        = EnumTypeInfo("TvezRestriction", { "rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete", "rfDontEdit" });
    static const TTypeInfo info = SetTypeInfo("TvezRestrictions", element);
    return info;
}

const TTypeInfo& vezAlignTypeInfo()
{
    static const TTypeInfo info
        = EnumTypeInfo("TvezAlign", { "baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient" });
    return info;
}

const TTypeInfo& vezFontStylesTypeInfo()
{
    static const TTypeInfo info = SetTypeInfo("TFontStyles", FontStyleTypeInfo());
    return info;
}

const TTypeInfo& vezNotifyEventTypeInfo()
{
    // A renamed copy of the string type. The kind remains that of a string, so event properties go
    // through GetStr and SetStr like other text, and the name is what tells them apart.
    static const TTypeInfo info = [] {
        TTypeInfo named = StringTypeInfo();
        named.Name = "TvezNotifyEvent";
        return named;
    }();
    return info;
}

void vezRegisterComponentProperties()
{
    static std::once_flag once;
    // call_once lets reports made on several threads at once share one registration. If the lambda
    // throws, the flag stays unset and the next caller runs it again from the start.
    std::call_once(once, [] {
        const TClassRef component = TClassRef::Of<TvezComponent>();
        TPropInfo name = Prop(component, "Name", StringTypeInfo());
        name.GetStr = [](const TObject* o) { return As<TvezComponent>(o)->GetName(); };
        name.SetStr = [](TObject* o, const std::string& v) { As<TvezComponent>(o)->SetName(v); };
        PublishProperty(std::move(name).Stored(false));
        TPropInfo tag = Prop(component, "Tag", IntegerTypeInfo());
        tag.GetOrd = [](const TObject* o) -> int64_t { return As<TvezComponent>(o)->GetTag(); };
        tag.SetOrd = [](TObject* o, int64_t v) { As<TvezComponent>(o)->SetTag(static_cast<int>(v)); };
        PublishProperty(std::move(tag).WithDefault(0));
        // Description belongs to TvezReportComponent and not to the component base, so owner and
        // casts differ from the two properties above.
        TPropInfo description = Prop(TClassRef::Of<TvezReportComponent>(), "Description", StringTypeInfo());
        description.GetStr = [](const TObject* o) { return As<TvezReportComponent>(o)->GetDescriptionText(); };
        description.SetStr
            = [](TObject* o, const std::string& v) { As<TvezReportComponent>(o)->SetDescriptionText(v); };
        PublishProperty(std::move(description));
        PublishFont();
    });
}

namespace vezPublish {

// The address of type is kept, so it must outlive the descriptor; a temporary would leave a
// dangling pointer. The accessors are still empty on return, and the caller fills the pair that
// fits the kind.
TPropInfo Prop(const TClassRef& owner, const std::string& name, const TTypeInfo& type)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = type.Kind;
    info.Type = &type;
    info.Owner = owner;
    return info;
}

// Inside this namespace the bare name Extended finds this function, so the numeric type needs the
// leading colons. The member pointers are captured by value and called through TvezComponent, so a
// virtual getter or setter still reaches the override of the actual object.
TPropInfo Extended(const TClassRef& owner, const std::string& name, ::Extended (TvezComponent::*get)() const,
                   void (TvezComponent::*set)(::Extended))
{
    TPropInfo info = Prop(owner, name, ExtendedTypeInfo());
    info.GetFloat = [get](const TObject* o) { return (As<TvezComponent>(o)->*get)(); };
    info.SetFloat = [set](TObject* o, ::Extended v) { (As<TvezComponent>(o)->*set)(v); };
    return info;
}

void Bounds(const TClassRef& owner)
{
    PublishProperty(Extended(owner, "Left", &TvezComponent::GetLeft, &TvezComponent::SetLeft));
    PublishProperty(Extended(owner, "Top", &TvezComponent::GetTop, &TvezComponent::SetTop));
    PublishProperty(Extended(owner, "Width", &TvezComponent::GetWidth, &TvezComponent::SetWidth));
    PublishProperty(Extended(owner, "Height", &TvezComponent::GetHeight, &TvezComponent::SetHeight));
}

void FontObject(const TClassRef& owner)
{
    TPropInfo font = Prop(owner, "Font", ClassTypeInfo<TFont>());
    // Reading gives the component's own font and not a copy, which is why constness is cast away:
    // the property system hands out a TObject that can be changed in place.
    font.GetObject = [](const TObject* o) -> TObject* { return &const_cast<TvezComponent*>(As<TvezComponent>(o))->GetFont(); };
    // A null or an object that is not a TFont fails the cast and leaves the present font as it
    // was.
    font.SetObject = [](TObject* o, TObject* v) {
        if (auto* f = dynamic_cast<TFont*>(v))
            As<TvezComponent>(o)->SetFont(*f);
    };
    // The condition is asked of the object at hand, so two components of one class may differ in
    // whether their font is stored.
    PublishProperty(std::move(font).StoredIf([](const TObject* o) { return As<TvezComponent>(o)->IsFontStored(); }));
}

void ParentFont(const TClassRef& owner)
{
    TPropInfo parentFont = Prop(owner, "ParentFont", BooleanTypeInfo());
    parentFont.GetOrd = [](const TObject* o) -> int64_t { return As<TvezComponent>(o)->GetParentFont(); };
    // A nonzero ordinal of whatever size counts as true, so a value of 2 or -1 does not get lost
    // in a narrowing cast.
    parentFont.SetOrd = [](TObject* o, int64_t v) { As<TvezComponent>(o)->SetParentFont(v != 0); };
    PublishProperty(std::move(parentFont).WithDefault(1));
}

void Font(const TClassRef& owner)
{
    FontObject(owner);
    ParentFont(owner);
}

void Visible(const TClassRef& owner)
{
    TPropInfo visible = Prop(owner, "Visible", BooleanTypeInfo());
    visible.GetOrd = [](const TObject* o) -> int64_t { return As<TvezComponent>(o)->GetVisible(); };
    visible.SetOrd = [](TObject* o, int64_t v) { As<TvezComponent>(o)->SetVisible(v != 0); };
    PublishProperty(std::move(visible).WithDefault(1));
}

void Restrictions(const TClassRef& owner)
{
    TPropInfo info = Prop(owner, "Restrictions", vezRestrictionsTypeInfo());
    info.GetOrd = [](const TObject* o) -> int64_t { return As<TvezComponent>(o)->GetRestrictions(); };
    info.SetOrd = [](TObject* o, int64_t v) { As<TvezComponent>(o)->SetRestrictions(static_cast<unsigned>(v)); };
    PublishProperty(std::move(info).WithDefault(0));
}

void GroupIndex(const TClassRef& owner)
{
    TPropInfo info = Prop(owner, "GroupIndex", IntegerTypeInfo());
    info.GetOrd = [](const TObject* o) -> int64_t { return As<TvezComponent>(o)->GetGroupIndex(); };
    info.SetOrd = [](TObject* o, int64_t v) { As<TvezComponent>(o)->SetGroupIndex(static_cast<int>(v)); };
    PublishProperty(std::move(info).WithDefault(0));
}

}
