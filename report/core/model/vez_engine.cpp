// The run of a build, its passes and the page machinery of the band engine:
// page and column starts and ends, repeated headers, free space, keeping
// blocks together and the outline.
#include "report/core/model/vez_engine.h"

#include "platform/core/date_time.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/services.h"
#include "platform/core/string_list.h"
#include "platform/gui/application.h"
#include "platform/rtti/object_cast.h"
#include "platform/variant/variant_object.h"
#include "report/core/model/vez_aggregates.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_band_layout.h"
#include "report/core/model/vez_dialog_forms.h"
#include "report/core/model/vez_dialog_page.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// A layout error naming the band: the text table's text, a blank and the
// band's name.
std::string BandError(const char* key, const std::string& name)
{
    return vezResources().Get(key) + " " + name;
}

// A position in whole pixels for the outline and anchors, within the range
// of an integer whatever the template's sizes.
int WholePixels(Extended value)
{
    const Extended rounded = std::nearbyint(value);
    // NaN is caught first because clamp would pass it through, and converting NaN or a value
    // beyond the range of int is undefined. 12.6 gives 13, and 1e12 gives the largest int.
    if (std::isnan(rounded))
        return 0;
    return static_cast<int>(std::clamp<Extended>(rounded, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()));
}

// An endless page grows with what is output, so every band fits on it: its
// free space is a figure beyond any band's height (a million pixels is over
// 250 metres of paper). Scripts reading FreeSpace see this figure too.
constexpr Extended kEndlessPageFreeSpace = 1000000;

// Whether a band is a header or a group header shown again at the top of
// each new page (or each new page to the right, for a vertical one).
bool ReprintsOnNewPage(TvezBand* band)
{
    if (auto* header = ObjectCast<TvezHeader*>(band))
        return header->GetReprintOnNewPage();
    if (auto* group = ObjectCast<TvezGroupHeader*>(band))
        return group->GetReprintOnNewPage();
    return false;
}

}

TvezEngine::TvezEngine(TvezReportLink* report)
    : TvezCustomEngine(report)
    , FReport(ObjectCast<TvezReport*>(report))
    , FAggregates(std::make_unique<TvezAggregateList>(report))
{
    // While an object sits in a vertical band for the build, its parent no longer tells where it
    // came from. The aggregates ask here for the horizontal band; null means that the object was
    // not moved.
    FAggregates->OnGetMovedFrom = [this](TvezComponent* object) -> TvezBand* {
        auto it = FMovedObjects.find(object);
        return it == FMovedObjects.end() ? nullptr : it->second.From;
    };
}

TvezEngine::~TvezEngine() = default;

// --- run and passes

bool TvezEngine::Run()
{
    // FReport is null when the linked report is no TvezReport, so the error goes to the link,
    // which can exist without it. False is returned for missing pages, layout errors and cancelled
    // dialogs; exceptions pass to the caller after the clean-up.
    TvezReportLink* link = GetReport();
    if (!FReport || !GetPreviewPages()) {
        if (link)
            link->GetErrors().Add(FormatChecked(vezResources().Get("clEngineNoPages"),
                "Отчет не может быть построен: у построителя нет страниц, в которые строить", {}));
        return false;
    }
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    FMessagesHandledAt.reset();
    bool dataSetsStarted = false;
    bool finalized = false;
    // Every way out of the run goes through finish, and it takes effect once. The flag is set
    // before the work starts, so an exception thrown by finish itself leads to the catch block
    // below without repeating the stop event or the clean-up.
    auto finish = [&] {
        if (finalized)
            return;
        finalized = true;
        if (dataSetsStarted)
            FReport->DoNotifyEvent(FReport, FReport->OnStopReport);
        // The engine's own Finalize has to run even when closing the data sets fails, or the
        // engine would stay marked as running with template objects still moved.
        try {
            if (dataSetsStarted)
                FReport->GetDataSets().Finalize();
        } catch (...) {
            Finalize();
            throw;
        }
        Finalize();
    };
    try {
        // Data sets are not started yet here, so finish skips the stop event and their closing.
        if (!Initialize()) {
            finish();
            return false;
        }
        FReport->GetDataSets().Initialize();
        dataSetsStarted = true;
        FReport->DoNotifyEvent(FReport, FReport->OnStartReport);
        bool result = false;
        if (RunDialogs()) {
            // Pages are handed to the preview and the aggregates after the dialogs, so a cancelled
            // dialog leaves neither with anything from this run. AddItems needs the band links
            // that Initialize collected.
            for (int i = 0; i < FReport->GetPagesCount(); ++i)
                if (auto* page = ObjectCast<TvezReportPage*>(FReport->GetPages(i))) {
                    pages.AddSourcePage(page);
                    FAggregates->AddItems(page, FLinks);
                }
            // A single pass is the final one at once. With two passes the first serves to count
            // the pages, and the total stays 0 while it runs.
            SetFinalPass(!GetDoublePass());
            SetTotalPages(0);
            pages.BeginPass();
            RunReportPages();
            if (GetDoublePass()) {
                // The count is taken before the first pass's pages are cleared. The aggregate
                // values are cleared too, otherwise the second pass would add its records to the
                // totals of the first.
                SetTotalPages(pages.GetCount());
                pages.ClearFirstPassPages();
                FAggregates->ClearValues();
                SetFinalPass(true);
                RunReportPages();
            }
            result = true;
        }
        finish();
        return result;
    } catch (...) {
        finish();
        throw;
    }
}

