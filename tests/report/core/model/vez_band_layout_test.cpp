// The layout phases of the band engine on bands laid out by hand: each case
// names the bands from the top down and the links, error lines and leftover
// bands the phase gives.
#include "report/core/model/vez_band_layout.h"

#include "report/core/model/vez_band.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_startup.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class BandLayout : public testing::Test {
protected:
    BandLayout()
    {
        RegisterTestReportClasses();
        vezRegisterPageClasses();
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
    }

    // Bands from a spec of "Kind:Name" words, 10 apart from the top down.
    std::vector<TvezBand*> Bands(const Strings& spec)
    {
        std::vector<TvezBand*> bands;
        for (const std::string& word : spec) {
            const std::string kind = word.substr(0, word.find(':'));
            TvezBand* band = Make(kind);
            band->SetName(word.substr(word.find(':') + 1));
            band->SetBounds(0, 10 * static_cast<Extended>(bands.size()), 300, 10);
            bands.push_back(band);
        }
        return bands;
    }

    TvezBand* Make(const std::string& kind)
    {
        static const std::map<std::string, TClassRef> kinds {
            { "H", TClassRef::Of<TvezHeader>() },           { "F", TClassRef::Of<TvezFooter>() },
            { "M", TClassRef::Of<TvezMasterData>() },       { "D", TClassRef::Of<TvezDetailData>() },
            { "S", TClassRef::Of<TvezSubdetailData>() },    { "GH", TClassRef::Of<TvezGroupHeader>() },
            { "GF", TClassRef::Of<TvezGroupFooter>() },     { "T", TClassRef::Of<TvezReportTitle>() },
        };
        return dynamic_cast<TvezBand*>(kinds.at(kind).Create(Page));
    }

    // "Header Data=Head", "Footer ...", "Group ...", "Subs Owner=A,B",
    // "Masters=A,B", "Rest=A,B", "enKey Name": what a result holds, sorted.
    static Strings Describe(const TvezBandLinks& links)
    {
        Strings lines;
        auto names = [](const std::vector<TvezBand*>& bands) {
            std::string text;
            for (TvezBand* band : bands)
                text += (text.empty() ? "" : ",") + band->GetName();
            return text;
        };
        for (auto& [band, link] : links.Header)
            lines.push_back("Header " + band->GetName() + "=" + link->GetName());
        for (auto& [band, link] : links.Footer)
            lines.push_back("Footer " + band->GetName() + "=" + link->GetName());
        for (auto& [band, link] : links.Group)
            lines.push_back("Group " + band->GetName() + "=" + link->GetName());
        for (auto& [band, subs] : links.Subs)
            lines.push_back("Subs " + band->GetName() + "=" + names(subs));
        if (!links.Masters.empty())
            lines.push_back("Masters=" + names(links.Masters));
        if (!links.Rest.empty())
            lines.push_back("Rest=" + names(links.Rest));
        for (const TvezLayoutError& error : links.Errors)
            lines.push_back(error.Key + " " + error.Band->GetName());
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    struct TCase {
        const char* Name;
        Strings Bands;
        Strings Expected;
    };

    void RunCases(const std::vector<TCase>& cases,
                  const std::function<TvezBandLinks(const std::vector<TvezBand*>&)>& phase)
    {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            for (TvezComponent* child : std::vector<TvezComponent*>(Page->GetObjects()))
                delete child;
            Strings expected = c.Expected;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Describe(phase(Bands(c.Bands))), expected);
        }
    }

    TTestReport Report;
    TvezReportPage* Page { nullptr };
};

TEST_F(BandLayout, LinkGroupsLinksRunsOfGroupHeadersToTheDataBandBelowAndFootersToTheInnermostHeader)
{
    RunCases(
        {
            { "a group header without a data band gives enUnconnGroup", { "GH:G1" }, { "enUnconnGroup G1" } },
            { "a group footer without a header gives enUnconnGFooter", { "GF:F1", "M:Data" },
              { "enUnconnGFooter F1", "Rest=Data" } },
            { "one group round a data band", { "GH:G1", "M:Data", "GF:F1" },
              { "Group Data=G1", "Subs G1=G1", "Footer G1=F1", "Rest=Data" } },
            { "nested groups: the run's first header stands for it, footers close the innermost first",
              { "GH:G1", "GH:G2", "H:Head", "M:Data", "GF:F2", "GF:F1" },
              { "Group Data=G1", "Subs G1=G1,G2", "Footer G2=F2", "Footer G1=F1", "Rest=Head,Data" } },
            { "a header run links past other bands to the next data band, and a later run before it is left out",
              { "M:Data", "GH:G1", "H:Head", "GH:G2", "D:Detail" },
              { "Group Detail=G1", "Subs G1=G1", "Rest=Data,Head,Detail" } },
            { "a header run whose data band is missing: one line for its first header, none for later runs",
              { "GH:G1", "GH:G2", "F:Foot", "GH:G3" }, { "enUnconnGroup G1", "Rest=Foot" } },
        },
        [](const std::vector<TvezBand*>& bands) { return LinkGroups(bands); });
}

TEST_F(BandLayout, LinkHeadersAndFootersLinksOnlyToTheDataBandNextToThem)
{
    RunCases(
        {
            { "a header above a data band and a footer below it", { "H:Head", "M:Data", "F:Foot" },
              { "Header Data=Head", "Footer Data=Foot", "Rest=Data" } },
            { "a header above a header is unconnected", { "H:Head1", "H:Head2", "D:Detail" },
              { "enUnconnHeader Head1", "Header Detail=Head2", "Rest=Detail" } },
            { "a footer with no data band above it gives the header's line too", { "F:Foot", "M:Data" },
              { "enUnconnHeader Foot", "Rest=Data" } },
            { "a header at the bottom", { "M:Data", "H:Head" }, { "enUnconnHeader Head", "Rest=Data" } },
        },
        [](const std::vector<TvezBand*>& bands) { return LinkHeadersAndFooters(bands); });
}

