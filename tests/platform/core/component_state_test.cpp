/*
 * Pins down the bookkeeping between components, and between a collection and its items: who hears
 * of a free, which names and state flags hold, and who deletes what. In the link tests the
 * referrer and its target hang under different owners, so an entry in Heard comes from the link
 * made by SetTarget. The collection tests log each destroyed value in a static vector; it outlives
 * the collections and has to be cleared before a count starts. Objects that have an owner are
 * deleted by hand where the early free is itself the thing tested; the rest go with their owner.
 */
#include "platform/core/collection.h"
#include "platform/core/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps a reference to a component it does not own, as a data-aware control
// keeps its data source.
class TReferrer final : public TComponent {
public:
    using TComponent::TComponent;

    // Leaves the old target before joining the new one, so this object is registered with one
    // target at a time. Passing null only ends the old link.
    void SetTarget(TComponent* target)
    {
        if (FTarget)
            FTarget->RemoveFreeNotification(this);
        FTarget = target;
        if (target)
            target->FreeNotification(this);
    }
    TComponent* GetTarget() const { return FTarget; }

    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // The name is read while the component is being freed, so the news has to come before its
        // name is gone; "-dsEvents" below depends on that.
        Heard.push_back((operation == TOperation::opInsert ? "+" : "-") + component->GetName());
        // Without this reset the next SetTarget would call RemoveFreeNotification on a deleted
        // object.
        if (operation == TOperation::opRemove && component == FTarget)
            FTarget = nullptr;
    }

    // One entry per notification, oldest first: "+" or "-" and the component's name, such as
    // "+lblTitle".
    std::vector<std::string> Heard;

private:
    TComponent* FTarget { nullptr };
};

}

TEST(Component, AFreedComponentLeavesItsReferrersNotified)
{
    TComponent formA(nullptr);
    TComponent formB(nullptr);
    auto* referrer = new TReferrer(&formA);
    auto* target = new TComponent(&formB);
    target->SetName("dsEvents");
    referrer->SetTarget(target);
    delete target;
    EXPECT_EQ(referrer->GetTarget(), nullptr);
    EXPECT_EQ(referrer->Heard, (std::vector<std::string> { "-dsEvents" }));

    // Freed the other way round: the target no longer points at the referrer.
    auto* second = new TComponent(&formB);
    referrer->SetTarget(second);
    delete referrer;
    // No expectation follows: had the referrer left its registration behind, this delete would
    // call into freed memory.
    delete second;

    // A link dropped before the free tells nothing.
    auto* quiet = new TReferrer(&formA);
    auto* third = new TComponent(&formB);
    quiet->SetTarget(third);
    quiet->SetTarget(nullptr);
    delete third;
    EXPECT_TRUE(quiet->Heard.empty());
}

TEST(Component, TwoComponentsReferringToEachOtherStayLinkedUntilBothLetGo)
{
    // Each points at the other; the first to be freed drops its own
    // reference first, which must not stop the other hearing of the free.
    // (Owners apart, so that nobody hears of it as a sibling.)
    TComponent formA(nullptr);
    TComponent formB(nullptr);
    auto* first = new TReferrer(&formA);
    auto* second = new TReferrer(&formB);
    first->SetName("Memo1");
    second->SetName("Memo2");
    first->SetTarget(second);
    second->SetTarget(first);
    // Ends one direction only: second no longer lists first, but first still lists second and so
    // tells it "-Memo1" when it is freed.
    first->SetTarget(nullptr);
    delete first;
    EXPECT_EQ(second->GetTarget(), nullptr);
    EXPECT_EQ(second->Heard, (std::vector<std::string> { "-Memo1" }));

    // Once both have let go, a free tells nothing.
    auto* third = new TReferrer(&formA);
    third->SetName("Memo3");
    // Still holds "-Memo1" from the half above, which would spoil the check for silence.
    second->Heard.clear();
    second->SetTarget(third);
    third->SetTarget(second);
    third->SetTarget(nullptr);
    second->SetTarget(nullptr);
    delete third;
    EXPECT_TRUE(second->Heard.empty());
}

