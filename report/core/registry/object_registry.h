#pragma once

#include "platform/core/collection.h"
#include "platform/rtti/class_ref.h"

#include <cstdint>
#include <string>

class TBitmap;

enum TvezObjectCategory { ctData, ctReport, ctDialog, ctDMP };

// A set of categories, one bit each (bit 0 ctData ... bit 3 ctDMP).
class TvezObjectCategories final {
public:
    TvezObjectCategories() = default;
    TvezObjectCategories(std::initializer_list<TvezObjectCategory> categories)
    {
        for (TvezObjectCategory c : categories)
            FBits |= static_cast<uint8_t>(1u << c);
    }
    bool Contains(TvezObjectCategory c) const { return FBits & (1u << c); }
    bool Empty() const { return FBits == 0; }
    uint8_t Bits() const { return FBits; }
    bool operator==(const TvezObjectCategories&) const = default;

private:
    uint8_t FBits { 0 };
};

// A report object class a designer offers, or (without a class) a category
// of them. The item points at its glyph but does not own it.
class TvezObjectItem final : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

    TClassRef ObjectClass;
    TBitmap* Glyph { nullptr };
    int32_t ImageIndex { -1 };
    std::string Hint;
    std::string CategoryName;
    // With ObjectClass it tells entries apart: a class may be listed once
    // per flags value.
    uint16_t Flags { 0 };
    TvezObjectCategories Categories;
};

class TvezObjectCollection final : public TCollection {
public:
    TvezObjectCollection();

    TvezObjectItem* GetObjectItem(int index) const { return static_cast<TvezObjectItem*>(GetItem(index)); }

    // Lists the class (nothing happens when it is listed with these flags
    // already) and enters it in the class registry so that templates can
    // name it. Empty categories are found from the class's ancestry: data
    // sets and databases are data, dialog controls and components dialog,
    // everything else report.
    void RegisterObject1(const TClassRef& objectClass, TBitmap* glyph, const std::string& hint,
        const std::string& categoryName, int flags = 0, int imageIndex = -1,
        TvezObjectCategories categories = {});
    void RegisterObject(const TClassRef& objectClass, TBitmap* glyph, const std::string& categoryName);
    void RegisterCategory(const std::string& categoryName, TBitmap* glyph, const std::string& hint,
        int imageIndex = -1);
    // Removes every entry of the class.
    void Unregister(const TClassRef& objectClass);
};
