/*
 * Draws a button split along its diagonal and turns presses on its halves into OnTopClick and
 * OnBottomClick, repeated by a timer while held. MouseDown sets FDown, runs the first click and
 * starts the timer; MouseMove lifts or restores the pressed half as the pointer leaves it and
 * returns; MouseUp ends the drag. FDown is the half shown, while FLastDown remembers the half the
 * press began on. Paint copies one of three ready pictures, chosen by FDown, and has DrawAllBitmap
 * rebuild them after a change of size, arrows or enabled state.
 */
#include "widgets/kit_spin_button.h"

#include "platform/gdi/resources.h"
#include "widgets/kit_draw_utils.h"

#include <cmath>

namespace {

// A held half waits this long before it repeats, then repeats this often.
constexpr int RepeatPauseMs = 400;
constexpr int RepeatIntervalMs = 100;
constexpr int DefaultSide = 20;

// The kit's arrows: 6 × 6 monochrome pictures, black arrow on white, white
// being see-through. Written as plain-text bitmaps, one digit a pixel, 1 for
// black; the down arrow is the up arrow upside down.
constexpr char SpinUpPicture[] = "P1\n6 6\n"
                                 "0 0 1 1 0 0\n"
                                 "0 1 1 1 1 0\n"
                                 "1 1 1 1 1 1\n"
                                 "0 0 1 1 0 0\n"
                                 "0 0 1 1 0 0\n"
                                 "0 0 1 1 0 0\n";
constexpr char SpinDownPicture[] = "P1\n6 6\n"
                                   "0 0 1 1 0 0\n"
                                   "0 0 1 1 0 0\n"
                                   "0 0 1 1 0 0\n"
                                   "1 1 1 1 1 1\n"
                                   "0 1 1 1 1 0\n"
                                   "0 0 1 1 0 0\n";

// The arrows are entered among the program's pictures unless the program
// brought its own under those names.
std::unique_ptr<TBitmap> LoadKitGlyph(const char* name, const char* picture)
{
    if (!FindResource(MainInstance, rkBitmap, name))
        RegisterResource(MainInstance, rkBitmap, name, TPictureResource { picture, {} });
    std::unique_ptr<TBitmap> glyph = MakeBitmap(name);
    // An empty bitmap stands in when no picture can be made, so the glyph pointers are never null;
    // DrawBitmap and the getters dereference them unchecked.
    return glyph ? std::move(glyph) : std::make_unique<TBitmap>();
}

// The button draws the source into a bitmap of its own, so the caller keeps ownership of the one
// passed in.
std::unique_ptr<TBitmap> CopyGlyph(TBitmap& source)
{
    auto copy = std::make_unique<TBitmap>(source.GetWidth(), source.GetHeight());
    copy->GetCanvas().Draw(0, 0, source);
    return copy;
}

// Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundToInt(double value) { return static_cast<int>(std::nearbyint(value)); }

// Joins the points in order and leaves the pen in the given colour. The list needs at least one
// point, as the first is read unchecked.
void Line(TCanvas& canvas, TColor color, std::initializer_list<TPoint> points)
{
    canvas.GetPen().SetColor(color);
    const TPoint* p = points.begin();
    canvas.MoveTo(p->X, p->Y);
    for (++p; p != points.end(); ++p)
        canvas.LineTo(p->X, p->Y);
}

}

TKitSpinButton::TKitSpinButton(TComponent* AOwner)
    : TGraphicControl(AOwner)
    , FUpGlyph(LoadKitGlyph(KitSpinUpResource, SpinUpPicture))
    , FDownGlyph(LoadKitGlyph(KitSpinDownResource, SpinDownPicture))
    , FTopDownBtn(std::make_unique<TBitmap>())
    , FBottomDownBtn(std::make_unique<TBitmap>())
    , FNotDownBtn(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, DefaultSide, DefaultSide);
}

// The timer's callback holds this button's address, so the timer goes first, before the members a
// tick would use.
TKitSpinButton::~TKitSpinButton() { FRepeatTimer.reset(); }