// Resets what an earlier run left behind, prepares the bands of each report page and checks the
// data sets. Any entry in the error list makes it return false, including those PreparePage adds
// while linking bands.
bool TvezEngine::Initialize()
{
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    pages.Initialize();
    const TDateTime now = Now();
    SetStartDate(DateOf(now));
    SetStartTime(TimeOf(now));
    SetRunning(true);
    FKeep.reset();
    SetCurVColumn(0);
    FCollector = nullptr;
    FCrossBand = nullptr;
    FAggregates->Clear();
    FBands.clear();
    FLinks.Clear();
    // Must come before PreparePage, which lays out the bands from their template positions and
    // records those positions again for the objects it moves.
    RestoreMovedObjects();
    TStringList& errors = FReport->GetErrors();
    for (int i = 0; i < FReport->GetPagesCount(); ++i)
        if (auto* page = ObjectCast<TvezReportPage*>(FReport->GetPages(i))) {
            // The horizontal pass comes first because it moves objects into the vertical bands.
            // The vertical pass then plans those bands with the moved objects in them.
            PreparePage(page, TvezBandDirection::Horizontal);
            PreparePage(page, TvezBandDirection::Vertical);
        }
    // Report, page and band loops are nested and each steps its own data set. Were two levels to
    // share one, the inner loop would run it to the end and the outer loop would stop after its
    // first record.
    TvezDataSet* reportSource = FReport->GetDataSet();
    for (int i = 0; i < FReport->GetPagesCount(); ++i) {
        auto* page = ObjectCast<TvezReportPage*>(FReport->GetPages(i));
        if (!page)
            continue;
        if (reportSource && reportSource == page->GetDataSet()) {
            errors.Add("Cannot use the same dataset for Report.DataSet and Page.DataSet");
            break;
        }
        for (TvezBand* band : page->MasterBands) {
            auto* data = ObjectCast<TvezDataBand*>(band);
            if (!data || !data->GetDataSet())
                continue;
            if (reportSource && data->GetDataSet() == reportSource) {
                errors.Add("Cannot use the same dataset for Report.DataSet and Band.DataSet");
                break;
            }
            if (page->GetDataSet() && data->GetDataSet() == page->GetDataSet()) {
                errors.Add("Cannot use the same dataset for Page.DataSet and Band.DataSet");
                break;
            }
        }
    }
    return errors.Count() == 0;
}

void TvezEngine::Finalize()
{
    // The scope exit runs even if Finish throws, so the engine is no longer marked as running and
    // the template gets its objects back in either case.
    TScopeExit done([this] {
        SetRunning(false);
        FPage = nullptr;
        FCrossBand = nullptr;
        if (GetPreviewPages())
            GetPreviewPages()->SetPageAddMode(TvezAddPageAction::apWriteOver);
        RestoreMovedObjects();
    });
    if (GetPreviewPages())
        GetPreviewPages()->Finish();
}

bool TvezEngine::RunDialogs()
{
    // A script procedure replaces the built-in sequence of dialogs completely. Its argument starts
    // as true, so a procedure that leaves it alone lets the build go on.
    const std::string procedure = vezTrim(FReport->OnRunDialogs);
    if (!procedure.empty()) {
        std::vector<TVariant> arguments { TVariant(true) };
        FReport->DoParamEvent(procedure, arguments);
        return arguments[0].AsBoolean();
    }
    for (int i = 0; i < FReport->GetPagesCount(); ++i) {
        auto* page = ObjectCast<TvezDialogPage*>(FReport->GetPages(i));
        // A hidden dialog or one without controls has nothing to ask and is skipped as if
        // accepted.
        if (!page || !page->GetVisible() || page->GetForm().GetControlCount() == 0)
            continue;
        page->GetForm().SetBorderStyle(page->GetBorderStyle());
        TModalResult result;
        // A host that shows the dialog itself gets the page already initialized and leaves its
        // answer in the page's modal result. In both branches mrCancel alone stops the build;
        // other results go on to the next dialog.
        if (OnRunDialog) {
            page->Initialize();
            OnRunDialog(page);
            result = page->GetModalResult();
        } else {
            result = page->ShowModal();
        }
        if (result == mrCancel)
            return false;
    }
    return true;
}

void TvezEngine::RunReportPages()
{
    // Set anew for each pass, so that InitPage notes the first page again in the second one. It is
    // cleared once the first page has run.
    FFirstReportPage = true;
    auto runAll = [this] {
        for (int i = 0; i < FReport->GetPagesCount(); ++i) {
            auto* page = ObjectCast<TvezReportPage*>(FReport->GetPages(i));
            if (!page || page->IsSubReport() || !page->GetVisible())
                continue;
            RunPage(page);
            FFirstReportPage = false;
            if (FReport->GetTerminated())
                break;
        }
    };
    // With a report data set the whole sequence of pages is built once per record. An empty data
    // set therefore builds no page at all.
    if (TvezDataSet* source = FReport->GetDataSet()) {
        source->First();
        while (!source->Eof() && !FReport->GetTerminated()) {
            runAll();
            source->Next();
        }
    } else {
        runAll();
    }
}

