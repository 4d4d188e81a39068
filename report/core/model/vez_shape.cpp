/*
 * Draws one of seven simple figures as a report view. Draw asks the base view to work out device
 * coordinates, Paint sets pen and brush on the current canvas, and Figure issues the one canvas
 * call that fits FShape. Paint may call Figure twice, for a fill and then a hatch, and Draw calls
 * Paint twice for a double frame. Figure therefore relies on BeginDraw having run for the current
 * bounds and on Paint having chosen the colours.
 */
#include "report/core/model/vez_shape.h"

#include "platform/gdi/canvas.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>
#include <array>

TvezShapeView::TvezShapeView(TComponent* AOwner)
    : TvezView(AOwner)
{
    SetObjectStyle(GetObjectStyle() & ~csDefaultDiff);
    // A flags word above the last kind leaves the default rectangle; 3, for example, gives
    // skTriangle.
    if (GetIsDesigning() && GetDesignFlags() <= static_cast<uint16_t>(TvezShapeKind::skDiagonal2))
        FShape = static_cast<TvezShapeKind>(GetDesignFlags());
}

TvezShapeView::~TvezShapeView() = default;

std::string TvezShapeView::GetDescription() const { return vezResources().Get("obShape"); }

std::string TvezShapeView::Diff(const TvezComponent* other)
{
    std::string delta = TvezView::Diff(other);
    // With null or an object of another class the cast gives null, and only the base view's
    // differences are returned.
    auto* twin = dynamic_cast<const TvezShapeView*>(other);
    if (twin && FShape != twin->FShape)
        vezDiffEntry(delta, "Shape", std::to_string(static_cast<int>(FShape)));
    return delta;
}

void TvezShapeView::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    const TvezFrameStyle style = GetFrame().GetStyle();
    BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
    if (style != TvezFrameStyle::fsDouble) {
        // The cast carries the number over unchanged, so the single-line frame styles must keep
        // the same values as the pen styles.
        Paint(static_cast<TPenStyle>(style));
        return;
    }
    // A double frame: the figure, then the figure again shrunk by multiples
    // of the frame's width that keep the second inside the first.
    Paint(psSolid);
    // The bounds are changed below only for the second figure, so the originals are kept to be put
    // back at the end.
    const Extended left = GetLeft();
    const Extended top = GetTop();
    const Extended width = GetWidth();
    const Extended height = GetHeight();
    const Extended w = GetFrame().GetWidth();
    switch (FShape) {
    case TvezShapeKind::skRectangle:
    case TvezShapeKind::skRoundRectangle:
    case TvezShapeKind::skEllipse:
        SetBounds(left + 2 * w, top + 2 * w, width - 4 * w, height - 4 * w);
        break;
    case TvezShapeKind::skTriangle:
        // The slanted sides need more room than the base: with w = 1 the left, right and top move
        // in by 4, the bottom by 2.
        SetBounds(left + 4 * w, top + 4 * w, width - 8 * w, height - 6 * w);
        break;
    case TvezShapeKind::skDiamond:
        SetBounds(left + 3 * w, top + 3 * w, width - 6 * w, height - 6 * w);
        break;
    case TvezShapeKind::skDiagonal1:
    case TvezShapeKind::skDiagonal2:
        // A diagonal has no inside, so its second line is the same line moved right by twice the
        // frame width.
        SetLeft(left + 2 * w);
        break;
    }
    BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
    Paint(psSolid);
    SetBounds(left, top, width, height);
}

void TvezShapeView::Paint(TPenStyle style)
{
    TCanvas& canvas = Canvas();
    TPen& pen = canvas.GetPen();
    TBrush& brush = canvas.GetBrush();
    const TColor frameColor = GetFrame().GetColor();
    // A transparent frame colour draws no outline.
    pen.SetColor(frameColor);
    pen.SetWidth(GetDeviceFrameWidth());
    pen.SetStyle(frameColor == clTransparent ? psClear : style);
    if (GetBrushStyle() == bsSolid) {
        brush.SetStyle(GetColor() == clTransparent ? bsClear : bsSolid);
        brush.SetColor(GetColor());
        Figure();
        return;
    }
    if (GetColor() != clTransparent) {
        brush.SetStyle(bsSolid);
        brush.SetColor(GetColor());
        Figure();
    }
    // The hatch takes the frame's colour, so a transparent frame leaves out the hatch as well as
    // the outline.
    brush.SetStyle(frameColor == clTransparent ? bsClear : GetBrushStyle());
    brush.SetColor(frameColor);
    // The colour drawn first shows between the hatch's lines.
    const TColor back = canvas.GetBackColor();
    canvas.SetBackColor(clNone);
    Figure();
    canvas.SetBackColor(back);
}

void TvezShapeView::Figure()
{
    TCanvas& canvas = Canvas();
    const int x = GetX();
    const int y = GetY();
    const int x1 = GetX1();
    const int y1 = GetY1();
    const int dx = GetDX();
    const int dy = GetDY();
    switch (FShape) {
    case TvezShapeKind::skRectangle:
        canvas.Rectangle(x, y, x1 + 1, y1 + 1);
        break;
    case TvezShapeKind::skRoundRectangle: {
        // At scale 1 a curve of 2 gives 20; a curve of 0 on an 80 by 40 figure gives 40 / 4 = 10.
        const int r = FCurve != 0 ? vezDeviceRound(FCurve * GetScaleX() * 10) : std::min(dx, dy) / 4;
        canvas.RoundRect(x, y, x1 + 1, y1 + 1, r, r);
        break;
    }
    case TvezShapeKind::skEllipse:
        canvas.Ellipse(x, y, x1 + 1, y1 + 1);
        break;
    case TvezShapeKind::skTriangle: {
        const std::array<TPoint, 4> points { { { x1, y1 }, { x, y1 }, { x + dx / 2, y }, { x1, y1 } } };
        canvas.Polygon(points);
        break;
    }
    case TvezShapeKind::skDiamond: {
        const std::array<TPoint, 4> points { { { x + dx / 2, y }, { x1, y + dy / 2 }, { x + dx / 2, y1 }, { x, y + dy / 2 } } };
        canvas.Polygon(points);
        break;
    }
    case TvezShapeKind::skDiagonal1:
        DrawLine(x, y1, x1, y, GetDeviceFrameWidth());
        break;
    case TvezShapeKind::skDiagonal2:
        DrawLine(x, y, x1, y1, GetDeviceFrameWidth());
        break;
    }
}
