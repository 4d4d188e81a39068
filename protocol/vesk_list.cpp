/*
 * Keeps the entries in a vector of owning pointers and finds them by a linear scan. Lookups and
 * deletions by id or address turn the key into an index with IndexWhere and pass it to GetItems or
 * DeleteByIndex, whose range checks also absorb the -1 of a failed search. The cursor takes no
 * part in lookups and falls back to 0 when it would pass the end.
 */
#include "protocol/vesk_list.h"

namespace {

bool SameId(const TVeskListItem& e, int id) { return e.FId == id; }
bool SameAddr(const TVeskListItem& e, int addr) { return e.FAddr == addr; }

}

int TVeskList::IndexWhere(bool (*match)(const TVeskListItem&, int), int value) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (match(*FItems[i], value))
            return static_cast<int>(i);
    return -1;
}

bool TVeskList::Add(std::unique_ptr<TVeskListItem>& entry)
{
    if (!entry || GetCount() >= MaxItems)
        return false;
    if (IndexWhere(SameId, entry->FId) >= 0 || IndexWhere(SameAddr, entry->FAddr) >= 0)
        return false;
    // The move leaves the caller's pointer null, while the refusals above leave it untouched.
    FItems.push_back(std::move(entry));
    return true;
}

TVeskListItem* TVeskList::FindById(int id) const
{
    return GetItems(IndexWhere(SameId, id));
}

TVeskListItem* TVeskList::FindByAddr(int addr) const
{
    return GetItems(IndexWhere(SameAddr, addr));
}

TVeskListItem* TVeskList::GetItems(int i) const
{
    if (i < 0 || i >= GetCount())
        return nullptr;
    return FItems[static_cast<size_t>(i)].get();
}

bool TVeskList::SetItems(int i, std::unique_ptr<TVeskListItem>& entry)
{
    if (!entry || i < 0 || i >= GetCount())
        return false;
    FItems[static_cast<size_t>(i)] = std::move(entry);
    return true;
}

bool TVeskList::DeleteByIndex(int i)
{
    if (i < 0 || i >= GetCount())
        return false;
    // This frees the entry, so raw pointers to it held elsewhere, such as in a group, are dead
    // from here on.
    FItems.erase(FItems.begin() + i);
    if (FCursor >= GetCount())
        FCursor = 0;
    return true;
}

bool TVeskList::Delete(const TVeskListItem* entry)
{
    // Matches by id rather than by pointer.
    return entry && DeleteById(entry->FId);
}

bool TVeskList::DeleteById(int id)
{
    return DeleteByIndex(IndexWhere(SameId, id));
}

bool TVeskList::DeleteByAddr(int addr)
{
    return DeleteByIndex(IndexWhere(SameAddr, addr));
}

void TVeskList::Clear()
{
    FItems.clear();
    FCursor = 0;
}

void TVeskList::Reset()
{
    FCursor = 0;
    for (auto& e : FItems)
        e->Reset();
}

void TVeskList::Next()
{
    // On an empty list 1 >= 0 holds, so the cursor stays at 0.
    if (++FCursor >= GetCount())
        FCursor = 0;
}

void TVeskList::SetItemIndex(int i)
{
    if (i >= 0 && i < GetCount())
        FCursor = i;
}