void TvezEngine::RunPage(TvezReportPage* page)
{
    // A subreport prints its data bands into the page already being built: FPage stays as it is,
    // and no page is begun or ended for it.
    if (page->IsSubReport()) {
        RunDataBands(page->MasterBands, TvezBandDirection::Horizontal);
        return;
    }
    FPage = page;
    // StartKeep does nothing while this is set.
    FKeepSuppressed = true;
    FReport->DoNotifyEvent(page, page->OnBeforePrint);
    if (TvezDataSet* source = page->GetDataSet()) {
        source->First();
        while (!source->Eof() && !FReport->GetTerminated()) {
            RunPageOnce(page);
            source->Next();
        }
    } else {
        RunPageOnce(page);
    }
    FReport->DoNotifyEvent(page, page->OnAfterPrint);
}

void TvezEngine::RunPageOnce(TvezReportPage* page)
{
    FPage = page;
    if (!CanShow(page, FReport->GetEngineOptionsObject().GetPrintIfEmpty()))
        return;
    InitPage();
    ShowPageObjects(page);
    // One of three ways fills the page: the report's handler, the page's script procedure or the
    // automatic run over the master bands. The first one present takes over fully.
    if (FReport->OnManualBuild)
        FReport->OnManualBuild(page);
    else if (!page->OnManualBuild.empty())
        FReport->DoNotifyEvent(page, page->OnManualBuild);
    else
        RunDataBands(page->MasterBands, TvezBandDirection::Horizontal);
    // Must be set before EndPage, which then shows the report summary and applies the footer's
    // PrintOnLastPage.
    FLastPage = true;
    if (page->GetEndlessWidth() || page->GetEndlessHeight()) {
        const Extended width = page->GetEndlessWidth()
            ? page->GetLeftMargin() * vez01cm + GetPageWidth() + page->GetRightMargin() * vez01cm
            : page->GetPaperWidth() * vez01cm;
        // The page shrinks or grows to its content before EndPage places the page footer from the
        // page height. With the output ending at 500, a column footer of 20 and a page footer of
        // 30, the height is 550: the column footer starts at 500 and the page footer at 520.
        if (page->GetEndlessHeight())
            SetPageHeight(GetCurY() + FooterHeight());
        const Extended height = page->GetEndlessHeight()
            ? page->GetTopMargin() * vez01cm + GetPageHeight() + page->GetBottomMargin() * vez01cm
            : page->GetPaperHeight() * vez01cm;
        GetPreviewPages()->UpdatePageDimensions(page, width, height);
    }
    EndPage();
    FLastPage = false;
}

// Objects placed directly on the page are lent to a temporary band, so that ShowBand can output
// them like any other band's objects. Bands among the page's children are left out.
void TvezEngine::ShowPageObjects(TvezReportPage* page)
{
    std::vector<std::pair<TvezComponent*, int>> objects;
    const std::vector<TvezComponent*> children = page->GetObjects();
    for (size_t i = 0; i < children.size(); ++i)
        if (!ObjectCast<TvezBand*>(children[i]) && ObjectCast<TvezReportComponent*>(children[i]))
            objects.emplace_back(children[i], static_cast<int>(i));
    if (objects.empty())
        return;
    auto band = std::make_unique<TvezNullBand>(nullptr);
    band->SetBounds(0, GetCurY(), GetPageWidth(), GetPageHeight());
    for (auto& [object, index] : objects)
        object->SetParent(band.get());
    const Extended y = GetCurY();
    // Declared after the band, so it runs before the band is destroyed and no object is left with
    // a dangling parent. The objects return in ascending index order, the Y goes back so that the
    // bands start at the same height, and the state kept under the band's address is erased before
    // that address can be reused.
    TScopeExit restore([&] {
        for (auto& [object, index] : objects) {
            object->SetParent(page);
            object->SetIndex(index);
        }
        SetCurY(y);
        FBands.erase(band.get());
    });
    ShowBand(band.get());
}

