/*
 * Gives tests a report tree with one class for each tree kind they need, and a view carrying many
 * sorts of property. TTestReport answers the tree's questions from maps and pointers the test
 * fills in, and logs the events it is sent. PublishView() describes the fields as named properties
 * whose accessors cast the object and touch the field directly, which lets the template format
 * read and write them by name. RegisterTestReportClasses() therefore has to run before
 * LoadTemplateText() is given a template that names these classes. Objects reached through plain
 * pointers belong to the test.
 */
#pragma once

#include "platform/core/collection.h"
#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/model/vez_publish.h"
#include "report/core/model/vez_styles.h"
#include "report/core/text/wide_strings.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A small report for tests of the tree and the template format: it holds
// the error list and the options the tree asks of its report.
class TTestReport final : public TvezReportLink {
public:
    explicit TTestReport(TComponent* AOwner = nullptr)
        : TvezReportLink(AOwner)
    {
    }
    bool GetThreadSafeLoading() const override { return ThreadSafeLoading; }
    TvezSilentMode GetNewSilentMode() const override { return SilentMode; }
    TvezComponent* FindAncestor(const std::string& name) const override
    {
        auto it = Ancestors.find(name);
        return it == Ancestors.end() ? nullptr : it->second;
    }
    // Values of the expressions a test names; any other raises, as a
    // script error would.
    TVariant Calc(const std::string& expression) override
    {
        // Looked up with find(), as operator[] would quietly add an empty value for an expression
        // the test never named.
        auto it = Values.find(expression);
        if (it == Values.end())
            throw Exception("Unknown expression: " + expression);
        return it->second;
    }
    void AddPicture(TvezPictureView* picture) override { Pictures.push_back(picture); }
    // Stands in for the script: each call is recorded, with the name of
    // the object given (or the arguments), and Script, when set, may change
    // the arguments as a procedure would.
    void DoNotifyEvent(TObject* object, const std::string& procedure, bool force = false) override
    {
        (void)force;
        // A null object, or one that is not a TComponent, is recorded with an empty name. Script
        // is not run for these calls, only for DoParamEvent().
        auto* component = dynamic_cast<TComponent*>(object);
        Calls.push_back({ procedure, { TVariant(component ? component->GetName() : std::string()) } });
    }
    void DoParamEvent(const std::string& procedure, std::vector<TVariant>& arguments, bool force = false) override
    {
        (void)force;
        // Script runs before the call is recorded, so Calls holds the arguments as changed. If it
        // turns an argument of 1 into 5, both the caller, whose vector is passed by reference, and
        // the record see 5. A Script that throws leaves no record.
        if (Script)
            Script(procedure, arguments);
        Calls.push_back({ procedure, arguments });
    }
    struct TCall {
        std::string Procedure;
        std::vector<TVariant> Arguments;
    };
    std::vector<TCall> Calls;
    std::function<void(const std::string& procedure, std::vector<TVariant>& arguments)> Script;
    TvezStyleItem* FindStyle(const std::string& name) const override { return Styles ? Styles->Find(name) : nullptr; }
    const TvezEngineOptions* GetEngineOptions() const override { return EngineOptions; }

    bool ThreadSafeLoading { false };
    TvezSilentMode SilentMode { TvezSilentMode::simMessageBoxes };
    std::map<std::string, TvezComponent*> Ancestors;
    std::map<std::string, TVariant> Values;
    std::vector<TvezPictureView*> Pictures;
    // The styles the report's text objects find, when a test gives some.
    TvezStyles* Styles { nullptr };
    // The report's engine options, when a test gives some.
    TvezEngineOptions* EngineOptions { nullptr };
};

// The page, dialog and band classes here exist for the kind they report to the tree; apart from
// the child link of TTestBand they add no state.
class TTestReportPage final : public TvezComponent {
public:
    using TvezComponent::TvezComponent;
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkReportPage; }
};

class TTestDialogPage final : public TvezComponent {
public:
    using TvezComponent::TvezComponent;
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDialogPage; }
};

class TTestBand final : public TvezComponent {
public:
    using TvezComponent::TvezComponent;
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkBand; }
    // A band's child band; a loop of them is refused.
    TTestBand* GetChild() const { return FChild; }
    void SetChild(TTestBand* child)
    {
        // Follows the chain of the new child and refuses it if this band turns up. With A holding
        // B and B holding C, giving A to C walks A, B, C and raises; a band given to itself raises
        // at once. The test comes before the assignment, so a refused call changes nothing, and
        // null simply removes the child.
        for (TTestBand* b = child; b; b = b->FChild)
            if (b == this)
                throw Exception("Child of " + GetName() + " would make a loop of bands");
        FChild = child;
    }