TEST_F(BandLayout, NestDataBandsMakesDetailsOfTheNextLevelAndReportsMisplacedBands)
{
    // Bands whose name begins with "Bare" have no source: they nest but are
    // not run.
    auto hasSource = [](const TvezBand* band) { return band->GetName().rfind("Bare", 0) != 0; };
    RunCases(
        {
            { "a master with a detail and a subdetail", { "M:M1", "D:D1", "S:S1" },
              { "Masters=M1", "Subs M1=D1", "Subs D1=S1" } },
            { "two masters, each with its own details", { "M:M1", "D:D1", "M:M2", "D:D2", "D:D3" },
              { "Masters=M1,M2", "Subs M1=D1", "Subs M2=D2,D3" } },
            { "a detail without its master gives enBandPos", { "D:D1", "M:M1" },
              { "Masters=M1", "enBandPos D1" } },
            { "a subdetail right below a master skips a level: misplaced", { "M:M1", "S:S1" },
              { "Masters=M1", "enBandPos S1" } },
            { "bands without a source take part but are not run", { "M:BareM1", "D:D1", "M:M2", "D:BareD2" },
              { "Masters=M2", "Subs BareM1=D1" } },
        },
        [&](const std::vector<TvezBand*>& bands) { return NestDataBands(bands, hasSource); });
}

TEST_F(BandLayout, OrderLinkedBandsKeepsTheFirstBandAtAPositionAndOnlyTheKindsThatLink)
{
    std::vector<TvezBand*> bands = Bands({ "M:Second", "T:Title", "H:Head", "M:Same" });
    bands[0]->SetTop(20);
    bands[1]->SetTop(0);
    bands[2]->SetTop(10);
    bands[3]->SetTop(20.001);
    Strings names;
    for (TvezBand* band : OrderLinkedBands(bands, TvezBandDirection::Horizontal))
        names.push_back(band->GetName());
    EXPECT_EQ(names, (Strings { "Head", "Second" }));
    bands[0]->SetLeft(5);
    bands[2]->SetLeft(30);
    bands[3]->SetLeft(10);
    names.clear();
    for (TvezBand* band : OrderLinkedBands(bands, TvezBandDirection::Vertical))
        names.push_back(band->GetName());
    EXPECT_EQ(names, (Strings { "Second", "Same", "Head" }));
}

TEST_F(BandLayout, PlanShiftMovesWhatLiesBelowAGrownObjectAsItsShiftModeSays)
{
    struct TObject {
        const char* Name;
        Extended Left, Top, Width, Height;
        TvezShiftMode Mode;
        Extended Growth;
    };
    struct TShiftCase {
        const char* Name;
        std::vector<TObject> Objects;
        Strings Moves;
    };
    constexpr auto always = TvezShiftMode::smAlways;
    constexpr auto never = TvezShiftMode::smDontShift;
    constexpr auto overlapped = TvezShiftMode::smWhenOverlapped;
    const std::vector<TShiftCase> cases {
        { "an object below a grown one moves by the growth",
          { { "A", 0, 0, 50, 10, always, 15 }, { "B", 0, 20, 50, 10, always, 0 } }, { "B@35" } },
        { "an object beside the grown one stays",
          { { "A", 0, 0, 50, 10, always, 15 }, { "B", 60, 20, 50, 10, always, 0 } }, {} },
        { "an object that does not shift stays, and passes the growth on",
          { { "A", 0, 0, 50, 10, always, 15 }, { "B", 0, 20, 50, 10, never, 0 },
            { "C", 0, 40, 50, 10, always, 0 } },
          { "C@55" } },
        { "an object shifting when overlapped moves only below the grown one's bottom",
          { { "A", 0, 0, 50, 10, always, 5 }, { "B", 0, 20, 50, 10, overlapped, 0 },
            { "C", 0, 30, 50, 10, overlapped, 0 } },
          {} },
        { "overlapped, it moves just below the grown one",
          { { "A", 0, 0, 50, 10, always, 15 }, { "B", 0, 20, 50, 10, overlapped, 0 } }, { "B@25" } },
        { "an object below two grown ones takes the larger move",
          { { "A", 0, 0, 40, 10, always, 5 }, { "B", 50, 0, 40, 10, always, 12 },
            { "C", 0, 20, 90, 10, always, 0 } },
          { "C@32" } },
    };
    for (const TShiftCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto band = std::make_unique<TvezMasterData>(nullptr);
        band->SetBounds(0, 0, 300, 100);
        std::vector<TvezShapeView*> views;
        for (const TObject& o : c.Objects) {
            auto* view = new TvezShapeView(band.get());
            view->SetName(o.Name);
            view->SetBounds(o.Left, o.Top, o.Width, o.Height);
            view->SetShiftMode(o.Mode);
            views.push_back(view);
        }
        // The tree is planned on the template, before anything grows.
        const TvezShiftTree tree = PlanShiftTree(*band);
        for (size_t i = 0; i < views.size(); ++i) {
            views[i]->ShiftOffset = c.Objects[i].Growth;
            views[i]->SetHeight(views[i]->GetHeight() + c.Objects[i].Growth);
        }
        Strings moves;
        for (const TvezShiftMove& move : PlanShift(*band, tree))
            moves.push_back(move.Object->GetName() + "@" + std::to_string(static_cast<int>(move.Top)));
        EXPECT_EQ(moves, c.Moves);
    }
}

}