// Called once per direction and handles the bands of that direction: plans how their objects
// shift, gives counted data bands a data set, and links the bands into masters.
void TvezEngine::PreparePage(TvezReportPage* page, TvezBandDirection direction)
{
    const bool vertical = direction == TvezBandDirection::Vertical;
    page->AlignChildren();
    std::vector<TvezBand*>& masters = vertical ? page->VerticalMasterBands : page->MasterBands;
    std::vector<TvezBand*> bands;
    std::vector<TvezBand*> verticalBands;
    for (TvezComponent* child : page->GetObjects())
        if (auto* band = ObjectCast<TvezBand*>(child))
            (band->GetVertical() ? verticalBands : bands).push_back(band);
    const std::vector<TvezBand*>& own = vertical ? verticalBands : bands;
    for (TvezBand* band : own) {
        TBandState& state = BandState(band);
        state.ShiftTree = PlanShiftTree(*band);
        state.Crossed = false;
        // A data band with a row count but no data set receives its virtual one, so the rest of
        // the engine can step through both kinds alike. This must happen before LinkBands, whose
        // predicate asks for a data set.
        if (auto* data = ObjectCast<TvezDataBand*>(band))
            if (!data->GetDataSet() && data->GetRowCount() > 0) {
                data->SetDataSet(&data->GetVirtualDataSet());
                data->GetVirtualDataSet().Initialize();
            }
    }
    if (!vertical && !verticalBands.empty())
        MoveIntoVerticalBands(bands, verticalBands);

    TvezBandLinks links = LinkBands(own, direction, [](const TvezBand* band) {
        auto* data = ObjectCast<const TvezDataBand*>(band);
        return data && data->GetDataSet();
    });
    TStringList& errors = FReport->GetErrors();
    for (const TvezLayoutError& error : links.Errors)
        errors.Add(BandError(error.Key.c_str(), error.Band->GetName()));
    masters = links.Masters;
    FLinks.Adopt(links);
}

// Objects of the horizontal bands that lie within a vertical band's
// columns go into it for the build; RestoreMovedObjects puts them back.
void TvezEngine::MoveIntoVerticalBands(const std::vector<TvezBand*>& bands,
                                       const std::vector<TvezBand*>& verticalBands)
{
    for (TvezBand* band : bands) {
        if (vezBandKind(*band) == TvezBandKind::Overlay)
            continue;
        // A copy, because SetParent changes the band's own list during the loop. It also keeps
        // each index equal to the object's original place, which is what gets recorded.
        const std::vector<TvezComponent*> objects = band->GetObjects();
        for (size_t index = 0; index < objects.size(); ++index) {
            TvezComponent* object = objects[index];
            const Extended left = object->GetLeft();
            const Extended right = left + object->GetWidth();
            for (TvezBand* v : verticalBands) {
                // Both edges must lie within the vertical band, give or take a small tolerance.
                // With the band at 100 and 50 wide, an object from 110 to 140 goes in and gets
                // Left 10; one from 110 to 160 stays. The first matching band takes the object.
                if (left >= v->GetLeft() - vezSameValueDelta
                    && right <= v->GetLeft() + v->GetWidth() + vezSameValueDelta) {
                    object->SetParent(v);
                    object->SetLeft(left - v->GetLeft());
                    FMovedObjects[object] = { band, left, static_cast<int>(index) };
                    BandState(band).Crossed = true;
                    break;
                }
            }
        }
    }
}

// --- pages and columns

void TvezEngine::InitPage()
{
    TvezReportPage* page = FPage;
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    // The list drives what AddPage prints at the top of a page, in this order. The column header
    // is missing at first because it is shown separately below and appended afterwards; entered
    // earlier, it would print twice on the first page.
    FHeaderList.clear();
    TvezBand* title = page->FindBand(TClassRef::Of<TvezReportTitle>());
    TvezBand* header = page->FindBand(TClassRef::Of<TvezPageHeader>());
    if (page->GetTitleBeforeHeader()) {
        FHeaderList.push_back({ title, 0, false });
        FHeaderList.push_back({ header, 0, false });
    } else {
        FHeaderList.push_back({ header, 0, false });
        FHeaderList.push_back({ title, 0, false });
    }
    SetPageHeight((page->GetPaperHeight() - page->GetTopMargin() - page->GetBottomMargin()) * vez01cm);
    SetPageWidth((page->GetPaperWidth() - page->GetLeftMargin() - page->GetRightMargin()) * vez01cm);
    SetCurX(0);
    FLeftOrigin = 0;
    SetCurY(0);
    SetCurColumn(1);
    FCrossBand = nullptr;
    FVertical.PagesRight = 0;
    FVertical.PagesEnded = 0;
    FFirstPage = true;
    FLastPage = false;
    if (page->GetResetPageNumbers())
        pages.ResetLogicalPageNumber();
    // Entries are emptied and not erased, which leaves the positions of the others unchanged; the
    // loops over the list skip empty ones.
    auto removeTitle = [&] {
        for (THeaderItem& item : FHeaderList)
            if (item.Band && item.Band == title)
                item.Band = nullptr;
    };
    // Continuing on the previous page starts below its last output and calls no AddPage. The page
    // header is thus not printed here, but it stays in the list for the pages that follow. The
    // column is not fresh, since earlier output stands above it.
    if (pages.GetCount() > 0 && page->GetPrintOnPreviousPage()) {
        SetCurY(pages.GetLastY());
        removeTitle();
        FFreshColumn = false;
        ShowBand(title);
    } else {
        AddPage();
    }
    if (FFirstReportPage)
        pages.SetFirstPage(pages.GetCurrentPage());
    // Taken after the title and page header but before the column header, because AddColumn starts
    // at this height and prints the column header again from the list.
    FColumnTop = GetCurY();
    TvezBand* columnHeader = page->FindBand(TClassRef::Of<TvezColumnHeader>());
    if (columnHeader) {
        ShowBand(columnHeader);
        FHeaderList.push_back({ columnHeader, FLeftOrigin, false });
    }
    removeTitle();
    if (TvezCustomOutline* outline = pages.GetOutline())
        outline->LevelRoot();
    AddPageOutline();
}

