/*
 * Paints a report's pages in a scrolling area, searches their text and turns mouse and key input
 * into page changes and object clicks. The page list holds page bounds in scrolled-content
 * coordinates; painting and hit testing subtract or add the scroll positions to get to and from
 * client coordinates. Scrolling and the preview's page number drive each other, and two flags,
 * FPageChangeFromHere and FScrollingToPage, keep one from setting off the other. The find state is
 * one object shared by all workspaces, while the page of the last hit and the recorded page belong
 * to each workspace.
 */
#include "report/output/preview/vez_preview_workspace.h"

#include "platform/core/scope_exit.h"
#include "platform/core/text_case.h"
#include "platform/core/utf16.h"
#include "platform/gdi/recording_canvas.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/text/vez_utils.h"
#include "report/output/preview/vez_preview.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A found text line is outlined this far beyond its box, and scrolled this
// far into view.
constexpr int FoundMargin = 1;
constexpr int FoundScrollMargin = 20;

// Holds a 64-bit sum within int, so a position past the limit stops there instead of wrapping to
// the opposite sign. Callers must widen one operand before adding, or the overflow has already
// happened.
int WorkspaceClamped(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
        std::numeric_limits<int>::max()));
}

TRect Moved(const TRect& r, int dx, int dy)
{
    return Rect(WorkspaceClamped(int64_t { r.Left } + dx), WorkspaceClamped(int64_t { r.Top } + dy),
        WorkspaceClamped(int64_t { r.Right } + dx), WorkspaceClamped(int64_t { r.Bottom } + dy));
}

bool Matches(const std::string& line, const TvezFindState& state)
{
    // An empty search text is found at position 0 of any string, so without this test each line
    // would count as a hit.
    if (state.Text.empty())
        return false;
    if (state.CaseSensitive)
        return line.find(state.Text) != std::string::npos;
    return AnsiUpperCase(line).find(AnsiUpperCase(state.Text)) != std::string::npos;
}

}

// Created on first use and kept until the program ends, so a repeated search continues from the
// last hit. A caller starting a new search has to reset LastFoundRecord itself, since FindText
// carries on from it.
TvezFindState& vezFindState()
{
    static TvezFindState state;
    return state;
}

TvezPreviewWorkspace::TvezPreviewWorkspace(TComponent* AOwner, TvezPreview* preview)
    : TvezScrollWin(AOwner)
    , FDefaultCursor(crHand)
    , FPreview(preview)
{
    SetBorderStyle(bsNone);
    SetColor(FBackColor);
    SetSmallChange(LineStep);
    SetLargeChange(PageStep);
    SetCursor(FDefaultCursor);
}

TvezPreviewWorkspace::~TvezPreviewWorkspace() = default;

void TvezPreviewWorkspace::SetBackColor(TColor value)
{
    FBackColor = value;
    SetColor(value);
    Invalidate();
}

// The recorded page was drawn from the previous pages and is known only by its index, so it must
// go here or a search would read the old report's text.
void TvezPreviewWorkspace::SetPreviewPages(TvezCustomPreviewPages* value)
{
    FPreviewPages = value;
    ClearFindCache();
}

bool TvezPreviewWorkspace::HasPages() const { return FPreviewPages && FPreviewPages->GetCount() > 0; }

void TvezPreviewWorkspace::ClearFindCache()
{
    FCachedPage.reset();
    FCachedPageIndex = -1;
}

TRect TvezPreviewWorkspace::GetPageBounds(int index) const
{
    return FPageList.GetPageBounds(index, GetClientWidth(), FZoom);
}

void TvezPreviewWorkspace::Paint() { DrawPages(false); }