private:
    // Not owned. SetChild() is the only writer, which keeps every chain free of loops and lets the
    // walk above come to an end.
    TTestBand* FChild { nullptr };
};

class TTestDialogControl final : public TvezComponent {
public:
    using TvezComponent::TvezComponent;
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDialogControl; }
};

class TTestDialogComponent final : public TvezComponent {
public:
    using TvezComponent::TvezComponent;
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDialogComponent; }
};

// A view that can hold other objects.
class TTestContainer final : public TvezComponent {
public:
    explicit TTestContainer(TComponent* AOwner)
        : TvezComponent(AOwner)
    {
        // Added to the flags the base class has set, so none of those are lost.
        SetObjectStyle(GetObjectStyle() | csContainer);
    }
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkView; }
};

// A sub-object as frames and highlights are: registered, read only as a
// part of its object, never an element of its own.
class TTestFrame final : public TPersistent {
public:
    int Typ { 0 };
    TColor Color { 0 };
};

// The order has to match the names listed in KindType(), since properties carry the value as a
// number: tkSecond travels as 1.
enum class TTestKind { tkFirst, tkSecond, tkThird };

class TTestItem final : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string Caption;
    int Value { 0 };
};

// One property of each kind the template format knows, with text.
class TTestView final : public TvezReportComponent {
public:
    explicit TTestView(TComponent* AOwner)
        : TvezReportComponent(AOwner)
        , FItems(CollectionItemOf<TTestItem>)
    {
    }
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkView; }
    void Draw(TCanvas&, Extended, Extended, Extended, Extended) override { }
    TvezAlign GetAlign() const override { return Align; }
    bool HasMemoText() const override { return true; }
    std::u16string GetMemoText() const override { return Memo; }
    void SetMemoText(const std::u16string& text) override { Memo = text; }
    bool OmitsWidthInDiff() const override { return AutoWidth; }
    void DefineProperties(TFiler& filer) override
    {
        // The collection is not a published property, so it is read and written by these two
        // functions. The last argument tells whether there is anything to write: an empty
        // collection leaves no Items entry.
        filer.DefineProperty(
            "Items", [this](TReader& r) { vezReadCollection(FItems, r, this); },
            [this](TWriter& w) { vezWriteCollection(FItems, w, this); }, FItems.GetCount() > 0);
    }
    TCollection& Items() { return FItems; }

    // These starting values go together with the defaults given in PublishView(). A change on one
    // side alone would make a value left out of a template come back as a different one.
    TvezAlign Align { TvezAlign::baNone };
    bool AutoWidth { false };
    bool Flag { false };
    TTestKind Kind { TTestKind::tkFirst };
    unsigned Styles { 0 };
    Extended Ratio { 0 };
    Extended Gap { 2 };
    std::string Caption;
    std::u16string Wide;
    TVariant Value;
    int Letter { 0 };
    int Count { 0 };
    TStringList Lines;
    TTestFrame Frame;
    // Not owned, and any component will do, while Band below takes only a TTestBand.
    TvezComponent* Link { nullptr };
    TTestBand* Band { nullptr };
    std::u16string Memo;

private:
    TCollection FItems;
};

namespace TestReportDetail {

template<typename T>
T* As(TObject* o)
{
    // Null for an object of another class. The accessors use the result without a test, so a
    // property may only be applied to objects of the class it was published for.
    return dynamic_cast<T*>(o);
}
template<typename T>
const T* As(const TObject* o)
{
    return dynamic_cast<const T*>(o);
}

inline TPropInfo Prop(const std::string& name, const TTypeInfo& type, const TClassRef& owner)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = type.Kind;
    // The address is kept, not a copy, so the type description must outlive the property. That is
    // why KindType() and StylesType() return static objects. The accessors are left for the caller
    // to fill in.
    info.Type = &type;
    info.Owner = owner;
    return info;
}

inline const TTypeInfo& KindType()
{
    static const TTypeInfo info = EnumTypeInfo("TTestKind", { "tkFirst", "tkSecond", "tkThird" });
    return info;
}

inline const TTypeInfo& StylesType()
{
    // Static like the set built from it, so the element type lasts as long as the set type.
    static const TTypeInfo element = EnumTypeInfo("TTestStyle", { "tsA", "tsB", "tsC", "tsD" });
    static const TTypeInfo info = SetTypeInfo("TTestStyles", element);
    return info;
}

