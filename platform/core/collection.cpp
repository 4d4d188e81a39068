/*
 * Keeps an ordered list of owned items and reports its changes through one virtual call, Update.
 * Membership has two sides, the list entry and the item's pointer back, and InsertItem and
 * RemoveItem set both before they notify. Items join from their constructor and leave from their
 * destructor, so creating or deleting an item is enough to change the list. While the update count
 * is above zero, notifications are dropped, and the outermost EndUpdate sends a single one for the
 * whole list.
 */
#include "platform/core/collection.h"

#include <algorithm>

TCollectionItem::TCollectionItem(TCollection* collection)
{
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem()
{
    if (FCollection)
        FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection)
{
    if (collection == FCollection)
        return;
    // The old collection is told of the loss before the new one takes the item and gives it a new
    // ID.
    if (FCollection)
        FCollection->RemoveItem(this);
    if (collection)
        collection->InsertItem(this);
}

int TCollectionItem::GetIndex() const
{
    if (!FCollection)
        return -1;
    const auto& items = FCollection->FItems;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    int current = GetIndex();
    if (current < 0 || index == current)
        return;
    // Checked before the erase, so a bad index leaves the list as it was.
    FCollection->CheckIndex(index, FCollection->GetCount());
    auto& items = FCollection->FItems;
    items.erase(items.begin() + current);
    // index is the final position: moving A to 2 in A B C D gives B C A D.
    items.insert(items.begin() + index, this);
    FCollection->Changed(nullptr);
}

std::string TCollectionItem::GetDisplayName() const { return DemangledName(typeid(*this).name()); }

void TCollectionItem::Changed(bool allItems)
{
    if (FCollection)
        FCollection->Changed(allItems ? nullptr : this);
}

TCollection::TCollection(TCollectionItemClass itemClass)
    : FItemClass(itemClass)
{
}

TCollection::~TCollection()
{
    // No notifications while the collection goes.
    ++FUpdateCount;
    while (!FItems.empty()) {
        TCollectionItem* last = FItems.back();
        FItems.pop_back();
        // With the pointer cleared, the item's destructor does not call back into RemoveItem.
        last->FCollection = nullptr;
        delete last;
    }
}

TCollectionItem* TCollection::Add()
{
    return FItemClass(this);
}

TCollectionItem* TCollection::Insert(int index)
{
    // One more than the count is allowed, which appends. Checking first means that a bad index
    // creates no item.
    CheckIndex(index, GetCount() + 1);
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    CheckIndex(index, GetCount());
    delete FItems[static_cast<size_t>(index)];
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    // Each delete shortens FItems through the item's destructor, which is what ends the loop.
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::GetItem(int index) const
{
    CheckIndex(index, GetCount());
    return FItems[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : FItems)
        if (item->FID == id)
            return item;
    return nullptr;
}

TCollection::TUpdateScope::TUpdateScope(TCollection& collection)
    : FCollection(collection)
{
    FCollection.BeginUpdate();
}

// Left by an exception: the count goes back without a notification, which
// could throw in turn.
TCollection::TUpdateScope::~TUpdateScope()
{
    if (!FEnded)
        --FCollection.FUpdateCount;
}

void TCollection::TUpdateScope::End()
{
    // Set before EndUpdate: if Update throws there, the count is already lowered and the
    // destructor must not lower it again.
    FEnded = true;
    FCollection.EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate()
{
    // Without an open BeginUpdate the call does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed(nullptr);
}

void TCollection::Assign(const TPersistent* source)
{
    auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Clearing first would destroy the very items to be copied.
    if (other == this)
        return;
    TUpdateScope scope(*this);
    Clear();
    for (TCollectionItem* item : other->FItems)
        Add()->Assign(item);
    scope.End();
}

void TCollection::InsertItem(TCollectionItem* item)
{
    FItems.push_back(item);
    item->FCollection = this;
    item->FID = FNextID++;
    Changed(nullptr);
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    std::erase(FItems, item);
    item->FCollection = nullptr;
    Changed(nullptr);
}

void TCollection::Changed(TCollectionItem* item)
{
    if (FUpdateCount == 0)
        Update(item);
}

void TCollection::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
