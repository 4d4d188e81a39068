/*
 * Checks that properties published for probe classes can be listed, looked up, read and written by
 * name, and that component classes can be made from class references. PublishProbes fills a
 * registry shared by the whole process, so tests that rely on the probe properties call it first
 * and later calls do nothing. Writes go from a variant through the property's type record to the
 * setter, and the tests then look at the public fields to see what arrived. A refused write must
 * throw and leave the object as it was. Entries added inside one test are removed before it ends,
 * because the exact listings elsewhere would otherwise change.
 */
#include "platform/rtti/published.h"

#include "platform/variant/variant_object.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const TTypeInfo& AlignType()
{
    // The static local gives callers one record at one address that lasts until the program ends.
    // Ordinals follow list order: baNone is 0, baLeft 1, baRight 2.
    static const TTypeInfo info = EnumTypeInfo("TAlignProbe", { "baNone", "baLeft", "baRight" });
    return info;
}

const TTypeInfo& StyleType()
{
    // Static as well, and built first, so the element record outlives the set record made from it.
    // An element's ordinal is its bit: fsBold 1, fsItalic 2, fsUnderline 4.
    static const TTypeInfo element = EnumTypeInfo("TStyleProbe", { "fsBold", "fsItalic", "fsUnderline" });
    static const TTypeInfo info = SetTypeInfo("TStylesProbe", element);
    return info;
}

}

// The fields are public so that a test can compare what a setter stored with what the registry
// reports, without going through the getters.
class TRegBase : public TComponent {
public:
    using TComponent::TComponent;
    int GetColor() const { return FColor; }
    void SetColor(int v) { FColor = v; }
    int GetCount() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    double GetLeft() const { return FLeft; }
    void SetLeft(double v) { FLeft = v; }
    int FColor { 0 };
    int FCount { 0 };
    double FLeft { 0 };
};

class TRegDerived : public TRegBase {
public:
    using TRegBase::TRegBase;
    int GetAlign() const { return FAlign; }
    void SetAlign(int v) { FAlign = v; }
    unsigned GetStyle() const { return FStyle; }
    void SetStyle(unsigned v) { FStyle = v; }
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    std::u16string GetWide() const { return FWide; }
    void SetWide(std::u16string v) { FWide = std::move(v); }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TRegBase* GetBuddy() const { return FBuddy; }
    void SetBuddy(TRegBase* v) { FBuddy = v; }
    TVariant GetValue() const { return FValue; }
    void SetValue(const TVariant& v) { FValue = v; }
    TNotifyEvent GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent v) { FOnChange = std::move(v); }
    // Doubles on reading and halves on writing, so a test can tell these accessors from the
    // base's: writing 10 leaves 5 in FCount and reads back as 10. An odd value loses its half, as
    // 7 stores 3 and reads 6.
    int GetCountTwice() const { return FCount * 2; }
    void SetCountHalf(int v) { FCount = v / 2; }
    int FAlign { 0 };
    unsigned FStyle { 0 };
    std::string FCaption;
    std::u16string FWide;
    // Starts as true to agree with the default of 1 that Visible is published with.
    bool FVisible { true };
    TRegBase* FBuddy { nullptr };
    TVariant FValue;
    TNotifyEvent FOnChange;
};

// Has no published properties, so its listing is empty. It is also not a TRegBase, which makes it
// the wrong class for Buddy.
class TRegOther final : public TComponent {
public:
    using TComponent::TComponent;
};

