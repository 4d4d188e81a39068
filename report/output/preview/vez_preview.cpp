/*
 * Shows the prepared pages of a report in a main view, beside an outline tree or a strip of
 * thumbnails, and runs the commands on them. The page number, zoom and lock are held here and
 * passed on to the workspaces; UpdatePages works out the zoom, rebuilds the page lists and keeps
 * the reader's place, and does nothing while the preview is locked. A build drives the view
 * through InternalOnProgressStart, InternalOnProgress and InternalOnProgressStop, in that order,
 * while a refresh goes through the same calls but leaves the view state alone. Longer commands
 * mark the preview busy and undo that in a scope exit, so an exception cannot leave it busy.
 */
#include "report/output/preview/vez_preview.h"

#include "platform/core/file_io.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/services.h"
#include "platform/core/stream.h"
#include "platform/gui/desktop.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/input_control.h"
#include "platform/gui/make_control.h"
#include "platform/gui/menus.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/tree_view.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_paced_progress.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/preview/vez_preview_workspace.h"

#include <algorithm>
#include <cmath>

namespace {

// The outline a prepared-pages file brings is nested no deeper than this.
constexpr int MaxOutlineDepth = 256;
// Times of the first page of a build (milliseconds) that choose how often
// the page numbers follow it.
constexpr int64_t FastPageMs = 4;
constexpr int64_t SlowPageMs = 9;
constexpr int FastInterval = 50;
constexpr int SlowInterval = 5;
// The message panel and its parts.
constexpr int MessageWidth = 260;
constexpr int MessageHeight = 75;
constexpr int SplitterWidth = 4;
constexpr int DefaultSize = 100;

// The hook is made on first use, so it can be set from start-up code whatever the order in which
// files initialise. Until then it is empty, and Find takes that as a cancelled dialog.
TvezFindDialog& FindDialog()
{
    static TvezFindDialog dialog;
    return dialog;
}

TvezPageSettingsDialog& PageSettingsDialog()
{
    static TvezPageSettingsDialog dialog;
    return dialog;
}

// Replaces the extension or adds one. A dot counts only behind the last slash, so one in a folder
// name is left alone: "/a.b/report" becomes "/a.b/report.vp3", while "/a/report.old" becomes
// "/a/report.vp3".
std::string WithExtension(const std::string& name, const std::string& extension)
{
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot) + extension;
    return name + extension;
}

void CannotOpen(const std::string& fileName, const std::string& why)
{
    vezErrorMsg(FormatChecked(
        vezText("clCannotOpenPrepared"), "Не удалось открыть построенный отчет \"%s\": %s", { fileName, why }));
}

}

void vezSetFindDialog(TvezFindDialog dialog) { FindDialog() = std::move(dialog); }

void vezSetPageSettingsDialog(TvezPageSettingsDialog dialog) { PageSettingsDialog() = std::move(dialog); }

// The bar between the outline (or the thumbnails) and the pages: dragging
// it makes the panel on its left wider or narrower.
class TvezPreviewSplitter final : public TCustomInputControl {
public:
    explicit TvezPreviewSplitter(TComponent* AOwner)
        : TCustomInputControl(AOwner)
    {
        SetCursor(crSizeWE);
        SetWidth(SplitterWidth);
    }

    std::function<void(int delta)> OnMoved;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TCustomInputControl::MouseDown(button, shift, x, y);
        FPressed = button == mbLeft;
        FStartX = x;
    }
    void MouseMove(TShiftState shift, int x, int y) override
    {
        TCustomInputControl::MouseMove(shift, x, y);
        // The splitter moves along with the panel it resizes, and x is counted from its own left
        // edge. So FStartX stays at the point of the press: once the panel has followed a drag of
        // 5, the pointer is over that point again and the distance is back to 0.
        if (FPressed && x != FStartX && OnMoved)
            OnMoved(x - FStartX);
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TCustomInputControl::MouseUp(button, shift, x, y);
        FPressed = false;
    }

protected:
    void Paint() override
    {
        GetCanvas().GetBrush().SetStyle(bsSolid);
        GetCanvas().GetBrush().SetColor(clBtnFace);
        GetCanvas().FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    }

private:
    bool FPressed { false };
    int FStartX { 0 };
};

