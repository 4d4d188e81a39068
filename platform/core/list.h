#pragma once

#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/object_handle.h"

#include <vector>

// A list of object references in the order they were put. It owns none of
// them; it keeps each as its handle, so an object freed while listed reads
// back as nil instead of as freed memory.
class TList final : public TObject {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // The index the item was put at.
    int Add(TObject* item);
    void Clear() { FItems.clear(); }
    // Raise EListError naming the index outside 0..Count()-1 (Insert takes
    // Count() too, to append).
    void Delete(int index);
    void Insert(int index, TObject* item);
    TObject* Get(int index) const;
    void Put(int index, TObject* item);
    // The first index holding item; -1 when absent.
    int IndexOf(const TObject* item) const;
    // Takes out the first entry of item: the index it had, -1 when absent.
    int Remove(const TObject* item);

private:
    void CheckIndex(int index, int limit) const;

    std::vector<TObjectHandle> FItems;
};
