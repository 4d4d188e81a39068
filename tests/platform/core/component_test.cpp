/*
 * Checks ownership by letting each TProbe write its number into a vector when it is destroyed: an
 * owner frees its components last first, and one freed early leaves both the owner's count and its
 * name lookup.
 */
#include "platform/core/component.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TProbe final : public TComponent {
public:
    TProbe(TComponent* owner, std::vector<int>& log, int id)
        : TComponent(owner)
        , FLog(log)
        , FId(id)
    {
    }
    ~TProbe() override { FLog.push_back(FId); }

private:
    // Held by reference, so the vector has to outlive the probe.
    std::vector<int>& FLog;
    int FId;
};

}

TEST(Component, OwnerFreesItsComponentsLastFirst)
{
    std::vector<int> freed;
    auto* owner = new TComponent(nullptr);
    new TProbe(owner, freed, 1);
    new TProbe(owner, freed, 2);
    EXPECT_EQ(owner->GetComponentCount(), 2);
    delete owner;
    EXPECT_EQ(freed, (std::vector<int> { 2, 1 }));
}

TEST(Component, ComponentFreedEarlyLeavesItsOwner)
{
    std::vector<int> freed;
    TComponent owner(nullptr);
    auto* a = new TProbe(&owner, freed, 1);
    a->SetName("butClose");
    // The lookup ignores case.
    EXPECT_EQ(owner.FindComponent("BUTCLOSE"), a);
    delete a;
    EXPECT_EQ(owner.GetComponentCount(), 0);
    EXPECT_EQ(owner.FindComponent("butClose"), nullptr);
}
