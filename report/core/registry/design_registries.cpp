/*
 * Keeps the five design-time collections behind one file-level object and hands out references to
 * them. An accessor passes its pointer through Made, which builds the collection if the pointer is
 * null. Freeing nulls the pointers, so the next access starts again with an empty collection.
 */
#include "report/core/registry/design_registries.h"

#include <memory>

namespace {

struct TRegistries {
    std::unique_ptr<TvezObjectCollection> Objects;
    std::unique_ptr<TvezComponentEditorCollection> ComponentEditors;
    std::unique_ptr<TvezPropertyEditorCollection> PropertyEditors;
    std::unique_ptr<TvezExportFilterCollection> ExportFilters;
    std::unique_ptr<TvezWizardCollection> Wizards;

    // Going through Free keeps the same order at exit; plain member destruction would run in
    // reverse and take Wizards first.
    ~TRegistries() { Free(); }
    // References handed out earlier dangle after this. A repeated call finds null pointers and
    // does nothing.
    void Free()
    {
        Objects.reset();
        ComponentEditors.reset();
        PropertyEditors.reset();
        ExportFilters.reset();
        Wizards.reset();
    }
};

TRegistries Registries;

template<typename T>
T& Made(std::unique_ptr<T>& registry)
{
    if (!registry)
        registry = std::make_unique<T>();
    return *registry;
}

} // namespace

TvezObjectCollection& vezObjects() { return Made(Registries.Objects); }
TvezComponentEditorCollection& vezComponentEditors() { return Made(Registries.ComponentEditors); }
TvezPropertyEditorCollection& vezPropertyEditors() { return Made(Registries.PropertyEditors); }
TvezExportFilterCollection& vezExportFilters() { return Made(Registries.ExportFilters); }
TvezWizardCollection& vezWizards() { return Made(Registries.Wizards); }

void vezFreeRegistries() { Registries.Free(); }