TEST(Component, OwnerAndSiblingsHearOfInsertAndRemove)
{
    TComponent owner(nullptr);
    auto* watcher = new TReferrer(&owner);
    watcher->SetName("watcher");
    auto* other = new TComponent(nullptr);
    // Named while it has no owner, so that the insert notification already carries the name.
    other->SetName("lblTitle");
    owner.InsertComponent(other);
    EXPECT_EQ(other->GetOwner(), &owner);
    owner.RemoveComponent(other);
    EXPECT_EQ(other->GetOwner(), nullptr);
    EXPECT_EQ(watcher->Heard, (std::vector<std::string> { "+lblTitle", "-lblTitle" }));
    // RemoveComponent gives up ownership without freeing, so the delete falls to the test.
    delete other;
}

TEST(Component, SetNameTakesOnlyIdentifiers)
{
    // Latin and Cyrillic letters and the underscore may stand anywhere, digits only after the
    // first character, and the empty name is accepted. The letter é is refused although ё passes.
    // The last row is the first byte of a two-byte UTF-8 character with its second byte missing.
    struct Case {
        const char* Name;
        bool Valid;
    } cases[] = {
        { "", true },
        { "butClose", true },
        { "_x1", true },
        { "Кнопка_2", true },
        { "ёЁ", true },
        { "1st", false },
        { "two words", false },
        { "dot.ted", false },
        { "é", false },
        { "a-b", false },
        { "\xD0", false },
    };
    for (const Case& c : cases) {
        TComponent component(nullptr);
        // A name set beforehand shows that a refused one changes nothing.
        component.SetName("before");
        if (c.Valid) {
            component.SetName(c.Name);
            EXPECT_EQ(component.GetName(), c.Name);
        } else {
            try {
                component.SetName(c.Name);
                ADD_FAILURE() << c.Name << " was taken";
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message(), std::string("\"") + c.Name + "\" is not a valid component name");
            }
            EXPECT_EQ(component.GetName(), "before") << c.Name;
        }
    }
}

TEST(Component, StateFlagsAndLoaded)
{
    TComponent component(nullptr);
    EXPECT_EQ(component.GetComponentState(), 0u);
    component.SetLoading(true);
    component.SetAncestor(true);
    EXPECT_TRUE(component.HasState(csLoading));
    EXPECT_TRUE(component.HasState(csAncestor));
    // Clears csLoading and leaves csAncestor as it was.
    component.Loaded();
    EXPECT_FALSE(component.HasState(csLoading));
    EXPECT_TRUE(component.HasState(csAncestor));
    EXPECT_FALSE(component.HasState(csDesigning));

    uint16_t seen = 0;
    bool designing = false;
    // A local class cannot use the variables of the function around it, so the results leave
    // through references.
    struct TProbe final : TComponent {
        TProbe(TComponent* owner, uint16_t& flags, bool& designing)
            : TComponent(owner)
        {
            flags = GetDesignFlags();
            designing = HasState(csDesigning);
            // A component made inside the constructor is no designing one.
            inner = new TComponent(this);
        }
        TComponent* inner { nullptr };
    };
    {
        // The scope marks the outermost component built inside it. TProbe's base constructor takes
        // the flags, so the probe can read them in its own constructor body, while the component
        // nested in that body gets none.
        TDesigningScope scope(0x8001);
        TProbe probe(nullptr, seen, designing);
        // Checked inside the block because probe owns inner and takes it along when the block
        // ends.
        EXPECT_FALSE(probe.inner->HasState(csDesigning));
    }
    EXPECT_EQ(seen, 0x8001);
    EXPECT_TRUE(designing);
    TComponent after(nullptr);
    EXPECT_FALSE(after.HasState(csDesigning));
}