namespace {

// Published once for the whole suite, base after derived on purpose: the
// listing must not depend on the order classes publish in.
void PublishProbes()
{
    // Guards the registry across tests: whichever test runs first publishes, in any order or when
    // run alone.
    static bool done = false;
    if (done)
        return;
    done = true;
    PublishProperty(MakeProperty("Align", AlignType(), &TRegDerived::GetAlign, &TRegDerived::SetAlign).WithDefault(0));
    PublishProperty(MakeProperty("Style", StyleType(), &TRegDerived::GetStyle, &TRegDerived::SetStyle));
    PublishProperty(MakeProperty("Caption", StringTypeInfo(), &TRegDerived::GetCaption, &TRegDerived::SetCaption));
    PublishProperty(MakeProperty("Wide", WideStringTypeInfo(), &TRegDerived::GetWide, &TRegDerived::SetWide));
    PublishProperty(MakeProperty("Visible", BooleanTypeInfo(), &TRegDerived::GetVisible, &TRegDerived::SetVisible).WithDefault(1));
    PublishProperty(MakeProperty("Buddy", ClassTypeInfo<TRegBase>(), &TRegDerived::GetBuddy, &TRegDerived::SetBuddy));
    PublishProperty(MakeProperty("Value", VariantTypeInfo(), &TRegDerived::GetValue, &TRegDerived::SetValue));
    PublishProperty(MakeProperty("OnChange", NotifyEventTypeInfo(), &TRegDerived::GetOnChange, &TRegDerived::SetOnChange));
    // Republished: keeps the base's place, with the derived accessors.
    PublishProperty(MakeProperty("Count", IntegerTypeInfo(), &TRegDerived::GetCountTwice, &TRegDerived::SetCountHalf));
    // The predicate looks at the field, not at the default: a new object has FColor 0, which
    // differs from 0x1FFFFFFF and still counts as not stored.
    PublishProperty(MakeProperty("Color", ColorTypeInfo(), &TRegBase::GetColor, &TRegBase::SetColor)
            .WithDefault(0x1FFFFFFF)
            .StoredIf([](const TObject* o) { return static_cast<const TRegBase*>(o)->FColor != 0; }));
    PublishProperty(MakeProperty("Count", IntegerTypeInfo(), &TRegBase::GetCount, &TRegBase::SetCount).WithDefault(0));
    PublishProperty(MakeProperty("Left", ExtendedTypeInfo(), &TRegBase::GetLeft, &TRegBase::SetLeft).Stored(false));
}

// Copies the names in list order, so a failed comparison prints readable strings instead of
// pointers.
std::vector<std::string> Names(const std::vector<const TPropInfo*>& list)
{
    std::vector<std::string> out;
    for (const TPropInfo* p : list)
        out.push_back(p->Name);
    return out;
}

}

TEST(PropertyRegistry, ListsInDeclarationOrderBaseFirst)
{
    PublishProbes();
    TRegDerived derived(nullptr);
    // Color, Count and Left come from the base and lead, though they were published last. Count
    // appears once, in second place, although both classes publish it.
    const std::vector<std::string> expected { "Color", "Count", "Left", "Align", "Style", "Caption", "Wide", "Visible",
        "Buddy", "Value", "OnChange" };
    EXPECT_EQ(Names(GetPropList(&derived)), expected);
    EXPECT_EQ(Names(GetPropList(TClassRef::Of<TRegDerived>())), expected);
    TRegBase base(nullptr);
    EXPECT_EQ(Names(GetPropList(&base)), (std::vector<std::string> { "Color", "Count", "Left" }));
    // The place in the list is the base's, but the owner is the class whose accessors are used, so
    // the same name gives a different owner for each object.
    EXPECT_EQ(GetPropInfo(&derived, "count")->Owner, TClassRef::Of<TRegDerived>());
    EXPECT_EQ(GetPropInfo(&base, "count")->Owner, TClassRef::Of<TRegBase>());
    // Goes through SetCountHalf, so 10 is stored as 5. The base's setter would have left 10.
    SetPropValue(&derived, "Count", TVariant(10));
    EXPECT_EQ(derived.FCount, 5);
    TRegOther other(nullptr);
    EXPECT_TRUE(GetPropList(&other).empty());
}

