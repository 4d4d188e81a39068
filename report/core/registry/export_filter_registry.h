#pragma once

#include "platform/core/collection.h"

class TvezCustomExportFilter;

// A live export filter. The filter enters the registry when it is made
// with its registering constructor and leaves it when it is destroyed; the
// registry never frees it.
class TvezExportFilterItem final : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

    TvezCustomExportFilter* Filter { nullptr };
};

class TvezExportFilterCollection final : public TCollection {
public:
    TvezExportFilterCollection();

    TvezExportFilterItem* GetExportFilterItem(int index) const
    {
        return static_cast<TvezExportFilterItem*>(GetItem(index));
    }
    // Lists the filter once; null is ignored.
    void Register(TvezCustomExportFilter* filter);
    void Unregister(TvezCustomExportFilter* filter);
};
