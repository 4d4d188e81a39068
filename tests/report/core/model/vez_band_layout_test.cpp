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
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Lets a case be written as plain text: Bands() turns words into bands on Page, a layout phase
// links them, and Describe() turns the result back into lines that RunCases() compares. The
// results hold plain band pointers, so the bands must stay alive until their lines are made.
class BandLayout : public testing::Test {
protected:
    BandLayout()
    {
        RegisterTestReportClasses();
        vezRegisterPageClasses();
        // The page gets Report as its parent and is not deleted by the fixture; Page is only a
        // plain pointer to it.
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
            // The top comes from the number of bands made so far, read before push_back: the first
            // band lies at 0, the second at 10, the third at 20. Each is 10 high, so neighbours
            // touch without overlapping.
            band->SetBounds(0, 10 * static_cast<Extended>(bands.size()), 300, 10);
            bands.push_back(band);
        }
        return bands;
    }

    // Creates the band through its class reference with Page as parent, which is how RunCases()
    // finds it again to delete it. A kind that is not in the table makes at() throw
    // std::out_of_range instead of giving a null band.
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
        // Joins the names in the order the phase gave them. Only whole lines are sorted at the
        // end, so "Subs M2=D2,D3" also checks that D2 comes before D3.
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
        // An empty list gives no line, so a case without a "Masters=" or "Rest=" line checks that
        // the list is empty.
        if (!links.Masters.empty())
            lines.push_back("Masters=" + names(links.Masters));
        if (!links.Rest.empty())
            lines.push_back("Rest=" + names(links.Rest));
        for (const TvezLayoutError& error : links.Errors)
            lines.push_back(error.Key + " " + error.Band->GetName());
        // Sorting makes the text independent of the order in which the links are walked;
        // RunCases() sorts the expected lines the same way.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    struct TCase {
        const char* Name;
        Strings Bands;
        // May be written in any order but must be complete: a line too many fails the case just as
        // a missing one does.
        Strings Expected;
    };

    void RunCases(const std::vector<TCase>& cases,
                  const std::function<TvezBandLinks(const std::vector<TvezBand*>&)>& phase)
    {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            // Clears the bands of the case before, so that names such as "Data" can be used again.
            // The loop walks a copy of the list, as deleting a child may change the page's own
            // list under the iteration.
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

// In the nested case G1 and G2 form one run above Data, and Head between them does not break the
// link. Data is linked to G1, and the Subs of G1 list the whole run, G1 itself included. F2 comes
// first below Data and closes G2, the innermost open header; F1 then closes G1. Group headers and
// footers do not show up in Rest, whether they were linked or not.
TEST_F(BandLayout, LinkGroupsLinksRunsOfGroupHeadersToTheDataBandBelowAndFootersToTheInnermostHeader)
{
    // The keys differ by kind of line: Group is keyed by the data band, Subs by the first header
    // of the run, and Footer by the group header that the footer closes.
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

// What counts is the neighbour in the list, not the distance. With Head1, Head2 and Detail, only
// Head2 touches the data band, so it is linked and Head1 is reported. Headers and footers leave
// the list in either case, which is why Rest holds just the data band in these cases.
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

// A band hangs under the last band one level above it: with M1, D1, M2, D2, D3 the second master
// takes over, so D2 and D3 go to M2. A misplaced band gives only its error line and is in neither
// Masters nor Subs. BareM1 is missing from Masters but still holds D1, while BareD2 is dropped
// from the details of M2.
TEST_F(BandLayout, NestDataBandsMakesDetailsOfTheNextLevelAndReportsMisplacedBands)
{
    // Bands whose name begins with "Bare" have no source: they nest but are
    // not run.
    auto hasSource = [](const TvezBand* band) { return band->GetName().rfind("Bare", 0) != 0; };
    // The phase keeps hasSource by reference, which works because RunCases() calls it only before
    // returning, while hasSource is still in scope.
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

// Horizontal bands are ordered by their top and vertical ones by their left edge. Title is at the
// top and at the left edge in the two runs, yet it appears in neither result, as a report title
// takes no part in linking.
TEST_F(BandLayout, OrderLinkedBandsKeepsTheFirstBandAtAPositionAndOnlyTheKindsThatLink)
{
    std::vector<TvezBand*> bands = Bands({ "M:Second", "T:Title", "H:Head", "M:Same" });
    bands[0]->SetTop(20);
    bands[1]->SetTop(0);
    bands[2]->SetTop(10);
    // A thousandth away from Second's top, which counts as the same position: Second comes first
    // in the list and is kept, and Same is dropped.
    bands[3]->SetTop(20.001);
    Strings names;
    for (TvezBand* band : OrderLinkedBands(bands, TvezBandDirection::Horizontal))
        names.push_back(band->GetName());
    EXPECT_EQ(names, (Strings { "Head", "Second" }));
    // Now the left edges decide: 5, 10 and 30 are all different, so Same is kept this time
    // although its top still nearly equals that of Second.
    bands[0]->SetLeft(5);
    bands[2]->SetLeft(30);
    bands[3]->SetLeft(10);
    names.clear();
    for (TvezBand* band : OrderLinkedBands(bands, TvezBandDirection::Vertical))
        names.push_back(band->GetName());
    EXPECT_EQ(names, (Strings { "Second", "Same", "Head" }));
}

// Each case lays out shapes on a band, plans the tree, grows the shapes by hand and then asks
// PlanShift() for the new tops. The order matters: the tree has to record who lies below whom
// before the heights change.
TEST_F(BandLayout, PlanShiftMovesWhatLiesBelowAGrownObjectAsItsShiftModeSays)
{
    struct TObject {
        const char* Name;
        Extended Left, Top, Width, Height;
        TvezShiftMode Mode;
        // How much the object has grown by the time the shift is planned; 0 for one that keeps its
        // height.
        Extended Growth;
    };
    struct TShiftCase {
        const char* Name;
        std::vector<TObject> Objects;
        // "Name@top" for each object that moves, in the order PlanShift() gives them, as these
        // lines are not sorted. An object that stays must not be listed.
        Strings Moves;
    };
    constexpr auto always = TvezShiftMode::smAlways;
    constexpr auto never = TvezShiftMode::smDontShift;
    constexpr auto overlapped = TvezShiftMode::smWhenOverlapped;
    // A shape that always shifts moves by the full growth: B goes from 20 to 20 + 15 = 35. One
    // that shifts when overlapped moves only as far as it must: A ends at 10 + 15 = 25, so B goes
    // to 25, and with a growth of 5 A ends at 15 and does not reach B at all. Below two grown
    // shapes the moves are not added: C takes the larger of 5 and 12 and goes from 20 to 32.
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
        // A band without a parent, freed at the end of each case. The views get it as their
        // parent, and the views list only keeps them in the order of the table.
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
            // The growth is given twice, as ShiftOffset and in the height, so PlanShift() sees the
            // shape as it is after growing.
            views[i]->ShiftOffset = c.Objects[i].Growth;
            views[i]->SetHeight(views[i]->GetHeight() + c.Objects[i].Growth);
        }
        Strings moves;
        // The cast drops any fraction, so the cases keep to whole tops.
        for (const TvezShiftMove& move : PlanShift(*band, tree))
            moves.push_back(move.Object->GetName() + "@" + std::to_string(static_cast<int>(move.Top)));
        EXPECT_EQ(moves, c.Moves);
    }
}

// A piece of a split: the objects left, by name and box, the free space and
// the column, and what the plan makes of them.
struct TSplitCase {
    // The defaults describe a box 50 wide and 10 high that does not split, so { "B", 0, 110 } is
    // such a box at top 110. Rows that need only a few of the later fields name them instead.
    struct TObject {
        const char* Name;
        Extended Left { 0 };
        Extended Top { 0 };
        Extended Width { 50 };
        Extended Height { 10 };
        // Rows of a text; 0 for an object whose content does not split.
        Extended Row { 0 };
        // In the last piece the box is moved to end at the piece's bottom: 10 high in a piece of
        // 30, it goes to top 20.
        bool AlignsBottom { false };
        // In the last piece the box keeps its top and grows to the piece's bottom: from top 5 in a
        // piece of 30 it becomes 25 high.
        bool ReachesBottom { false };
        Extended Grid { 0 };
        bool Aligns { false };
    };
    const char* Name;
    std::vector<TObject> Objects;
    // Room left in the column; it can be below 0, as in the case that starts with -10.
    Extended Free;
    // Whether the column already holds something. A used column may take nothing and pass
    // everything on, but a fresh one with room must take at least one object, or the split would
    // make no progress.
    TvezColumnFill Column;
    // "Name how top+height" for each object of the piece, in the order
    // they went in.
    Strings Piece;
    std::string Height;
    // "Name top+height" for each object left, moved up for the next
    // piece.
    Strings Rest;
};

// The objects of a split as a table. A text's content is as high as the
// text and laid out in rows of Row, of which a box takes as many whole rows
// as it is high; an object on a grid of Grid snaps its top down to it; and
// placing an object that Aligns puts the objects placed before it at the
// top, as a text sizing itself to its content aligns its band again.
class TTableObjects final : public TvezSplitObjects {
public:
    // The views serve only as keys and names; their own bounds are not set. The box of each object
    // lives in FObjects, and its content starts out as high as the box.
    explicit TTableObjects(const std::vector<TSplitCase::TObject>& table)
    {
        FBand.SetBounds(0, 0, 300, 100);
        for (const TSplitCase::TObject& row : table) {
            auto* view = new TvezShapeView(&FBand);
            view->SetName(row.Name);
            FObjects[view] = row;
            FContent[view] = row.Height;
        }
    }

    std::vector<TvezSplitBox> Boxes()
    {
        std::vector<TvezSplitBox> boxes;
        for (TvezReportComponent* object : vezReportObjects(FBand)) {
            const TSplitCase::TObject& row = FObjects.at(object);
            TvezSplitBox box;
            box.Object = object;
            box.Splits = row.Row > 0;
            // The height before the split changes anything. Read() leaves it alone, so it stays as
            // it was when SetHeight() shortens the box.
            box.Full = row.Height;
            box.AlignsBottom = row.AlignsBottom;
            box.ReachesBottom = row.ReachesBottom;
            Read(box);
            boxes.push_back(box);
        }
        return boxes;
    }

    // Reads the box back after writing, so the caller sees where the object really went. On a grid
    // of 4, a top of 23 becomes floor(23 / 4) * 4 = 20.
    void SetTop(TvezSplitBox& box, Extended top) override
    {
        TSplitCase::TObject& row = FObjects.at(box.Object);
        row.Top = row.Grid > 0 ? std::floor(top / row.Grid) * row.Grid : top;
        Read(box);
    }
    // Changes the box only; the content stays as it is until Cut() or Place() takes from it.
    void SetHeight(TvezSplitBox& box, Extended height) override
    {
        FObjects.at(box.Object).Height = height;
        Read(box);
    }
    // Takes whole rows out of the content and returns the part of the box they leave empty. With a
    // height of 35, rows of 10 and 100 of content, three rows fit: the content falls to 70 and 5
    // is returned. Row must be above 0, which is the condition for Splits in Boxes().
    Extended Cut(TvezSplitBox& box) override
    {
        const TSplitCase::TObject& row = FObjects.at(box.Object);
        Extended& content = FContent.at(box.Object);
        // The small addition keeps a height that is a rounding short of a whole row from losing
        // that row, and min() stops the text from taking more than it still has.
        const Extended fits = std::min(std::floor(row.Height / row.Row + 1e-9) * row.Row, content);
        content -= fits;
        return row.Height - fits;
    }
    // Records the object as part of the piece. A text placed whole has nothing left, while for a
    // cut one Cut() has already taken its share. The box passed in is not refreshed here, so the
    // plan has to call Read() to learn about moved tops.
    void Place(TvezSplitBox& box, TvezSplitPlace place) override
    {
        if (place == TvezSplitPlace::Whole && box.Splits)
            FContent.at(box.Object) = 0;
        // Runs before the object itself is added, so only those placed earlier go to the top. In
        // the case with A at 10 and B aligning, A ends at 0.
        if (FObjects.at(box.Object).Aligns)
            for (const TvezReportComponent* placed : FPlaced)
                FObjects.at(placed).Top = 0;
        FPlaced.push_back(box.Object);
    }
    // Copies only position and size; Full, Splits and the two bottom flags keep what Boxes() gave
    // them.
    void Read(TvezSplitBox& box) override
    {
        const TSplitCase::TObject& row = FObjects.at(box.Object);
        box.Left = row.Left;
        box.Top = row.Top;
        box.Width = row.Width;
        box.Height = row.Height;
    }
    // A new piece: nothing is placed in it yet.
    void NextPiece() { FPlaced.clear(); }

private:
    TvezMasterData FBand { nullptr };
    std::map<const TvezReportComponent*, TSplitCase::TObject> FObjects;
    // Height of content not yet taken, carried from piece to piece.
    std::map<const TvezReportComponent*, Extended> FContent;
    // Objects of the current piece only; without NextPiece() an aligning object would also move
    // those of earlier pieces.
    std::vector<const TvezReportComponent*> FPlaced;
};

// Rounds to two decimals, so 50.0000005 reads "50". to_chars() writes the shortest form and no
// closing zero byte, hence the string is built from the two ends.
std::string SplitNumber(Extended value)
{
    char text[32];
    const double rounded = static_cast<double>(std::nearbyint(value * 100) / 100);
    auto end = std::to_chars(text, text + sizeof text, rounded).ptr;
    return std::string(text, end);
}

Strings DescribePiece(const TvezSplitPlan& plan)
{
    // Indexed by the value of the enum, so the words must stay in the order of TvezSplitPlace.
    static const char* const how[] = { "whole", "cut", "forced" };
    Strings lines;
    for (const TvezSplitPlacement& placed : plan.Piece)
        lines.push_back(placed.Object->GetName() + " " + how[static_cast<int>(placed.Place)] + " "
                        + SplitNumber(placed.Top) + "+" + SplitNumber(placed.Height));
    return lines;
}

// Reads the boxes in the plan, not the table, so it shows the moved tops only after
// MoveSplitRestUp() has run.
Strings DescribeRest(const TvezSplitPlan& plan)
{
    Strings lines;
    for (const TvezSplitBox& box : plan.Rest)
        lines.push_back(box.Object->GetName() + " " + SplitNumber(box.Top) + "+" + SplitNumber(box.Height));
    return lines;
}

TEST_F(BandLayout, PlanSplitTakesWhatFitsCutsTextsAtTheirRowsAndMovesTheRestOn)
{
    constexpr auto used = TvezColumnFill::Used;
    constexpr auto fresh = TvezColumnFill::Fresh;
    // In the third case A keeps 30 of its 35 and leaves 5 empty. B overlaps A sideways and goes
    // from 110 to 115, then up by 35 to 80; C lies beside A and only goes up, to 75. In the case
    // with two cut texts A leaves 5 empty and B 15, but C moves down only once, for A: 110 + 5 -
    // 35 = 80.
    const std::vector<TSplitCase> cases {
        { "an object that ends within the free space goes in whole", { { "A", 0, 0, 50, 20 } }, 50, used,
          { "A whole 0+20" }, "20", {} },
        { "one that ends a rounding below the end still fits", { { "A", 0, 0, 50, 50.0000005 } }, 50, used,
          { "A whole 0+50" }, "50", {} },
        { "a text across the end is cut after its last whole row; what it leaves empty moves the objects "
          "below it that it overlaps, and what is left moves up by the free space",
          { { "A", 0, 0, 50, 100, 10 }, { "B", 0, 110 }, { "C", 60, 110 } }, 35, used, { "A cut 0+35" }, "35",
          { "A 0+70", "B 80+10", "C 75+10" } },
        { "a text none of whose rows fit moves to the end whole", { { "A", 0, 20, 50, 30, 20 } }, 30, used, {},
          "0", { "A 0+30" } },
        { "an object that does not split moves below the end, and the objects below it that it overlaps move "
          "with it",
          { { "A", 0, 20, 50, 30 }, { "B", 0, 60 }, { "C", 60, 60 } }, 40, used, {}, "0",
          { "A 0+30", "B 40+10", "C 20+10" } },
        { "an object moves down for another once a piece",
          { { "A", 0, 0, 50, 100, 10 }, { "B", 40, 0, 50, 100, 20 }, { "C", 0, 110, 90 } }, 35, used,
          { "A cut 0+35", "B cut 0+35" }, "35", { "A 0+70", "B 0+80", "C 80+10" } },
        { "nothing goes into a fresh column: a text with a row taller than it goes in whole at the top",
          { { "A", 0, 0, 50, 200, 200 } }, 100, fresh, { "A forced 0+200" }, "200", {} },
        { "nothing goes into a fresh column: the highest object left goes in whole at the top",
          { { "A", 0, 150, 50, 50 }, { "B", 60, 120, 50, 20 } }, 100, fresh, { "B forced 0+20" }, "20",
          { "A 50+50" } },
        { "nothing goes into a used column: it stays empty and everything moves on",
          { { "A", 0, 150, 50, 50 }, { "B", 60, 120, 50, 20 } }, 100, used, {}, "0",
          { "A 50+50", "B 20+20" } },
        { "with no room at all a used column takes the highest object too, and what is left stays where it is",
          { { "A", 0, 0, 50, 20 }, { "B", 60, 30 } }, -10, used, { "A forced 0+20" }, "20", { "B 30+10" } },
        { "in the last piece objects aligned to the bottom move down to it and those as high as the highest "
          "grow down to it",
          { { "A", 0, 0, 50, 30, 10 }, { .Name = "B", .Left = 60, .AlignsBottom = true },
            { .Name = "C", .Left = 120, .Top = 5, .Row = 10, .ReachesBottom = true } },
          100, used, { "A whole 0+30", "B whole 20+10", "C whole 5+25" }, "30", {} },
        { "a piece that leaves something keeps them where they are",
          { { "A", 0, 0, 50, 100, 10 }, { .Name = "B", .Left = 60, .AlignsBottom = true } }, 35, used,
          { "A cut 0+35", "B whole 0+10" }, "35", { "A 0+70" } },
        { "an object that goes elsewhere than it is put (onto a grid) is taken where it went",
          { { "A", 0, 0, 50, 33, 1 }, { .Name = "B", .Left = 60, .AlignsBottom = true, .Grid = 4 } }, 100, used,
          { "A whole 0+33", "B whole 20+10" }, "33", {} },
        { "what placing an object does to those placed before it is read back",
          { { "A", 0, 10, 50, 20 }, { .Name = "B", .Left = 60, .Height = 15, .Aligns = true } }, 100, used,
          { "A whole 0+20", "B whole 0+15" }, "20", {} },
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new table for each case, as planning changes the boxes and the content.
        TTableObjects objects(c.Objects);
        TvezSplitPlan plan = PlanSplit(objects.Boxes(), c.Free, c.Column, objects);
        EXPECT_EQ(DescribePiece(plan), c.Piece);
        EXPECT_EQ(SplitNumber(plan.Height), c.Height);
        // Comes after the checks of the piece and before that of the rest: the tops expected in
        // Rest are those counted from the start of the next piece.
        MoveSplitRestUp(plan.Rest, c.Free, objects);
        EXPECT_EQ(DescribeRest(plan), c.Rest);
    }
}

// Feeds what each piece leaves into the next. A gives 100, 100 and 50 of its 250, while B starts
// at 260 and moves up by 100 twice to 60, so it fits below the last 50 of A in the third piece.
TEST_F(BandLayout, PlanSplitPieceAfterPieceTakesATextTallerThanTheColumnUntilNothingIsLeft)
{
    TTableObjects objects({ { "A", 0, 0, 50, 250, 10 }, { "B", 0, 260, 50, 20 } });
    std::vector<TvezSplitBox> left = objects.Boxes();
    std::vector<Strings> pieces;
    TvezColumnFill column = TvezColumnFill::Fresh;
    // The limit of 10 ends the loop if a plan makes no progress; the test then fails on the list
    // of pieces instead of hanging.
    while (!left.empty() && pieces.size() < 10) {
        objects.NextPiece();
        // The list is moved into the plan and filled again from plan.Rest below, before the loop
        // condition reads it.
        TvezSplitPlan plan = PlanSplit(std::move(left), 100, column, objects);
        pieces.push_back(DescribePiece(plan));
        MoveSplitRestUp(plan.Rest, 100, objects);
        left = std::move(plan.Rest);
        column = TvezColumnFill::Used;
    }
    EXPECT_EQ(pieces, (std::vector<Strings> { { "A cut 0+100" }, { "A cut 0+100" },
                                              { "A whole 0+50", "B whole 60+20" } }));
}

}