TEST(PropertyRegistry, TypeRecordsKeepNamedTypesApart)
{
    PublishProbes();
    TRegDerived derived(nullptr);
    const TPropInfo* color = GetPropInfo(&derived, "Color");
    const TPropInfo* count = GetPropInfo(&derived, "Count");
    EXPECT_EQ(color->Kind, TTypeKind::tkInteger);
    EXPECT_EQ(count->Kind, TTypeKind::tkInteger);
    EXPECT_EQ(color->Type->Name, "TColor");
    EXPECT_EQ(count->Type->Name, "Integer");
    // Both are tkInteger, so only the record's address and name tell a colour from a plain number.
    // Sharing one record per kind would lose that.
    EXPECT_NE(color->Type, count->Type);
    EXPECT_EQ(DateTimeTypeInfo().Kind, TTypeKind::tkFloat);
    EXPECT_EQ(DateTimeTypeInfo().Name, "TDateTime");
    EXPECT_NE(&DateTimeTypeInfo(), &DoubleTypeInfo());
    // The float records differ by precision, not by kind. Comp and Currency are held to 18 and 19
    // digits, more than the 15 of Double.
    for (auto [type, digits] : { std::pair { &SingleTypeInfo(), 7 }, { &DoubleTypeInfo(), 15 }, { &ExtendedTypeInfo(), 18 },
             { &CompTypeInfo(), 18 }, { &CurrencyTypeInfo(), 19 } })
        EXPECT_EQ(FloatTypeDigits(type->FloatType), digits) << type->Name;

    // The default is kept as published even though it is not the value a new object holds.
    EXPECT_EQ(color->Default, 0x1FFFFFFF);
    EXPECT_FALSE(IsStoredProp(&derived, *color));
    derived.FColor = 5;
    EXPECT_TRUE(IsStoredProp(&derived, *color));
    EXPECT_FALSE(IsStoredProp(&derived, *GetPropInfo(&derived, "Left")));
    // A property published without WithDefault has no default at all, which is different from a
    // default of 0.
    EXPECT_FALSE(GetPropInfo(&derived, "Caption")->Default.has_value());
    EXPECT_TRUE(IsComponentReference(*GetPropInfo(&derived, "Buddy")));
}

TEST(PropertyRegistry, EnumerationAndSetNames)
{
    EXPECT_EQ(GetEnumName(AlignType(), 2), "baRight");
    // Ordinals run from 0 to 2 here, so 3 is past the end and gives an empty name, not an error.
    EXPECT_EQ(GetEnumName(AlignType(), 3), "");
    EXPECT_EQ(GetEnumValue(AlignType(), "BALEFT"), 1);
    // An unknown name gives -1, which cannot be mistaken for the first element's 0.
    EXPECT_EQ(GetEnumValue(AlignType(), "baTop"), -1);
    EXPECT_EQ(GetEnumName(BooleanTypeInfo(), 1), "True");
    // 5 is 1 + 4, so bits 0 and 2 are set and fsItalic is left out.
    EXPECT_EQ(SetToString(StyleType(), 5), "[fsBold,fsUnderline]");
    // With false as the last argument there are no brackets, so the empty set becomes an empty
    // string.
    EXPECT_EQ(SetToString(StyleType(), 0, false), "");
    // Case and the space after the comma are ignored: 4 + 1 gives 5.
    EXPECT_EQ(StringToSet(StyleType(), "[fsUnderline, fsbold]"), 5);
    EXPECT_THROW(StringToSet(StyleType(), "[fsStrikeOut]"), EPropertyError);
    // A set needs an enumeration for its elements, so an integer record is refused when the set
    // type is built.
    EXPECT_THROW(SetTypeInfo("TBad", IntegerTypeInfo()), EPropertyError);
}

