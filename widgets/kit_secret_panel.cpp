/*
 * Runs a credits-like text pass: SetActive prepares an off-screen image and starts the timer,
 * TimerExpired moves the text by one pixel and renders it, and Paint copies the image to the
 * screen. Setters that alter the layout go through Rebuild, which measures afresh and keeps or
 * resets the scroll position. FImageLock is not recursive, so the functions named Locked expect it
 * held and must not call the getters that take it.
 */
#include "widgets/kit_secret_panel.h"

#include "platform/core/scope_exit.h"
#include "platform/gdi/icon.h"
#include "platform/loop/loop_call.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_timer.h"

#include <algorithm>

namespace {

constexpr unsigned DefaultScrollInterval = 30;
// The text keeps this distance from the bevels, and the glyph from the
// text.
constexpr int TextGap = 3;
// A line is drawn with at most this many characters, as the panel always
// drew them.
constexpr size_t MaxLineChars = 255;

bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The first max characters of a UTF-8 text, never cutting one in two.
std::string SecretFirstChars(const std::string& text, size_t max)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // The cut falls on the first byte of the character after the last one kept. With max 2 and
        // the bytes 61 C3 A9 62, the byte 62 triggers it and three bytes are returned.
        if (chars++ == max)
            return text.substr(0, i);
    }
    return text;
}

bool IsEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

}

TSecretPanel::TSecretPanel(TComponent* AOwner)
    : TPanel(AOwner)
    , FTimer(std::make_unique<TKitTimer>(nullptr))
    , FPoster(std::make_unique<TLoopCallPoster>())
{
    SetBevelOuter(bvLowered);
    // Switched off before the handler is attached, so no step runs until SetActive has prepared an
    // image.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(DefaultScrollInterval);
    FTimer->SetSyncEvent(false);
    FTimer->SetOnTimer([this](TObject* sender) { TimerExpired(sender); });
}

TSecretPanel::~TSecretPanel()
{
    {
        // The lock must be free again before the timer goes, since a step blocked on it could not
        // end. Such a step then finds FActive false and returns.
        std::lock_guard lock(FImageLock);
        FActive = false;
        FMemoryImage.reset();
    }
    // The thread may wait for the loop to stop the panel: the timer cancels
    // that call before it waits for the thread.
    FTimer.reset();
    // Steps post their repaints through FPoster, so it has to outlive the timer.
    FPoster.reset();
}

void TSecretPanel::SetActive(bool value)
{
    if (value == FActive)
        return;
    if (value) {
        bool started = false;
        // Covers a failure in the preparation, the timer or StartPlay. It stands outside the
        // locked block below, so the lock is free when Deactivate takes it.
        TScopeExit undo([&] {
            if (!started)
                Deactivate();
        });
        {
            std::lock_guard lock(FImageLock);
            FScrollCount = 0;
            UpdateMemoryImageLocked();
            FActive = true;
        }
        FTimer->SetEnabled(true);
        // Raised before the children are hidden, so a failure here leaves none of them to bring
        // back.
        StartPlay();
        started = true;
        for (int i = 0; i < GetControlCount(); ++i) {
            TControl* child = GetControl(i);
            if (!child->GetVisible())
                continue;
            // Children that were already invisible are not recorded, so stopping does not reveal
            // them. In the designer the recorded ones stay on view.
            FHiddenControls.push_back(child);
            if (!HasState(csDesigning))
                child->Hide();
        }
    } else {
        Deactivate();
        StopPlay();
        std::vector<TControl*> hidden;
        hidden.swap(FHiddenControls);
        for (TControl* child : hidden) {
            child->Show();
            child->Invalidate();
        }
    }
    Invalidate();
}

void TSecretPanel::Deactivate()
{
    // A step under way finishes first; the next one finds no image.
    std::lock_guard lock(FImageLock);
    FActive = false;
    // Disabling must not wait for a running step, because that step may be waiting for the lock
    // held here.
    FTimer->SetEnabled(false);
    FScrollCount = 0;
    FMemoryImage.reset();
}

TAlignment TSecretPanel::GetAlignment() const
{
    std::lock_guard lock(FImageLock);
    return FTextAlignment;
}

void TSecretPanel::SetAlignment(TAlignment value)
{
    {
        // The steps read this copy in the timer's thread. Alignment changes no measure, so the
        // image needs no rebuilding.
        std::lock_guard lock(FImageLock);
        FTextAlignment = value;
    }
    TPanel::SetAlignment(value);
    Invalidate();
}

bool TSecretPanel::GetCycled() const
{
    std::lock_guard lock(FImageLock);
    return FCycled;
}

void TSecretPanel::SetCycled(bool value)
{
    std::lock_guard lock(FImageLock);
    FCycled = value;
}

void TSecretPanel::SetLines(const TStrings& lines)
{
    FLines.Assign(lines);
    Rebuild(true);
}

