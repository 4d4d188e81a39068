/*
 * Checks which aggregate calls a TvezAggregateList finds in the memo texts of a report page, and
 * which parent band and data band each one gets. The fixture builds the bands and fills the band
 * links by hand, so no report has to be built. A test puts memos on bands, calls AddItems with the
 * page and the links, and compares the list with expected lines. Memos, variables and the
 * moved-from handler have to be in place before AddItems, since that call does the scanning.
 */
#include "report/core/model/vez_aggregates.h"

#include "platform/core/utf16.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_band_layout.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_expressions.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_startup.h"
#include "report/core/model/vez_variables.h"
#include "report/script/system/sys_functions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A report page laid out as the band engine links it before a build: a
// master band with a footer (and its child), a group, a detail band with
// its own footer, a page footer and a summary.
class AggregateScan : public testing::Test {
protected:
    AggregateScan()
    {
        vsRegisterSysFunctions();
        vezRegisterPageClasses();
        report = std::make_unique<TvezReport>(nullptr);
        page = new TvezReportPage(report.get());
        page->SetName("Page1");
        master = Make<TvezMasterData>("MasterData1");
        detail = Make<TvezDetailData>("DetailData1");
        auto* footer = Make<TvezFooter>("Footer1");
        auto* child = Make<TvezChild>("Child1");
        footer->SetChild(child);
        auto* group = Make<TvezGroupHeader>("GroupHeader1");
        Make<TvezGroupFooter>("GroupFooter1");
        Make<TvezFooter>("Footer2");
        Make<TvezPageFooter>("PageFooter1");
        Make<TvezReportSummary>("ReportSummary1");
        Make<TvezPageHeader>("PageHeader1");
        // The links tie a footer to its data band, since the bands themselves are all created on
        // the page. GroupFooter1 hangs on the group and the group on the master, so its calls are
        // expected to go with MasterData1, while Footer2 hangs on the detail and goes with
        // DetailData1.
        links.Footer[master] = footer;
        links.Group[master] = group;
        links.Subs[master].push_back(detail);
        links.Footer[group] = Band("GroupFooter1");
        links.Footer[detail] = Band("Footer2");
        // The detail band is reached through links.Subs of the master, not through this list. The
        // page footer and the summary have no link, yet their calls are expected to go with
        // MasterData1.
        page->MasterBands.push_back(master);
        source = new TvezUserDataSet(nullptr);
        source->SetUserName("Sales");
        source->GetFields().Add("SUM");
        report->GetDataSets().Add(source);
    }
    ~AggregateScan() override
    {
        // The data set was created without an owner and the report's data set list refers to it,
        // so the report has to go first, while the data set is still alive.
        report.reset();
        delete source;
    }

    template<typename T>
    T* Make(const std::string& name)
    {
        auto* band = new T(page);
        band->SetName(name);
        return band;
    }
    // Gives null for an unknown name and for an object that is not a band.
    TvezBand* Band(const std::string& name) { return dynamic_cast<TvezBand*>(report->FindObject(name)); }
    TvezMemoView* Memo(const std::string& band, const std::string& text, const std::string& name = "Memo1")
    {
        auto* memo = new TvezMemoView(Band(band));
        memo->SetName(name);
        memo->SetText(Utf8ToUtf16(text));
        return memo;
    }

    // Each item as "call text @ parent band / data band".
    std::vector<std::string> Registered(const TvezAggregateList& list) const
    {
        std::vector<std::string> items;
        for (int i = 0; i < list.Count(); ++i) {
            TvezAggregateItem* item = list.GetItem(i);
            // A null band prints as an empty name, so a call without a data band shows up as a
            // readable mismatch.
            items.push_back(item->GetCallText() + " @ " + (item->GetParentBand() ? item->GetParentBand()->GetName() : "")
                + " / " + (item->GetDataBand() ? item->GetDataBand()->GetName() : ""));
        }
        return items;
    }

    std::unique_ptr<TvezReport> report;
    TvezReportPage* page { nullptr };
    TvezMasterData* master { nullptr };
    TvezBandLinks links;
    TvezDetailData* detail { nullptr };
    TvezUserDataSet* source { nullptr };
};

} // namespace

