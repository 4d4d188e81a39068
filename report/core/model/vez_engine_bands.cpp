// Inside a page: placing one band, data bands over their records with their
// groups, columns of data bands, stretching and shifting, splitting a band
// over pages and subreports.
#include "report/core/model/vez_engine.h"

#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/services.h"
#include "platform/core/string_list.h"
#include "platform/gui/application.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/object_cast.h"
#include "platform/variant/variant_compare.h"
#include "report/core/model/vez_aggregates.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_band_layout.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_subreport.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsDataBand(const TvezBand* band) { return ObjectCast<const TvezDataBand*>(band) != nullptr; }

std::string PageInPrintText(const TvezSubreport& subreport, const TvezReportPage& page)
{
    return FormatChecked(vezResources().Get("clSubreportPageInPrint"),
        "Подотчет %s показывает страницу, которая уже печатается (%s)", { subreport.GetName(), page.GetName() });
}

// A band's objects taken out of it for an output in pieces, each piece
// putting some back; however the output ends, they go back in their order.
class TTakenObjects final {
public:
    // FAll is a copy taken before anything moves, because SetParent(nullptr) changes the list that
    // GetObjects returns. While this object lives, the band holds just what the current piece put
    // back into it.
    explicit TTakenObjects(TvezBand& band)
        : FBand(band)
        , FAll(band.GetObjects())
    {
        for (TvezComponent* child : FAll)
            child->SetParent(nullptr);
    }
    // What the last piece left in the band is taken out first, so that the whole list goes back in
    // one pass from front to back. Order matters beyond drawing: FVertical.Breaks and OwnObjects
    // are positions in this list.
    ~TTakenObjects()
    {
        Empty();
        for (TvezComponent* child : FAll)
            child->SetParent(&FBand);
    }
    TTakenObjects(const TTakenObjects&) = delete;
    TTakenObjects& operator=(const TTakenObjects&) = delete;

    const std::vector<TvezComponent*>& All() const { return FAll; }
    // Takes out what the last piece put back.
    void Empty()
    {
        // The loop walks a copy, since each SetParent(nullptr) removes an entry from the list
        // being walked.
        for (TvezComponent* child : std::vector<TvezComponent*>(FBand.GetObjects()))
            child->SetParent(nullptr);
    }

private:
    TvezBand& FBand;
    const std::vector<TvezComponent*> FAll;
};

// Takes a snapshot of an object for the split planner. The full height is passed in separately
// because cutting makes the object lower: DrawSplit gives the object's height the first time and
// hands the old box.Full back in for later pieces, so the uncut height survives.
TvezSplitBox SplitBox(TvezReportComponent& object, Extended full)
{
    auto* stretchable = ObjectCast<TvezStretcheable*>(&object);
    TvezSplitBox box;
    box.Object = &object;
    box.Left = object.GetLeft();
    box.Top = object.GetTop();
    box.Width = object.GetWidth();
    box.Height = object.GetHeight();
    box.Splits = stretchable != nullptr;
    box.Full = full;
    box.AlignsBottom = object.GetAlign() == TvezAlign::baBottom;
    box.ReachesBottom = stretchable && stretchable->GetStretchMode() == TvezStretchMode::smMaxHeight;
    return box;
}

// Carries out a split's plan on the report's objects, which are where the
// plan puts them as it goes, as the pieces' output expects.
class TSplitObjects final : public TvezSplitObjects {
public:
    explicit TSplitObjects(TvezBand& band)
        : FBand(band)
    {
    }
    // The box takes its top back from the object instead of keeping the requested value, so plan
    // and object agree even when the setter settles on something else. SetHeight does the same.
    void SetTop(TvezSplitBox& box, Extended top) override
    {
        box.Object->SetTop(top);
        box.Top = box.Object->GetTop();
    }
    void SetHeight(TvezSplitBox& box, Extended height) override
    {
        box.Object->SetHeight(height);
        box.Height = box.Object->GetHeight();
    }
    Extended Cut(TvezSplitBox& box) override
    {
        // Only a stretchable object's box splits (SplitBox).
        const Extended empty = static_cast<TvezStretcheable&>(*box.Object).DrawPart();
        // DrawPart works on the object itself, so the box is refreshed before the plan goes on
        // calculating with it.
        Read(box);
        return empty;
    }
    // Puts the object back into the band for the piece about to be output. A stretchable object
    // placed whole still goes through DrawPart, because DrawSplit prepared it with InitPart; the
    // returned empty height is of no use here, as nothing of the object is left over.
    void Place(TvezSplitBox& box, TvezSplitPlace place) override
    {
        box.Object->SetParent(&FBand);
        if (place == TvezSplitPlace::Whole)
            if (auto* stretchable = ObjectCast<TvezStretcheable*>(box.Object))
                stretchable->DrawPart();
    }
    void Read(TvezSplitBox& box) override
    {
        box.Left = box.Object->GetLeft();
        box.Top = box.Object->GetTop();
        box.Width = box.Object->GetWidth();
        box.Height = box.Object->GetHeight();
    }

private:
    TvezBand& FBand;
};

}

// --- one band

void TvezEngine::ShowBand(TvezBand* band)
{
    // Bands are shown into a page of a running build only.
    if (!band || !FPage || !GetRunning())
        return;
    // The flag is read once, before the band's scripts run, so StartKeep and EndKeep stay paired
    // even if a script changes it. The keep spans the band and its whole chain of children, as the
    // child is shown by a recursive call in between.
    const bool keepsChild = band->GetKeepChild();
    if (keepsChild)
        StartKeep(band);
    DoShow(band);
    // A hidden band passes its child over unless PrintChildIfInvisible is set. A null band returns
    // at the top of ShowBand, which is why callers hand over headers and footers without checking
    // that they exist.
    if (band->GetChild() && (band->GetVisible() || band->GetPrintChildIfInvisible()))
        ShowBand(band->GetChild());
    if (keepsChild)
        EndKeep(band);
    if (!IsDataBand(band))
        return;
    // The record counts in the aggregates after it and its children are out. In a row of columns
    // the value is held back instead, since the whole row may yet move to another page;
    // CheckBandColumns releases it with AddRowValues once the row has its place.
    if (BandState(band).InRows)
        FAggregates->AddRowValue(band);
    else
        FAggregates->AddValue(band, 0);
}