void TSecretPanel::SetGlyph(TBitmap& glyph)
{
    FGlyph.Assign(glyph.Image());
    Rebuild(false);
    Invalidate();
}

void TSecretPanel::SetTextStyle(TBevelCut value)
{
    if (value == FTextStyle)
        return;
    FTextStyle = value;
    Rebuild(false);
}

void TSecretPanel::SetScrollDirection(TScrollDirection value)
{
    if (value == FScrollDirection)
        return;
    FScrollDirection = value;
    Rebuild(true);
}

void TSecretPanel::SetGlyphLayout(TGlyphLayout value)
{
    if (value == FGlyphLayout)
        return;
    FGlyphLayout = value;
    Rebuild(false);
}

TBiDiMode TSecretPanel::GetBiDiMode() const
{
    std::lock_guard lock(FImageLock);
    return FBiDiMode;
}

void TSecretPanel::SetBiDiMode(TBiDiMode value)
{
    {
        // This block ends before Rebuild, which locks the same mutex.
        std::lock_guard lock(FImageLock);
        if (value == FBiDiMode)
            return;
        FBiDiMode = value;
    }
    Rebuild(true);
    Invalidate();
}

bool TSecretPanel::GetAsyncDrawing() const { return !FTimer->GetSyncEvent(); }

void TSecretPanel::SetAsyncDrawing(bool value) { FTimer->SetSyncEvent(!value); }

unsigned TSecretPanel::GetInterval() const { return FTimer->GetInterval(); }

void TSecretPanel::SetInterval(unsigned value) { FTimer->SetInterval(value); }

int TSecretPanel::GetScrollCount() const
{
    std::lock_guard lock(FImageLock);
    return FScrollCount;
}

int TSecretPanel::GetMaxScroll() const
{
    std::lock_guard lock(FImageLock);
    return FMaxScroll;
}

int TSecretPanel::GetLineHeight() const
{
    std::lock_guard lock(FImageLock);
    return FLineHeight;
}

int TSecretPanel::GetFirstLine() const
{
    std::lock_guard lock(FImageLock);
    return FFirstLine;
}

TRect TSecretPanel::GetPaintRect() const
{
    std::lock_guard lock(FImageLock);
    return FPaintRect;
}

TRect TSecretPanel::GetClientArea() const
{
    std::lock_guard lock(FImageLock);
    return FClientArea;
}

TPoint TSecretPanel::GetGlyphOrigin() const
{
    std::lock_guard lock(FImageLock);
    return FGlyphOrigin;
}

void TSecretPanel::AlignControls()
{
    TPanel::AlignControls();
    Rebuild(false);
}

void TSecretPanel::FontChanged()
{
    TPanel::FontChanged();
    Rebuild(false);
}

void TSecretPanel::ColorChanged()
{
    TPanel::ColorChanged();
    Rebuild(false);
}

void TSecretPanel::SizeChanged()
{
    TPanel::SizeChanged();
    Rebuild(false);
}

void TSecretPanel::ControlRemoved(TControl* control)
{
    // A removed child may be destroyed before the pass ends, and SetActive must not call Show on
    // it.
    std::erase(FHiddenControls, control);
    TPanel::ControlRemoved(control);
}

// Without restart the count is kept even if the pass has become shorter. A count of 80 against a
// new length of 60 makes the next step end the pass, or wrap to 0 when FCycled is set.
void TSecretPanel::Rebuild(bool restart)
{
    if (!FActive)
        return;
    {
        std::lock_guard lock(FImageLock);
        if (restart)
            FScrollCount = 0;
        UpdateMemoryImageLocked();
    }
    Invalidate();
}