// Builds an ordinal property in a lambda that is called on the spot, so WithDefault() can be
// chained to the result. The getter widens the field to int64_t and the setter casts back to the
// field's own type: for Kind, tkThird is read as 2, and setting 1 stores tkSecond. One macro thus
// serves enums, booleans, sets, characters and integers.
#define VEZ_TEST_ORD(T, NAME, TYPE, FIELD)                                                                             \
    [] {                                                                                                               \
        TPropInfo p = Prop(NAME, TYPE, TClassRef::Of<T>());                                                            \
        p.GetOrd = [](const TObject* o) -> int64_t { return static_cast<int64_t>(As<T>(o)->FIELD); };                  \
        p.SetOrd = [](TObject* o, int64_t v) { As<T>(o)->FIELD = static_cast<decltype(As<T>(o)->FIELD)>(v); };         \
        return p;                                                                                                      \
    }()

inline void PublishView()
{
    using T = TTestView;
    const TClassRef view = TClassRef::Of<T>();
    vezPublish::Bounds(view);
    vezPublish::Font(view);
    vezPublish::Visible(view);
    vezPublish::Restrictions(view);
    PublishProperty(VEZ_TEST_ORD(T, "Align", vezAlignTypeInfo(), Align).WithDefault(0));
    PublishProperty(VEZ_TEST_ORD(T, "AutoWidth", BooleanTypeInfo(), AutoWidth).WithDefault(0));
    PublishProperty(VEZ_TEST_ORD(T, "Flag", BooleanTypeInfo(), Flag).WithDefault(0));
    PublishProperty(VEZ_TEST_ORD(T, "Kind", KindType(), Kind).WithDefault(0));
    PublishProperty(VEZ_TEST_ORD(T, "Styles", StylesType(), Styles).WithDefault(0));
    PublishProperty(VEZ_TEST_ORD(T, "Letter", CharTypeInfo(), Letter).WithDefault(0));
    PublishProperty(VEZ_TEST_ORD(T, "Count", IntegerTypeInfo(), Count).WithDefault(0));
    TPropInfo ratio = Prop("Ratio", ExtendedTypeInfo(), view);
    ratio.GetFloat = [](const TObject* o) { return As<T>(o)->Ratio; };
    ratio.SetFloat = [](TObject* o, Extended v) { As<T>(o)->Ratio = v; };
    PublishProperty(std::move(ratio));
    // A float whose default is told by its stored function.
    TPropInfo gap = Prop("Gap", ExtendedTypeInfo(), view);
    gap.GetFloat = [](const TObject* o) { return As<T>(o)->Gap; };
    gap.SetFloat = [](TObject* o, Extended v) { As<T>(o)->Gap = v; };
    // A Gap of 2 counts as not stored, and 2.5 is written. A template without a Gap leaves the 2
    // of the field's initializer, so the two numbers have to stay equal.
    PublishProperty(std::move(gap).StoredIf([](const TObject* o) { return As<T>(o)->Gap != 2; }));
    TPropInfo caption = Prop("Caption", StringTypeInfo(), view);
    caption.GetStr = [](const TObject* o) { return As<T>(o)->Caption; };
    caption.SetStr = [](TObject* o, const std::string& v) { As<T>(o)->Caption = v; };
    PublishProperty(std::move(caption));
    TPropInfo wide = Prop("Wide", WideStringTypeInfo(), view);
    wide.GetWideStr = [](const TObject* o) { return As<T>(o)->Wide; };
    wide.SetWideStr = [](TObject* o, const std::u16string& v) { As<T>(o)->Wide = v; };
    PublishProperty(std::move(wide));
    TPropInfo value = Prop("Value", VariantTypeInfo(), view);
    value.GetVariant = [](const TObject* o) { return As<T>(o)->Value; };
    value.SetVariant = [](TObject* o, const TVariant& v) { As<T>(o)->Value = v; };
    PublishProperty(std::move(value));
    TPropInfo lines = Prop("Lines", ClassTypeInfo<TStringList>(), view);
    // Hands out the view's own list, with no setter beside it: a reader fills the list in place
    // and can't replace it. The getter takes a const object but the list must be changeable, hence
    // the const_cast. Frame works the same way.
    lines.GetObject = [](const TObject* o) -> TObject* { return &const_cast<T*>(As<T>(o))->Lines; };
    PublishProperty(std::move(lines));
    TPropInfo frame = Prop("Frame", ClassTypeInfo<TTestFrame>(), view);
    frame.GetObject = [](const TObject* o) -> TObject* { return &const_cast<T*>(As<T>(o))->Frame; };
    PublishProperty(std::move(frame));
    TPropInfo link = Prop("Link", ClassTypeInfo<TvezComponent>(), view);
    link.GetObject = [](const TObject* o) -> TObject* { return As<T>(o)->Link; };
    // An object that is not a TvezComponent, or a null, clears the link, as dynamic_cast gives
    // null for both.
    link.SetObject = [](TObject* o, TObject* v) { As<T>(o)->Link = dynamic_cast<TvezComponent*>(v); };
    PublishProperty(std::move(link));
    TPropInfo band = Prop("Band", ClassTypeInfo<TTestBand>(), view);
    band.GetObject = [](const TObject* o) -> TObject* { return As<T>(o)->Band; };
    band.SetObject = [](TObject* o, TObject* v) { As<T>(o)->Band = dynamic_cast<TTestBand*>(v); };
    PublishProperty(std::move(band));

    const TClassRef frameClass = TClassRef::Of<TTestFrame>();
    // Published for TTestFrame itself, so they are reached through the view's Frame property.
    PublishProperty(VEZ_TEST_ORD(TTestFrame, "Typ", IntegerTypeInfo(), Typ).WithDefault(0));
    PublishProperty(VEZ_TEST_ORD(TTestFrame, "Color", ColorTypeInfo(), Color).WithDefault(0));
    (void)frameClass;

    // The same name as the view's Caption, kept apart by the owner class. These describe the
    // elements of Items.
    TPropInfo itemCaption = Prop("Caption", StringTypeInfo(), TClassRef::Of<TTestItem>());
    itemCaption.GetStr = [](const TObject* o) { return As<TTestItem>(o)->Caption; };
    itemCaption.SetStr = [](TObject* o, const std::string& v) { As<TTestItem>(o)->Caption = v; };
    PublishProperty(std::move(itemCaption));
    PublishProperty(VEZ_TEST_ORD(TTestItem, "Value", IntegerTypeInfo(), Value).WithDefault(0));

    for (TClassRef c : { TClassRef::Of<TTestReportPage>(), TClassRef::Of<TTestDialogPage>(),
                         TClassRef::Of<TTestBand>(), TClassRef::Of<TTestDialogControl>(),
                         TClassRef::Of<TTestContainer>(), TClassRef::Of<TTestDialogComponent>() })
        vezPublish::Bounds(c);
    vezPublish::Font(TClassRef::Of<TTestBand>());
    TPropInfo child = Prop("Child", ClassTypeInfo<TTestBand>(), TClassRef::Of<TTestBand>());
    child.GetObject = [](const TObject* o) -> TObject* { return As<TTestBand>(o)->GetChild(); };
    // Goes through SetChild(), so a template whose bands form a loop raises while it is being
    // read.
    child.SetObject = [](TObject* o, TObject* v) { As<TTestBand>(o)->SetChild(dynamic_cast<TTestBand*>(v)); };
    PublishProperty(std::move(child));
}