// Takes one band through its life on the page: cells from vertical bands, a forced page break,
// stretching, the test for space, output, unstretching, aggregates and then subreports. Vertical
// bands leave at once, as they put nothing on the page themselves but add copies to the crossing
// band.
void TvezEngine::DoShow(TvezBand* band)
{
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    if (band->GetVertical()) {
        ShowVerticalBand(band);
        return;
    }
    // A band crosses the vertical bands only when no other crossing is under way, because
    // FCrossBand, FVertical and the saved AllowSplit hold the state of a single one.
    const bool crossing = BandState(band).Crossed && !FCrossBand && FPage && !FPage->VerticalMasterBands.empty();
    const bool allowSplit = band->GetAllowSplit();
    // Runs on each way out, exceptions included. ShowVBands sets FCrossBand and switches splitting
    // off; a leftover FCrossBand would make later vertical bands add their cells to a band that is
    // finished.
    TScopeExit endCrossing([&] {
        if (crossing) {
            FCrossBand = nullptr;
            band->SetAllowSplit(allowSplit);
        }
    });
    if (crossing) {
        // The crossing band's own events run before its vertical bands, so the cells see what its
        // script did. Stretch recognizes the band by FCrossBand and does not fire them a second
        // time.
        FReport->SetCurObject(band->GetName());
        band->BeforePrint();
        FReport->DoBeforePrint(band);
        ShowVBands(band);
        // The vertical bands moved X along as they added cells; the row itself starts at the left
        // again.
        SetCurX(0);
        pages.SetPageAddMode(TvezAddPageAction::apAdd);
    }
    const bool isNull = ObjectCast<TvezNullBand*>(band) != nullptr;
    auto* data = ObjectCast<TvezDataBand*>(band);
    auto* groupHeader = ObjectCast<TvezGroupHeader*>(band);

    // A data band or group header breaks the page from its second line on. With three records, the
    // first prints where it stands and the second and third each start a page, so no page is begun
    // before the first. Reprinted headers and bands collected for a parent never break the page
    // here.
    if (band->GetVisible() && band->GetStartNewPage() && !FReprinting && !FCollector
        && (!(data || groupHeader) || BandState(band).GroupLine != 1)) {
        // FForcedBand names the band that asked for the page while NewPage runs, and the guard
        // clears it even if NewPage throws. The logical page number is reset before the new page
        // is made, so that page is numbered from the restart.
        FForcedBand = band;
        TScopeExit forget([this] { FForcedBand = nullptr; });
        if (groupHeader && groupHeader->GetResetPageNumbers())
            pages.ResetLogicalPageNumber();
        NewPage();
    }

    Stretch(band);
    // CheckSubReports needs the stretched height to find the top of the band again, but by then
    // UnStretch has run and DrawSplit may have given the band the heights of its pieces. The value
    // is therefore saved here.
    band->PrintedHeight = band->GetHeight();
    {
        TScopeExit unstretch([&] { UnStretch(band); });
        if (band->GetVisible()) {
            const bool inColumns = data && data->GetColumns() > 1;
            bool split = false;
            // Bands in columns skip this test because CheckBandColumns judges the row as a whole.
            // Null bands, overlays and collected bands do not compete for the space on the page.
            // The slack lets a band pass that is too high by no more than that amount.
            if (!inColumns && !isNull && !ObjectCast<TvezOverlay*>(band) && !FCollector
                && FreeSpace() < band->GetHeight() - vezFitSlack) {
                if (band->GetAllowSplit() && !FReprinting) {
                    // DrawSplit outputs all the pieces and moves Y itself, so the flag keeps the
                    // normal output below from placing the band once more.
                    DrawSplit(band);
                    split = true;
                } else if (!FReprinting && !FFreshColumn) {
                    // Repeated headers and a band at the top of a fresh column
                    // would not fit anywhere else either: they stay, clipped.
                    CheckSuppress(band);
                    NewColumn();
                }
            }
            if (!split) {
                if (!isNull) {
                    // In columns the band already has a left edge of its own, to which the current
                    // X is added: left 60 with X 10 gives 70. Otherwise X alone decides.
                    band->SetLeft(inColumns ? band->GetLeft() + GetCurX() : GetCurX());
                    band->SetTop(GetCurY());
                }
                if (FCollector)
                    CollectBand(band);
                else if (crossing)
                    OutputCrossingBand(band);
                else if (!(FReprinting && pages.BandExists(band)))
                    OutputBand(band);
                // Y moves on even when a reprinted band was found on the page and not output
                // again, so what follows still starts below it.
                SetCurY(GetCurY() + band->GetHeight());
                // Reprinted headers leave the column fresh. The first band below them then still
                // counts as standing at the top, and is not sent on to yet another column when it
                // does not fit.
                if (!FReprinting)
                    FFreshColumn = false;
            }
        }
    }
    // The row's columns count on the page it landed on.
    if (crossing)
        FAggregates->AddHeldValues();
    // The totals are cleared after the band has been output, since its memos may have shown them.
    // This happens for hidden bands as well.
    FAggregates->Reset(band);
    if (band->GetVisible())
        CheckSubReports(band);
}

void TvezEngine::OutputBand(TvezBand* band) { GetPreviewPages()->AddObject(band); }

// Fills the band's objects with data and works out their heights and positions and then the band's
// height. The order matters: heights feed the shifting, shifting decides where subreports printed
// on the parent go, and their copies count in the band's height. DoShow pairs each call with
// UnStretch.
void TvezEngine::Stretch(TvezBand* band)
{
    // The tree is planned on the band as designed, before anything grows.
    TBandState& state = BandState(band);
    // The plan is made on the first show and kept in the band's state, so later records reuse it
    // instead of planning again.
    if (!state.ShiftTree)
        state.ShiftTree = PlanShiftTree(*band);
    FAggregateBand = band;
    // A crossing band has had its events already; the copies its vertical
    // bands added to it are computed.
    const bool crossing = band == FCrossBand;
    if (!crossing) {
        FReport->SetCurObject(band->GetName());
        band->BeforePrint();
        FReport->DoBeforePrint(band);
    }
    bool grew = false;
    // In a crossing band the first OwnObjects entries are its own and the rest are finished
    // copies. With 3 own objects and 8 in all, just the first 3 get events and data here.
    std::vector<TvezReportComponent*> objects = vezReportObjects(*band);
    if (crossing)
        if (const int own = state.OwnObjects; own >= 0 && static_cast<int>(objects.size()) > own)
            objects.resize(static_cast<size_t>(own));
    for (TvezReportComponent* object : objects) {
        FReport->SetCurObject(object->GetName());
        // BeforePrint runs even in a hidden band, because UnStretch calls AfterPrint on the same
        // objects. The report's script event needs a visible band, and UnStretch applies the same
        // condition to the event after printing.
        object->BeforePrint();
        if (band->GetVisible())
            FReport->DoBeforePrint(object);
        // Visibility is tested after the script has run, so an object hidden by its script fetches
        // no data.
        if (object->GetVisible()) {
            object->GetData();
            FReport->DoNotifyEvent(object, object->OnAfterData);
        }
        auto* stretchable = ObjectCast<TvezStretcheable*>(object);
        if (stretchable && stretchable->GetVisible() && band->GetVisible()
            && stretchable->GetStretchMode() != TvezStretchMode::smDontStretch) {
            // The height is calculated after GetData, as it depends on the content. Objects grow
            // but do not shrink: a height of 20 with 35 needed becomes 35 with a ShiftOffset of
            // 15, while 12 needed leaves 20 and an offset of 0.
            const Extended height = stretchable->CalcHeight();
            if (height > stretchable->GetHeight()) {
                stretchable->ShiftOffset = height - stretchable->GetHeight();
                stretchable->SetHeight(height);
                grew = true;
            } else {
                stretchable->ShiftOffset = 0;
            }
        }
    }
    if (!band->GetVisible())
        return;
    if (grew)
        ShiftObjects(band, *state.ShiftTree);
    // Runs after the shift, so subreports start where their objects ended up, and before the
    // lowest edge is looked for, so the copies they leave in the band add to its height.
    RunPrintOnParent(band);
    // A character-printer text framed at the bottom draws its line on the
    // text row below itself.
    auto framedBelow = [](const TvezReportComponent* object) {
        auto* text = ObjectCast<const TvezDMPMemoView*>(object);
        return text && (text->GetFrame().GetTyp() & ftBottom) != 0;
    };
    Extended bottom = 0;
    const TvezReportComponent* lowest = nullptr;
    // The list is fetched again because it may now hold collected copies. The first object becomes
    // the lowest one in any case, so the frame test below has an object to look at even when that
    // object has no height.
    for (TvezReportComponent* object : vezReportObjects(*band))
        if (object->GetTop() + object->GetHeight() > bottom || !lowest) {
            bottom = std::max(bottom, object->GetTop() + object->GetHeight());
            lowest = object;
        }
    if (lowest && framedBelow(lowest))
        bottom += vez1CharY;
    // The band takes the lowest edge as its height, which can make it lower as well as higher:
    // objects ending at 42 and 65 give 65, whether the band was designed at 50 or at 80.
    if (band->GetStretched())
        band->SetHeight(bottom);
    // The objects' scripts and any collected subreports changed the report's current object, so it
    // is set back to the band before the band's event.
    FReport->SetCurObject(band->GetName());
    FReport->DoNotifyEvent(band, band->OnAfterCalcHeight);
    // These objects reach down to the lowest edge, so they wait until it is known. One with its
    // top at 10 gets 55 when the edge is at 65; one framed at the bottom gives up a text row for
    // its line.
    for (TvezReportComponent* object : vezReportObjects(*band))
        if (auto* stretchable = ObjectCast<TvezStretcheable*>(object))
            if (stretchable->GetStretchMode() == TvezStretchMode::smMaxHeight)
                stretchable->SetHeight(bottom - stretchable->GetTop() - (framedBelow(object) ? vez1CharY : 0));
}