TvezPreview::TvezPreview(TComponent* AOwner)
    : TvezCustomPreview(AOwner)
{
    FOutlinePopup = new TPopupMenu(this);
    FOutlinePopup->SetName("OutlinePopup");
    FOutlinePopup->SetImages(vezResources().GetPreviewButtonImages());
    auto addItem = [this](const char* name, const char* text, int image, std::function<void()> action) {
        auto* item = new TMenuItem(this);
        item->SetName(name);
        item->SetCaption(vezText(text));
        item->SetImageIndex(image);
        // The action is copied into the handler, because addItem's parameters are gone by the time
        // the item is clicked.
        item->OnClick = [action](TObject*) { action(); };
        FOutlinePopup->GetItems()->Add(item);
    };
    addItem("CollapseAllMI", "601", 13, [this] { FOutline->FullCollapse(); });
    addItem("ExpandAllMI", "600", 14, [this] {
        FOutline->FullExpand();
        // Expanding can leave the tree scrolled away from its start, so the first node is brought
        // back to the top.
        if (FOutline->GetCount() > 0)
            FOutline->SetTopItem(FOutline->GetItem(0));
    });

    FOutline = MakeControl<TTreeView>(this, this, "OutlineTV");
    FOutline->SetAlign(alLeft);
    FOutline->SetHideSelection(false);
    FOutline->SetVisible(false);
    FOutline->OnClick = [this](TObject*) { OutlineClick(); };
    FOutline->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        OutlineMouseUp(button, x, y);
    };

    FThumbnail = new TvezPreviewWorkspace(this, this);
    FThumbnail->SetName("ThumbnailWorkspace");
    FThumbnail->SetParent(this);
    FThumbnail->SetAlign(alLeft);
    FThumbnail->SetVisible(false);
    FThumbnail->SetZoom(ThumbnailZoom);
    FThumbnail->SetIsThumbnail(true);

    FSplitter = new TvezPreviewSplitter(this);
    FSplitter->SetName("Splitter");
    FSplitter->SetParent(this);
    FSplitter->SetVisible(false);
    FSplitter->SetAlign(alLeft);
    FSplitter->OnMoved = [this](int delta) { SetOutlineWidth(GetOutlineWidth() + delta); };

    FWorkspace = new TvezPreviewWorkspace(this, this);
    FWorkspace->SetName("Workspace");
    FWorkspace->SetParent(this);
    FWorkspace->SetAlign(alClient);

    FMessagePanel = MakeControl<TPanel>(this, this, "MessagePanel", 0, 0, MessageWidth, MessageHeight);
    FMessagePanel->SetVisible(false);
    FMessageLabel = MakeControl<TLabel>(this, FMessagePanel, "MessageLabel", 4, 20, 255, 20);
    FMessageLabel->SetAutoSize(false);
    FMessageLabel->SetAlignment(taCenter);
    FCancelB = MakeControl<TButton>(this, FMessagePanel, "CancelB", 92, 44, 75, 25);
    FCancelB->SetCaption(vezText("clCancel"));
    FCancelB->SetVisible(false);
    FCancelB->OnClick = [this](TObject*) { Cancel(); };

    // No report is known yet, so the width comes from a default set of options; Init replaces it
    // with the report's own.
    SetOutlineWidth(TvezPreviewOptions().GetOutlineWidth());
    SetBounds(0, 0, DefaultSize, DefaultSize);
}

TvezPreview::~TvezPreview()
{
    // The report keeps no pointer to a preview that is gone.
    if (TvezReport* report = GetReportObject())
        if (report->GetPreview() == this)
            report->SetPreview(nullptr);
}

TvezReport* TvezPreview::GetReportObject() const { return dynamic_cast<TvezReport*>(GetReport()); }

// The buttons double as permissions: KeyDown takes a shortcut only when its button is in this set.
// Without a report the default set holds.
TvezPreviewButtons TvezPreview::Buttons() const
{
    const TvezReport* report = GetReportObject();
    return report ? report->GetPreviewOptions().GetButtons() : vezDefaultPreviewButtons;
}

// Pages are laid out during a build only in the pass whose pages stay. With no report to ask, the
// pass counts as final.
bool TvezPreview::FinalPass() const
{
    const TvezReport* report = GetReportObject();
    return !report || report->GetEngine().GetFinalPass();
}

// A plain flag, not a counter: the first call with false ends the busy state, so a busy command
// must not run another one that sets it. The event fires on each call, even when the value stays
// the same.
void TvezPreview::SetBusy(bool value)
{
    FBusy = value;
    if (OnBusyChange)
        OnBusyChange(this);
}

// FRunning stands for a build that is under way, FBusy for a command; either one keeps the next
// command from touching the pages. A true result also means that GetPreviewPages is not null,
// which the commands rely on.
bool TvezPreview::CanRunCommand() const { return !FRunning && !FBusy && GetPreviewPages(); }

bool TvezPreview::ConfirmStoppedReport() const
{
    if (!FStoppedEarly)
        return true;
    // The second button, No, is the default, so pressing Enter without reading does not go on with
    // an incomplete report.
    return vezConfirmMsg(vezText("clIncompleteGoOn"), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

int TvezPreview::GetPageCount() const { return GetPreviewPages() ? GetPreviewPages()->GetCount() : 0; }

void TvezPreview::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, GetWidth(), GetHeight()));
}

void TvezPreview::SizeChanged()
{
    TvezCustomPreview::SizeChanged();
    // A size change that comes while the constructor is still at work finds no message panel. The
    // panel is made after both workspaces, so once it is there UpdatePages can use them.
    if (!FMessagePanel)
        return;
    // Centred across and a third of the way down: in a preview of 1000 by 600 the panel stands at
    // 370, 200. ShowMessage uses the same place.
    FMessagePanel->SetBounds((GetWidth() - MessageWidth) / 2, GetHeight() / 3, MessageWidth, MessageHeight);
    if (GetPreviewPages())
        UpdatePages();
}

void TvezPreview::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    FWorkspace->SetBorderStyle(value);
}

// --- what the report calls

void TvezPreview::Init()
{
    FWorkspace->SetPreviewPages(GetPreviewPages());
    FThumbnail->SetPreviewPages(GetPreviewPages());
    FindTextClear();
    FFindActive = false;
    if (const TvezReport* report = GetReportObject()) {
        const TvezPreviewOptions& options = report->GetPreviewOptions();
        SetOutlineWidth(options.GetOutlineWidth());
        // The order decides when both are asked for: showing the thumbnails hides the outline, so
        // the thumbnails win.
        SetOutlineVisible(options.GetOutlineVisible());
        SetThumbnailVisible(options.GetThumbnailVisible());
    }
    UpdatePages();
    UpdateOutline();
    First();
}

// While FLocked is set UpdatePages returns at once, so no layout is made from pages that are just
// being changed. Locks do not nest: one Unlock ends any number of them.
void TvezPreview::Lock()
{
    FLocked = true;
    FWorkspace->SetLocked(true);
    FThumbnail->SetLocked(true);
}