void TvezEngine::AddPage()
{
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    pages.AddPage(FPage);
    SetCurY(0);
    // An overlay not printed on top is output before anything else on the page, and Y returns to 0
    // so that it takes no room from the bands.
    if (auto* overlay = ObjectCast<TvezOverlay*>(FPage->FindBand(TClassRef::Of<TvezOverlay>())))
        if (!overlay->GetPrintOnTop()) {
            OutputFooterBand(overlay, 0);
            SetCurY(0);
        }
    FColumnTop = 0;
    const Extended savedX = GetCurX();
    // A title is content: a band that does not fit below it goes to the
    // next page, where only repeated headers stand above it.
    bool titled = false;
    // The list is walked by index and the item copied, so the loop stays valid if the list changes
    // while a band is shown.
    for (size_t i = 0; i < FHeaderList.size(); ++i) {
        THeaderItem item = FHeaderList[i];
        SetCurX(item.Left);
        TvezBand* band = item.Band;
        if (!band || band == FForcedBand)
            continue;
        // A page header switched off for the first page can still be replaced by its child band,
        // when the header allows that.
        if (FFirstPage)
            if (auto* header = ObjectCast<TvezPageHeader*>(band))
                if (!header->GetPrintOnFirstPage()) {
                    if (!header->GetPrintChildIfInvisible())
                        continue;
                    band = header->GetChild();
                    if (!band)
                        continue;
                }
        // A header entered during the current keep is part of the block that NewPage cuts and
        // pastes below. Repeating it here would print it twice.
        if (item.IsKeeping && FKeep)
            continue;
        if (FVertical.Continuation && vezBandKind(*band) == TvezBandKind::Header)
            continue;
        band->SetOverflow(true);
        const int line = GetCurLine();
        const int lineThrough = GetCurLineThrough();
        // A repeated header shows the line numbers of its own group, not those of the record that
        // caused the page break. The current numbers are put back afterwards.
        SetCurLine(BandState(band).GroupLine);
        SetCurLineThrough(band->RunningLineNo);
        FReprinting = true;
        // Emptied in the list itself, not in the copy, so that the title appears once and is not
        // repeated on later pages.
        if (vezBandKind(*band) == TvezBandKind::ReportTitle)
            FHeaderList[i].Band = nullptr;
        if (vezBandKind(*band) == TvezBandKind::PageHeader)
            FColumnTop = band->GetHeight();
        TScopeExit restore([&] {
            FReprinting = false;
            band->SetOverflow(false);
            SetCurLine(line);
            SetCurLineThrough(lineThrough);
        });
        // Comparing output positions tells whether the title really printed something; an
        // invisible title leaves the column fresh.
        const int before = pages.GetCurPosition();
        ShowBand(band);
        if (vezBandKind(*band) == TvezBandKind::ReportTitle && pages.GetCurPosition() != before)
            titled = true;
    }
    SetCurX(savedX);
    FFreshColumn = !titled;
}

void TvezEngine::EndPage()
{
    if (!FPage || !GetRunning())
        return;
    // The pages to the right come first: this page's own footers reset
    // the totals that theirs show too.
    EndPagesToTheRight();
    EndColumn();
    // Between pages the output starts again at the first column. On the last page the position is
    // left alone, as the summary still follows the content.
    if (!FLastPage) {
        SetCurX(FLeftOrigin);
        SetCurColumn(1);
    }
    // Showing the summary can itself start a new page and so come back here with FLastPage still
    // set. The flag keeps the summary from being shown a second time.
    if (FLastPage && !FShowingSummary) {
        FShowingSummary = true;
        TScopeExit done([this] { FShowingSummary = false; });
        ShowBand(FPage->FindBand(TClassRef::Of<TvezReportSummary>()));
        // The summary may have added pages to the right after the first call; those already ended
        // are skipped.
        EndPagesToTheRight();
    }
    OutputPageFooter(TTotals::Reset);
    OutputTopOverlay(TTotals::Reset);
    FFirstPage = false;
    // From page 3 with two pages to the right the current page becomes 5, and the counters start
    // from zero for the next page.
    if (FVertical.PagesRight > 0) {
        // The next page comes after the pages to the right.
        GetPreviewPages()->SetCurrentPage(GetPreviewPages()->GetCurrentPage() + FVertical.PagesRight);
        FVertical.PagesRight = 0;
        FVertical.PagesEnded = 0;
    }
}

void TvezEngine::EndPagesToTheRight()
{
    if (FVertical.PagesEnded >= FVertical.PagesRight)
        return;
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    const int page = pages.GetCurrentPage();
    const Extended x = GetCurX();
    const Extended y = GetCurY();
    TScopeExit back([&] {
        pages.SetCurrentPage(page);
        SetCurX(x);
        SetCurY(y);
    });
    // Starts behind the pages already ended: with 3 to the right and 1 ended, it closes the second
    // and third. Each begins from the same X and Y, and totals are kept because this page's own
    // footers still need them.
    for (int i = FVertical.PagesEnded + 1; i <= FVertical.PagesRight; ++i) {
        pages.SetCurrentPage(page + i);
        SetCurX(x);
        SetCurY(y);
        if (TvezBand* footer = FPage->FindBand(TClassRef::Of<TvezColumnFooter>()))
            OutputFooterBand(footer, GetCurX() - FLeftOrigin, TTotals::Keep);
        OutputPageFooter(TTotals::Keep);
        OutputTopOverlay(TTotals::Keep);
    }
    FVertical.PagesEnded = FVertical.PagesRight;
}