// Undoes Stretch after output: events after printing, AfterPrint on the objects and the band, and
// removal of the copies added for this show. CheckSuppress also calls it, to stretch the band a
// second time.
void TvezEngine::UnStretch(TvezBand* band)
{
    std::vector<TvezReportComponent*> objects = vezReportObjects(*band);
    TBandState& state = BandState(band);
    const int own = state.OwnObjects;
    // Copies made by vertical bands or collected from subreports got no BeforePrint in this band,
    // so they get no AfterPrint either.
    if (own >= 0 && static_cast<int>(objects.size()) > own)
        objects.resize(static_cast<size_t>(own));
    if (band->GetVisible())
        for (TvezReportComponent* object : objects) {
            FReport->SetCurObject(object->GetName());
            FReport->DoAfterPrint(object);
        }
    for (TvezReportComponent* object : objects)
        object->AfterPrint();
    FReport->SetCurObject(band->GetName());
    FReport->DoAfterPrint(band);
    band->AfterPrint();
    if (own >= 0) {
        // Copies are deleted from the end until the band's own objects are left. This relies on
        // the own objects standing first in the list, which TTakenObjects preserves when a
        // piecewise output is over. The value -1 then says that nothing is added.
        while (static_cast<int>(band->GetObjects().size()) > own)
            delete band->GetObjects().back();
        state.OwnObjects = -1;
    }
}

// Moves objects to the tops that the plan gives for the growth noted by Stretch. The offsets are
// cleared once they are used, so none is carried over to the next record.
void TvezEngine::ShiftObjects(TvezBand* band, const TvezShiftTree& tree)
{
    for (const TvezShiftMove& move : PlanShift(*band, tree))
        move.Object->SetTop(move.Top);
    for (TvezReportComponent* object : vezReportObjects(*band))
        object->ShiftOffset = 0;
}

void TvezEngine::CheckSuppress(TvezBand* band)
{
    // A crossing band's cells were worked out by its vertical bands; doing
    // it again would drop them.
    if (band == FCrossBand)
        return;
    bool any = false;
    for (TvezReportComponent* object : vezReportObjects(*band))
        if (auto* memo = ObjectCast<TvezCustomMemoView*>(object))
            if (memo->GetSuppressRepeated()) {
                // A repeated value left blank lower down has to appear again when the band starts
                // a new column, where nothing above it shows it. Forgetting the last value makes
                // the next Stretch treat it as new.
                memo->ResetSuppress();
                any = true;
            }
    if (any) {
        // The content changed, so heights may too, and the band is stretched from the start. Its
        // events run again, and copies collected from subreports are deleted and made anew; a band
        // with no suppressing memo is spared this.
        UnStretch(band);
        Stretch(band);
    }
}

// Used when a data band starts, when a group starts for the first time and after a group change,
// so the first record there prints its values even if they equal the last ones printed.
void TvezEngine::ResetSuppressValues(TvezBand* band)
{
    for (TvezReportComponent* object : vezReportObjects(*band))
        if (auto* memo = ObjectCast<TvezCustomMemoView*>(object))
            memo->ResetSuppress();
}

void TvezEngine::DrawSplit(TvezBand* band)
{
    // The objects are out of the band while the pieces are made. Each turn of the loop puts back
    // what belongs to one piece, outputs the band and empties it again; the destructor restores
    // the full list at the end.
    TTakenObjects taken(*band);
    std::vector<TvezSplitBox> left;
    for (TvezComponent* child : taken.All()) {
        auto* object = ObjectCast<TvezReportComponent*>(child);
        // Subreports take no part in the pieces. They stay out of the band until the split is
        // over, and CheckSubReports then finds them in it.
        if (!object || ObjectCast<TvezSubreport*>(object))
            continue;
        if (auto* stretchable = ObjectCast<TvezStretcheable*>(object))
            stretchable->InitPart();
        left.push_back(SplitBox(*object, object->GetHeight()));
    }
    TSplitObjects objects(*band);
    while (!left.empty()) {
        const TvezColumnFill column = FFreshColumn ? TvezColumnFill::Fresh : TvezColumnFill::Used;
        // The free space is kept in a variable because NewColumn changes what FreeSpace returns,
        // while MoveSplitRestUp further down needs the room of the column just filled.
        const Extended free = FreeSpace();
        TvezSplitPlan plan = PlanSplit(std::move(left), free, column, objects);
        band->SetHeight(plan.Height);
        band->SetLeft(GetCurX());
        band->SetTop(GetCurY());
        OutputBand(band);
        FFreshColumn = false;
        // With something left over, the next piece starts in a new column. After the last piece Y
        // moves down by that piece's height, so the following band stands below it.
        if (!plan.Rest.empty())
            NewColumn();
        else
            SetCurY(GetCurY() + band->GetHeight());
        // The piece has been output, so its objects leave the band before the next plan places its
        // own; otherwise they would be output again with that piece.
        taken.Empty();
        // The boxes as the objects stand: what ran for the new column (a
        // page footer's script) may have changed one.
        for (TvezSplitBox& box : plan.Rest)
            box = SplitBox(*box.Object, box.Full);
        MoveSplitRestUp(plan.Rest, free, objects);
        left = std::move(plan.Rest);
    }
}