#undef VEZ_TEST_ORD

}

// Reads template text into component, the XML declaration put in front
// when the text has none.
inline void LoadTemplateText(TvezComponent& component, const std::string& xml)
{
    // The search is tied to position 0, so only text that begins with the declaration counts as
    // having one; a leading blank or line break gets a second one put in front. The added
    // declaration says utf-8, so the text has to be in that encoding.
    const std::string text
        = xml.rfind("<?xml", 0) == 0 ? xml : "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + xml;
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Writing leaves the position at the end, and loading from there would find nothing to read.
    stream.SetPosition(0);
    component.LoadFromStream(stream);
}

// Registers the test classes by name and publishes their properties, once.
inline void RegisterTestReportClasses()
{
    // One flag serves the whole program, because the function is inline, so each test may call
    // this first. Other threads wait until the registration is done, and if it throws, the next
    // call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        vezRegisterComponentProperties();
        RegisterClass(TClassRef::Of<TTestReport>());
        RegisterClass(TClassRef::Of<TTestReportPage>());
        RegisterClass(TClassRef::Of<TTestDialogPage>());
        RegisterClass(TClassRef::Of<TTestBand>());
        RegisterClass(TClassRef::Of<TTestDialogControl>());
        RegisterClass(TClassRef::Of<TTestDialogComponent>());
        RegisterClass(TClassRef::Of<TTestContainer>());
        RegisterClass(TClassRef::Of<TTestView>());
        RegisterClass(TClassRef::Of<TTestFrame>());
        // TTestItem is not registered by name above, but its properties are published here with
        // the rest.
        TestReportDetail::PublishView();
    });
}