// Also the common way to finish a command: Print and ExportWith call it without a Lock before, for
// the hidden message and the fresh layout. FLocked has to be cleared before UpdatePages, which
// would otherwise do nothing.
void TvezPreview::Unlock()
{
    HideMessage();
    FLocked = false;
    FWorkspace->SetLocked(false);
    FThumbnail->SetLocked(false);
    UpdatePages();
    FWorkspace->Invalidate();
    FThumbnail->Invalidate();
}

void TvezPreview::RefreshReport()
{
    TvezReport* report = GetReportObject();
    if (!report || FBusy || FRunning || report->GetPreparing())
        return;
    FWorkspace->SaveScrollPositions();
    const int pageNo = FPageNo;
    Lock();
    // With this set the three progress methods only report the page number, so the build does not
    // reset the page, the scroll position or the search.
    FRefreshing = true;
    {
        TScopeExit done([this] { FRefreshing = false; });
        report->PrepareReport(true);
    }
    FStoppedEarly = report->GetTerminated();
    Unlock();
    // The new build may be shorter. Page 9 stays page 9 when 12 pages come out, but with 7 the
    // view returns to page 1.
    if (pageNo > GetPageCount())
        FPageNo = 1;
    else
        FPageNo = pageNo;
    // Unlock has laid the pages out with the page number as it stood, perhaps past the new end;
    // this pass uses the settled number and fits the zoom to that page.
    UpdatePages();
    UpdateOutline();
    // The offsets are put back after the last layout, because UpdatePages scrolls the view itself.
    FWorkspace->RestoreScrollPositions();
    FWorkspace->Invalidate();
}

// Takes any number: it is held between 1 and the page count, so Next on page 12 of 12 asks for 13
// and stays on 12. The number is 0 exactly when there are no pages.
void TvezPreview::SetPageNo(int pageNo)
{
    const int count = GetPageCount();
    pageNo = count == 0 ? 0 : std::clamp(pageNo, 1, count);
    const bool changed = pageNo != FPageNo;
    FPageNo = pageNo;
    FWorkspace->SetPageNo(pageNo);
    FThumbnail->SetPageNo(pageNo);
    if (changed) {
        FWorkspace->DrawPages(true);
        FThumbnail->DrawPages(true);
    }
    // Done even when the number is the same, so that First on page 1 still returns to that page
    // after scrolling.
    FWorkspace->SetToPageNo(pageNo);
    FThumbnail->SetToPageNo(pageNo);
    UpdatePageNumbers();
}

void TvezPreview::SetPosition(int pageNo, int top)
{
    SetPageNo(pageNo);
    // FPageNo, not the argument, is passed on: SetPageNo may have pulled the number back into
    // range, as for an outline entry that points past the last page.
    FWorkspace->SetPosition(FPageNo, top);
}

void TvezPreview::HideMessage()
{
    FMessagePanel->SetVisible(false);
    FCancelB->SetVisible(false);
}

void TvezPreview::ShowMessage(const std::string& text)
{
    FMessagePanel->SetBounds((GetWidth() - MessageWidth) / 2, GetHeight() / 3, MessageWidth, MessageHeight);
    FMessageLabel->SetCaption(text);
    FMessagePanel->SetVisible(true);
    // Painted at once and not just marked for painting, since the work that follows keeps the
    // message loop from getting to it.
    FMessagePanel->Repaint();
}

// Only asks the report to stop. The build ends in its own time, and InternalOnProgressStop then
// reads the same flag into FStoppedEarly.
void TvezPreview::Cancel()
{
    if (FRunning)
        if (TvezReport* report = GetReportObject())
            report->SetTerminated(true);
}

void TvezPreview::ResetViewState()
{
    FWorkspace->ClearPageList();
    FThumbnail->ClearPageList();
    FWorkspace->ClearFindCache();
    FThumbnail->ClearFindCache();
    FWorkspace->SetHorzRange(0);
    FWorkspace->SetVertRange(0);
    FindTextClear();
    FFindActive = false;
    // Set directly and not through SetPageNo, which would turn 0 into 1 when an appended build
    // still has its earlier pages.
    FPageNo = 0;
    FWorkspace->SetPageNo(0);
    FThumbnail->SetPageNo(0);
}

void TvezPreview::InternalOnProgressStart(TvezReportLink*, TvezProgressType, int)
{
    if (FRefreshing) {
        UpdatePageNumbers();
        return;
    }
    // The report clears its pages itself when asked to; an appended build
    // keeps the earlier ones, so only the view starts over.
    ResetViewState();
    if (TvezReport* report = GetReportObject())
        report->GetDrillState().Clear();
    FRunning = true;
    FStoppedEarly = false;
    FProgressInterval = DefaultProgressInterval;
    FProgressTickTaken = false;
    if (OnRunningChange)
        OnRunningChange(this);
}

// Shows the first pages of a build as they arrive, without rebuilding the whole list each time.
// The index counts from 0; one at or beyond EarlyPages, or already listed, adds nothing.
// Thumbnails are left out, as they are filled when the build has ended.
void TvezPreview::AddEarlyPage(int index)
{
    TvezCustomPreviewPages* pages = GetPreviewPages();
    const TvezPageList& list = FWorkspace->GetPageList();
    if (!pages || index >= EarlyPages || list.Count() > index)
        return;
    // An appended build starts behind the earlier pages: those come first.
    while (list.Count() <= index && list.Count() < pages->GetCount()) {
        // The next missing page is the one whose index equals the list's count: with 2 pages
        // listed and index 4 asked for, pages 2, 3 and 4 are added, as far as they exist.
        const TPoint size = pages->GetPageSize(list.Count());
        FWorkspace->AddPage(size.X, size.Y);
    }
    LayOutMain();
}