// --- vertical bands

void TvezEngine::ShowVBands(TvezBand* band)
{
    // From here until DoShow's guard clears it, the vertical bands add copies of their cells to
    // this band. The object count is noted before the first copy arrives, because UnStretch
    // deletes whatever comes after it.
    FCrossBand = band;
    BandState(band).OwnObjects = static_cast<int>(band->GetObjects().size());
    // A crossing band goes out whole, or in pieces from left to right, but not in pieces from top
    // to bottom. DoShow puts the setting back.
    band->SetAllowSplit(false);
    FVertical.Headers.clear();
    // Breaks holds positions in the band's object list at which a page to the right begins, framed
    // by 0 and the final count. A page change after 8 objects out of 12 gives 0, 8, 12: objects 0
    // to 7 on the first page and 8 to 11 on the next.
    FVertical.Breaks.assign(1, 0);
    SetCurVColumn(0);
    FVertical.Fresh = true;
    // Vertical records set the line numbers to count columns. The row's own numbers are put back
    // afterwards, as its objects get their data later, in Stretch.
    const int line = GetCurLine();
    const int lineThrough = GetCurLineThrough();
    RunDataBands(FPage->VerticalMasterBands, TvezBandDirection::Vertical);
    SetCurLine(line);
    SetCurLineThrough(lineThrough);
    FVertical.Breaks.push_back(static_cast<int>(band->GetObjects().size()));
}

void TvezEngine::ShowVerticalBand(TvezBand* band)
{
    // Copies the cells that this vertical band holds for the row being shown into that row, at the
    // current X, and moves X on by the band's width. The vertical band itself is not output.
    const bool footer = ObjectCast<TvezFooter*>(band) || ObjectCast<TvezGroupFooter*>(band);
    const bool data = IsDataBand(band);
    if (data)
        SetCurVColumn(GetCurVColumn() + 1);
    // A footer's expressions use the totals gathered for the footer, other bands those of the
    // crossing row.
    FAggregateBand = footer ? band : FCrossBand;
    FReport->SetCurObject(band->GetName());
    band->BeforePrint();
    FReport->DoBeforePrint(band);
    if (band->GetVisible() && FCrossBand) {
        // Headers being repeated and the first band on a page are not tested for width: they would
        // not fit better further right. This also keeps the repeated headers, shown through this
        // same method, from starting another page.
        if (!FVertical.ShowingHeaders && !FVertical.Fresh && GetCurX() + band->GetWidth() > GetPageWidth() + vezFitSlack) {
            if (FPage->GetEndlessWidth()) {
                SetPageWidth(GetPageWidth() + band->GetWidth());
            } else {
                // The next page to the right starts with the vertical
                // headers, shown as they are: headers wider than the page
                // are clipped, never checked again.
                SetCurX(0);
                // Copies made from here on belong to the next page to the right, so the present
                // object count marks the break. X is back at 0 already, which makes their left
                // edges count from that page's edge.
                FVertical.Breaks.push_back(static_cast<int>(FCrossBand->GetObjects().size()));
                FVertical.ShowingHeaders = true;
                TScopeExit done([this] { FVertical.ShowingHeaders = false; });
                const std::vector<TvezBand*> headers = FVertical.Headers;
                for (TvezBand* header : headers)
                    ShowBand(header);
                FVertical.Fresh = true;
            }
        }
        const std::vector<TvezComponent*> objects = band->GetObjects();
        for (TvezComponent* child : objects) {
            auto moved = FMovedObjects.find(child);
            auto* object = ObjectCast<TvezReportComponent*>(child);
            // A vertical band may hold cells taken from several crossing bands. FMovedObjects
            // tells where each came from, and just those from the row being shown are copied.
            if (!object || moved == FMovedObjects.end() || moved->second.From != FCrossBand)
                continue;
            FReport->SetCurObject(object->GetName());
            object->BeforePrint();
            FReport->DoBeforePrint(object);
            object->GetData();
            FReport->DoNotifyEvent(object, object->OnAfterData);
            // The copy is created by the object's runtime class name, so it has the same kind as
            // the cell, with the crossing band as the argument to Create.
            const TClassRef kind = FindElementClass(ClassNameOf(object));
            if (auto* copy = ObjectCast<TvezComponent*>(kind.Create(FCrossBand))) {
                copy->Assign(object);
                copy->SetShortName(object->GetShortName());
                copy->SetSourceObject(object->GetSourceObject());
                // Left is shifted by the current X and top stays, as it is already measured within
                // the row: a cell at left 5 in a vertical band starting at X 80 lands at 85.
                copy->SetBounds(object->GetLeft() + GetCurX(), object->GetTop(), object->GetWidth(),
                                object->GetHeight());
            }
            object->AfterPrint();
        }
        SetCurX(GetCurX() + band->GetWidth());
        if (!FVertical.ShowingHeaders)
            FVertical.Fresh = false;
    }
    FReport->SetCurObject(band->GetName());
    FReport->DoAfterPrint(band);
    band->AfterPrint();
    // The value is held under its column number and not yet counted, because the row may still
    // move to another page. DoShow adds the held values after the row has been output.
    if (data && FCrossBand)
        FAggregates->HoldValue(FCrossBand, GetCurVColumn());
    if (footer)
        FAggregates->Reset(band);
}

void TvezEngine::OutputCrossingBand(TvezBand* band)
{
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    std::vector<int> breaks = FVertical.Breaks;
    // Two page changes with no cell between them give the same position twice. Sorting and
    // removing duplicates leaves no empty piece, which would otherwise cost an empty page.
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    // Two positions enclose a single piece, so the row fits one page and needs none of the page
    // handling below.
    if (breaks.size() <= 2) {
        OutputBand(band);
        return;
    }
    const int startPage = pages.GetCurrentPage();
    const Extended startY = GetCurY();
    const Extended startX = GetCurX();
    const Extended columnTop = FColumnTop;
    // The pages to the right are a detour. Page, position, column top and add mode go back to
    // those of the row's first page, where DoShow goes on by moving Y below the row.
    TScopeExit restore([&] {
        pages.SetCurrentPage(startPage);
        SetCurY(startY);
        SetCurX(startX);
        FColumnTop = columnTop;
        pages.SetPageAddMode(TvezAddPageAction::apAdd);
        FVertical.Continuation = false;
    });
    // Declared after the guard above, the objects go back first.
    TTakenObjects taken(*band);
    const std::vector<TvezComponent*>& all = taken.All();
    for (size_t piece = 0; piece + 1 < breaks.size(); ++piece) {
        // The band's own objects come first in the list, so they belong to the first piece and
        // print on the first page; later pages show cells from vertical bands.
        for (int i = breaks[piece]; i < breaks[piece + 1] && i < static_cast<int>(all.size()); ++i)
            all[static_cast<size_t>(i)]->SetParent(band);
        // Each piece starts at the left edge, since the cells' positions already count from the
        // edge of their page, and all pieces share the row's Y.
        band->SetLeft(0);
        band->SetTop(startY);
        OutputBand(band);
        taken.Empty();
        if (piece + 2 < breaks.size()) {
            // The page to the right is not a page break: the row's page
            // goes on below it, and both end together (EndPage). The
            // first row to get there starts it with the page's headers;
            // the others find it.
            FVertical.Continuation = true;
            pages.SetPageAddMode(TvezAddPageAction::apWriteOver);
            AddPage();
            // Keeps the widest reach of the rows so far: a row started on page 4 that gets to page
            // 6 makes it at least 2.
            FVertical.PagesRight = std::max(FVertical.PagesRight, pages.GetCurrentPage() - startPage);
        }
    }
}

