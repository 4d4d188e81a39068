#pragma once

#include "platform/core/extended.h"
#include "platform/gdi/graphics.h"
#include "report/output/preview/vez_page_list.h"
#include "report/output/preview/vez_scroll_win.h"

#include <functional>
#include <memory>
#include <string>

class TRecordingCanvas;
class TvezCustomPreviewPages;
class TvezPreview;

// What a search through the shown pages looks for and where it stands. One
// for the program: a search goes on from where the last one stopped, in
// whichever preview.
struct TvezFindState {
    std::string Text;
    bool CaseSensitive { false };
    bool Found { false };
    // The text line found, in page pixels at zoom 1.
    TRect FoundRect {};
    // The text lines seen on the page searched last, and the index of the
    // one found last on it (-1 none).
    int RecordCount { 0 };
    int LastFoundRecord { -1 };
};
TvezFindState& vezFindState();

// Where the view stands on a page: the offset of the view's top-left corner
// from the page's, in the page's own pixels (zoom 1); negative in the gap
// before the page.
struct TvezPagePlace {
    Extended X { 0 };
    Extended Y { 0 };
};

// One page area of a preview: the main area showing the pages at the
// preview's zoom, or the strip of thumbnails beside it. It lays the pages
// out with a page list, scrolls over them, draws the visible ones, lets the
// user drag them with the mouse and click their objects, and searches their
// text.
class TvezPreviewWorkspace final : public TvezScrollWin {
public:
    // Scroll steps in pixels.
    static constexpr int PageStep = 300;
    static constexpr int LineStep = 8;
    // Pages before and after the top one considered for drawing.
    static constexpr int DrawSpan = 40;
    // Room the layout leaves at the sides of a row.
    static constexpr int SideRoom = 26;
    static constexpr TColor DefaultActiveFrameColor = 8405024;
    static constexpr TColor DefaultBackColor = 8421504;

    TvezPreviewWorkspace(TComponent* AOwner, TvezPreview* preview);
    ~TvezPreviewWorkspace() override;

    // Paints the visible pages (or, locked or without pages, only the
    // background); frameOnly moves the current page's frame.
    void DrawPages(bool frameOnly);
    // Searches from the find page on, as the find state says; scrolls to
    // what was found. True when something was. stopped, when given, is
    // asked after each page searched (its index and the page count); once
    // it says true the search ends with nothing found.
    bool FindText(const std::function<bool(int page, int count)>& stopped = {});
    // Scrolls page pageNo (from 1) to the top, unless the page change came
    // from this area itself.
    void SetToPageNo(int pageNo);
    void UpdateScrollBars();
    // Scrolls to page pageNo; top (pixels below the page's top margin, at
    // zoom 1) when not 0.
    void SetPosition(int pageNo, int top);
    void AddPage(int width, int height);
    // Lays the pages out for a client of that width.
    void CalcPageBounds(int clientWidth);
    void ClearPageList();
    // Forgets the page drawn for the last search.
    void ClearFindCache();

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Keys and the wheel are the preview's.
    void KeyDown(WORD& Key, TShiftState Shift) override;
    bool DoMouseWheelDown(TShiftState shift, int x, int y) override;
    bool DoMouseWheelUp(TShiftState shift, int x, int y) override;
    void DblClick() override;

    TColor GetActiveFrameColor() const { return FActiveFrameColor; }
    void SetActiveFrameColor(TColor value) { FActiveFrameColor = value; }
    TColor GetBackColor() const { return FBackColor; }
    void SetBackColor(TColor value);
    TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value) { FFrameColor = value; }
    bool GetIsThumbnail() const { return FIsThumbnail; }
    void SetIsThumbnail(bool value) { FIsThumbnail = value; }
    bool GetLocked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }
    int GetPageNo() const { return FPageNo; }
    void SetPageNo(int value) { FPageNo = value; }
    int GetFindPageIndex() const { return FFindPageIndex; }
    void SetFindPageIndex(int value) { FFindPageIndex = value; }
    TvezCustomPreviewPages* GetPreviewPages() const { return FPreviewPages; }
    void SetPreviewPages(TvezCustomPreviewPages* value);
    Extended GetZoom() const { return FZoom; }
    void SetZoom(Extended value) { FZoom = value; }
    const TvezPageList& GetPageList() const { return FPageList; }
    // The page's rectangle on the scrolled surface.
    TRect GetPageBounds(int index) const;
    // Remembered around a rebuild of the page list.
    void SaveScrollPositions();
    void RestoreScrollPositions();
    // The view's place on the page (index from 0), and back to it after
    // the pages were laid out at another zoom; the page stays the preview's.
    TvezPagePlace PlaceOnPage(int index) const;
    void ScrollToPlace(int index, const TvezPagePlace& place);
    // Holds both positions within new ranges; the preview's page stays.
    void ClampScrollPositions();

protected:
    void Paint() override;
    void OnHScrollChange() override;
    void OnVScrollChange() override;
    void SizeChanged() override;

private:
    bool HasPages() const;
    void DrawPage(TCanvas& canvas, int index, const TRect& bounds);
    void DrawFoundRect(TCanvas& canvas, const TRect& page);
    // The page under a client point, -1 for none.
    int PageAt(int x, int y) const;
    // Scrolls to a page the preview turned to, which stays its page.
    void ScrollToPage(int position);
    // Records page index for searching, unless it is recorded already.
    TRecordingCanvas& RecordedPage(int index);

    TColor FActiveFrameColor { DefaultActiveFrameColor };
    TColor FBackColor { DefaultBackColor };
    TCursor FDefaultCursor;
    bool FPageChangeFromHere { false };
    bool FScrollingToPage { false };
    bool FDragging { false };
    std::unique_ptr<TRecordingCanvas> FCachedPage;
    int FCachedPageIndex { -1 };
    TColor FFrameColor { 0 };
    bool FIsThumbnail { false };
    int FFindPageIndex { 0 };
    int FLastX { 0 };
    int FLastY { 0 };
    bool FLocked { false };
    int FLastHorzPosition { 0 };
    int FLastVertPosition { 0 };
    TvezPageList FPageList;
    int FPageNo { 1 };
    TvezPreview* FPreview;
    TvezCustomPreviewPages* FPreviewPages { nullptr };
    Extended FZoom { 1 };
};
