/*
 * Implements copying between persistent objects and the ownership and notification links between
 * components. An owner keeps its components in a list, tells itself and them of arrivals and
 * departures, and frees what is left in its destructor. Free notifications link two components in
 * both directions, so whichever goes first tells the other and is taken out of its lists. A
 * designing scope leaves its flags in thread-local variables, which the next component constructor
 * on that thread takes and clears.
 */
#include "platform/core/component.h"

#include <algorithm>
#include <strings.h>

namespace {

// The flags a TDesigningScope hands to the next component constructed.
thread_local bool PendingDesigning = false;
thread_local uint16_t PendingDesignFlags = 0;

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Cyrillic letters in UTF-8: U+0400..U+04FF, lead bytes 0xD0..0xD3.
size_t CyrillicLetterLength(const std::string& name, size_t i)
{
    // Read as unsigned, since a plain char may be negative and would fail the range test. The
    // bytes D0 96 (U+0416), for example, give a length of 2.
    auto lead = static_cast<unsigned char>(name[i]);
    if (lead < 0xD0 || lead > 0xD3 || i + 1 >= name.size())
        return 0;
    auto next = static_cast<unsigned char>(name[i + 1]);
    return (next & 0xC0) == 0x80 ? 2 : 0;
}

}

bool IsValidComponentName(const std::string& name)
{
    for (size_t i = 0; i < name.size();) {
        auto c = static_cast<unsigned char>(name[i]);
        // A digit passes only after the first position; an empty name skips the loop and is valid.
        if (IsAsciiLetter(c) || c == '_' || (i > 0 && c >= '0' && c <= '9')) {
            ++i;
            continue;
        }
        size_t cyrillic = CyrillicLetterLength(name, i);
        if (cyrillic == 0)
            return false;
        i += cyrillic;
    }
    return true;
}

void TPersistent::Assign(const TPersistent* source)
{
    if (source) {
        // The base class knows no types, so the source gets its chance to write itself into this
        // object; its own base version raises the error.
        source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign nil to a " + DemangledName(typeid(*this).name()));
}

void TPersistent::DefineProperties(TFiler&)
{
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    throw EConvertError("Cannot assign a " + DemangledName(typeid(*this).name()) + " to a "
        + DemangledName(typeid(*dest).name()));
}

TDesigningScope::TDesigningScope(uint16_t flags)
{
    PendingDesigning = true;
    PendingDesignFlags = flags;
}

TDesigningScope::~TDesigningScope()
{
    // Clears flags that no component took, so they cannot reach one constructed after the scope.
    PendingDesigning = false;
    PendingDesignFlags = 0;
}

TComponent::TComponent(TComponent* AOwner)
{
    if (PendingDesigning) {
        FComponentState |= csDesigning;
        FDesignFlags = PendingDesignFlags;
        // Taken once only: components created by this one's constructors do not start as
        // designing. It happens before the insertion below, so the owner is notified with the
        // flags already in place.
        PendingDesigning = false;
        PendingDesignFlags = 0;
    }
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FComponentState |= csDestroying;
    // Everyone that asked is told first, while this component is whole.
    while (!FFreeNotifies.empty()) {
        // Both sides are unlinked before the call, so other keeps no pointer to this component.
        // The list is read afresh each round because a handler may change it.
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        std::erase(other->FFreeNotifies, this);
        std::erase(other->FWatchers, this);
        other->Notification(this, TOperation::opRemove);
    }
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        ++FListChanges;
        // Without an owner, the component's destructor does not call RemoveComponent on this
        // half-destroyed one.
        last->FOwner = nullptr;
        delete last;
    }
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name)
{
    if (name == FName)
        return;
    if (!IsValidComponentName(name))
        throw EComponentError("\"" + name + "\" is not a valid component name");
    FName = name;
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    // Unnamed components have an empty name and would otherwise match.
    if (name.empty())
        return nullptr;
    for (TComponent* c : FComponents)
        if (strcasecmp(c->FName.c_str(), name.c_str()) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->FOwner == this)
        return;
    // The old owner announces the removal before the new one announces the insertion.
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    Insert(component);
    NotifyAll(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->FOwner != this)
        return;
    // An owner being destroyed sends no removal notices; the component is still taken off the
    // list.
    if (!HasState(csDestroying))
        NotifyAll(component, TOperation::opRemove);
    // Removed only after the notices, so handlers still find the component in the list and with
    // its owner.
    Remove(component);
}

void TComponent::Insert(TComponent* component)
{
    FComponents.push_back(component);
    ++FListChanges;
    component->FOwner = this;
}

void TComponent::Remove(TComponent* component)
{
    std::erase(FComponents, component);
    ++FListChanges;
    component->FOwner = nullptr;
}

// The owner and everything it owns hear of component, the component itself
// included, as the classic notification does.
void TComponent::NotifyAll(TComponent* component, TOperation operation)
{
    Notification(component, operation);
    // A handler may free components: walk a copy and skip the gone ones.
    // Looking each one up costs the square of the list, so it is done only
    // once the list has changed under the walk (a report of thousands of
    // objects frees them one by one, each telling all the others).
    std::vector<TComponent*> owned = FComponents;
    const uint64_t changes = FListChanges;
    // Only addresses are compared in the lookup, so a freed component is not touched. Components
    // added during the walk are not told.
    for (TComponent* c : owned)
        if (FListChanges == changes || std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
            c->Notification(component, operation);
}

void TComponent::SetLoading(bool loading)
{
    FComponentState = loading ? (FComponentState | csLoading) : (FComponentState & ~csLoading);
}

void TComponent::SetAncestor(bool ancestor)
{
    FComponentState = ancestor ? (FComponentState | csAncestor) : (FComponentState & ~csAncestor);
}

void TComponent::Loaded() { SetLoading(false); }

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // After A.FreeNotification(B), A has B in FWatchers and each has the other in FFreeNotifies.
    // Repeated calls add nothing, so a single RemoveFreeNotification withdraws them all.
    if (std::find(FWatchers.begin(), FWatchers.end(), component) == FWatchers.end())
        FWatchers.push_back(component);
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) == component->FFreeNotifies.end())
        component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    std::erase(FWatchers, component);
    // The link stays while this component still asks about the other one.
    if (std::find(component->FWatchers.begin(), component->FWatchers.end(), this) != component->FWatchers.end())
        return;
    std::erase(FFreeNotifies, component);
    std::erase(component->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    (void)component;
    (void)operation;
}
