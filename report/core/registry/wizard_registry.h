/*
 * Declares the wizard entry and the collection that holds such entries, searched by class.
 */
#pragma once

#include "platform/core/collection.h"
#include "platform/rtti/class_ref.h"

#include <cstdint>

class TBitmap;

class TvezWizardItem final : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

    TClassRef WizardClass;
    // Not owned.
    TBitmap* Glyph { nullptr };
    // Stays -1 for a wizard registered with a bitmap through Register.
    int32_t ImageIndex { -1 };
    bool OnToolbar { false };
};

class TvezWizardCollection final : public TCollection {
public:
    TvezWizardCollection();

    // The cast relies on the constructor, which has the base class create TvezWizardItem entries.
    TvezWizardItem* GetWizardItem(int index) const { return static_cast<TvezWizardItem*>(GetItem(index)); }
    // Each lists the class once: a class listed already stays as it is.
    void Register(const TClassRef& wizardClass, TBitmap* glyph, bool onToolbar = false);
    void Register1(const TClassRef& wizardClass, int imageIndex);
    void Unregister(const TClassRef& wizardClass);

private:
    // Null when the class is not listed; both registration calls depend on that.
    TvezWizardItem* Find(const TClassRef& wizardClass) const;
};
