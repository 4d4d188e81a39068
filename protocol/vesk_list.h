#pragma once

#include "protocol/vesk_list_item.h"

#include <memory>
#include <vector>

// The controller entries of one protocol component, in insertion order. The
// list owns its entries; ids and addresses are unique within it.
class TVeskList final {
public:
    // One byte of list index in the component's design, one value kept back.
    static constexpr int MaxItems = 255;

    // Appends the entry and takes it over. Refused (false, the entry stays
    // with the caller) for a null entry, an id or address already listed, or
    // a full list.
    bool Add(std::unique_ptr<TVeskListItem>& entry);

    TVeskListItem* FindById(int id) const;
    TVeskListItem* FindByAddr(int addr) const;
    // Null outside 0 .. Count - 1.
    TVeskListItem* GetItems(int i) const;
    // Replaces (and frees) the entry at index i; false outside the range or
    // for a null entry, which then stays with the caller.
    bool SetItems(int i, std::unique_ptr<TVeskListItem>& entry);

    bool Delete(const TVeskListItem* entry);
    bool DeleteById(int id);
    bool DeleteByAddr(int addr);
    bool DeleteByIndex(int i);
    void Clear();

    int GetCount() const { return static_cast<int>(FItems.size()); }

    // Cursor 0 and every entry reset.
    void Reset();
    // Moves the cursor on, wrapping to 0 past the last entry.
    void Next();
    // The entry under the cursor, or null.
    TVeskListItem* GetItem() const { return GetItems(FCursor); }
    void SetItemIndex(int i);
    int GetItemIndex() const { return FCursor; }

private:
    int IndexWhere(bool (*match)(const TVeskListItem&, int), int value) const;

    std::vector<std::unique_ptr<TVeskListItem>> FItems;
    int FCursor { 0 };
};