TEST_F(AggregateScan, CallsInFootersSummariesAndTheirChildrenAreRegistered)
{
    struct TCase {
        const char* Name;
        const char* Band;
        std::string Text;
        std::vector<std::string> Items;
        // Report variables by name, each holding the text of an expression that the scan is
        // expected to follow.
        std::map<std::string, std::string> Variables {};
        // Error lines the scan should leave in the report; a variable cycle gives one.
        int Errors { 0 };
    };
    // A function name has to stand as a word of its own with the parenthesis right behind it:
    // MySUM, summary and "SUM (" give nothing. IIF is not registered, but the SUM and MAX inside
    // it are. A band named in the call wins over the footer's own, so MAX(<y>, DetailData1, 1) in
    // Footer1 goes with DetailData1. When A and B name each other, the cycle is reported once and
    // the SUM beside it is still registered.
    const std::vector<TCase> cases = {
        { "one call", "Footer1", "[SUM(<x>)]", { "SUM(<x>) @ Footer1 / MasterData1" } },
        { "two calls among text", "Footer1", "Total: [sum(<x>)] of [COUNT(DetailData1, 1)] lines",
          { "sum(<x>) @ Footer1 / MasterData1", "COUNT(DetailData1, 1) @ Footer1 / DetailData1" } },
        { "calls inside a call", "Footer1", "[IIF(<a> > 0, SUM(<x> * (1 + <t>)), MAX(<y>, DetailData1, 1))]",
          { "SUM(<x> * (1 + <t>)) @ Footer1 / MasterData1", "MAX(<y>, DetailData1, 1) @ Footer1 / DetailData1" } },
        { "a call inside angle brackets", "Footer1", "[<AVG(<x>)>]", { "AVG(<x>) @ Footer1 / MasterData1" } },
        { "quoted text is skipped", "Footer1", "['SUM(<x>)' + \"MIN(<x>)\"]", {} },
        { "a word only spelled like a function", "Footer1", "[MySUM(<x>) + summary(<x>) + SUM (<x>)]", {} },
        { "a variable holding a call", "Footer1", "[Total * 2]", { "SUM(<x>) @ Footer1 / MasterData1" },
          { { "Total", "SUM(<x>)" } } },
        { "a whole variable", "Footer1", "[<Total>]", { "MAX(<x>) @ Footer1 / MasterData1" },
          { { "Total", "MAX(<x>)" } } },
        { "a data field named like a function", "Footer1", "[Sales.\"SUM\"]", {} },
        { "the child of a footer", "Child1", "[MIN(<x>)]", { "MIN(<x>) @ Child1 / MasterData1" } },
        { "a group footer", "GroupFooter1", "[SUM(<x>,,2)]", { "SUM(<x>,,2) @ GroupFooter1 / MasterData1" } },
        { "a detail band's footer", "Footer2", "[COUNT()]", { "COUNT() @ Footer2 / DetailData1" } },
        { "the page footer", "PageFooter1", "[SUM(<x>)]", { "SUM(<x>) @ PageFooter1 / MasterData1" } },
        { "the summary", "ReportSummary1", "[SUM(<x>)]", { "SUM(<x>) @ ReportSummary1 / MasterData1" } },
        { "not a data band", "MasterData1", "[SUM(<x>)]", {} },
        { "not a page header", "PageHeader1", "[SUM(<x>)]", {} },
        { "a variable naming itself", "Footer1", "[A]", {}, { { "A", "A" } }, 1 },
        { "two variables naming each other", "Footer1", "[A + SUM(<x>)]", { "SUM(<x>) @ Footer1 / MasterData1" },
          { { "A", "<B>" }, { "B", "<A>" } }, 1 },
        { "brackets nested past any sense", "Footer1", "[" + std::string(5000, '(') + "SUM(<x>)]", {} },
        { "an unclosed call", "Footer1", "[SUM(<x>, (]", { "SUM(<x>, ( @ Footer1 / MasterData1" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one report, so variables and errors of the previous case have to go
        // first.
        report->GetVariables().Clear();
        report->GetErrors().Clear();
        for (const auto& [name, value] : c.Variables)
            report->GetVariables().SetVariable(name, TVariant(value));
        TvezMemoView* memo = Memo(c.Band, c.Text);
        TvezAggregateList list(report.get());
        list.AddItems(page, links);
        EXPECT_EQ(Registered(list), c.Items);
        EXPECT_EQ(report->GetErrors().Count(), c.Errors);
        // Without this the next case would scan this text too. The checks above are EXPECT, which
        // do not leave the loop on failure, so the memo is removed either way.
        delete memo;
    }
}

// Memo1 contributes nothing because its expressions are switched off. In Memo2 the square brackets
// are ordinary text once the delimiters are changed, so SUM(<a>) is passed over and MAX(<b>)
// remains.
TEST_F(AggregateScan, OnlyTextsThatAllowExpressionsAreScannedWithTheirOwnDelimiters)
{
    TvezMemoView* plain = Memo("Footer1", "[SUM(<x>)]", "Memo1");
    plain->SetAllowExpressions(false);
    TvezMemoView* custom = Memo("Footer1", "[SUM(<a>)] <%MAX(<b>)%>", "Memo2");
    custom->SetExpressionDelimiters("<%,%>");
    TvezAggregateList list(report.get());
    list.AddItems(page, links);
    EXPECT_EQ(Registered(list), std::vector<std::string> { "MAX(<b>) @ Footer1 / MasterData1" });
    EXPECT_EQ(list.GetItem(0)->GetMemoName(), "Memo2");
}

// A call in a vertical data band is registered, unlike one in the horizontal MasterData1. Its data
// band is the vertical band; its parent is the band the memo was moved from, or the vertical band
// itself if it was not moved.
TEST_F(AggregateScan, ACallMovedIntoAVerticalBandFromAFooterBelongsToTheFooter)
{
    auto* vertical = Make<TvezMasterData>("VerticalData1");
    vertical->SetVertical(true);
    page->VerticalMasterBands.push_back(vertical);
    TvezMemoView* moved = Memo("VerticalData1", "[SUM(<x>)]", "Memo1");
    Memo("VerticalData1", "[MAX(<x>)]", "Memo2");
    TvezAggregateList list(report.get());
    // Null means the object was not moved, which is the answer for Memo2.
    list.OnGetMovedFrom = [&](TvezComponent* object) { return object == moved ? Band("Footer1") : nullptr; };
    list.AddItems(page, links);
    EXPECT_EQ(Registered(list),
        (std::vector<std::string> { "SUM(<x>) @ Footer1 / VerticalData1", "MAX(<x>) @ VerticalData1 / VerticalData1" }));
}