void TvezEngine::OutputPageFooter(TTotals totals)
{
    auto* footer = ObjectCast<TvezPageFooter*>(FPage->FindBand(TClassRef::Of<TvezPageFooter>()));
    if (!footer)
        return;
    // The footer is placed by its height before stretching, so growth from Stretch extends it
    // downward from this position.
    SetCurY(GetPageHeight() - footer->GetHeight());
    Stretch(footer);
    bool output = false;
    {
        TScopeExit unstretch([&] { UnStretch(footer); });
        if (footer->GetVisible()) {
            footer->SetLeft(0);
            footer->SetTop(GetCurY());
            // A footer suppressed on the first or last page does not count as output, so its
            // totals carry over to the next one. An invisible footer does reset them.
            const bool suppressed
                = (FFirstPage && !footer->GetPrintOnFirstPage()) || (FLastPage && !footer->GetPrintOnLastPage());
            if (!suppressed) {
                if (!GetPreviewPages()->BandExists(footer))
                    OutputBand(footer);
                SetCurY(GetCurY() + footer->GetHeight());
                output = true;
            }
        } else {
            output = true;
        }
    }
    if (output && totals == TTotals::Reset)
        FAggregates->Reset(footer);
}

void TvezEngine::OutputTopOverlay(TTotals totals)
{
    auto* overlay = ObjectCast<TvezOverlay*>(FPage->FindBand(TClassRef::Of<TvezOverlay>()));
    if (!overlay || !overlay->GetPrintOnTop())
        return;
    const Extended y = GetCurY();
    SetCurY(0);
    OutputFooterBand(overlay, 0, totals);
    SetCurY(y);
}

// An overlay or a column footer: stretched, placed at x and the current Y,
// output and un-stretched.
void TvezEngine::OutputFooterBand(TvezBand* band, Extended x, TTotals totals)
{
    // Values are stretched and output first and the totals reset last, so the band prints the sums
    // it is about to clear.
    Stretch(band);
    {
        TScopeExit unstretch([&] { UnStretch(band); });
        if (band->GetVisible()) {
            band->SetLeft(x);
            band->SetTop(GetCurY());
            // A band that already exists on a continuation page is not output again, yet Y moves
            // on by its height as if it had been.
            if (!(FVertical.Continuation && GetPreviewPages()->BandExists(band)))
                OutputBand(band);
            SetCurY(GetCurY() + band->GetHeight());
        }
    }
    if (totals == TTotals::Reset)
        FAggregates->Reset(band);
}

void TvezEngine::EndColumn()
{
    if (TvezBand* footer = FPage->FindBand(TClassRef::Of<TvezColumnFooter>()))
        OutputFooterBand(footer, GetCurX() - FLeftOrigin);
}

void TvezEngine::NewPage()
{
    // Outside a build (a script calling in) there is no page to end.
    if (!FPage || !GetRunning())
        return;
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    // A copy: the headers repeated on the new page may end the keep.
    const std::optional<TKeptBlock> kept = FKeep;
    // The kept block is cut before EndPage, so the old page is closed without it and the block can
    // be pasted under the new page's headers.
    if (kept) {
        pages.CutObjects(kept->Position);
        // The column the block leaves ends where the block began; what the
        // page's other columns hold is no measure of it.
        SetCurY(kept->Top);
    }
    EndPage();
    AddPage();
    if (kept) {
        // The aggregates' keep ends after EndPage, whose footers have by then printed and reset
        // the totals of the old page.
        FAggregates->EndKeep();
        // Pasting reports how far the block moved; outline entries and anchors made since the keep
        // began are shifted by the same distance.
        const Extended moved = pages.PasteObjects(0, GetCurY());
        ShiftOutlineAndAnchors(kept->Outline, kept->Anchor, moved);
        SetCurY(pages.GetLastY());
        // What was pasted belongs to this page now.
        FFreshColumn = false;
    }
    // Cleared after AddPage, which relies on FKeep to leave out headers that belong to the block.
    FKeep.reset();
    AddPageOutline();
}

void TvezEngine::ShiftOutlineAndAnchors(const TvezOutlinePosition& outline, int anchor, Extended moved)
{
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    // Every entry moves as far as the output it points at, whichever of
    // the block's bands it was made for.
    if (TvezCustomOutline* entries = pages.GetOutline())
        entries->ShiftItems(outline, WholePixels(moved));
    pages.ShiftAnchors(anchor, WholePixels(moved));
}