void TvezPreview::LayOutMain()
{
    FWorkspace->CalcPageBounds(FWorkspace->GetWidth());
    FWorkspace->UpdateScrollBars();
    FWorkspace->Invalidate();
}

// Here progress serves as a page index from 0. The first two pages get the full treatment so that
// the user soon has something to read; later ones only refresh the page number and the scroll bars
// now and then, which keeps the display from slowing the build.
void TvezPreview::InternalOnProgress(TvezReportLink*, TvezProgressType, int progress)
{
    if (FRefreshing) {
        UpdatePageNumbers();
        return;
    }
    const bool finalPass = FinalPass();
    if (finalPass)
        AddEarlyPage(progress);
    if (progress == 0) {
        SetPageNo(1);
        if (finalPass)
            UpdatePages();
        // The clock is read after the first page has been laid out, so that work is not counted in
        // the time of the next page.
        FProgressTick = MonotonicMilliseconds();
        FProgressTickTaken = true;
    } else if (progress == 1) {
        // Without a start time from this build there is nothing to measure, and the default
        // interval stays.
        if (FProgressTickTaken) {
            const int64_t took = MonotonicMilliseconds() - FProgressTick;
            // The faster the pages come, the rarer the updates: 3 ms gives one every 50 pages, 12
            // ms one every 5. From 5 up to and including 9 ms the default holds.
            FProgressInterval = took <= FastPageMs ? FastInterval : took > SlowPageMs ? SlowInterval
                                                                                      : DefaultProgressInterval;
        }
        SetPageNo(1);
        if (finalPass)
            UpdatePages();
    } else if (progress % FProgressInterval == 0) {
        UpdatePageNumbers();
        if (finalPass)
            FWorkspace->UpdateScrollBars();
    }
}

void TvezPreview::InternalOnProgressStop(TvezReportLink*, TvezProgressType, int)
{
    if (FRefreshing) {
        UpdatePageNumbers();
        return;
    }
    // Cleared before UpdatePages below, because RebuildPageLists fills the thumbnails only when no
    // build is running.
    FRunning = false;
    // The pages built until the user stopped the build stay; that they are
    // not the whole report is said, and asked about before they are used.
    const TvezReport* report = GetReportObject();
    FStoppedEarly = report && report->GetTerminated();
    // The number is still 0 if neither of the first two progress steps came, since those are what
    // call SetPageNo during a build.
    if (FPageNo == 0 && GetPageCount() > 0)
        FPageNo = 1;
    UpdatePages();
    UpdatePageNumbers();
    UpdateOutline();
    if (OnRunningChange)
        OnRunningChange(this);
}

// --- navigation and zoom

void TvezPreview::First() { SetPageNo(1); }

void TvezPreview::Next() { SetPageNo(FPageNo + 1); }

void TvezPreview::Prior() { SetPageNo(FPageNo - 1); }

void TvezPreview::Last() { SetPageNo(GetPageCount()); }

void TvezPreview::UpdatePageNumbers()
{
    if (OnPageChanged)
        OnPageChanged(this, FPageNo);
}

void TvezPreview::SetZoom(Extended zoom)
{
    // A NaN has to be caught here: its comparisons are all false, so clamp would let it through
    // into the layout.
    if (std::isnan(zoom))
        return;
    FZoom = std::clamp(zoom, MinZoom, MaxZoom);
    // Leaves the fitting modes; otherwise the next UpdatePages, on a resize for instance, would
    // overwrite the zoom just chosen.
    FZoomMode = TvezZoomMode::zmDefault;
    UpdatePages();
}

// The mode is kept, not just applied once, so the fit is worked out again at each layout.
void TvezPreview::SetZoomMode(TvezZoomMode mode)
{
    FZoomMode = mode;
    UpdatePages();
}

void TvezPreview::MouseWheelScroll(int delta, bool horizontal, bool zoom)
{
    // Just the direction counts, as -1, 0 or 1, however large the delta. A turn of 120 takes a
    // zoom of 1.0 to 1.1, or scrolls back by one WheelStep.
    const int sign = (delta > 0) - (delta < 0);
    if (zoom) {
        // The wheel has a lower limit of its own, applied before the one in SetZoom.
        SetZoom(std::max(FZoom + sign / 10.0, WheelMinZoom));
        return;
    }
    if (horizontal)
        FWorkspace->SetHorzPosition(FWorkspace->GetHorzPosition() - sign * WheelStep);
    else
        FWorkspace->SetVertPosition(FWorkspace->GetVertPosition() - sign * WheelStep);
}

void TvezPreview::KeyDown(WORD& Key, TShiftState Shift)
{
    const bool ctrl = (Shift & ssCtrl) != 0;
    const TvezPreviewButtons buttons = Buttons();
    TvezPreviewWorkspace& w = *FWorkspace;
    constexpr WORD VK_F3 = 0x72;
    switch (Key) {
    case VK_UP:
        w.SetVertPosition(w.GetVertPosition() - TvezPreviewWorkspace::LineStep);
        break;
    case VK_DOWN:
        w.SetVertPosition(w.GetVertPosition() + TvezPreviewWorkspace::LineStep);
        break;
    case VK_LEFT:
        w.SetHorzPosition(w.GetHorzPosition() - TvezPreviewWorkspace::LineStep);
        break;
    case VK_RIGHT:
        w.SetHorzPosition(w.GetHorzPosition() + TvezPreviewWorkspace::LineStep);
        break;
    case VK_PRIOR:
        // With Ctrl the key goes to another page of the report; without it the view merely scrolls
        // by a step.
        if (ctrl)
            Prior();
        else
            w.SetVertPosition(w.GetVertPosition() - TvezPreviewWorkspace::PageStep);
        break;
    case VK_NEXT:
        if (ctrl)
            Next();
        else
            w.SetVertPosition(w.GetVertPosition() + TvezPreviewWorkspace::PageStep);
        break;
    case VK_HOME:
        First();
        break;
    case VK_END:
        Last();
        break;
    case VK_F3:
        if (!(buttons & pbFind))
            return;
        FindNext();
        break;
    default:
        if (!ctrl)
            return;
        // Letter keys arrive as their upper-case code whether or not Shift is held, so these tests
        // cover both.
        if (Key == 'P' && (buttons & pbPrint))
            Print();
        else if (Key == 'S' && (buttons & pbSave))
            SaveToFile();
        else if (Key == 'F' && (buttons & pbFind))
            Find();
        else if (Key == 'O' && (buttons & pbLoad))
            LoadFromFile();
        else
            return;
    }
    // A key that was used is set to 0 so that nothing further acts on it. The early returns leave
    // it untouched, for instance F3 when the find button is not offered.
    Key = 0;
}