namespace {

class TValueItem final : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    ~TValueItem() override { Freed.push_back(Value); }
    // Copies from its own kind only. Any other source goes to the base class, which raises the
    // EConvertError checked in the last test.
    void Assign(const TPersistent* source) override
    {
        if (auto* item = dynamic_cast<const TValueItem*>(source)) {
            Value = item->Value;
            return;
        }
        TCollectionItem::Assign(source);
    }
    std::string Value;
    // Values of destroyed items in the order of destruction, shared by all collections and tests.
    static std::vector<std::string> Freed;
};

std::vector<std::string> TValueItem::Freed;

class TCountingCollection final : public TCollection {
public:
    TCountingCollection()
        : TCollection(&CollectionItemOf<TValueItem>)
    {
    }
    int Updates { 0 };

protected:
    // Counts every call, whichever item it is about.
    void Update(TCollectionItem*) override { ++Updates; }
};

// The cast holds because TCountingCollection has its items made as TValueItem.
std::vector<std::string> Values(const TCollection& c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c.GetCount(); ++i)
        out.push_back(static_cast<TValueItem*>(c.GetItem(i))->Value);
    return out;
}

}

TEST(Collection, OwnsReordersAndFreesItsItems)
{
    TValueItem::Freed.clear();
    {
        TCountingCollection values;
        for (const char* v : { "a", "b", "c" })
            static_cast<TValueItem*>(values.Add())->Value = v;
        static_cast<TValueItem*>(values.Insert(1))->Value = "x";
        EXPECT_EQ(Values(values), (std::vector<std::string> { "a", "x", "b", "c" }));
        TCollectionItem* c = values.GetItem(3);
        int id = c->GetID();
        // Moves the last item to the front and shifts the rest: a, x, b, c becomes c, a, x, b. The
        // pointer and the ID stay valid; only the index changes.
        c->SetIndex(0);
        EXPECT_EQ(Values(values), (std::vector<std::string> { "c", "a", "x", "b" }));
        EXPECT_EQ(values.FindItemID(id), c);
        EXPECT_EQ(c->GetIndex(), 0);
        // Four items allow the indexes 0 to 3, so 4 is already out of range.
        EXPECT_THROW(c->SetIndex(4), EListError);
        EXPECT_THROW(values.GetItem(-1), EListError);

        // An item deleted directly takes itself out of the collection, here "x"; Delete below does
        // the same by index for "c".
        delete values.GetItem(2);
        EXPECT_EQ(Values(values), (std::vector<std::string> { "c", "a", "b" }));
        values.Delete(0);
        EXPECT_EQ(TValueItem::Freed, (std::vector<std::string> { "x", "c" }));

        values.Updates = 0;
        // Changes between BeginUpdate and EndUpdate are held back: the Add and the move give one
        // Update at the end, not two.
        values.BeginUpdate();
        static_cast<TValueItem*>(values.Add())->Value = "d";
        values.GetItem(0)->SetIndex(2);
        EXPECT_EQ(values.Updates, 0);
        values.EndUpdate();
        EXPECT_EQ(values.Updates, 1);

        TCountingCollection copy;
        // Gives the copy an item of its own, which Assign has to replace and not keep.
        copy.Add();
        copy.Assign(&values);
        EXPECT_EQ(Values(copy), Values(values));
        // Starts the count after Assign, so that items freed by the copying stay out of it.
        TValueItem::Freed.clear();
    }
    // Both collections freed their items, last first.
    EXPECT_EQ(TValueItem::Freed, (std::vector<std::string> { "a", "d", "b", "a", "d", "b" }));
}

TEST(Persistent, AssignBetweenStrangersSaysWhichClasses)
{
    TValueItem item(nullptr);
    TComponent component(nullptr);
    try {
        item.Assign(&component);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        // The source's class comes first and the receiver's second, with its namespace.
        EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a (anonymous namespace)::TValueItem");
    }
    EXPECT_EQ(EAbstractError().Message(), "Abstract Error");
}