void TvezPreviewWorkspace::DrawPages(bool frameOnly)
{
    if (!IsShowing())
        return;
    if (frameOnly) {
        // The old frame lies outside every page, on the background: the
        // whole surface is painted again.
        Invalidate();
        return;
    }
    TCanvas& canvas = GetCanvas();
    const TRect client = Rect(0, 0, GetClientWidth(), GetClientHeight());
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(FBackColor);
    // The background is filled before the lock is tested, so a locked or empty workspace still
    // shows a plain surface rather than stale pixels.
    canvas.FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    if (FLocked || !HasPages())
        return;
    const int dx = -GetHorzPosition();
    const int dy = -GetVertPosition();
    // Only pages within DrawSpan of the one at the top of the view are looked at, which keeps
    // painting a long report from walking its whole page list.
    const int top = FPageList.FindPage(GetVertPosition(), 0);
    const int from = std::max(0, top - DrawSpan);
    const int to = std::min(FPageList.Count() - 1, top + DrawSpan);

    // FPageNo counts from 1 and the page list from 0. The two frames lie one and two pixels
    // outside the page, so the page drawn afterwards does not cover them.
    const int current = FPageNo - 1;
    if (current >= 0 && current < FPageList.Count()) {
        const TRect r = Moved(GetPageBounds(current), dx, dy);
        canvas.GetBrush().SetStyle(bsClear);
        canvas.GetPen().SetStyle(psSolid);
        canvas.GetPen().SetWidth(1);
        canvas.GetPen().SetColor(FActiveFrameColor);
        canvas.FrameRect(Rect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1));
        canvas.FrameRect(Rect(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2));
    }
    for (int i = from; i <= to; ++i) {
        const TRect r = Moved(GetPageBounds(i), dx, dy);
        if (r.Top > client.Bottom || r.Bottom < 0 || !canvas.RectVisible(r))
            continue;
        DrawPage(canvas, i, r);
    }
}

void TvezPreviewWorkspace::DrawPage(TCanvas& canvas, int index, const TRect& bounds)
{
    canvas.GetPen().SetMode(pmCopy);
    canvas.GetPen().SetWidth(1);
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetColor(FFrameColor);
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clWhite);
    canvas.Rectangle(bounds);
    // Objects reaching over the paper's edge are cut off at it. The clip is restored before the
    // page number and the found line are drawn.
    canvas.SaveClip();
    canvas.IntersectClipRect(bounds);
    FPreviewPages->DrawPage(index, canvas, FZoom, FZoom, bounds.Left, bounds.Top);
    canvas.RestoreClip();
    if (FIsThumbnail) {
        canvas.GetFont().SetName("Arial");
        canvas.GetFont().SetSize(8);
        canvas.GetFont().SetStyle(0);
        canvas.GetFont().SetColor(clWhite);
        canvas.GetBrush().SetStyle(bsSolid);
        canvas.GetBrush().SetColor(FBackColor);
        canvas.TextOut(bounds.Left + 1, bounds.Top + 1, " " + std::to_string(index + 1) + " ");
    }
    // Found is shared, but the index compared is this workspace's own, so the mark appears on the
    // page where its own search stopped.
    const TvezFindState& find = vezFindState();
    if (find.Found && index == FFindPageIndex)
        DrawFoundRect(canvas, bounds);
}

void TvezPreviewWorkspace::DrawFoundRect(TCanvas& canvas, const TRect& page)
{
    // Inverted line by line, so that drawing it twice takes it away again.
    const TRect& found = vezFindState().FoundRect;
    // FoundRect was recorded at scale 1, so it is zoomed here and then moved to the page: with the
    // page's left at 10, a line starting at 100 and zoom 1.5, the mark starts at 10 + 150 - 1 =
    // 159.
    const int left = page.Left + vezRound(found.Left * FZoom) - FoundMargin;
    const int right = page.Left + vezRound(found.Right * FZoom) + FoundMargin;
    const int top = page.Top + vezRound(found.Top * FZoom);
    const int bottom = page.Top + vezRound(found.Bottom * FZoom);
    canvas.GetPen().SetWidth(1);
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetColor(clWhite);
    canvas.GetPen().SetMode(pmXor);
    for (int y = top; y < bottom; ++y) {
        canvas.MoveTo(left, y);
        canvas.LineTo(right, y);
    }
    // Later drawing on this canvas would be inverted too if the pen stayed in pmXor.
    canvas.GetPen().SetMode(pmCopy);
}

