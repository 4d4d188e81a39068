/*
 * Lists report object classes and their categories in one collection, a category being an entry
 * with a null class. The two shorter registration calls both end in RegisterObject1, which drops
 * repeats, enters the class in the class registry and works out a category when none is given.
 * Unregister only deletes entries here and does not undo that class registration.
 */
#include "report/core/registry/object_registry.h"

#include <array>

namespace {

// The ancestors that decide a category. They are looked up by name, so a
// class that is not built into the program (yet) simply decides nothing.
constexpr std::array DataAncestors { "TvezDataSet", "TvezCustomDatabase" };
constexpr std::array DialogAncestors { "TvezDialogControl", "TvezDialogComponent" };

template<size_t N>
bool DescendsFromAny(const TClassRef& objectClass, const std::array<const char*, N>& ancestors)
{
    for (const char* name : ancestors) {
        // Looked up anew on each call, but the resulting category is stored in the entry and not
        // worked out again. An ancestor that becomes known later does not change entries already
        // listed.
        TClassRef ancestor = FindClass(name);
        if (!ancestor.IsNull() && objectClass.InheritsFrom(ancestor))
            return true;
    }
    return false;
}

TvezObjectCategories CategoriesByAncestry(const TClassRef& objectClass)
{
    // Data is tested before dialog, and what matches neither is report. ctDMP is not derived here,
    // so a caller has to pass it.
    if (DescendsFromAny(objectClass, DataAncestors))
        return { ctData };
    if (DescendsFromAny(objectClass, DialogAncestors))
        return { ctDialog };
    return { ctReport };
}

} // namespace

TvezObjectCollection::TvezObjectCollection()
    : TCollection(CollectionItemOf<TvezObjectItem>)
{
}

void TvezObjectCollection::RegisterObject1(const TClassRef& objectClass, TBitmap* glyph, const std::string& hint,
    const std::string& categoryName, int flags, int imageIndex, TvezObjectCategories categories)
{
    // Only the low 16 bits count: flags 0x10001 are stored as 1 and match an existing entry with
    // flags 1.
    uint16_t flagBits = static_cast<uint16_t>(static_cast<uint32_t>(flags) & 0xFFFFu);
    for (int i = 0; i < GetCount(); ++i) {
        const TvezObjectItem* item = GetObjectItem(i);
        // Null classes skip this test, so registering the same category twice lists it twice.
        if (!item->ObjectClass.IsNull() && item->ObjectClass == objectClass && item->Flags == flagBits)
            return;
    }
    if (!objectClass.IsNull())
        RegisterClass(objectClass);
    auto* item = static_cast<TvezObjectItem*>(Add());
    item->ObjectClass = objectClass;
    item->Glyph = glyph;
    item->Hint = hint;
    item->CategoryName = categoryName;
    item->Flags = flagBits;
    item->ImageIndex = imageIndex;
    // A category entry has no ancestry to examine and keeps the set it was given, even an empty
    // one.
    item->Categories = !objectClass.IsNull() && categories.Empty() ? CategoriesByAncestry(objectClass) : categories;
}

void TvezObjectCollection::RegisterObject(const TClassRef& objectClass, TBitmap* glyph,
    const std::string& categoryName)
{
    RegisterObject1(objectClass, glyph, "", categoryName);
}

void TvezObjectCollection::RegisterCategory(const std::string& categoryName, TBitmap* glyph,
    const std::string& hint, int imageIndex)
{
    RegisterObject1(TClassRef(), glyph, hint, categoryName, 0, imageIndex);
}

void TvezObjectCollection::Unregister(const TClassRef& objectClass)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetObjectItem(i)->ObjectClass == objectClass)
            Delete(i);
}