// Starts from the client rectangle each time, so Paint can repeat the call without shrinking the
// areas further. For a client of 100 by 60 with no border and one bevel of width 1, inset is 1,
// edge is 4 and the text area begins as (4, 4, 96, 56).
void TSecretPanel::RecalcDrawRectLocked()
{
    int inset = GetBorderWidth();
    if (GetBevelOuter() != bvNone)
        inset += GetBevelWidth();
    if (GetBevelInner() != bvNone)
        inset += GetBevelWidth();
    TRect client = GetClientRect();
    FClientArea = Rect(client.Left + inset, client.Top + inset, client.Right - inset, client.Bottom - inset);
    int edge = inset + TextGap;
    TRect& r = FPaintRect;
    r = Rect(client.Left + edge, client.Top + edge, client.Right - edge, client.Bottom - edge);
    int gw = FGlyph.GetWidth();
    int gh = FGlyph.GetHeight();
    int x = 0;
    int y = 0;
    // The glyph takes its side of the text area; one without size takes nothing. In the same
    // example a 16 pixel square glyph on the left gets x = 7 and y = 22, and the text starts at 7
    // + 16 + 4 = 27.
    switch (FGlyphLayout) {
    case glGlyphLeft:
        x = r.Left;
        y = std::max((r.Top + r.Bottom - gh) / 2, r.Top);
        if (gw > 0) {
            x += TextGap;
            r.Left = x + gw + edge;
        }
        break;
    case glGlyphRight:
        y = std::max((r.Top + r.Bottom - gh) / 2, r.Top);
        x = r.Right - gw;
        if (gw > 0) {
            x = std::max(x - TextGap, r.Left);
            r.Right = x - edge;
        }
        break;
    case glGlyphTop:
        y = r.Top;
        x = std::max((r.Left + r.Right - gw) / 2, r.Left);
        if (gh > 0) {
            y += TextGap;
            r.Top = y + gh + edge + TextGap;
        }
        break;
    case glGlyphBottom:
        x = std::max((r.Left + r.Right - gw) / 2, r.Left);
        y = r.Bottom - gh;
        if (gh > 0) {
            y = std::max(y - TextGap, r.Top);
            r.Bottom = y - (edge + TextGap);
        }
        break;
    }
    FGlyphOrigin = TPoint { x, y };
    // A horizontal pass centres the lines vertically, not counting blank ones at either end. Three
    // lines of 13 pixels in 52 rows leave 13 spare, so 6 rows go from each edge.
    if (FScrollDirection == sdHorizontal) {
        int last = static_cast<int>(FPassLines.size()) - 1;
        while (last >= 0 && IsBlank(FPassLines[static_cast<size_t>(last)]))
            --last;
        int spare = (r.Bottom - r.Top) - (last - FFirstLine + 1) * FLineHeight;
        if (spare > 0) {
            r.Top += spare / 2;
            r.Bottom -= spare / 2;
        }
    }
    // Crossed edges become a zero rectangle, so the image is not given a negative size.
    if (IsEmpty(r))
        r = Rect(0, 0, 0, 0);
}

// The order counts: the font comes before measuring, the first line and line height before
// RecalcDrawRectLocked, which centres with them, and the text area before FMaxScroll, which
// includes its width or height.
void TSecretPanel::UpdateMemoryImageLocked()
{
    if (!FMemoryImage)
        FMemoryImage = std::make_unique<TBitmap>();
    FPassLines.clear();
    for (int i = 0; i < FLines.Count(); ++i)
        FPassLines.push_back(FLines.Get(i));
    FFirstLine = 0;
    while (FFirstLine < static_cast<int>(FPassLines.size()) && IsBlank(FPassLines[static_cast<size_t>(FFirstLine)]))
        ++FFirstLine;
    TCanvas& canvas = FMemoryImage->GetCanvas();
    canvas.GetFont().Assign(GetFont());
    FLineHeight = canvas.TextHeight("W") + (FTextStyle != bvNone ? 1 : 0);
    RecalcDrawRectLocked();
    int width = FPaintRect.Right - FPaintRect.Left;
    int height = FPaintRect.Bottom - FPaintRect.Top;
    if (FScrollDirection == sdHorizontal) {
        int widest = 0;
        for (size_t i = static_cast<size_t>(FFirstLine); i < FPassLines.size(); ++i)
            widest = std::max(widest, canvas.TextWidth(SecretFirstChars(FPassLines[i], MaxLineChars)));
        // The text has to cross the area and then leave it: 200 pixels of text in an area 92 wide
        // take 292 steps.
        FMaxScroll = widest + width;
    } else {
        FMaxScroll = height + (static_cast<int>(FPassLines.size()) - FFirstLine) * FLineHeight;
    }
    FMemoryImage->SetSize(width, height);
    FPassColor = GetColor();
    canvas.GetBrush().SetColor(FPassColor);
}