// Draws the page at scale 1 into a recording and keeps just that one, so repeated searches on a
// page don't draw it again. The reference holds until another page is recorded or the cache is
// cleared. The old recording is dropped first, so a drawing that throws leaves an empty cache
// rather than a mismatched one.
TRecordingCanvas& TvezPreviewWorkspace::RecordedPage(int index)
{
    if (FCachedPage && FCachedPageIndex == index)
        return *FCachedPage;
    ClearFindCache();
    const TPoint size = FPreviewPages->GetPageSize(index);
    auto recording = std::make_unique<TRecordingCanvas>(std::max(1, size.X), std::max(1, size.Y));
    FPreviewPages->DrawPage(index, recording->GetCanvas(), 1, 1, 0, 0);
    recording->Close();
    FCachedPage = std::move(recording);
    FCachedPageIndex = index;
    return *FCachedPage;
}

// Continues after the last hit: if that was record 4 of page index 2, the search starts at record
// 5 there, and when that page has no more, at record 0 of page index 3. The callback is asked only
// after a page without a hit, and stopping gives false just as running out of pages does.
bool TvezPreviewWorkspace::FindText(const std::function<bool(int page, int count)>& stopped)
{
    TvezFindState& state = vezFindState();
    state.Found = false;
    if (!FPreviewPages)
        return false;
    const int count = FPreviewPages->GetCount();
    for (int page = std::max(0, FFindPageIndex); page < count && !state.Found; ++page) {
        const auto& texts = RecordedPage(page).GetTexts();
        state.RecordCount = static_cast<int>(texts.size());
        for (int i = state.LastFoundRecord + 1; i < state.RecordCount; ++i) {
            const TRecordedText& line = texts[static_cast<size_t>(i)];
            if (Matches(Utf16ToUtf8(line.Text), state)) {
                state.Found = true;
                state.FoundRect = line.Bounds;
                state.LastFoundRecord = i;
                FFindPageIndex = page;
                break;
            }
        }
        // The next page has to be read from its first line, and the loop starts one past this
        // value.
        if (!state.Found)
            state.LastFoundRecord = -1;
        if (!state.Found && stopped && stopped(page, count))
            break;
    }
    if (!state.Found) {
        Invalidate();
        return false;
    }
    const TRect page = GetPageBounds(FFindPageIndex);
    const int64_t top = int64_t { page.Top } + vezRound(state.FoundRect.Top * FZoom);
    const int64_t bottom = int64_t { page.Top } + vezRound(state.FoundRect.Bottom * FZoom);
    const int64_t left = int64_t { page.Left } + vezRound(state.FoundRect.Left * FZoom);
    const int64_t right = int64_t { page.Left } + vezRound(state.FoundRect.Right * FZoom);
    // A line outside the view is brought to its lower edge with the margin below it: a bottom at
    // 1000 in a view 600 high gives 1000 - 600 + 20 = 420, so the view ends at 1020.
    if (top < GetVertPosition() || bottom > int64_t { GetVertPosition() } + GetClientHeight())
        SetVertPosition(WorkspaceClamped(bottom - GetClientHeight() + FoundScrollMargin));
    if (left < GetHorzPosition() || right > int64_t { GetHorzPosition() } + GetClientWidth())
        SetHorzPosition(WorkspaceClamped(right - GetClientWidth() + FoundScrollMargin));
    Invalidate();
    return true;
}

void TvezPreviewWorkspace::OnHScrollChange() { Invalidate(); }

void TvezPreviewWorkspace::OnVScrollChange()
{
    Invalidate();
    if (FIsThumbnail || !FPreview || FPageList.Count() == 0 || FScrollingToPage)
        return;
    // The page at the top becomes the preview's page; the area stays where
    // the user scrolled it.
    FPageChangeFromHere = true;
    // FindPage counts from 0, page numbers from 1. While the flag is set, SetToPageNo returns at
    // once, so a call back from the preview cannot move the view.
    FPreview->SetPageNo(FPageList.FindPage(GetVertPosition(), 0) + 1);
    FPageChangeFromHere = false;
}

