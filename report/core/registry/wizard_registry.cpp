/*
 * Keeps the list of wizard classes, one entry per class, for a designer to offer. Both
 * registration calls ask Find first and leave a listed class alone, so the first call decides
 * whether the entry carries a bitmap or an image index.
 */
#include "report/core/registry/wizard_registry.h"

TvezWizardCollection::TvezWizardCollection()
    : TCollection(CollectionItemOf<TvezWizardItem>)
{
}

TvezWizardItem* TvezWizardCollection::Find(const TClassRef& wizardClass) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetWizardItem(i)->WizardClass == wizardClass)
            return GetWizardItem(i);
    return nullptr;
}

void TvezWizardCollection::Register(const TClassRef& wizardClass, TBitmap* glyph, bool onToolbar)
{
    if (Find(wizardClass))
        return;
    auto* item = static_cast<TvezWizardItem*>(Add());
    item->WizardClass = wizardClass;
    item->Glyph = glyph;
    item->OnToolbar = onToolbar;
}

void TvezWizardCollection::Register1(const TClassRef& wizardClass, int imageIndex)
{
    if (Find(wizardClass))
        return;
    // Glyph stays null and OnToolbar false on this path.
    auto* item = static_cast<TvezWizardItem*>(Add());
    item->WizardClass = wizardClass;
    item->ImageIndex = imageIndex;
}

void TvezWizardCollection::Unregister(const TClassRef& wizardClass)
{
    // Backwards, so that a deletion does not make the loop skip the entry after it.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetWizardItem(i)->WizardClass == wizardClass)
            Delete(i);
}
