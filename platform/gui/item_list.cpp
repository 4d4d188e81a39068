/*
 * Keeps texts with attached object pointers, in order of insertion or sorted without regard to
 * case. Each change to the texts or their order is reported through OnChange after it is made,
 * with a kind and an index. ItemIndexAfter turns such a report into the new position of a selected
 * item.
 */
#include "platform/gui/item_list.h"

#include "platform/core/exception.h"
#include "platform/core/text_case.h"

#include <algorithm>

const std::string& TItemList::GetString(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Text;
}

TObject* TItemList::GetObject(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TItemList::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EInvalidOperation("List index " + std::to_string(index) + " is outside the " + std::to_string(GetCount()) + " items");
}

void TItemList::Changed(TItemChange change, int index)
{
    if (OnChange)
        OnChange(change, index);
}

void TItemList::SetString(int index, const std::string& text)
{
    CheckIndex(index);
    // In a sorted list observers get a deletion and an insertion instead of icChanged. The object
    // is saved first because Delete drops the entry that holds it.
    if (FSorted) {
        // The retitled item moves to its place.
        TObject* object = FItems[static_cast<size_t>(index)].Object;
        Delete(index);
        AddObject(text, object);
        return;
    }
    FItems[static_cast<size_t>(index)].Text = text;
    Changed(icChanged, index);
}

void TItemList::SetObject(int index, TObject* object)
{
    CheckIndex(index);
    // Fires nothing, as neither text nor order changes.
    FItems[static_cast<size_t>(index)].Object = object;
}

int TItemList::AddObject(const std::string& text, TObject* object)
{
    int index = GetCount();
    if (FSorted) {
        // upper_bound puts a new item behind its equals: adding "b" to a, b, B, c gives index 3.
        auto it = std::upper_bound(FItems.begin(), FItems.end(), text,
            [](const std::string& t, const TItem& item) { return AnsiCompareText(t, item.Text) < 0; });
        index = static_cast<int>(it - FItems.begin());
    }
    FItems.insert(FItems.begin() + index, TItem { text, object });
    Changed(icInserted, index);
    return index;
}

void TItemList::Insert(int index, const std::string& text, TObject* object)
{
    if (FSorted)
        throw EInvalidOperation("Cannot insert into a sorted list");
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > GetCount())
        throw EInvalidOperation("List index " + std::to_string(index) + " is outside 0.." + std::to_string(GetCount()));
    FItems.insert(FItems.begin() + index, TItem { text, object });
    Changed(icInserted, index);
}

void TItemList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
    Changed(icDeleted, index);
}

void TItemList::Clear()
{
    FItems.clear();
    Changed(icCleared, -1);
}

void TItemList::Assign(const TItemList& source)
{
    // Clearing first would empty the source if it were this same list.
    if (&source == this)
        return;
    Clear();
    // AddObject applies this list's own sorting, whatever the order of the source, and reports
    // each item.
    for (const TItem& item : source.FItems)
        AddObject(item.Text, item.Object);
}

int TItemList::IndexOf(const std::string& text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FItems[static_cast<size_t>(i)].Text, text))
            return i;
    return -1;
}

int TItemList::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (FItems[static_cast<size_t>(i)].Object == object)
            return i;
    return -1;
}

void TItemList::SetSorted(bool sorted)
{
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    // Turning sorting off leaves the items in their present order, so there is nothing to report.
    if (!sorted)
        return;
    std::stable_sort(FItems.begin(), FItems.end(), [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    // Any item may have moved, so observers are told icCleared although the items remain; they
    // have to read the list again.
    Changed(icCleared, -1);
}

int ItemIndexAfter(int itemIndex, TItemChange change, int index)
{
    if (itemIndex < 0)
        return -1;
    switch (change) {
    case icInserted:
        // With item 3 selected, an insertion at 3 pushes it to 4, while one at 4 leaves it at 3.
        return index <= itemIndex ? itemIndex + 1 : itemIndex;
    case icDeleted:
        // Tested before the shift: deleting the selected item ends the selection and does not pass
        // it to a neighbour. With 3 selected, deleting 1 gives 2.
        if (index == itemIndex)
            return -1;
        return index < itemIndex ? itemIndex - 1 : itemIndex;
    case icChanged:
        return itemIndex;
    case icCleared:
        break;
    }
    return -1;
}