void TvezPreviewWorkspace::SizeChanged()
{
    TvezScrollWin::SizeChanged();
    SetHorzPage(GetClientWidth());
    SetVertPage(GetClientHeight());
}

void TvezPreviewWorkspace::SetToPageNo(int pageNo)
{
    if (FPageChangeFromHere || pageNo < 1)
        return;
    ScrollToPage(WorkspaceClamped(int64_t { GetPageBounds(pageNo - 1).Top } - TvezPageList::Gap));
}

// A nonzero top is measured from the page's top margin, not the paper's edge: a converted margin
// of 40 and a top of 100 at zoom 2 scroll 280 further down. Zero shows the paper's edge with the
// gap above it. A page that can't be had counts as having no margin.
void TvezPreviewWorkspace::SetPosition(int pageNo, int top)
{
    if (pageNo < 1)
        return;
    int64_t y = int64_t { GetPageBounds(pageNo - 1).Top } - TvezPageList::Gap;
    if (top != 0 && FPreviewPages) {
        Extended topMargin = 0;
        if (auto page = FPreviewPages->GetPage(pageNo - 1))
            topMargin = page->GetTopMargin();
        y += vezRound((topMargin * vez01cm + top) * FZoom);
    }
    ScrollToPage(WorkspaceClamped(y));
}

void TvezPreviewWorkspace::ScrollToPage(int position)
{
    // The last pages may be lower than the view: it stops short of them,
    // with another page at its top, and the page turned to stays current.
    FScrollingToPage = true;
    // Cleared on leaving even if the scroll throws; a flag left set would stop user scrolling from
    // changing the current page.
    TScopeExit done([this] { FScrollingToPage = false; });
    SetVertPosition(position);
}

void TvezPreviewWorkspace::UpdateScrollBars()
{
    const TPoint max = FPageList.GetMaxBounds();
    SetHorzRange(WorkspaceClamped(int64_t { max.X } + TvezPageList::Gap));
    SetVertRange(WorkspaceClamped(int64_t { max.Y } + TvezPageList::Gap));
    SetHorzPage(GetClientWidth());
    SetVertPage(GetClientHeight());
}

void TvezPreviewWorkspace::AddPage(int width, int height) { FPageList.AddPage(width, height, FZoom); }

void TvezPreviewWorkspace::CalcPageBounds(int clientWidth)
{
    FPageList.CalcBounds(clientWidth - BarSize - SideRoom);
}

void TvezPreviewWorkspace::ClearPageList() { FPageList.Clear(); }

void TvezPreviewWorkspace::SaveScrollPositions()
{
    FLastHorzPosition = GetHorzPosition();
    FLastVertPosition = GetVertPosition();
}

void TvezPreviewWorkspace::RestoreScrollPositions()
{
    SetHorzPosition(FLastHorzPosition);
    SetVertPosition(FLastVertPosition);
}

TvezPagePlace TvezPreviewWorkspace::PlaceOnPage(int index) const
{
    const TRect page = GetPageBounds(index);
    const Extended zoom = FZoom > 0 ? FZoom : 1;
    return { (static_cast<Extended>(GetHorzPosition()) - page.Left) / zoom,
        (static_cast<Extended>(GetVertPosition()) - page.Top) / zoom };
}

void TvezPreviewWorkspace::ScrollToPlace(int index, const TvezPagePlace& place)
{
    const TRect page = GetPageBounds(index);
    SetHorzPosition(WorkspaceClamped(int64_t { page.Left } + vezRound(place.X * FZoom)));
    ScrollToPage(WorkspaceClamped(int64_t { page.Top } + vezRound(place.Y * FZoom)));
}

void TvezPreviewWorkspace::ClampScrollPositions()
{
    SetHorzPosition(GetHorzPosition());
    // Goes through ScrollToPage so that a correction of the position does not change the current
    // page.
    ScrollToPage(GetVertPosition());
}

// Takes client coordinates. Callers treat a negative result as no page under the point.
int TvezPreviewWorkspace::PageAt(int x, int y) const
{
    return FPageList.FindPage(WorkspaceClamped(int64_t { y } + GetVertPosition()),
        WorkspaceClamped(int64_t { x } + GetHorzPosition()));
}