// The one place where zoom and layout are brought up to date; resizing, zooming, showing a side
// panel and changing pages all end here. It leaves everything as it is while locked or without
// pages.
void TvezPreview::UpdatePages()
{
    TvezCustomPreviewPages* pages = GetPreviewPages();
    if (FLocked || !pages || pages->GetCount() == 0)
        return;
    // A new layout ends the search in progress: FindNext does nothing until Find or FindText sets
    // the flag again.
    FFindActive = false;
    FWorkspace->ClearFindCache();
    FThumbnail->ClearFindCache();
    const TPoint size = pages->GetPageSize(std::max(0, FPageNo - 1));
    // The zoom below divides by this height.
    if (size.Y == 0)
        return;
    // A window not laid out yet (offscreen, or before it is shown) leaves
    // no room to fit a page into: the zoom stays as it is.
    const int height = FWorkspace->GetHeight() - TvezPreviewWorkspace::SideRoom;
    const int width = FWorkspace->GetWidth() - TvezPreviewWorkspace::BarSize - TvezPreviewWorkspace::SideRoom;
    if (FZoomMode == TvezZoomMode::zmWholePage && height > 0) {
        // The whole page, by its height or, a page wider than the room
        // leaves, by its width.
        Extended zoom = static_cast<Extended>(height) / size.Y;
        // The smaller ratio wins. A room of 400 by 800 and a page of 1000 by 1600 give 0.5 by
        // height and 0.4 by width, so 0.4. The casts matter: whole-number division would give 0
        // for both.
        if (width > 0 && size.X > 0)
            zoom = std::min(zoom, static_cast<Extended>(width) / size.X);
        FZoom = std::clamp(zoom, MinZoom, MaxZoom);
    } else if (FZoomMode == TvezZoomMode::zmPageWidth && width > 0 && size.X > 0)
        FZoom = std::clamp(static_cast<Extended>(width) / size.X, MinZoom, MaxZoom);
    // The scroll position that outlives the new layout is the view's place
    // on the current page, not its pixel offset: at another zoom the same
    // offset stands on another page. So the current page stays in view, as
    // much above and left of the view as before, in its own measure.
    const int current = FPageNo - 1;
    const bool keepPlace = current >= 0 && current < FWorkspace->GetPageList().Count();
    // Read before the zoom and the lists change, while the old layout can still tell the place. If
    // the current page is not listed yet, as at the first layout, there is no place to keep.
    const TvezPagePlace place = keepPlace ? FWorkspace->PlaceOnPage(current) : TvezPagePlace {};
    FWorkspace->SetZoom(FZoom);
    FThumbnail->SetZoom(ThumbnailZoom);
    RebuildPageLists();
    // In this mode the page is fitted to the window, so the view goes to the page itself and not
    // to a place within it.
    if (FZoomMode == TvezZoomMode::zmWholePage)
        FWorkspace->SetToPageNo(FPageNo);
    else if (keepPlace && current < FWorkspace->GetPageList().Count())
        FWorkspace->ScrollToPlace(current, place);
    // During a refresh the repaint is left to RefreshReport, which does it once the scroll
    // position is back.
    if (!FRefreshing) {
        FWorkspace->Invalidate();
        FThumbnail->Invalidate();
    }
    if (OnZoomChange)
        OnZoomChange(this);
}

// Expects pages to be there, which UpdatePages has checked. During a build the thumbnails keep
// their old list, and the final call from InternalOnProgressStop brings them up to date.
void TvezPreview::RebuildPageLists()
{
    TvezCustomPreviewPages* pages = GetPreviewPages();
    const int count = pages->GetCount();
    const bool thumbnails = !FRunning;
    FWorkspace->ClearPageList();
    if (thumbnails)
        FThumbnail->ClearPageList();
    for (int i = 0; i < count; ++i) {
        const TPoint size = pages->GetPageSize(i);
        FWorkspace->AddPage(size.X, size.Y);
        if (thumbnails)
            FThumbnail->AddPage(size.X, size.Y);
    }
    FWorkspace->CalcPageBounds(FWorkspace->GetWidth());
    FWorkspace->UpdateScrollBars();
    // The new layout may be shorter than the old one, so offsets that now lie past its end are
    // pulled back.
    FWorkspace->ClampScrollPositions();
    if (thumbnails) {
        FThumbnail->CalcPageBounds(FThumbnail->GetWidth());
        FThumbnail->UpdateScrollBars();
        // Setting the position to its own value puts it through the setter again, now that the
        // range has changed.
        FThumbnail->SetVertPosition(FThumbnail->GetVertPosition());
    }
}

// --- outline and thumbnails

bool TvezPreview::GetOutlineVisible() const { return FOutline->GetVisible(); }