// --- subreports

void TvezEngine::CheckSubReports(TvezBand* band)
{
    // Collects the visible subreports that print on their own and runs each from the same starting
    // point, so that they stand side by side. Afterwards the output goes on below whichever got
    // furthest.
    std::vector<TvezSubreport*> subreports;
    for (TvezComponent* child : band->GetObjects())
        if (auto* subreport = ObjectCast<TvezSubreport*>(child))
            if (subreport->GetVisible() && !subreport->GetPrintOnParent() && subreport->GetPage())
                subreports.push_back(subreport);
    if (subreports.empty())
        return;
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    const int page = pages.GetCurrentPage();
    const int column = GetCurColumn();
    const Extended x = GetCurX();
    const Extended y = GetCurY();
    const Extended origin = FLeftOrigin;
    // The furthest point starts as the position below the band, so what follows cannot move above
    // the band's own bottom when the subreports are short.
    int bestPage = page;
    int bestColumn = column;
    Extended bestY = y;
    for (TvezSubreport* subreport : subreports) {
        // The position is set in a callback because RunSubreport may refuse the page; nothing is
        // moved then.
        const bool ran = RunSubreport(*subreport, [&] {
            pages.SetCurrentPage(page);
            SetCurColumn(column);
            FLeftOrigin = origin + subreport->GetLeft();
            SetCurX(x + subreport->GetLeft());
            // Y is already below the band, so the printed height is taken off to find the band's
            // top: Y 300, height 80 and subreport top 20 give 240.
            SetCurY(y - band->PrintedHeight + subreport->GetTop());
        });
        if (!ran)
            continue;
        const int reachedPage = pages.GetCurrentPage();
        // Compares page first, then column, then Y. A subreport ending at Y 50 on page 3 is
        // further than one ending at Y 700 on page 2.
        if (reachedPage > bestPage || (reachedPage == bestPage && GetCurColumn() > bestColumn)
            || (reachedPage == bestPage && GetCurColumn() == bestColumn && GetCurY() > bestY)) {
            bestPage = reachedPage;
            bestColumn = GetCurColumn();
            bestY = GetCurY();
        }
    }
    pages.SetCurrentPage(bestPage);
    SetCurColumn(bestColumn);
    SetCurX(origin + (bestColumn > 1 ? ColumnOffset(bestColumn) : 0));
    SetCurY(bestY);
    FLeftOrigin = origin;
}

void TvezEngine::RunPrintOnParent(TvezBand* band)
{
    // Within a collection a nested subreport is not collected again, as FCollector holds one
    // parent band at a time.
    if (FCollector)
        return;
    std::vector<TvezSubreport*> subreports;
    for (TvezComponent* child : band->GetObjects())
        if (auto* subreport = ObjectCast<TvezSubreport*>(child))
            if (subreport->GetVisible() && subreport->GetPrintOnParent() && subreport->GetPage())
                subreports.push_back(subreport);
    if (subreports.empty())
        return;
    // A crossing band has its own count from ShowVBands already. Counting again would include the
    // vertical cells and UnStretch would not delete them.
    if (TBandState& state = BandState(band); state.OwnObjects < 0)
        state.OwnObjects = static_cast<int>(band->GetObjects().size());
    const Extended x = GetCurX();
    const Extended y = GetCurY();
    const Extended origin = FLeftOrigin;
    TvezBand* aggregateBand = FAggregateBand;
    const bool fresh = FFreshColumn;
    // While FCollector is set, DoShow makes no forced page breaks, skips the test for space and
    // passes bands to CollectBand instead of the page.
    FCollector = band;
    // The subreport's bands go through Stretch and DoShow too, and overwrite the aggregate band,
    // the fresh flag and the position that the parent band still needs for the rest of its own
    // Stretch.
    TScopeExit restore([&] {
        FCollector = nullptr;
        FFreshColumn = fresh;
        SetCurX(x);
        SetCurY(y);
        FLeftOrigin = origin;
        FAggregateBand = aggregateBand;
    });
    // Positions are set relative to the parent band, not to the page, because the copies become
    // objects of that band.
    for (TvezSubreport* subreport : subreports)
        RunSubreport(*subreport, [&] {
            FLeftOrigin = origin + subreport->GetLeft();
            SetCurX(subreport->GetLeft());
            SetCurY(subreport->GetTop());
        });
}

bool TvezEngine::RunSubreport(TvezSubreport& subreport, const std::function<void()>& place)
{
    TvezReportPage* page = subreport.GetPage();
    // A page already being printed by an enclosing subreport cannot be inserted again. That stops
    // endless nesting: an error is noted, place is not called and false is returned.
    if (!FSubreportPages.insert(page).second) {
        FReport->GetErrors().Add(PageInPrintText(subreport, *page));
        return false;
    }
    // The page is released even after an exception, so another subreport showing the same page can
    // run it later.
    TScopeExit done([&] { FSubreportPages.erase(page); });
    place();
    RunPage(page);
    return true;
}

// A band output while subreports print on their parent: its objects are
// copied into the parent band where they were placed, fixed in size.
void TvezEngine::CollectBand(TvezBand* band)
{
    for (TvezComponent* child : band->GetObjects()) {
        auto* view = ObjectCast<TvezView*>(child);
        if (!view || ObjectCast<TvezSubreport*>(view))
            continue;
        const TClassRef kind = FindElementClass(ClassNameOf(view));
        auto* copy = ObjectCast<TvezComponent*>(kind.Create(FCollector));
        if (!copy)
            continue;
        copy->Assign(view);
        copy->SetSourceObject(view->GetSourceObject());
        copy->SetShortName(view->GetShortName());
        // Set after Assign, so that the copy keeps the font it was given and does not take on that
        // of its new parent.
        copy->SetParentFont(false);
        // Positions turn from the collected band's into the parent's: a view at 5, 3 in a band
        // placed at 10, 40 lands at 15, 43.
        copy->SetBounds(band->GetLeft() + view->GetLeft(), band->GetTop() + view->GetTop(), view->GetWidth(),
                        view->GetHeight());
        // The copies are in the parent before Stretch reaches its last loop, which pulls objects
        // with smMaxHeight down to the lowest edge. Without this, a copy of such an object would
        // be stretched again there.
        if (auto* stretchable = ObjectCast<TvezStretcheable*>(copy))
            stretchable->SetStretchMode(TvezStretchMode::smDontStretch);
    }
}