void TvezEngine::NewColumn()
{
    if (!FPage || !GetRunning())
        return;
    // Columns count from 1, so at the last one, or on a page without further columns, the break
    // becomes a page break and NewPage handles the keep.
    if (GetCurColumn() >= FPage->GetColumns()) {
        NewPage();
        return;
    }
    if (FKeep) {
        // Only a page takes a kept block along: at a page column the block
        // is split like any other output, its records counting in the
        // column they are in. It is kept no longer, so that a page break
        // never cuts what earlier columns hold; the part that goes on
        // begins at the top of a column and would fit nowhere better.
        FKeep.reset();
        FAggregates->EndKeep();
    }
    EndColumn();
    AddColumn();
}

// Columns are numbered from 1 and listed positions are in millimetres. With three columns 60 mm
// wide and the list 0, 70, column 2 starts at 70 mm and column 3, missing from the list, at 2 * 60
// = 120 mm.
Extended TvezEngine::ColumnOffset(int column) const
{
    TStringList& positions = FPage->GetColumnPositions();
    const int index = column - 1;
    if (index >= 0 && index < positions.Count())
        return vezStrToFloat(positions.Get(index)) * vez01cm;
    // A list shorter than the columns leaves the rest evenly spaced.
    return index * FPage->GetColumnWidth() * vez01cm;
}

void TvezEngine::AddColumn()
{
    SetCurColumn(GetCurColumn() + 1);
    const Extended offset = ColumnOffset(GetCurColumn());
    SetCurY(FColumnTop);
    // Page headers span the page and are not repeated per column. The other listed bands are
    // shifted by the column's offset from the place they were entered with.
    for (const THeaderItem& item : FHeaderList) {
        if (!item.Band || vezBandKind(*item.Band) == TvezBandKind::PageHeader)
            continue;
        SetCurX(item.Left + offset);
        TvezBand* band = item.Band;
        bool previousShows = true;
        while (band && previousShows) {
            band->SetOverflow(true);
            Stretch(band);
            {
                TScopeExit restore([&] {
                    UnStretch(band);
                    band->SetOverflow(false);
                });
                if (band->GetVisible()) {
                    band->SetLeft(GetCurX());
                    band->SetTop(GetCurY());
                    OutputBand(band);
                    SetCurY(GetCurY() + band->GetHeight());
                }
            }
            // The chain of children goes on below an invisible band just when that band allows its
            // child to print; otherwise the rest of the chain is dropped.
            previousShows = band->GetVisible() || band->GetPrintChildIfInvisible();
            band = band->GetChild();
        }
    }
    SetCurX(FLeftOrigin + offset);
    FFreshColumn = true;
}

// With a page height of 1000, footers of 50 and Y at 700, 250 remains. The result can be negative
// once output has run into the footers' room.
Extended TvezEngine::FreeSpace()
{
    if (FPage && FPage->GetEndlessHeight())
        return kEndlessPageFreeSpace;
    return GetPageHeight() - FooterHeight() - GetCurY();
}

// Counts the column and page footers by their present heights, even when invisible. Children are
// left out here, while HeaderHeight adds them.
Extended TvezEngine::FooterHeight()
{
    if (!FPage)
        return 0;
    Extended height = 0;
    if (TvezBand* band = FPage->FindBand(TClassRef::Of<TvezColumnFooter>()))
        height += band->GetHeight();
    if (TvezBand* band = FPage->FindBand(TClassRef::Of<TvezPageFooter>()))
        height += band->GetHeight();
    return height;
}

Extended TvezEngine::HeaderHeight()
{
    if (!FPage)
        return 0;
    Extended height = 0;
    for (TvezBand* band : { FPage->FindBand(TClassRef::Of<TvezColumnHeader>()),
                            FPage->FindBand(TClassRef::Of<TvezPageHeader>()) }) {
        // A chain of children is never a loop (SetChild refuses one).
        for (TvezBand* b = band; b; b = b->GetChild())
            height += b->GetHeight();
    }
    return height;
}

void TvezEngine::ShowBand(const TClassRef& bandClass)
{
    if (FPage)
        ShowBand(FPage->FindBand(bandClass));
}

TVariant TvezEngine::GetAggregateValue(const std::string& name, const std::string& expression, TvezBand* band,
                                       int flags)
{
    return FAggregates->GetValue(FAggregateBand, GetCurVColumn(), name, expression, band,
                                TvezAggregateFlags::FromBits(flags));
}

// Called before a run is prepared and again when it ends; the list is emptied, so a repeated call
// does nothing.
void TvezEngine::RestoreMovedObjects()
{
    struct TPlace {
        TvezBand* Band;
        int Index;
        Extended Left;
        TvezComponent* Object;
    };
    std::vector<TPlace> places;
    for (auto& [object, moved] : FMovedObjects)
        places.push_back({ moved.From, moved.Index, moved.Left, object });
    // Objects return to a band in ascending index order. If B and C were taken from A, B, C, D,
    // putting C back at 2 first gives A, D, C and ends as A, B, D, C. std::less is used because
    // plain < on unrelated pointers has no guaranteed order.
    std::sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) {
        return a.Band != b.Band ? std::less<TvezBand*>()(a.Band, b.Band) : a.Index < b.Index;
    });
    for (const TPlace& place : places) {
        // The parent comes first, since index and left are both relative to the band the object
        // belongs to.
        place.Object->SetParent(place.Band);
        place.Object->SetIndex(place.Index);
        place.Object->SetLeft(place.Left);
    }
    FMovedObjects.clear();
}