void TvezPreviewWorkspace::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TvezScrollWin::MouseDown(button, shift, x, y);
    if (FLocked || !HasPages())
        return;
    if (button == mbLeft) {
        FDragging = true;
        FLastX = x;
        FLastY = y;
    }
}

void TvezPreviewWorkspace::MouseMove(TShiftState shift, int x, int y)
{
    TvezScrollWin::MouseMove(shift, x, y);
    if (FLocked || !HasPages() || FIsThumbnail)
        return;
    if (FDragging) {
        // Grab and drag: the pages follow the mouse.
        SetHorzPosition(WorkspaceClamped(int64_t { GetHorzPosition() } - (x - FLastX)));
        SetVertPosition(WorkspaceClamped(int64_t { GetVertPosition() } - (y - FLastY)));
        // Each move is measured from the one before, so the distance already scrolled is not
        // applied again.
        FLastX = x;
        FLastY = y;
        return;
    }
    const int page = PageAt(x, y);
    if (page < 0)
        return;
    const TRect r = GetPageBounds(page);
    // Starts from the default on each move, so a cursor chosen over one object does not linger
    // once the mouse has left it.
    TCursor cursor = FDefaultCursor;
    FPreviewPages->ObjectOver(page, x, y, mbLeft, 0, FZoom, r.Left - GetHorzPosition(), r.Top - GetVertPosition(),
        false, cursor);
    SetCursor(cursor);
}

void TvezPreviewWorkspace::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TvezScrollWin::MouseUp(button, shift, x, y);
    if (FLocked || !HasPages())
        return;
    // Runs for any button and before the page is looked up, so a click on the background between
    // pages reports too.
    if (!FIsThumbnail && FPreview && FPreview->OnClick)
        FPreview->OnClick(FPreview);
    FDragging = false;
    const int page = PageAt(x, y);
    if (page < 0)
        return;
    if (FPreview) {
        // The clicked page becomes current without being scrolled to the top, which would move it
        // away under the mouse.
        FPageChangeFromHere = true;
        FPreview->SetPageNo(page + 1);
        FPageChangeFromHere = false;
    }
    if (FIsThumbnail)
        return;
    if (button == mbRight) {
        if (FPreview)
            FPreview->PopupMenuAt(*this, x, y);
        return;
    }
    // The click handler and the page change above run other code that may have replaced or removed
    // pages, so the index is checked again before use.
    if (!HasPages() || page >= FPreviewPages->GetCount())
        return;
    const TRect r = GetPageBounds(page);
    TCursor cursor = FDefaultCursor;
    FPreviewPages->ObjectOver(page, x, y, button, shift, FZoom, r.Left - GetHorzPosition(),
        r.Top - GetVertPosition(), true, cursor);
}

void TvezPreviewWorkspace::KeyDown(WORD& Key, TShiftState Shift)
{
    if (FPreview)
        FPreview->KeyDown(Key, Shift);
    // The preview sees the key first and sets it to 0 to keep it; otherwise the scroll window
    // would act on the same key as well.
    if (Key != 0)
        TvezScrollWin::KeyDown(Key, Shift);
}

// Passes one step down as -1, and DoMouseWheelUp passes 1; Ctrl goes along as a flag for the
// preview to interpret. Returning true reports the wheel as handled, even without a preview.
bool TvezPreviewWorkspace::DoMouseWheelDown(TShiftState shift, int, int)
{
    if (FPreview)
        FPreview->MouseWheelScroll(-1, false, (shift & ssCtrl) != 0);
    return true;
}

bool TvezPreviewWorkspace::DoMouseWheelUp(TShiftState shift, int, int)
{
    if (FPreview)
        FPreview->MouseWheelScroll(1, false, (shift & ssCtrl) != 0);
    return true;
}

void TvezPreviewWorkspace::DblClick()
{
    TvezScrollWin::DblClick();
    if (!FIsThumbnail && FPreview && FPreview->OnDblClick)
        FPreview->OnDblClick(FPreview);
}