bool TvezPreview::GetThumbnailVisible() const { return FThumbnail->GetVisible(); }

void TvezPreview::UpdateSplitter()
{
    const bool visible = FOutline->GetVisible() || FThumbnail->GetVisible();
    // Left-aligned controls line up by their left edges: the splitter
    // goes right of the panel it resizes.
    FSplitter->SetLeft(GetOutlineWidth() + 1);
    FSplitter->SetVisible(visible);
}

// The outline and the thumbnails share the place on the left, so showing one hides the other;
// hiding one does not bring the other back. The main view gains or loses width, hence the new
// layout on a change.
void TvezPreview::SetOutlineVisible(bool value)
{
    const bool changed = value != FOutline->GetVisible();
    if (value)
        FThumbnail->SetVisible(false);
    FOutline->SetVisible(value);
    UpdateSplitter();
    if (changed)
        UpdatePages();
}

void TvezPreview::SetThumbnailVisible(bool value)
{
    const bool changed = value != FThumbnail->GetVisible();
    if (value)
        FOutline->SetVisible(false);
    FThumbnail->SetVisible(value);
    UpdateSplitter();
    if (changed) {
        UpdatePages();
        // Comes after the layout, so that the strip opens at the current page with its list
        // already rebuilt.
        FThumbnail->SetToPageNo(FPageNo);
    }
}

int TvezPreview::GetOutlineWidth() const { return FOutline->GetWidth(); }

// Both panels get the width, shown or not, so switching between them does not move the splitter
// and GetOutlineWidth need only ask one. The lower limit keeps a drag to the left from making the
// width zero or negative.
void TvezPreview::SetOutlineWidth(int value)
{
    value = std::max(SplitterWidth, value);
    FOutline->SetWidth(value);
    FThumbnail->SetWidth(value);
    if (GetPreviewPages())
        UpdatePages();
}

void TvezPreview::SetOutlineColor(TColor value)
{
    FOutlineColor = value;
    FOutline->SetColor(value);
}

TColor TvezPreview::GetActiveFrameColor() const { return FWorkspace->GetActiveFrameColor(); }

void TvezPreview::SetActiveFrameColor(TColor value) { FWorkspace->SetActiveFrameColor(value); }

TColor TvezPreview::GetBackColor() const { return FWorkspace->GetBackColor(); }

void TvezPreview::SetBackColor(TColor value) { FWorkspace->SetBackColor(value); }

TColor TvezPreview::GetFrameColor() const { return FWorkspace->GetFrameColor(); }

void TvezPreview::SetFrameColor(TColor value) { FWorkspace->SetFrameColor(value); }

// Fills the tree again from the outline of the pages. Nodes hold an index into FOutlineTargets, so
// tree and list are cleared together; a node left over would point at the wrong target.
void TvezPreview::UpdateOutline()
{
    FOutline->Clear();
    FOutlineTargets.clear();
    TvezCustomPreviewPages* pages = GetPreviewPages();
    TvezCustomOutline* outline = pages ? pages->GetOutline() : nullptr;
    if (!outline)
        return;
    // The outline keeps a current level, which AddOutlineLevel moves as it goes. It is set to the
    // root before the walk and left there afterwards.
    outline->LevelRoot();
    AddOutlineLevel(nullptr);
    outline->LevelRoot();
    const TvezReport* report = GetReportObject();
    if (!report || report->GetPreviewOptions().GetOutlineExpand())
        FOutline->FullExpand();
    if (FOutline->GetCount() > 0)
        FOutline->SetTopItem(FOutline->GetItem(0));
}

// Adds the items of the outline's current level under parent and goes down into each one. The
// caller must have moved the outline to the level that belongs to parent. An item A with a child
// A1, followed by B, gives the targets 0, 1 and 2 in that order.
void TvezPreview::AddOutlineLevel(TTreeNode* parent)
{
    int depth = 0;
    for (TTreeNode* p = parent; p; p = p->GetParent())
        ++depth;
    // Bounds the recursion. The caller's LevelUp still follows its LevelDown after this return, so
    // the walk goes on at the right level.
    if (depth >= MaxOutlineDepth)
        return;
    TvezCustomOutline* outline = GetPreviewPages()->GetOutline();
    const int count = outline->GetCount();
    for (int i = 0; i < count; ++i) {
        std::string text;
        int page = 0;
        int top = 0;
        outline->GetItem(i, text, page, top);
        TTreeNode* node = FOutline->AddChild(parent, text);
        // The size before the target is added is the index it will get, so these two lines must
        // keep their order.
        node->SetData(static_cast<intptr_t>(FOutlineTargets.size()));
        // The outline counts pages from 0, SetPageNo from 1.
        FOutlineTargets.emplace_back(page + 1, top);
        outline->LevelDown(i);
        AddOutlineLevel(node);
        outline->LevelUp();
    }
}

void TvezPreview::OutlineClick()
{
    TTreeNode* node = FOutline->GetSelected();
    if (!node)
        return;
    const auto index = static_cast<size_t>(node->GetData());
    if (index >= FOutlineTargets.size())
        return;
    SetPosition(FOutlineTargets[index].first, FOutlineTargets[index].second);
    // The focus goes to the pages so that the keys scroll them and no longer move through the
    // tree.
    if (FWorkspace->CanFocus())
        FWorkspace->SetFocus();
}

void TvezPreview::OutlineMouseUp(TMouseButton button, int x, int y)
{
    if (button != mbRight)
        return;
    const TPoint at = ClientToScreen(*FOutline, TPoint { x, y });
    FOutlinePopup->Popup(at.X, at.Y);
}