void TvezEngine::AddAnchor(const std::string& text)
{
    if (GetPreviewPages())
        GetPreviewPages()->AddAnchor(text);
}

int TvezEngine::GetAnchorPage(const std::string& text)
{
    return GetPreviewPages() ? GetPreviewPages()->GetAnchorPage(text) : 0;
}

// --- header lists, keeps and outline

void TvezEngine::AddToHeaderList(TvezBand* band)
{
    // Records whether a keep was on when the header was entered; AddPage uses that to avoid
    // repeating a header that moves along with the kept block.
    if (ReprintsOnNewPage(band))
        FHeaderList.push_back({ band, FLeftOrigin, FKeep.has_value() });
}

void TvezEngine::RemoveFromHeaderList(TvezBand* band)
{
    // Emptied title entries hold a null band, so a null argument would otherwise match and erase
    // one of them.
    if (!band)
        return;
    auto it = std::find_if(FHeaderList.begin(), FHeaderList.end(),
                           [band](const THeaderItem& item) { return item.Band == band; });
    if (it != FHeaderList.end())
        FHeaderList.erase(it);
}

void TvezEngine::AddToVHeaderList(TvezBand* band)
{
    if (ReprintsOnNewPage(band))
        FVertical.Headers.push_back(band);
}

void TvezEngine::RemoveFromVHeaderList(TvezBand* band)
{
    auto it = std::find(FVertical.Headers.begin(), FVertical.Headers.end(), band);
    if (band && it != FVertical.Headers.end())
        FVertical.Headers.erase(it);
}

Extended TvezEngine::ColumnBottom() const
{
    // Within a row of a data band in columns, the current Y is the row's
    // top while records of the row stand beside it.
    Extended bottom = GetCurY();
    for (auto& [band, state] : FBands) {
        if (!state.InRows)
            continue;
        if (auto* data = ObjectCast<const TvezDataBand*>(band); data && data->GetCurColumn() > 1)
            bottom = std::max(bottom, data->GetColumnMaxY());
    }
    return bottom;
}

void TvezEngine::StartKeep(TvezBand* band) { StartKeep(band, BlockFromHere(), TvezKeepFrom::Now); }

// Notes where output, outline and anchors stand now. It has to be taken before the block's first
// band is output, because NewPage moves whatever came after these marks.
TvezEngine::TKeptBlock TvezEngine::BlockFromHere()
{
    TvezCustomPreviewPages& pages = *GetPreviewPages();
    TKeptBlock block;
    block.Position = pages.GetCurPosition();
    block.Top = ColumnBottom();
    if (TvezCustomOutline* outline = pages.GetOutline())
        block.Outline = outline->GetCurPosition();
    block.Anchor = pages.GetAnchorCurPosition();
    return block;
}

void TvezEngine::StartKeep(TvezBand* band, const TKeptBlock& block, TvezKeepFrom from)
{
    // One block is kept at a time. A keep asked for inside another is ignored, and the outer block
    // continues to cover both.
    if (FKeep || FKeepSuppressed)
        return;
    FKeep = block;
    FKeep->Band = band;
    FAggregates->StartKeep(from);
}

void TvezEngine::EndKeep(TvezBand* band)
{
    // Only the band that started the keep can end it, so an inner band whose StartKeep was ignored
    // does not cut the outer block short.
    if (!FKeep || FKeep->Band != band)
        return;
    FKeep.reset();
    FAggregates->EndKeep();
}

void TvezEngine::AddBandOutline(TvezBand* band, std::optional<Extended> top)
{
    TvezCustomOutline* outline = GetPreviewPages()->GetOutline();
    if (!outline || band->GetOutlineText().empty() || !band->GetVisible())
        return;
    FReport->SetCurObject(band->GetName());
    const std::string text = VarToStr(FReport->Calc(band->GetOutlineText()));
    // Without a given top the band is taken as just output and its start is reckoned back from Y:
    // at 300 with a printed height of 80 the entry points to 220. A stretched band uses its
    // printed height, as its template height may differ.
    if (!top)
        top = GetCurY() - (band->GetStretched() ? band->PrintedHeight : band->GetHeight());
    outline->AddItem(text, WholePixels(*top));
}

void TvezEngine::AddPageOutline()
{
    TvezCustomOutline* outline = GetPreviewPages()->GetOutline();
    if (!outline || !FPage || FPage->GetOutlineText().empty())
        return;
    // Page entries are placed at the root level, so that they do not nest under the bands of the
    // page before.
    outline->LevelRoot();
    FReport->SetCurObject(FPage->GetName());
    outline->AddItem(VarToStr(FReport->Calc(FPage->GetOutlineText())), 0);
}

void TvezEngine::OutlineUp(TvezBand* band)
{
    TvezCustomOutline* outline = GetPreviewPages()->GetOutline();
    if (outline && !band->GetOutlineText().empty())
        outline->LevelUp();
}
