/*
 * Checks that ObjectCast agrees with dynamic_cast, that class references answer questions about
 * names and derivation, and that registered classes and published properties are found in any
 * letter case. The class and property registries are shared by the process, so the tests remove
 * what they enter. Lookups are repeated and mixed with registration and removal so that an answer
 * remembered from an earlier call cannot pass for a current one.
 */
#include "platform/rtti/object_cast.h"
#include "platform/rtti/published.h"

#include <gtest/gtest.h>

#include <vector>

class TRttiBase : public TComponent {
public:
    using TComponent::TComponent;
    int GetLevel() const { return FLevel; }
    void SetLevel(int v) { FLevel = v; }
    int FLevel { 0 };
};

// Publishes the same field at another scale: FLevel 7 reads as 70, and setting 70 stores 7. That
// shows which class's accessors a lookup returned.
class TRttiDerived : public TRttiBase {
public:
    using TRttiBase::TRttiBase;
    int GetDepth() const { return FLevel * 10; }
    void SetDepth(int v) { FLevel = v / 10; }
};

class TRttiOther : public TComponent {
public:
    using TComponent::TComponent;
};

// Each answer is remembered per dynamic class: asking about more classes
// than are kept, in turn and again, must give dynamic_cast's answer every
// time, for successes, failures and null.
TEST(ObjectCast, GivesWhatDynamicCastGivesWhateverWasAskedBefore)
{
    // These local classes raise the number of distinct dynamic types to seven. A cast to
    // TRttiDerived must succeed for derived and deeper only, and fail for the siblings, the plain
    // component and null.
    class TRttiDeeper : public TRttiDerived {
    public:
        using TRttiDerived::TRttiDerived;
    };
    class TRttiAside : public TRttiBase {
    public:
        using TRttiBase::TRttiBase;
    };
    class TRttiFar : public TRttiOther {
    public:
        using TRttiOther::TRttiOther;
    };
    TRttiBase base(nullptr);
    TRttiDerived derived(nullptr);
    TRttiDeeper deeper(nullptr);
    TRttiAside aside(nullptr);
    TRttiOther other(nullptr);
    TRttiFar far(nullptr);
    TComponent plain(nullptr);
    const std::vector<TObject*> objects { &base, &derived, &deeper, &aside, &other, &far, &plain, nullptr };
    // The first round meets the classes fresh; later rounds ask again after other classes have
    // been asked about in between.
    for (int round = 0; round < 3; ++round) {
        for (TObject* object : objects) {
            EXPECT_EQ(ObjectCast<TRttiDerived*>(object), dynamic_cast<TRttiDerived*>(object));
            EXPECT_EQ(ObjectCast<const TRttiBase*>(static_cast<const TObject*>(object)),
                      dynamic_cast<const TRttiBase*>(object));
            EXPECT_EQ(ObjectCast<TRttiOther*>(object), dynamic_cast<TRttiOther*>(object));
        }
        // From a class nearer the target, and the same objects backwards.
        for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
            // Valid without a check because the non-null entries are all components, and null
            // stays null.
            auto* component = static_cast<TComponent*>(*object);
            EXPECT_EQ(ObjectCast<TRttiDerived*>(component), dynamic_cast<TRttiDerived*>(component));
        }
    }
}

TEST(ClassRef, NamesInstancesAndDerivation)
{
    TClassRef base = TClassRef::Of<TRttiBase>();
    TClassRef derived = TClassRef::Of<TRttiDerived>();
    TClassRef other = TClassRef::Of<TRttiOther>();
    EXPECT_EQ(base.GetName(), "TRttiBase");
    EXPECT_TRUE(derived.InheritsFrom(base));
    // A class counts as inheriting from itself; the next line shows that the relation does not run
    // the other way.
    EXPECT_TRUE(base.InheritsFrom(base));
    EXPECT_FALSE(base.InheritsFrom(derived));
    EXPECT_FALSE(other.InheritsFrom(base));
    // An empty reference answers false instead of failing.
    EXPECT_FALSE(TClassRef().InheritsFrom(base));

    TRttiDerived object(nullptr);
    EXPECT_TRUE(base.IsInstance(&object));
    EXPECT_FALSE(other.IsInstance(&object));
    // Null is an instance of no class, and its class name is empty.
    EXPECT_FALSE(base.IsInstance(nullptr));
    EXPECT_EQ(ClassNameOf(&object), "TRttiDerived");
    EXPECT_EQ(ClassNameOf(nullptr), "");
}