// --- data bands

namespace {
// A person cannot click faster than this; records come by the thousand a
// second, and handling messages for each one (a poll of the window system
// every time) took a tenth of a build.
constexpr int64_t MessagesIntervalMs = 20;
}

void TvezEngine::HandleMessagesNowAndThen()
{
    if (!Application)
        return;
    const int64_t now = MonotonicMilliseconds();
    // The last test lets messages through if the clock ever reads earlier than the stored time.
    // Handled at 1000, a call at 1015 returns and one at 1020 goes on.
    if (FMessagesHandledAt && now - *FMessagesHandledAt < MessagesIntervalMs && now >= *FMessagesHandledAt)
        return;
    Application->ProcessMessages();
    // The clock is read again after the messages, so the interval is free of the time their
    // handling took.
    FMessagesHandledAt = MonotonicMilliseconds();
}

void TvezEngine::RunDataBands(const std::vector<TvezBand*>& bands, TvezBandDirection direction)
{
    // The cancel button is seen here at most a few records late; after
    // every page the progress handles messages again in any case.
    HandleMessagesNowAndThen();
    if (FReport->GetTerminated())
        return;
    // Walks a copy, as scripts that run while the bands are shown could change the caller's list.
    const std::vector<TvezBand*> list = bands;
    for (TvezBand* item : list) {
        auto* band = ObjectCast<TvezDataBand*>(item);
        if (!band || !band->GetDataSet())
            continue;
        RunDataBand(band, direction);
        if (FReport->GetTerminated())
            break;
        if (direction == TvezBandDirection::Horizontal)
            FKeepSuppressed = false;
    }
}

void TvezEngine::RunDataBand(TvezDataBand* band, TvezBandDirection direction)
{
    const bool vertical = direction == TvezBandDirection::Vertical;
    TvezDataSet* source = band->GetDataSet();
    source->First();
    // A reference stays valid while other bands' states are added.
    int& groupLine = BandState(band).GroupLine;
    // Two counters start here: the group line, which starts over with each group, and the running
    // number, which goes on through the whole data band.
    groupLine = 1;
    band->RunningLineNo = 1;
    band->SetCurColumn(1);
    ResetSuppressValues(band);
    TDataBandRun run;
    run.Band = band;
    run.GroupLine = &groupLine;
    run.Header = FLinks.HeaderOf(band);
    run.Footer = FLinks.FooterOf(band);
    run.GroupLink = FLinks.GroupOf(band);
    if (run.GroupLink)
        run.Group = FLinks.SubsOf(run.GroupLink);
    run.StartY = GetCurY();
    run.InRows = !vertical && band->GetColumns() > 1;
    if (run.InRows)
        BandState(band).InRows = true;
    // InRows makes ShowBand hold aggregate values back for the row. It is cleared however the loop
    // ends, so the band's next run does not find it set.
    TScopeExit rowsDone([&] {
        if (run.InRows)
            BandState(band).InRows = false;
    });
    while (!source->Eof()) {
        // A record whose details are all empty is passed over. First stays true until a record is
        // shown, so the header comes with the first one shown, and with none at all EndDataBand is
        // not run.
        if (CanShow(band, band->GetPrintIfDetailEmpty())) {
            if (vertical)
                ShowVerticalRecord(run);
            else
                ShowRecord(run);
            run.First = false;
        }
        if (!vertical)
            FKeepSuppressed = false;
        if (band->GetFooterAfterEach())
            ShowBand(run.Footer);
        // Without groups a kept block covers one record with its details, so it ends here. With
        // groups it stays open until EndDataBand.
        if (!run.GroupLink)
            EndKeep(band);
        source->Next();
        // The group line has already been raised for the next record: a row count of 5 stops the
        // loop when it reaches 6. Zero means no limit.
        if ((band->GetRowCount() != 0 && groupLine > band->GetRowCount()) || FReport->GetTerminated())
            break;
    }
    if (run.InRows) {
        // Pretends that the last column was reached, so an incomplete row is closed like a full
        // one. With 3 columns and 7 records the seventh stands alone in its row, which still needs
        // its fit test and its values counted.
        band->SetCurColumn(band->GetColumns());
        CheckBandColumns(band, run.Row, run.StartY);
    }
    if (!run.First)
        EndDataBand(run, direction);
}

// Vertical bands keep nothing together, have no columns and no outline.
void TvezEngine::ShowVerticalRecord(TDataBandRun& run)
{
    TvezDataBand* band = run.Band;
    if (run.First) {
        ShowBand(run.Header);
        // Once in this list, the header is shown again at the start of each further page to the
        // right, until EndDataBand takes it out.
        AddToVHeaderList(run.Header);
    }
    if (!run.Group.empty()) {
        if (run.First)
            InitGroups(band, run.Group, 0, TGroupStart::First, TvezBandDirection::Vertical);
        else
            CheckGroups(band, run.Group, TColumnRow {}, 0, TvezBandDirection::Vertical);
    }
    SetCurLine(*run.GroupLine);
    SetCurLineThrough(band->RunningLineNo);
    ShowBand(band);
    // The counters go up after the band has been shown and before its details run, so GroupLine is
    // always one ahead of the records shown so far. ShowGroupFooters and the row limit count on
    // that.
    ++*run.GroupLine;
    ++band->RunningLineNo;
    RunDataBands(FLinks.SubsOf(band), TvezBandDirection::Vertical);
}

void TvezEngine::ShowRecord(TDataBandRun& run)
{
    TvezDataBand* band = run.Band;
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    if (run.First) {
        if (band->GetKeepTogether())
            StartKeep(band);
        if (band->GetKeepHeader() && run.Header)
            StartKeep(band);
        ShowBand(run.Header);
        // The header joins the list after it was shown, so a page begun while it is being placed
        // does not find it there as well.
        AddToHeaderList(run.Header);
    } else if (band->GetKeepTogether() && !run.GroupLink) {
        // Later records start a block of their own only without groups; with groups the block from
        // the first record is still open.
        StartKeep(band);
    }
    if (!run.Group.empty()) {
        if (run.First)
            InitGroups(band, run.Group, 0, TGroupStart::First, TvezBandDirection::Horizontal);
        else
            CheckGroups(band, run.Group, run.Row, run.StartY, TvezBandDirection::Horizontal);
    }
    // In columns, the footer is kept with the whole last row.
    const bool rowStarts = run.InRows && band->GetCurColumn() == 1;
    // Noted after group changes are dealt with and before the record is output, so the mark stands
    // right above the record, or above its whole row, and can be used by EndDataBand if the footer
    // has to take it along.
    if (band->GetKeepFooter() && (!run.InRows || rowStarts)) {
        run.FooterKeep = BlockFromHere();
        run.FooterKeepPage = pages.GetCurrentPage();
        run.FooterKeepColumn = GetCurColumn();
        FAggregates->MarkKeep();
    }
    if (rowStarts)
        run.Row = RowStart();
    run.StartY = GetCurY();
    SetCurLine(*run.GroupLine);
    SetCurLineThrough(band->RunningLineNo);
    ShowBand(band);
    NotifyObjects(band);
    // Ends the block begun before the header, which thus holds the header, the group headers and
    // the first record, without its details.
    if (run.First && band->GetKeepHeader())
        EndKeep(band);
    ++*run.GroupLine;
    ++band->RunningLineNo;
    const Extended rowTop = CheckBandColumns(band, run.Row, run.StartY);
    // In columns the current Y is no longer below the record.
    AddBandOutline(band, run.InRows ? std::optional<Extended>(rowTop) : std::nullopt);
    // Details run after their master has been placed. OutlineUp comes last, so that entries made
    // by the details fall below the master's entry.
    RunDataBands(FLinks.SubsOf(band), TvezBandDirection::Horizontal);
    OutlineUp(band);
}