void TKitSpinButton::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    // The focus control is not owned; forgetting it on removal keeps MouseDown from calling a
    // control that is gone.
    if (operation == TOperation::opRemove && component == FFocusControl)
        FFocusControl = nullptr;
}

void TKitSpinButton::GlyphChanged()
{
    FNeedsRedraw = true;
    Invalidate();
}

void TKitSpinButton::SetUpGlyph(TBitmap* value)
{
    if (value) {
        FUpGlyph = CopyGlyph(*value);
    } else
        FUpGlyph = LoadKitGlyph(KitSpinUpResource, SpinUpPicture);
    GlyphChanged();
}

void TKitSpinButton::SetDownGlyph(TBitmap* value)
{
    if (value) {
        FDownGlyph = CopyGlyph(*value);
    } else
        FDownGlyph = LoadKitGlyph(KitSpinDownResource, SpinDownPicture);
    GlyphChanged();
}

void TKitSpinButton::SetDown(TSpinButtonState value)
{
    if (value == FDown)
        return;
    FDown = value;
    Repaint();
}

void TKitSpinButton::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    TGraphicControl::SetEnabled(enabled);
    FNeedsRedraw = true;
    Invalidate();
}

TSpinButtonState TKitSpinButton::HalfAt(int x, int y) const
{
    double w = GetWidth() > 0 ? GetWidth() : 1;
    double h = GetHeight();
    // The diagonal is y = h - (h / w) * x, and points on it count as upper. At 20 × 20, (15, 10)
    // is lower because 10 > 5, while (10, 10) is upper.
    return y > h - (h / w) * x ? sbBottomDown : sbTopDown;
}

void TKitSpinButton::TopClick()
{
    if (OnTopClick)
        OnTopClick(this);
    // During a held press the mouse is captured, so the half stays down for the repeats; a call
    // from code without capture brings it up here.
    if (!GetMouseCapture())
        SetDown(sbNotDown);
}

void TKitSpinButton::BottomClick()
{
    if (OnBottomClick)
        OnBottomClick(this);
    if (!GetMouseCapture())
        SetDown(sbNotDown);
}

void TKitSpinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !GetEnabled())
        return;
    if (FFocusControl && FFocusControl->GetTabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
        FFocusControl->SetFocus();
    if (FDown == sbNotDown) {
        // FLastDown is cleared before the click, and FDown is set before it, because the click may
        // bring the half up again. Only a half still down afterwards is remembered and painted.
        FLastDown = FDown;
        if (HalfAt(x, y) == sbBottomDown) {
            FDown = sbBottomDown;
            BottomClick();
        } else {
            FDown = sbTopDown;
            TopClick();
        }
        if (FLastDown != FDown) {
            FLastDown = FDown;
            Repaint();
        }
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<TTimer>(nullptr);
            FRepeatTimer->OnTimer = [this](TObject*) { TimerExpired(); };
        }
        // TimerExpired shortens the interval, so each new press has to put the long pause back.
        FRepeatTimer->SetInterval(RepeatPauseMs);
        FRepeatTimer->SetEnabled(true);
    }
    FDragging = true;
}

void TKitSpinButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging)
        return;
    TSpinButtonState next = FDown;
    if (x >= 0 && x <= GetWidth() && y >= 0 && y <= GetHeight()) {
        TSpinButtonState half = HalfAt(x, y);
        // Only the half the press began on can go down again. Press the upper half and slide to
        // the lower: nothing shows pressed; slide back and the upper half is down once more.
        if (FDown != half)
            next = FLastDown == half ? half : sbNotDown;
    } else
        next = sbNotDown;
    if (next != FDown) {
        FDown = next;
        Repaint();
    }
}

void TKitSpinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging)
        return;
    FDragging = false;
    if (x >= 0 && x <= GetWidth() && y >= 0 && y <= GetHeight()) {
        FDown = sbNotDown;
        FLastDown = sbNotDown;
        Repaint();
    }
}

