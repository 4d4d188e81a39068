/*
 * Checks the list that ties a report to its data sources: finding and deleting items by source or
 * by name, and passing Initialize and Finalize on to the sources. Items refer to sources without
 * owning them, so an item may have a name and no source.
 */
#include "report/core/model/vez_report_data_sets.h"

#include "report/core/model/vez_data_set.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A source that records the builds it takes part in.
class TCountingDataSet final : public TvezUserDataSet {
public:
    using TvezUserDataSet::TvezUserDataSet;
    void Initialize() override { Calls.push_back("Initialize " + GetUserName()); }
    void Finalize() override { Calls.push_back("Finalize " + GetUserName()); }

    // Shared by all instances so that the order across sources is visible; it outlives a test and
    // must be cleared before use.
    static inline std::vector<std::string> Calls;
};

TCountingDataSet* Source(TComponent* owner, const std::string& name)
{
    auto* source = new TCountingDataSet(owner);
    source->SetUserName(name);
    return source;
}

TEST(ReportDataSets, FoundBySourceOrNameAndAnItemWithoutSourceByItsName)
{
    vezRegisterDataSetClasses();
    TTestReport report;
    TvezReportDataSets list(&report);
    TCountingDataSet* customers = Source(&report, "Customers");
    TCountingDataSet* orders = Source(&report, "Orders");
    TvezDataSetItem* first = list.Add(customers);
    EXPECT_EQ(first->GetDataSetName(), "Customers");
    list.Add(orders);
    // The cast reaches the base collection's Add without arguments, which makes an item with no
    // source.
    TvezDataSetItem* later = static_cast<TvezDataSetItem*>(static_cast<TCollection&>(list).Add());
    later->SetDataSetName("Later");
    EXPECT_EQ(later->GetDataSet(), nullptr);
    TvezDataSetItem* none = list.Add(nullptr);
    EXPECT_EQ(none->GetDataSetName(), "");

    EXPECT_EQ(list.Find(orders), list.GetItems(1));
    EXPECT_EQ(list.Find("CUSTOMERS"), first);
    EXPECT_EQ(list.Find("later"), later);
    EXPECT_EQ(list.Find("Missing"), nullptr);
    // Four items were added, so the count drops to 3 and then 2, and a missing name changes
    // nothing.
    list.Delete("LATER");
    EXPECT_EQ(list.GetCount(), 3);
    list.Delete("orders");
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(orders), nullptr);
    list.Delete("Missing");
    EXPECT_EQ(list.GetCount(), 2);

    // A name finds the report's source of that name; an item whose source
    // is freed keeps its name.
    none->SetDataSetName("orders");
    EXPECT_EQ(none->GetDataSet(), orders);
    // The item must drop its pointer when the source dies.
    delete orders;
    EXPECT_EQ(none->GetDataSet(), nullptr);
    EXPECT_EQ(none->GetDataSetName(), "orders");
    EXPECT_EQ(list.Find("Orders"), none);
}

TEST(ReportDataSets, InitializeAndFinalizeEverySource)
{
    vezRegisterDataSetClasses();
    TTestReport report;
    TTestReport other;
    TvezReportDataSets list(&report);
    // Owned by another report, yet Initialize links it to the list's report.
    TCountingDataSet* a = Source(&other, "A");
    list.Add(a);
    // An item without a source is skipped in both passes.
    list.Add(nullptr);
    list.Add(Source(&report, "B"));
    TCountingDataSet::Calls.clear();
    list.Initialize();
    EXPECT_EQ(a->GetReportLink(), &report);
    list.Finalize();
    EXPECT_EQ(TCountingDataSet::Calls,
              (std::vector<std::string> { "Initialize A", "Initialize B", "Finalize A", "Finalize B" }));
}

}
