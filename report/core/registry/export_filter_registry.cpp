/*
 * Keeps a list of pointers to export filters it does not own, adding a filter only if that pointer
 * is not listed yet.
 */
#include "report/core/registry/export_filter_registry.h"

TvezExportFilterCollection::TvezExportFilterCollection()
    : TCollection(CollectionItemOf<TvezExportFilterItem>)
{
}

void TvezExportFilterCollection::Register(TvezCustomExportFilter* filter)
{
    if (!filter)
        return;
    // Compares addresses, so two filters of the same class are both listed.
    for (int i = 0; i < GetCount(); ++i)
        if (GetExportFilterItem(i)->Filter == filter)
            return;
    static_cast<TvezExportFilterItem*>(Add())->Filter = filter;
}

void TvezExportFilterCollection::Unregister(TvezCustomExportFilter* filter)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetExportFilterItem(i)->Filter == filter)
            Delete(i);
}