void TvezEngine::EndDataBand(TDataBandRun& run, TvezBandDirection direction)
{
    TvezDataBand* band = run.Band;
    // All groups are still open after the last record, so their footers are shown from the
    // innermost to the outermost before the data band's own.
    if (!run.Group.empty())
        ShowGroupFooters(run.Group, 0, band, direction);
    if (direction == TvezBandDirection::Vertical) {
        if (!band->GetFooterAfterEach())
            ShowBand(run.Footer);
        RemoveFromVHeaderList(run.Header);
        return;
    }
    if (!band->GetFooterAfterEach() && run.Footer) {
        // The last record goes with the footer when it started in this
        // column below something else; a record that began at the top of
        // this page or on an earlier one would not be better off on the
        // next, and one in an earlier page column stays there (only a page
        // takes a kept block along).
        if (band->GetKeepFooter() && run.FooterKeep.Position > 0
            && run.FooterKeepPage == GetPreviewPages()->GetCurrentPage() && run.FooterKeepColumn == GetCurColumn())
            StartKeep(band, run.FooterKeep, TvezKeepFrom::Mark);
        ShowBand(run.Footer);
        if (band->GetKeepFooter())
            EndKeep(band);
    }
    // The header leaves the list after the footer was shown, so a page begun for the footer still
    // finds it there.
    RemoveFromHeaderList(run.Header);
    if (!run.Group.empty() && band->GetKeepTogether())
        EndKeep(band);
}

// Looks ahead for something to print: true as soon as one detail record at any depth can be shown.
// A band without details counts as printable, a page without data bands does not. The search moves
// the details' sources, which is harmless to the later run because RunDataBand starts with First.
bool TvezEngine::CanShow(TvezComponent* object, bool printIfDetailEmpty)
{
    if (printIfDetailEmpty)
        return true;
    std::vector<TvezBand*> details;
    bool result = false;
    if (auto* page = ObjectCast<TvezReportPage*>(object)) {
        details = page->MasterBands;
    } else if (auto* band = ObjectCast<TvezBand*>(object)) {
        details = FLinks.SubsOf(band);
        result = details.empty();
    }
    for (TvezBand* item : details) {
        auto* detail = ObjectCast<TvezDataBand*>(item);
        if (!detail || !detail->GetDataSet())
            continue;
        // The event fires before First, so whatever its handler does to the source is in effect
        // when the records are read.
        FReport->DoNotifyEvent(detail, detail->OnMasterDetail);
        TvezDataSet* source = detail->GetDataSet();
        source->First();
        while (!source->Eof()) {
            if (CanShow(detail, detail->GetPrintIfDetailEmpty()))
                return true;
            source->Next();
        }
    }
    return result;
}

void TvezEngine::InitGroups(TvezDataBand* band, const std::vector<TvezBand*>& group, size_t index,
                            TGroupStart start, TvezBandDirection direction)
{
    for (size_t i = index; i < group.size(); ++i) {
        TvezBand* header = group[i];
        if (start == TGroupStart::First) {
            BandState(header).GroupLine = 1;
            header->RunningLineNo = 1;
            ResetSuppressValues(header);
        } else {
            ++BandState(header).GroupLine;
            if (i + 1 < group.size())
                BandState(group[i + 1]).GroupLine = 0;
            ++header->RunningLineNo;
        }
    }
    // Has to follow the numbering, since the drill entries are named after RunningLineNo, and to
    // precede the headers, whose visibility it sets.
    CheckDrill(band, group);
    for (size_t i = index; i < group.size(); ++i) {
        auto* header = ObjectCast<TvezGroupHeader*>(group[i]);
        if (!header)
            continue;
        SetCurLine(BandState(header).GroupLine);
        SetCurLineThrough(header->RunningLineNo);
        header->GroupCounter = header->RunningLineNo;
        FReport->SetCurObject(header->GetName());
        // The stored value is what CheckGroups compares the next records with. An empty condition
        // gives Null here and there, so such a group does not change by itself.
        header->LastValue = header->GetCondition().empty() ? Null() : FReport->Calc(header->GetCondition());
        if (header->GetKeepTogether())
            StartKeep(header);
        ShowBand(header);
        AddBandOutline(header);
        if (direction == TvezBandDirection::Vertical)
            AddToVHeaderList(header);
        else
            AddToHeaderList(header);
    }
}

void TvezEngine::CheckGroups(TvezDataBand* band, const std::vector<TvezBand*>& group, const TColumnRow& row,
                             Extended startY, TvezBandDirection direction)
{
    // Goes through the groups from the outside in and stops at the first whose value changed. That
    // one and all inside it are closed and opened again, even if an inner value stayed the same.
    CheckDrill(band, group);
    for (size_t i = 0; i < group.size(); ++i) {
        auto* header = ObjectCast<TvezGroupHeader*>(group[i]);
        if (!header)
            continue;
        FReport->SetCurObject(header->GetName());
        const TVariant value = header->GetCondition().empty() ? Null() : FReport->Calc(header->GetCondition());
        if (VarCompare(value, header->LastValue) == TVariantRelationship::vrEqual)
            continue;
        if (direction == TvezBandDirection::Horizontal && band->GetColumns() > 1) {
            // The open row of columns is closed first, or the group footers would print beside it
            // instead of below.
            band->SetCurColumn(band->GetColumns());
            CheckBandColumns(band, row, startY);
        }
        // The footers show the group's last record, one back. A source that
        // cannot step back (a table closed by a script, an OnPrior handler
        // refusing) is no reason to lose the build: its footers show the
        // record that changed the group instead, and the source is not
        // stepped forward again.
        TvezDataSet* source = band->GetDataSet();
        bool stepped = true;
        try {
            source->Prior();
        } catch (const Exception&) {
            stepped = false;
        }
        ShowGroupFooters(group, i, band, direction);
        if (stepped)
            source->Next();
        // The source is back on the new record by now, so the headers and the stored group values
        // come from it and not from the group just closed.
        InitGroups(band, group, i, TGroupStart::Next, direction);
        BandState(band).GroupLine = 1;
        ResetSuppressValues(band);
        return;
    }
}

