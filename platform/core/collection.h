#pragma once

#include "platform/core/component.h"

#include <string>
#include <vector>

class TCollection;

// One item of a collection: the collection owns it and frees it; an item
// freed on its own leaves its collection first.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* GetCollection() const { return FCollection; }
    // Moves the item to another collection (or none, which leaves it to the
    // caller to free).
    void SetCollection(TCollection* collection);
    // The position in the collection, from 0; -1 without one.
    int GetIndex() const;
    // Moves the item to position index, the others closing up behind it.
    // Raises EListError for a position the collection does not have.
    void SetIndex(int index);
    // A number given once per collection, kept when the item moves.
    int GetID() const { return FID; }
    // The text a designer lists the item by; the class name by default.
    virtual std::string GetDisplayName() const;

protected:
    // Tells the collection that this item (or, with allItems, every item)
    // changed.
    void Changed(bool allItems);

private:
    friend class TCollection;

    TCollection* FCollection { nullptr };
    int FID { 0 };
};

// How a collection makes its items: the item class's constructor.
using TCollectionItemClass = TCollectionItem* (*)(TCollection* collection);

template<typename T>
TCollectionItem* CollectionItemOf(TCollection* collection)
{
    return new T(collection);
}

// An owned list of items of one class, in order. Changes are reported
// through Update, at once or, between BeginUpdate and EndUpdate, once at the
// end.
class TCollection : public TPersistent {
public:
    explicit TCollection(TCollectionItemClass itemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    // A new item of the item class at the end.
    TCollectionItem* Add();
    // A new item at position index (0..Count).
    TCollectionItem* Insert(int index);
    // Frees the item at index.
    void Delete(int index);
    // Frees every item, last first.
    void Clear();
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index outside 0..Count-1.
    TCollectionItem* GetItem(int index) const;
    TCollectionItem* FindItemID(int id) const;

    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return FUpdateCount; }

    // Items of another collection copied: as many items as it has, each
    // assigned from its counterpart.
    void Assign(const TPersistent* source) override;

protected:
    // An item changed, or (item null) the list itself or every item.
    virtual void Update(TCollectionItem* item) { (void)item; }

private:
    friend class TCollectionItem;

    // BeginUpdate now, EndUpdate at End.
    class TUpdateScope final {
    public:
        explicit TUpdateScope(TCollection& collection);
        ~TUpdateScope();
        void End();

    private:
        TCollection& FCollection;
        bool FEnded { false };
    };

    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    void Changed(TCollectionItem* item);
    void CheckIndex(int index, int count) const;

    TCollectionItemClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FNextID { 0 };
    int FUpdateCount { 0 };
};
