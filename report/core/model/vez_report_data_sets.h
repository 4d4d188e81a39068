#pragma once

#include "platform/core/collection.h"

#include <memory>
#include <string>

class TComponent;
class TvezDataSet;
class TvezReportLink;

// One data source a report uses. Without a source it keeps the name it was
// given, so a template naming a source that appears later still finds it.
class TvezDataSetItem final : public TCollectionItem {
public:
    explicit TvezDataSetItem(TCollection* collection);

    TvezDataSet* GetDataSet() const { return FDataSet; }
    // The source, and its UserName as the name.
    void SetDataSet(TvezDataSet* dataSet);
    // The source's UserName when there is a source, else the name stored.
    std::string GetDataSetName() const;
    // Stores the name and takes the source of that name the report sees.
    void SetDataSetName(std::string name);

private:
    friend class TvezReportDataSets;

    TvezDataSet* FDataSet { nullptr };
    std::string FDataSetName;
};

// The data sources a report uses, in order. When a listed source is freed
// its item forgets it and keeps the name it had.
class TvezReportDataSets final : public TCollection {
public:
    explicit TvezReportDataSets(TvezReportLink* report);
    ~TvezReportDataSets() override;

    TvezReportLink* GetReport() const { return FReport; }
    // Every listed source is told the report and then starts a build; at
    // the end each is told the build ended.
    void Initialize();
    void Finalize();

    TvezDataSetItem* Add(TvezDataSet* dataSet);
    TvezDataSetItem* GetItems(int index) const;
    // The first item of that source; null when none.
    TvezDataSetItem* Find(TvezDataSet* dataSet) const;
    // The first item whose name (the source's UserName, or the stored name
    // of an item without a source) equals name, ASCII case aside.
    TvezDataSetItem* Find(const std::string& name) const;
    // Frees the first item Find(name) finds.
    void Delete(const std::string& name);

private:
    friend class TvezDataSetItem;
    class TFreeWatch;

    // Watches source, so that its item forgets it when it is freed.
    void Watch(TvezDataSet* dataSet);
    void SourceFreed(TComponent* dataSet);

    TvezReportLink* FReport { nullptr };
    std::unique_ptr<TFreeWatch> FWatch;
};