// x and y are relative to the given control, which may be any child; the menu needs them as screen
// coordinates.
void TvezPreview::PopupMenuAt(TControl& control, int x, int y)
{
    if (!FPopupMenu)
        return;
    const TPoint at = ClientToScreen(control, TPoint { x, y });
    FPopupMenu->Popup(at.X, at.Y);
}

// --- commands

void TvezPreview::Print()
{
    // The question about a stopped report comes last, so it is asked only when there is something
    // to print.
    if (!CanRunCommand() || GetPageCount() == 0 || !ConfirmStoppedReport())
        return;
    SetBusy(true);
    TScopeExit done([this] {
        SetBusy(false);
        Unlock();
    });
    GetPreviewPages()->SetPreviewPageNo(FPageNo);
    GetPreviewPages()->Print();
}

void TvezPreview::Export(TvezCustomExportFilter* filter)
{
    if (!CanRunCommand() || !filter || GetPageCount() == 0 || !ConfirmStoppedReport())
        return;
    // A dot-matrix report goes to the dot-matrix filter wherever plain
    // text is asked for.
    const TvezReport* report = GetReportObject();
    // The swap goes by the filter's exact class name, so a class derived from it is exported as it
    // is. With no dot-matrix filter registered the text filter stays.
    if (report && report->GetDotMatrixReport() && vezDotMatrixExport && ClassNameOf(filter) == "TvezTextExport")
        filter = vezDotMatrixExport;
    ExportWith(filter);
}

// Checks nothing itself: the caller must have made sure of the pages and the filter.
void TvezPreview::ExportWith(TvezCustomExportFilter* filter)
{
    SetBusy(true);
    TScopeExit done([this] {
        SetBusy(false);
        Unlock();
    });
    GetPreviewPages()->SetPreviewPageNo(FPageNo);
    GetPreviewPages()->Export(filter);
}

void TvezPreview::SaveToFile()
{
    if (!CanRunCommand())
        return;
    TSaveDialog dialog(nullptr);
    dialog.Filter = vezText("clVP3files") + " (*.vp3)|*.vp3";
    dialog.DefaultExt = "vp3";
    // A typed extension of another kind is replaced: "a.txt" is saved as "a.vp3".
    if (dialog.Execute())
        SaveToFile(WithExtension(dialog.FileName, ".vp3"));
}

void TvezPreview::SaveToFile(const std::string& fileName)
{
    if (!CanRunCommand())
        return;
    SetBusy(true);
    TScopeExit done([this] {
        SetBusy(false);
        Unlock();
    });
    // No layout is made while the pages are being written; the Unlock in the scope exit also hides
    // the message, even when saving throws.
    Lock();
    ShowMessage(vezText("clSaving"));
    GetPreviewPages()->SaveToFile(fileName);
}

void TvezPreview::LoadFromFile()
{
    if (!CanRunCommand())
        return;
    TOpenDialog dialog(nullptr);
    dialog.Filter = vezText("clVP3files") + " (*.vp3)|*.vp3";
    dialog.Options |= ofHideReadOnly;
    if (dialog.Execute())
        LoadFromFile(dialog.FileName);
}

void TvezPreview::LoadFromFile(const std::string& fileName)
{
    if (!CanRunCommand())
        return;
    TvezCustomPreviewPages* pages = GetPreviewPages();
    // Settled before the pages are touched, so a wrong name costs no saving and restoring of what
    // is on show.
    switch (FileKindOf(fileName)) {
    case TFileKind::Missing:
        CannotOpen(fileName, vezText("clFileMissing"));
        return;
    case TFileKind::Other:
        CannotOpen(fileName, vezText("clNotRegularFile"));
        return;
    case TFileKind::Regular:
        break;
    }
    std::string failure;
    {
        SetBusy(true);
        // Runs for both outcomes, since the old pages, when put back, have been loaded anew as
        // well. First comes after Unlock, when the page lists match the pages.
        TScopeExit done([this] {
            SetBusy(false);
            UpdateOutline();
            Unlock();
            First();
        });
        Lock();
        ShowMessage(vezText("clLoading"));
        // A file that does not load leaves the pages empty: the pages shown
        // are kept aside and put back.
        TMemoryStream shown;
        pages->SaveToStream(shown);
        bool loaded = false;
        try {
            // Gone since it was looked at, it is an error like any other.
            loaded = pages->LoadFromFile(fileName, true);
            // One that could not be unpacked was reported through the
            // report's error handler, unless that handler is silenced: the
            // user, who asked for the file, still learns why it is not shown.
            const TvezReportLink* report = pages->GetReport();
            if (!loaded && (!report || report->GetNewSilentMode() == TvezSilentMode::simSilent))
                failure = vezText("clDecompressError");
        } catch (const Exception& e) {
            failure = e.Message();
        }
        if (loaded) {
            // The stopped build is no longer on show, so Print and Export need not ask about it.
            // After a failed load the flag stays, like the pages it belongs to.
            FStoppedEarly = false;
        } else {
            // Saving left the position at the end of the stream; reading has to start at the
            // beginning.
            shown.SetPosition(0);
            pages->LoadFromStream(shown);
        }
    }
    // Told after the block above has ended, so the old pages are back and the preview is unlocked
    // while the message is open.
    if (!failure.empty())
        CannotOpen(fileName, failure);
}

void TvezPreview::Find()
{
    if (FBusy || !GetPreviewPages())
        return;
    // The dialog works on copies, so cancelling it leaves the shared search state as it was.
    std::string text = vezFindState().Text;
    bool fromTop = false;
    bool caseSensitive = vezFindState().CaseSensitive;
    const bool ok = FindDialog() && FindDialog()(text, fromTop, caseSensitive);
    if (ok) {
        TvezFindState& state = vezFindState();
        state.Text = text;
        state.CaseSensitive = caseSensitive;
        // Starts a new search, with no earlier hit to continue from.
        state.LastFoundRecord = -1;
        // Page indexes count from 0: a search from page 5 starts at index 4.
        FWorkspace->SetFindPageIndex(fromTop ? 0 : std::max(0, FPageNo - 1));
        SearchPages();
    }
    // Set after the search, because an UpdatePages during it would clear the flag. It is set after
    // a cancelled dialog too, so F3 then goes on with the last text.
    FFindActive = true;
}

