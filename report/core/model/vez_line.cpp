/*
 * Draws a line object, straight or diagonal, with an optional arrow head at either end. Draw first
 * reduces a straight line to one side of its frame, then passes scale and offsets to BeginDraw,
 * strokes the line and calls DrawArrow for each wanted head. DrawArrow relies on the pen that Draw
 * has set up.
 */
#include "report/core/model/vez_line.h"

#include "platform/gdi/canvas.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>
#include <array>
#include <cmath>

TvezCustomLineView::TvezCustomLineView(TComponent* AOwner)
    : TvezStretcheable(AOwner)
{
    SetObjectStyle(GetObjectStyle() & ~csDefaultDiff);
    if (GetIsDesigning()) {
        // 0 gives a straight line, 1 a plain diagonal, 2 a diagonal with a head at the end, 3 one
        // at the start and 4 both.
        const uint16_t flags = GetDesignFlags();
        FDiagonal = flags != 0;
        FArrowEnd = flags == 2 || flags == 4;
        FArrowStart = flags == 3 || flags == 4;
    }
}

TvezCustomLineView::~TvezCustomLineView() = default;

std::string TvezCustomLineView::GetDescription() const { return vezResources().Get("obLine"); }

void TvezCustomLineView::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    TvezFrame& frame = GetFrame();
    if (!FDiagonal) {
        if (GetWidth() <= GetHeight()) {
            SetWidth(0);
            frame.SetTyp(ftLeft);
        } else {
            SetHeight(0);
            frame.SetTyp(ftTop);
        }
    }
    BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
    const bool invisible = frame.GetColor() == clTransparent || frame.GetWidth() == 0;
    if (FDiagonal) {
        // Returns before the heads are reached, so an invisible diagonal shows none.
        if (invisible)
            return;
        TBrush& brush = canvas.GetBrush();
        brush.SetStyle(GetColor() == clTransparent ? bsClear : bsSolid);
        brush.SetColor(GetColor());
        TPen& pen = canvas.GetPen();
        pen.SetColor(frame.GetColor());
        pen.SetWidth(1);
        const TvezFrameStyle style = frame.GetStyle();
        pen.SetStyle(style == TvezFrameStyle::fsDouble ? psSolid : static_cast<TPenStyle>(style));
        DrawLine(GetX(), GetY(), GetX1(), GetY1(), GetDeviceFrameWidth());
    } else {
        DrawFrame();
        // A frame that drew nothing leaves the pen as it was: the heads
        // take the line's colour, and nothing shows for a transparent one.
        TPen& pen = canvas.GetPen();
        pen.SetColor(frame.GetColor());
        if (frame.GetColor() == clTransparent)
            pen.SetStyle(psClear);
        else if (invisible)
            pen.SetStyle(psSolid);
    }
    if (FArrowStart)
        DrawArrow(GetX1(), GetY1(), GetX(), GetY());
    if (FArrowEnd)
        DrawArrow(GetX(), GetY(), GetX1(), GetY1());
}

namespace {

// True strictly outside the span between a and b, given in either order; a value equal to an end
// is not beyond.
bool Beyond(long double v, int a, int b) { return (v > a && v > b) || (v < a && v < b); }

}

// The head points at (x2, y2), coming from (x1, y1). Length and width both scale by ScaleX, and
// each wing lies wd from the base point, so the head is 2 * wd across.
void TvezCustomLineView::DrawArrow(int x1, int y1, int x2, int y2)
{
    const long double wd = FArrowWidth * GetScaleX();
    const long double ld = FArrowLength * GetScaleX();
    int xp = 0;
    int yp = 0;
    TPoint wing1;
    TPoint wing2;
    if (std::abs(static_cast<long>(x2) - x1) > 8) {
        // The base point is where a circle of radius ld about the tip meets
        // the line through both ends, on the side of the other end.
        const long double X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
        const long double k = (Y2 - Y1) / (X2 - X1);
        const long double c0 = (X2 * Y1 - X1 * Y2) / (X2 - X1);
        const long double a = k * k + 1;
        const long double b = 2 * k * c0 - 2 * Y2 * k - 2 * X2;
        const long double c = X2 * X2 + Y2 * Y2 - ld * ld + c0 * c0 - 2 * Y2 * c0;
        // Never negative in exact arithmetic, but a difference of large
        // terms: rounding may take it just below zero.
        const long double d = std::max(b * b - 4 * a * c, 0.0L);
        // From (0, 0) to (100, 0) with ld 20, b is -200, c is 9600 and d is 1600. The first root
        // gives 120, past the tip, so the second is taken and the base lands at 80.
        xp = vezDeviceRound((-b + std::sqrt(d)) / (2 * a));
        if (Beyond(xp, x1, x2))
            xp = vezDeviceRound((-b - std::sqrt(d)) / (2 * a));
        yp = vezDeviceRound(xp * k + c0);
        if (y2 != y1) {
            const long double theta = std::atan(k);
            wing1 = { vezDeviceRound(xp + wd * std::sin(theta)), vezDeviceRound(yp - wd * std::cos(theta)) };
            wing2 = { vezDeviceRound(xp - wd * std::sin(theta)), vezDeviceRound(yp + wd * std::cos(theta)) };
        } else {
            wing1 = { xp, yp - vezDeviceRound(wd) };
            wing2 = { xp, yp + vezDeviceRound(wd) };
        }
    } else {
        // With the ends at most 8 apart in x the slope's divisor is small or zero, so the head is
        // set upright instead. From (50, 0) to (50, 100) with ld 20 the base is at y 80; in the
        // other direction -20 is beyond, which gives 20.
        xp = x2;
        yp = y2 - vezDeviceRound(ld);
        if (Beyond(yp, y1, y2))
            yp = y2 + vezDeviceRound(ld);
        wing1 = { xp - vezDeviceRound(wd), yp };
        wing2 = { xp + vezDeviceRound(wd), yp };
    }
    TCanvas& canvas = Canvas();
    const TPoint tip { x2, y2 };
    const TColor color = GetFrame().GetColor();
    if (FArrowSolid) {
        TBrush& brush = canvas.GetBrush();
        brush.SetStyle(color == clTransparent ? bsClear : bsSolid);
        brush.SetColor(color);
        const std::array<TPoint, 4> head { tip, wing1, wing2, tip };
        canvas.Polygon(head);
        return;
    }
    canvas.GetPen().SetWidth(vezDeviceRound(GetFrame().GetWidth() * GetScaleX()));
    canvas.MoveTo(wing1.X, wing1.Y);
    canvas.LineTo(tip.X, tip.Y);
    canvas.LineTo(wing2.X, wing2.Y);
}