TEST(ClassRef, RegisteredClassesAreFoundByNameAndMadeWithAnOwner)
{
    RegisterClass(TClassRef::Of<TRttiDerived>());
    // Registered as TRttiDerived and looked up in lower case.
    TClassRef found = FindClass("trttiderived");
    ASSERT_FALSE(found.IsNull());
    TComponent owner(nullptr);
    TComponent* made = found.Create(&owner);
    ASSERT_NE(made, nullptr);
    // The owner passed to Create must reach the component's constructor.
    EXPECT_EQ(made->GetOwner(), &owner);
    EXPECT_NE(dynamic_cast<TRttiDerived*>(made), nullptr);
    UnRegisterClass(found);
    EXPECT_TRUE(FindClass("TRttiDerived").IsNull());
}

// Names are found in any ASCII case, asked for again and again (a template
// reader looks one up for every element), and entering a class again keeps
// one entry that unregistering removes.
TEST(ClassRef, ALookupByNameInAnyCaseFindsTheOneEnteredClass)
{
    const TClassRef base = TClassRef::Of<TRttiBase>();
    const TClassRef other = TClassRef::Of<TRttiOther>();
    RegisterClass(base);
    RegisterClass(other);
    // Entered a second time; a duplicate entry would still be found after the single removal
    // below.
    RegisterClass(base);
    for (const char* name : { "TRttiBase", "trttibase", "TRTTIBASE", "tRtTiBaSe" })
        for (int round = 0; round < 3; ++round)
            EXPECT_TRUE(FindClass(name) == base) << name;
    EXPECT_TRUE(FindClass("trttiother") == other);
    // The whole name must match: one letter short, one letter more and the empty string find
    // nothing.
    EXPECT_TRUE(FindClass("TRttiBas").IsNull());
    EXPECT_TRUE(FindClass("TRttiBaseX").IsNull());
    EXPECT_TRUE(FindClass("").IsNull());
    EXPECT_TRUE(FindElementClass("TRTTIBASE") == base);
    UnRegisterClass(base);
    // The name was looked up many times above, so this also shows that removal reaches any answer
    // kept from then.
    EXPECT_TRUE(FindClass("TRttiBase").IsNull());
    EXPECT_TRUE(FindClass("TRttiOther") == other);
    UnRegisterClass(other);
    EXPECT_TRUE(FindClass("TRttiOther").IsNull());
    // The name of a class stays what it was, asked for however often.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(base.GetName(), "TRttiBase");
        TRttiOther object(nullptr);
        EXPECT_EQ(ClassNameOf(&object), "TRttiOther");
    }
}

TEST(Published, TheMostDerivedPublisherOfANameWins)
{
    PublishIntegerProperty<TRttiBase>("Level", &TRttiBase::GetLevel, &TRttiBase::SetLevel);
    // Differs from the base's entry only in case, so it must override that one and not stand
    // beside it as a second property.
    PublishIntegerProperty<TRttiDerived>("level", &TRttiDerived::GetDepth, &TRttiDerived::SetDepth);
    TRttiBase base(nullptr);
    TRttiDerived derived(nullptr);
    const TPropInfo* onBase = GetPropInfo(&base, "LEVEL");
    const TPropInfo* onDerived = GetPropInfo(&derived, "Level");
    ASSERT_TRUE(onBase && onDerived);
    onBase->SetOrd(&base, 7);
    // Goes through SetDepth, so 70 / 10 leaves 7. The base's setter would have left 70.
    onDerived->SetOrd(&derived, 70);
    EXPECT_EQ(base.FLevel, 7);
    EXPECT_EQ(derived.FLevel, 7);
    // An unknown name gives null here, unlike a write by name, which throws.
    EXPECT_EQ(GetPropInfo(&derived, "Missing"), nullptr);
    TRttiOther other(nullptr);
    EXPECT_EQ(GetPropInfo(&other, "Level"), nullptr);
    // Removes the derived entry, published as "level". The next lookup on the same object must
    // fall back to the base's entry.
    UnpublishProperty(TClassRef::Of<TRttiDerived>(), "Level");
    EXPECT_EQ(GetPropInfo(&derived, "Level")->Owner, TClassRef::Of<TRttiBase>());
    // Removes the remaining entry so that no later test finds Level on these classes.
    UnpublishProperty(TClassRef::Of<TRttiBase>(), "Level");
}