void TvezEngine::ShowGroupFooters(const std::vector<TvezBand*>& group, size_t index, TvezDataBand* band,
                                  TvezBandDirection direction)
{
    // Runs from the innermost group out to index: with three groups and index 1 it handles 2 and
    // then 1. The test reads i before lowering it, so the unsigned counter also ends properly at
    // index 0.
    for (size_t i = group.size(); i-- > index;) {
        TvezBand* header = group[i];
        if (auto* footer = ObjectCast<TvezGroupFooter*>(FLinks.FooterOf(header))) {
            // GroupLine is one ahead, so it is 2 after a single record and 3 after two; below 3
            // means no more than one record. The hidden footer's totals are still reset, or they
            // would run on into the next group.
            if (footer->GetHideIfSingleDataRecord() && BandState(band).GroupLine < 3)
                FAggregates->Reset(footer);
            else
                ShowBand(footer);
        }
        OutlineUp(header);
        if (direction == TvezBandDirection::Vertical)
            RemoveFromVHeaderList(header);
        else
            RemoveFromHeaderList(header);
        // The keep ends after the footer, so a group kept together includes it.
        EndKeep(header);
    }
}

// Sets the visibility of what lies inside each drill-down group, according to its entry in the
// drill state.
void TvezEngine::CheckDrill(TvezDataBand* band, const std::vector<TvezBand*>& group)
{
    for (size_t i = 0; i < group.size(); ++i) {
        auto* header = ObjectCast<TvezGroupHeader*>(group[i]);
        if (!header || !header->GetDrillDown())
            continue;
        const std::string entry = header->GetName() + "." + std::to_string(header->RunningLineNo);
        const bool toggled = FReport->GetDrillState().IndexOf(entry) >= 0;
        // An entry in the state reverses the designed setting: a group expanded by design is
        // collapsed when listed, and one collapsed by design is expanded. The entry carries the
        // running number, as in a header's name followed by ".3", so each group opens and closes
        // on its own.
        const bool expanded = header->GetExpandDrillDown() != toggled;
        for (size_t j = i + 1; j < group.size(); ++j) {
            group[j]->SetVisible(expanded);
            if (FLinks.FooterOf(group[j]))
                FLinks.FooterOf(group[j])->SetVisible(expanded);
        }
        band->SetVisible(expanded);
        if (FLinks.FooterOf(header) && !header->GetShowFooterIfDrillDown())
            FLinks.FooterOf(header)->SetVisible(expanded);
        // Below a collapsed group the inner ones are not looked at, because an expanded inner
        // group would make its content visible again.
        if (!expanded)
            break;
    }
}

TvezEngine::TColumnRow TvezEngine::RowStart()
{
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    // Notes where the row begins in the page's objects, the outline and the anchors before its
    // first cell is output, so MoveRow can cut it out whole. Fresh is noted too, since output
    // clears it.
    TColumnRow row;
    row.Position = pages.GetCurPosition();
    row.Page = pages.GetCurrentPage();
    if (TvezCustomOutline* outline = pages.GetOutline())
        row.Outline = outline->GetCurPosition();
    row.Anchor = pages.GetAnchorCurPosition();
    row.Fresh = FFreshColumn;
    return row;
}

Extended TvezEngine::CheckBandColumns(TvezDataBand* band, const TColumnRow& row, Extended startY)
{
    if (band->GetColumns() < 2)
        return startY;
    // Keeps the lowest point of the row's cells, as the tallest cell and not the last decides
    // where the next row starts.
    if (band->GetColumnMaxY() < GetCurY())
        band->SetColumnMaxY(GetCurY());
    const Extended lowest = band->GetColumnMaxY();
    Extended top = startY;
    // Before the last column Y goes back up to the row's top. Cells of 30, 50 and 20 starting at
    // 100 thus stand side by side, and after the third Y goes to 150.
    if (band->GetCurColumn() < band->GetColumns()) {
        SetCurY(startY);
    } else {
        if (lowest > GetPageHeight() - FooterHeight() + vezFitSlack && !FPage->GetEndlessHeight())
            MoveRow(row, startY, lowest);
        else
            SetCurY(lowest);
        // Wherever the row went, the current Y is below it.
        top = GetCurY() - (lowest - startY);
        // The row has its place: its records count in the footers there.
        FAggregates->AddRowValues(band);
    }
    // A hidden record uses up no column, so the next visible one takes its place.
    if (band->GetVisible())
        band->SetCurColumn(band->GetCurColumn() + 1);
    return top;
}

// A row that reaches below the footers goes whole to the next column or
// page, and a block kept together around it goes along to a new page.
void TvezEngine::MoveRow(const TColumnRow& row, Extended startY, Extended lowest)
{
    // Cuts the row's objects from the page and pastes them after the column change, or lets
    // NewPage carry them when they are part of a larger kept block.
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    if (row.Fresh || row.Page != pages.GetCurrentPage()) {
        // Begun at the top of its column, the row would fit nowhere else
        // either; begun on an earlier page, it cannot move whole. It stays,
        // and the next row, below it, moves in its turn.
        SetCurY(lowest);
        return;
    }
    // In the last page column the next column is on a new page, and just then does a kept block go
    // along.
    const bool newPage = GetCurColumn() >= FPage->GetColumns();
    if (FKeep && newPage && FKeep->Position < row.Position) {
        // A block kept together since before the row: the new page takes
        // it along, and the row with it.
        NewPage();
        return;
    }
    // A block kept since a record of the row is part of the row. Like any
    // kept block, it is kept no longer once it has a new page.
    const bool keptInRow = FKeep && FKeep->Position >= row.Position;
    // Ended before NewColumn, which would otherwise carry the block to the new page itself while
    // the same objects are moved here by cutting and pasting.
    if (keptInRow && newPage)
        FKeep.reset();
    pages.CutObjects(row.Position);
    // The column ends where the rows before this one end.
    SetCurY(startY);
    // A page column does not take a kept block along, only a page does:
    // going to the next column ends the keep.
    NewColumn();
    const Extended moved = pages.PasteObjects(GetCurX(), GetCurY());
    if (newPage) {
        if (keptInRow)
            FAggregates->EndKeep();
        // Outline entries and anchors made since the row began pointed to the old page, so they
        // follow the row. A change of page column calls for no such shift.
        ShiftOutlineAndAnchors(row.Outline, row.Anchor, moved);
    }
    // Y ends as far below the row's new top as it was below the old one: a row from 700 to 750
    // pasted at 40 leaves Y at 90, from which CheckBandColumns works out the top again.
    SetCurY(GetCurY() + lowest - startY);
    FFreshColumn = false;
}

void TvezEngine::NotifyObjects(TvezBand* band)
{
    // Walks a copy, since an OnNotify handler might change the list of objects to be notified.
    const std::vector<TvezComponent*> list = GetNotifyList();
    for (TvezComponent* object : list)
        object->OnNotify(band);
}
