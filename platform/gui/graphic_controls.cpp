/*
 * Draws three simple controls: a bevel line or frame, a rectangle with pen and brush, and a
 * bitmap. Setters store a value and call Invalidate; Paint later reads the stored state afresh.
 * All three share the helpers for stacking and clicking: SetParent sends the window below its new
 * siblings, and MouseUp turns a left release inside the bounds into a click.
 */
#include "platform/gui/graphic_controls.h"
#include "platform/gui/widget_access.h"

#include <QWidget>

#include <algorithm>

namespace {

// The shapes, bevels and pictures lie below the windowed controls they
// frame or sit beside, and click on a left release inside them.
void PlaceBelow(TControl& control) { WidgetOf(control)->lower(); }

// A pressed window keeps the mouse, so a release can come from outside it, as with x = -1 after a
// drag to the left. The bounds are half open: a width of 50 accepts x from 0 to 49.
void ClickOnRelease(TControl& control, TMouseButton button, int x, int y)
{
    if (button == mbLeft && x >= 0 && y >= 0 && x < control.GetWidth() && y < control.GetHeight())
        control.Click();
}

}

TBevel::TBevel(TComponent* AOwner)
    : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape shape)
{
    FShape = shape;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle style)
{
    FStyle = style;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas& canvas = GetCanvas();
    // The two names fit a lowered bevel; a raised one swaps the colours, so dark then holds the
    // highlight and the cases below need no style test.
    TColor dark = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor light = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    int w = GetWidth();
    int h = GetHeight();
    auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
        canvas.GetPen().SetColor(color);
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    switch (FShape) {
    case bsBox: {
        TRect r = GetClientRect();
        Frame3D(canvas, r, dark, light, 1);
        break;
    }
    case bsFrame: {
        // Two offset frames make the etched look.
        TRect outer = Rect(1, 1, w, h);
        Frame3D(canvas, outer, light, light, 1);
        TRect inner = Rect(0, 0, w - 1, h - 1);
        // Drawn second, so that dark covers light where the two frames cross.
        Frame3D(canvas, inner, dark, dark, 1);
        break;
    }
    case bsTopLine:
        line(dark, 0, 0, w, 0);
        line(light, 0, 1, w, 1);
        break;
    case bsBottomLine:
        line(dark, 0, h - 2, w, h - 2);
        line(light, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        line(dark, 0, 0, 0, h);
        line(light, 1, 0, 1, h);
        break;
    case bsRightLine:
        line(dark, w - 2, 0, w - 2, h);
        line(light, w - 1, 0, w - 1, h);
        break;
    case bsSpacer:
        break;
    }
}

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner)
{
    // GetPen and GetBrush hand out references, so a change made through them reaches the shape
    // only by way of OnChange.
    FPen.OnChange = [this](TObject*) { Invalidate(); };
    FBrush.OnChange = [this](TObject*) { Invalidate(); };
    SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType shape)
{
    FShape = shape;
    Invalidate();
}

void TShape::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetPen().SetColor(FPen.GetColor());
    canvas.GetPen().SetWidth(FPen.GetWidth());
    canvas.GetPen().SetStyle(FPen.GetStyle());
    canvas.GetBrush().SetColor(FBrush.GetColor());
    canvas.GetBrush().SetStyle(FBrush.GetStyle());
    int w = GetWidth();
    int h = GetHeight();
    if (FShape == stSquare) {
        // A control of 65 by 41 gives side 41 at x = 12, y = 0.
        int side = std::min(w, h);
        int x = (w - side) / 2;
        int y = (h - side) / 2;
        canvas.Rectangle(x, y, x + side, y + side);
        return;
    }
    canvas.Rectangle(0, 0, w, h);
}

TImage::TImage(TComponent* AOwner)
    : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
}

void TImage::SetPicture(TBitmap& picture)
{
    FPicture.Assign(picture.Image());
    PictureChanged();
}

void TImage::PictureChanged()
{
    // An empty picture leaves the bounds alone. Turning AutoSize off also lands here and keeps the
    // size last applied.
    if (FAutoSize && !FPicture.Empty())
        SetBounds(GetLeft(), GetTop(), FPicture.GetWidth(), FPicture.GetHeight());
    Invalidate();
}

void TImage::SetAutoSize(bool value)
{
    FAutoSize = value;
    PictureChanged();
}

void TImage::SetCenter(bool value)
{
    FCenter = value;
    Invalidate();
}

void TImage::Paint()
{
    if (FPicture.Empty())
        return;
    // A larger picture gets a negative offset and so shows its middle: widths 105 and 205 give x =
    // -50.
    int x = FCenter ? (GetWidth() - FPicture.GetWidth()) / 2 : 0;
    int y = FCenter ? (GetHeight() - FPicture.GetHeight()) / 2 : 0;
    GetCanvas().Draw(x, y, FPicture);
}

void TBevel::SetParent(TWinControl* parent)
{
    // The parent has to change first, because lower() orders a window among its current siblings.
    TGraphicControl::SetParent(parent);
    PlaceBelow(*this);
}

void TBevel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    ClickOnRelease(*this, button, x, y);
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TShape::SetParent(TWinControl* parent)
{
    TGraphicControl::SetParent(parent);
    PlaceBelow(*this);
}

void TShape::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    ClickOnRelease(*this, button, x, y);
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TImage::SetParent(TWinControl* parent)
{
    TGraphicControl::SetParent(parent);
    PlaceBelow(*this);
}

void TImage::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    ClickOnRelease(*this, button, x, y);
    TGraphicControl::MouseUp(button, shift, x, y);
}