void TKitSpinButton::TimerExpired()
{
    // The timer runs on after the release; its ticks do nothing then.
    FRepeatTimer->SetInterval(RepeatIntervalMs);
    // Sliding off the half sets FDown to sbNotDown, which suspends the steps; the ticks go on, so
    // stepping resumes when the pointer returns.
    if (FDown == sbNotDown || !GetMouseCapture())
        return;
    try {
        if (FDown == sbBottomDown)
            BottomClick();
        else
            TopClick();
    } catch (...) {
        // A handler that throws would otherwise be called again at every tick; the next press that
        // starts a click enables the timer again.
        FRepeatTimer->SetEnabled(false);
        throw;
    }
}

void TKitSpinButton::Paint()
{
    if (!GetEnabled())
        FDragging = false;
    // The three pictures are always resized together, so checking the size of one is enough.
    if (FNotDownBtn->GetWidth() != GetWidth() || FNotDownBtn->GetHeight() != GetHeight() || FNeedsRedraw)
        DrawAllBitmap();
    FNeedsRedraw = false;
    TBitmap& shown = FDown == sbTopDown ? *FTopDownBtn : FDown == sbBottomDown ? *FBottomDownBtn : *FNotDownBtn;
    GetCanvas().Draw(0, 0, shown);
}

void TKitSpinButton::DrawAllBitmap()
{
    DrawBitmap(*FTopDownBtn, sbTopDown);
    DrawBitmap(*FBottomDownBtn, sbBottomDown);
    DrawBitmap(*FNotDownBtn, sbNotDown);
}

void TKitSpinButton::DrawBitmap(TBitmap& bitmap, TSpinButtonState state)
{
    int w = GetWidth();
    int h = GetHeight();
    bitmap.SetSize(w, h);
    TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetMode(pmCopy);
    canvas.GetPen().SetWidth(1);
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, w, h));
    canvas.GetPen().SetColor(clWindowFrame);
    canvas.Rectangle(0, 0, w, h);
    // Both ends lie one pixel outside the picture, so the diagonal reaches right into the corners.
    Line(canvas, clWindowFrame, { { -1, h }, { w, -1 } });

    bool topDown = state == sbTopDown;
    bool bottomDown = state == sbBottomDown;
    // Light falls from the top left: a raised half is bright on its upper and left edges, and a
    // pressed one swaps highlight and shadow.
    Line(canvas, topDown ? clBtnShadow : clBtnHighlight, { { 1, h - 4 }, { 1, 1 }, { w - 3, 1 } });
    if (!topDown)
        Line(canvas, clBtnShadow, { { 1, h - 3 }, { w - 2, 0 } });
    Line(canvas, bottomDown ? clBtnHighlight : clBtnShadow, { { 2, h - 2 }, { w - 2, h - 2 }, { w - 2, 1 } });
    Line(canvas, bottomDown ? clBtnShadow : clBtnHighlight, { { 2, h - 2 }, { w - 1, 1 } });

    // Each arrow is centred on a quarter or three-quarter point, then nudged away from the outer
    // frame. At 20 × 20 a 6 × 6 up arrow gets 5 - 3 + 1 = 3, or 4 when pressed, and the down arrow
    // 15 - 3 - 1 = 11 in either state.
    int d = topDown ? 2 : 1;
    int upX = RoundToInt(w / 4.0 - FUpGlyph->GetWidth() / 2.0) + d;
    int upY = RoundToInt(h / 4.0 - FUpGlyph->GetHeight() / 2.0) + d;
    int downX = RoundToInt(3.0 * w / 4.0 - FDownGlyph->GetWidth() / 2.0) - 1;
    int downY = RoundToInt(3.0 * h / 4.0 - FDownGlyph->GetHeight() / 2.0) - 1;
    // The arrows' see-through colour is their bottom-left pixel (white for
    // the kit's own), so the face shows around them.
    DrawBitmapTransparent(bitmap, upX, upY, *FUpGlyph, clDefault);
    DrawBitmapTransparent(bitmap, downX, downY, *FDownGlyph, clDefault);

    // A second shadow line beside the diagonal deepens the pressed lower half, whose arrow does
    // not move.
    if (bottomDown)
        Line(canvas, clBtnShadow, { { 3, h - 2 }, { w - 1, 2 } });
}