TEST(PropertyRegistry, ValuesGoThroughTheirKinds)
{
    PublishProbes();
    TRegDerived derived(nullptr);
    TRegBase buddy(nullptr);
    SetPropValue(&derived, "Align", TVariant("baRight"));
    EXPECT_EQ(derived.FAlign, 2);
    // Text for an enumeration may be a name or a number: "baRight" gave 2, and "1" is taken as the
    // ordinal.
    SetPropValue(&derived, "Align", TVariant("1"));
    EXPECT_EQ(derived.FAlign, 1);
    SetPropValue(&derived, "Style", TVariant("[fsItalic]"));
    EXPECT_EQ(derived.FStyle, 2u);
    // A wide string goes into a narrow property here and a narrow one into a wide property below.
    // Non-ASCII text shows that the characters are converted, not cut down.
    SetPropValue(&derived, "Caption", TVariant(u"Заголовок"));
    EXPECT_EQ(derived.FCaption, "Заголовок");
    SetPropValue(&derived, "Wide", TVariant("Ширина"));
    EXPECT_EQ(derived.FWide, u"Ширина");
    // The comma is read as the decimal separator, and the value comes back as 12.5 below.
    SetPropValue(&derived, "Left", TVariant("12,5"));
    SetPropValue(&derived, "Visible", TVariant(false));
    SetPropValue(&derived, "Buddy", VarFromObject(&buddy));
    SetPropValue(&derived, "Value", Null());
    EXPECT_EQ(derived.FBuddy, &buddy);
    EXPECT_FALSE(derived.FVisible);
    EXPECT_TRUE(VarIsNull(derived.FValue));

    // Reading keeps the property's own kind: Visible comes back as a boolean, not as the number 0.
    EXPECT_EQ(VarType(GetPropValue(&derived, "Visible")), varBoolean);
    EXPECT_EQ(GetPropValue(&derived, "Align").AsInteger(), 1);
    EXPECT_EQ(GetPropValue(&derived, "Left").AsDouble(), 12.5);
    EXPECT_EQ(VarType(GetPropValue(&derived, "Wide")), varOleStr);
    EXPECT_EQ(VarToObject(GetPropValue(&derived, "Buddy")), &buddy);

    const TPropInfo* event = GetPropInfo(&derived, "OnChange");
    int fired = 0;
    // std::any remembers the exact type put in, so the lambda is wrapped as TNotifyEvent first,
    // the type the accessors use.
    event->SetMethod(&derived, std::any(TNotifyEvent([&](TObject*) { ++fired; })));
    derived.FOnChange(&derived);
    EXPECT_EQ(fired, 1);
    // An event has no variant form, so reading it as a value throws.
    EXPECT_THROW(GetPropValue(&derived, *event), EPropertyError);
}