void TSecretPanel::PaintTextLocked()
{
    if (FPassLines.empty() || IsEmpty(FPaintRect) || !FMemoryImage)
        return;
    TCanvas& canvas = FMemoryImage->GetCanvas();
    int width = FPaintRect.Right - FPaintRect.Left;
    int height = FPaintRect.Bottom - FPaintRect.Top;
    TPoint origin = canvas.GetWindowOrigin();
    // PaintClient works in panel coordinates, so the origin moves until the text area's corner
    // falls on the image's corner. FImageLock is held during the call, so a handler must not use
    // members that take it, such as GetScrollCount.
    canvas.SetWindowOrigin(TPoint { FPaintRect.Left, FPaintRect.Top });
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(FPassColor);
    PaintClient(canvas, FClientArea);
    canvas.SetWindowOrigin(origin);
    canvas.GetBrush().SetStyle(bsClear);

    TRect r = Rect(0, 0, width, height);
    bool rightToLeft = FBiDiMode == bdRightToLeft;
    if (FScrollDirection == sdVertical) {
        // The text rises from the bottom edge. In 52 rows a count of 10 puts the first line at row
        // 42; at 91, three lines of 13 start at -39 and have all gone.
        r.Top = r.Bottom - FScrollCount;
    } else if (rightToLeft) {
        // The text block enters at the left edge and moves right.
        r.Right = r.Left + FScrollCount;
        // The block is FMaxScroll - width wide, like the widest line. With 292 and 92, a count of
        // 10 gives -190 to 10, and 292 gives 92 to 292, past the right edge.
        r.Left = r.Right + width - FMaxScroll;
    } else {
        r.Left = r.Right - FScrollCount;
        r.Right = r.Left + (FMaxScroll - width);
    }
    r.Bottom = r.Top + FLineHeight;
    unsigned flags = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS;
    TAlignment alignment = FTextAlignment;
    if (rightToLeft) {
        flags |= DT_RTLREADING;
        if (alignment == taLeftJustify)
            alignment = taRightJustify;
        else if (alignment == taRightJustify)
            alignment = taLeftJustify;
    }
    // DT_LEFT is zero, so left alignment needs no branch.
    if (alignment == taCenter)
        flags |= DT_CENTER;
    else if (alignment == taRightJustify)
        flags |= DT_RIGHT;
    TColor fontColor = canvas.GetFont().GetColor();
    // One blank line more than the text, so that the last line leaves the
    // picture whole.
    for (size_t i = static_cast<size_t>(FFirstLine); i <= FPassLines.size(); ++i) {
        if (r.Top >= height)
            break;
        if (r.Bottom > 0) {
            std::string text = i < FPassLines.size() ? SecretFirstChars(FPassLines[i], MaxLineChars) : " ";
            if (FTextStyle == bvLowered || FTextStyle == bvRaised) {
                int shift = FTextStyle == bvLowered ? 1 : -1;
                TRect shadow = Rect(r.Left + shift, r.Top + shift, r.Right + shift, r.Bottom + shift);
                canvas.GetFont().SetColor(clBtnHighlight);
                canvas.DrawText(text, shadow, flags);
                canvas.GetFont().SetColor(fontColor);
            }
            TRect line = r;
            canvas.DrawText(text, line, flags);
        }
        r.Top += FLineHeight;
        r.Bottom += FLineHeight;
    }
}

void TSecretPanel::TimerExpired(TObject* Sender)
{
    bool stop = false;
    {
        std::lock_guard lock(FImageLock);
        // Deactivation may have taken the lock while this step waited.
        if (!FActive || !FMemoryImage)
            return;
        // A pass of length 91 takes 91 counting steps; the step after them wraps to 0 or stops the
        // panel.
        if (FScrollCount < FMaxScroll)
            ++FScrollCount;
        else if (FCycled)
            FScrollCount = 0;
        else
            stop = true;
        if (!stop)
            PaintTextLocked();
    }
    // The lock is released by now, because Stop takes it on the loop's thread while this step
    // waits for that call.
    if (stop) {
        // Asked through the timer that fired, not through FTimer: the
        // destructor clears FTimer on the loop's thread while this step may
        // still be on its way here.
        auto* timer = dynamic_cast<TKitTimer*>(Sender);
        (timer ? timer : FTimer.get())->Synchronize([this] { Stop(); });
        return;
    }
    RequestRepaint();
}

void TSecretPanel::RequestRepaint()
{
    // One repaint waits in the loop at a time, however fast the steps come.
    if (FRepaintPending.exchange(true))
        return;
    FPoster->Post([this] {
        // Cleared before Invalidate, so a step that comes in between posts a repaint of its own.
        FRepaintPending = false;
        Invalidate();
    });
}

void TSecretPanel::PaintClient(TCanvas& canvas, const TRect& rect)
{
    if (OnPaintClient)
        OnPaintClient(this, canvas, rect);
    else
        canvas.FillRect(rect);
}

void TSecretPanel::Paint()
{
    TCanvas& canvas = GetCanvas();
    TRect r = GetClientRect();
    PaintFrame(r);
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(GetColor());
    PaintClient(canvas, r);
    if (!FActive)
        return;
    // Held until the image is copied, so no step redraws it halfway.
    std::lock_guard lock(FImageLock);
    RecalcDrawRectLocked();
    if (!FGlyph.Empty()) {
        auto icon = CreateIconFromBitmap(FGlyph, clDefault);
        canvas.Draw(FGlyphOrigin.X, FGlyphOrigin.Y, *icon);
    }
    if (FMemoryImage && !FMemoryImage->Empty())
        canvas.Draw(FPaintRect.Left, FPaintRect.Top, *FMemoryImage);
}

void TSecretPanel::StartPlay()
{
    if (OnStartPlay)
        OnStartPlay(this);
}

void TSecretPanel::StopPlay()
{
    if (OnStopPlay)
        OnStopPlay(this);
}
