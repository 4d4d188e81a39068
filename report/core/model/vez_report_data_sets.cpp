/*
 * Keeps the ordered list of data sources a report uses, and ties each item's source pointer to its
 * name. Setting either side of an item updates the other, and both setters then have the list
 * watch the source through one shared TFreeWatch. When a watched source is freed, the watch calls
 * SourceFreed, which nulls the matching pointers and leaves the names. Initialize and Finalize
 * pass the start and end of a build to the items that have a source.
 */
#include "report/core/model/vez_report_data_sets.h"

#include "platform/core/ascii_case.h"
#include "platform/core/component.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_data_set.h"

#include <mutex>

// Asks each listed source to tell it when it is freed, and hands the news
// to the list.
class TvezReportDataSets::TFreeWatch final : public TComponent {
public:
    explicit TFreeWatch(TvezReportDataSets& list)
        : TComponent(nullptr)
        , FList(list)
    {
    }
    // Told while the source is being freed, when only its address may be
    // used.
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove)
            FList.SourceFreed(component);
    }

private:
    TvezReportDataSets& FList;
};

namespace {

// Null when the item has no collection or sits in another kind of collection, so callers test the
// result before using it.
TvezReportDataSets* ListOf(const TvezDataSetItem& item)
{
    return dynamic_cast<TvezReportDataSets*>(item.GetCollection());
}

void PublishDataSetItem()
{
    // Each item's constructor comes through here, but the two properties are published once per
    // process.
    static std::once_flag once;
    std::call_once(once, [] {
        using T = TvezDataSetItem;
        PublishProperty(MakeProperty("DataSet", ClassTypeInfo<TvezDataSet>(), &T::GetDataSet, &T::SetDataSet));
        PublishProperty(MakeProperty("DataSetName", StringTypeInfo(), &T::GetDataSetName, &T::SetDataSetName));
    });
}

}

TvezDataSetItem::TvezDataSetItem(TCollection* collection)
    : TCollectionItem(collection)
{
    PublishDataSetItem();
}

// A null source also clears the stored name, unlike the freeing of a source, which leaves the name
// in place.
void TvezDataSetItem::SetDataSet(TvezDataSet* dataSet)
{
    FDataSet = dataSet;
    FDataSetName = dataSet ? dataSet->GetUserName() : std::string();
    if (TvezReportDataSets* list = ListOf(*this))
        list->Watch(dataSet);
}

std::string TvezDataSetItem::GetDataSetName() const { return FDataSet ? FDataSet->GetUserName() : FDataSetName; }

void TvezDataSetItem::SetDataSetName(std::string name)
{
    FDataSetName = std::move(name);
    TvezReportDataSets* list = ListOf(*this);
    // An item outside a report's list searches with a null report. The result may be null, and the
    // name stored above then stays as the item's name.
    FDataSet = vezFindDataSet(FDataSet, FDataSetName, list ? list->GetReport() : nullptr);
    if (list)
        list->Watch(FDataSet);
}

TvezReportDataSets::TvezReportDataSets(TvezReportLink* report)
    : TCollection(CollectionItemOf<TvezDataSetItem>)
    , FReport(report)
    , FWatch(std::make_unique<TFreeWatch>(*this))
{
}

TvezReportDataSets::~TvezReportDataSets()
{
    // The items go before the watch, so no news of a freed source arrives
    // for an item being freed.
    Clear();
}

void TvezReportDataSets::Watch(TvezDataSet* dataSet)
{
    if (dataSet)
        dataSet->FreeNotification(FWatch.get());
}

void TvezReportDataSets::SourceFreed(TComponent* dataSet)
{
    // The loop runs to the end because one source may be listed by several items, and none may
    // keep the pointer.
    for (int i = 0; i < GetCount(); ++i) {
        TvezDataSetItem* item = GetItems(i);
        if (item->FDataSet && static_cast<TComponent*>(item->FDataSet) == dataSet)
            item->FDataSet = nullptr;
    }
}

void TvezReportDataSets::Initialize()
{
    for (int i = 0; i < GetCount(); ++i)
        if (TvezDataSet* dataSet = GetItems(i)->GetDataSet()) {
            // The report link is set first, so it is already in place when the source's Initialize
            // runs.
            dataSet->SetReportLink(FReport);
            dataSet->Initialize();
        }
}

void TvezReportDataSets::Finalize()
{
    for (int i = 0; i < GetCount(); ++i)
        if (TvezDataSet* dataSet = GetItems(i)->GetDataSet())
            dataSet->Finalize();
}

TvezDataSetItem* TvezReportDataSets::Add(TvezDataSet* dataSet)
{
    // The cast holds because the constructor gave the collection TvezDataSetItem as its item
    // class.
    auto* item = static_cast<TvezDataSetItem*>(TCollection::Add());
    item->SetDataSet(dataSet);
    return item;
}

TvezDataSetItem* TvezReportDataSets::GetItems(int index) const
{
    return static_cast<TvezDataSetItem*>(GetItem(index));
}

// A null argument finds the first item that has no source.
TvezDataSetItem* TvezReportDataSets::Find(TvezDataSet* dataSet) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetItems(i)->GetDataSet() == dataSet)
            return GetItems(i);
    return nullptr;
}

TvezDataSetItem* TvezReportDataSets::Find(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameAsciiText(GetItems(i)->GetDataSetName(), name))
            return GetItems(i);
    return nullptr;
}

// Does nothing when no item has the name; later items of the same name stay.
void TvezReportDataSets::Delete(const std::string& name)
{
    if (TvezDataSetItem* item = Find(name))
        TCollection::Delete(item->GetIndex());
}