TEST(PropertyRegistry, AValueThatDoesNotFitChangesNothingAndSaysWhy)
{
    PublishProbes();
    TRegDerived derived(nullptr);
    // The expected messages name the class and not this instance, even when the component has a
    // name.
    derived.SetName("memTitle");
    // Nonzero on purpose: a failed write that reset the field to 0 would be noticed at the end.
    derived.FAlign = 1;
    TRegOther stranger(nullptr);
    auto freed = std::make_unique<TRegBase>(nullptr);
    // The variant is made while the object lives and outlasts it, so its handle refers to an
    // object that is gone.
    TVariant stale = VarFromObject(freed.get());
    freed.reset();
    // The cases share one object, so damage done by any of them shows in the checks after the
    // loop. The bad values sit just outside the range: 3 follows the last ordinal 2, and 8 is bit
    // 3 where the set has bits 0 to 2.
    struct Case {
        const char* Property;
        TVariant Value;
        std::string Message;
    } cases[] = {
        { "Align", TVariant("baTop"), "Property Align of TRegDerived of type TAlignProbe has no value \"baTop\"" },
        { "Align", TVariant(3), "Property Align of TRegDerived of type TAlignProbe has no value 3" },
        { "Left", TVariant("left"), "Property Left of TRegDerived of type Extended cannot take \"left\": Could not convert variant of type (String) into type (Double)" },
        { "Count", TVariant(int64_t { 1 } << 40), "Property Count of TRegDerived of type Integer cannot take \"1099511627776\": Overflow while converting variant of type (Int64) into type (Integer)" },
        { "Style", TVariant(8), "Property Style of TRegDerived of type TStylesProbe has no elements for bits 8" },
        { "Buddy", VarFromObject(&stranger), "Property Buddy of TRegDerived takes a TRegBase, not a TRegOther" },
        { "Buddy", stale, "Property Buddy of TRegDerived cannot take object handle " + std::to_string(stale.AsInteger()) + ": the object was freed or never existed" },
        { "Missing", TVariant(1), "TRegDerived has no property Missing" },
    };
    for (const Case& c : cases) {
        try {
            SetPropValue(&derived, c.Property, c.Value);
            // Reached only when the write was accepted, which is the failure here.
            ADD_FAILURE() << c.Message;
        } catch (const EPropertyError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_EQ(derived.FAlign, 1);
    EXPECT_EQ(derived.FCount, 0);
    EXPECT_EQ(derived.FStyle, 0u);
    EXPECT_EQ(derived.FBuddy, nullptr);
    // Published without a setter, so a write must throw. It is removed below to keep the exact
    // listings of TRegDerived true.
    PublishProperty(MakeProperty("ReadOnly", IntegerTypeInfo(), &TRegDerived::GetCountTwice));
    EXPECT_THROW(SetPropValue(&derived, "ReadOnly", TVariant(1)), EPropertyError);
    UnpublishProperty(TClassRef::Of<TRegDerived>(), "ReadOnly");
}

// Records what its constructor can see. Design flags and state set only after construction would
// be missed by the initializers, so the test proves they are in place beforehand.
class TRegFactoryProbe final : public TComponent {
public:
    explicit TRegFactoryProbe(TComponent* owner)
        : TComponent(owner)
        , FlagsSeen(GetDesignFlags())
        , DesigningSeen(HasState(csDesigning))
    {
    }
    uint16_t FlagsSeen;
    bool DesigningSeen;
};

class TRegPlain final : public TPersistent { };

TEST(ClassRef, CreateDesigningPassesItsFlagsAndOnlyComponentsAreElements)
{
    TClassRef probe = TClassRef::Of<TRegFactoryProbe>();
    TComponent owner(nullptr);
    auto* designed = dynamic_cast<TRegFactoryProbe*>(probe.CreateDesigning(&owner, 0x0102));
    ASSERT_NE(designed, nullptr);
    EXPECT_EQ(designed->FlagsSeen, 0x0102);
    EXPECT_TRUE(designed->DesigningSeen);
    EXPECT_EQ(designed->GetOwner(), &owner);
    // Made right after a designing creation, so flags left over from it would show up here.
    auto* plain = dynamic_cast<TRegFactoryProbe*>(probe.Create(&owner));
    EXPECT_FALSE(plain->DesigningSeen);
    EXPECT_EQ(plain->FlagsSeen, 0);

    RegisterClass(probe);
    RegisterClass(TClassRef::Of<TRegPlain>());
    EXPECT_FALSE(FindClass("TRegPlain").IsNull());
    // The class is registered, but it is not a component, so the element lookup gives a null
    // reference.
    EXPECT_TRUE(FindElementClass("TRegPlain").IsNull());
    EXPECT_EQ(FindElementClass("tregfactoryprobe"), probe);
    EXPECT_TRUE(FindElementClass("TNowhere").IsNull());
    EXPECT_FALSE(TClassRef::Of<TRegPlain>().IsComponentClass());
    // A class that is not a component cannot be made this way; the result is null, not an
    // exception.
    EXPECT_EQ(TClassRef::Of<TRegPlain>().CreateDesigning(&owner, 1), nullptr);
    UnRegisterClass(probe);
    UnRegisterClass(TClassRef::Of<TRegPlain>());
}
