/*
 * Stores handles instead of pointers, converting on the way in and out, so an entry whose object
 * was freed still counts and keeps its place but reads back as nil.
 */
#include "platform/core/list.h"

#include <string>

// The limit is exclusive; Insert passes Count() + 1 so that the end is a valid place.
void TList::CheckIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TList::Add(TObject* item)
{
    FItems.push_back(HandleOfObject(item));
    return Count() - 1;
}

void TList::Delete(int index)
{
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
}

void TList::Insert(int index, TObject* item)
{
    CheckIndex(index, Count() + 1);
    FItems.insert(FItems.begin() + index, HandleOfObject(item));
}

TObject* TList::Get(int index) const
{
    CheckIndex(index, Count());
    return ObjectOfHandle(FItems[static_cast<size_t>(index)]);
}

void TList::Put(int index, TObject* item)
{
    CheckIndex(index, Count());
    FItems[static_cast<size_t>(index)] = HandleOfObject(item);
}

// Searching for nil finds entries put as nil, not those of freed objects, which keep their old
// number.
int TList::IndexOf(const TObject* item) const
{
    TObjectHandle wanted = HandleOfObject(item);
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == wanted)
            return static_cast<int>(i);
    return -1;
}

int TList::Remove(const TObject* item)
{
    int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}