void TvezPreview::FindNext()
{
    if (FFindActive && !FBusy && GetPreviewPages())
        SearchPages();
}

bool TvezPreview::SearchPages()
{
    // The pages are searched one by one, each drawn to read its text: a
    // search through a long report takes seconds.
    SetBusy(true);
    TScopeExit done([this] { SetBusy(false); });
    TvezPacedProgress progress(GetReportObject(), true, SearchProgressAfterMs);
    // FindText calls back for each page with its index, shown to the user as index plus 1.
    // Returning true, once the user has stopped the progress, asks it to give up.
    return FWorkspace->FindText([&](int page, int count) {
        progress.SetMessage(FormatChecked(vezText("prSearching"), "Поиск текста: страница %d из %d", { page + 1, count }));
        return progress.GetTerminated();
    });
}

bool TvezPreview::FindText(const std::string& text, bool fromTop, bool caseSensitive)
{
    if (FBusy || !GetPreviewPages())
        return false;
    TvezFindState& state = vezFindState();
    state.Text = text;
    state.CaseSensitive = caseSensitive;
    state.LastFoundRecord = -1;
    FWorkspace->SetFindPageIndex(fromTop ? 0 : std::max(0, FPageNo - 1));
    const bool found = SearchPages();
    FFindActive = true;
    return found;
}

bool TvezPreview::FindTextFound() const { return vezFindState().Found; }

// Forgets the hit but keeps the text and the case choice, so that the next Find offers them again.
// The state comes from vezFindState and is not a member of this preview.
void TvezPreview::FindTextClear()
{
    TvezFindState& state = vezFindState();
    state.Found = false;
    state.LastFoundRecord = -1;
    state.RecordCount = 0;
    FWorkspace->SetFindPageIndex(0);
    FWorkspace->Invalidate();
}

void TvezPreview::PageSetupDlg()
{
    TvezReport* report = GetReportObject();
    if (!CanRunCommand() || !report || GetPageCount() == 0 || !PageSettingsDialog())
        return;
    // The page stays ours for the whole dialog, whatever the page cache
    // evicts while the window repaints.
    std::shared_ptr<TvezReportPage> page = GetPreviewPages()->GetPage(FPageNo - 1);
    if (!page)
        return;
    bool applyToAll = false;
    if (!PageSettingsDialog()(*page, *report, applyToAll))
        return;
    StoreEditedPage(*page, applyToAll);
}

// Two ways to take the values: for all pages they go into the report's own pages and the report is
// built again; for one page just the prepared page is replaced, and the report's design stays as
// it was.
void TvezPreview::StoreEditedPage(TvezReportPage& page, bool applyToAll)
{
    TvezReport* report = GetReportObject();
    if (applyToAll) {
        for (int i = 0; i < report->GetPagesCount(); ++i) {
            // A report can hold pages of other kinds, which have no paper or margins to set.
            auto* target = dynamic_cast<TvezReportPage*>(report->GetPages(i));
            if (!target)
                continue;
            target->SetOrientation(page.GetOrientation());
            target->SetPaperWidth(page.GetPaperWidth());
            target->SetPaperHeight(page.GetPaperHeight());
            target->SetPaperSize(page.GetPaperSize());
            target->SetLeftMargin(page.GetLeftMargin());
            target->SetRightMargin(page.GetRightMargin());
            target->SetTopMargin(page.GetTopMargin());
            target->SetBottomMargin(page.GetBottomMargin());
        }
        // An ordinary build, not a refresh: FRefreshing is not set, so the view starts over at the
        // first page.
        report->PrepareReport(true);
        return;
    }
    Lock();
    TScopeExit done([this] { Unlock(); });
    GetPreviewPages()->ModifyPage(FPageNo - 1, &page);
}

void TvezPreview::Edit() { }

void TvezPreview::EditTemplate() { }

void TvezPreview::Clear()
{
    if (!CanRunCommand())
        return;
    Lock();
    GetPreviewPages()->Clear();
    Unlock();
    FStoppedEarly = false;
    UpdateOutline();
    // The UpdatePages inside Unlock returns early when no pages are left, so the old page lists
    // are dropped here.
    ResetViewState();
    FWorkspace->Invalidate();
    FThumbnail->Invalidate();
    UpdatePageNumbers();
}

void TvezPreview::AddPage()
{
    if (!CanRunCommand() || GetPageCount() == 0)
        return;
    GetPreviewPages()->AddEmptyPage(FPageNo - 1);
    UpdatePages();
    UpdatePageNumbers();
}

void TvezPreview::DeletePage()
{
    if (!CanRunCommand() || GetPageCount() == 0)
        return;
    GetPreviewPages()->DeletePage(FPageNo - 1);
    if (GetPageCount() == 0) {
        ResetViewState();
        FWorkspace->Invalidate();
        FThumbnail->Invalidate();
        UpdatePageNumbers();
        return;
    }
    // Deleting the last of 5 pages makes page 4 the current one; otherwise the number stays and
    // the page that moved up takes its place.
    if (FPageNo > GetPageCount())
        FPageNo = GetPageCount();
    UpdatePages();
    // Passes the number on to both workspaces and the page-changed event, even when it has stayed
    // the same.
    SetPageNo(FPageNo);
}
