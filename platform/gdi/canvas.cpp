/*
 * Draws lines, shapes, text and images through a QPainter while keeping the pixel rules of Windows
 * GDI. BeginPaint attaches the painter, and drawing code reaches it through Painter(), which asks
 * OnNeedDevice for a device when none is attached. One-pixel outlines are computed as pixel lists,
 * joined into rectangles and filled, while wide lines and polygons go to Qt's own stroking.
 * Callers' coordinates are shifted by FWindowOrigin, but the clip is kept in device coordinates,
 * so it outlives a change of origin or painter. Since the painter is shared, methods that apply
 * the pen mode set SourceOver again when they finish.
 */
#include "platform/gdi/canvas.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/form_fonts.h"
#include "platform/gdi/glyph_text.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/shape_pixels.h"

#include <QBrush>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>

#include "platform/core/exception.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString ToQString(const std::string& text)
{
    // Passing the length keeps text with embedded zero bytes whole.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Single-line text shows line breaks as blanks.
QString OneLine(QString text)
{
    // The pair has to go first, or each "\r\n" would turn into two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

int QtTextFlags(unsigned flags)
{
    int q = 0;
    if (flags & DT_CENTER)
        q |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        q |= Qt::AlignRight;
    else
        q |= Qt::AlignLeft;
    // Left and right stay where they are when the text reads right to left:
    // the caller mirrors the alignment itself where it should.
    q |= Qt::AlignAbsolute;
    // Vertical placement applies to single lines only, as the windows use it.
    if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER))
        q |= Qt::AlignVCenter;
    else if ((flags & DT_SINGLELINE) && (flags & DT_BOTTOM))
        q |= Qt::AlignBottom;
    else
        q |= Qt::AlignTop;
    if (flags & DT_WORDBREAK)
        q |= Qt::TextWordWrap;
    if (flags & DT_EXPANDTABS)
        q |= Qt::TextExpandTabs;
    // Unless the caller opts out, an ampersand is not shown but underlines the character after it.
    q |= (flags & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    if (flags & DT_NOCLIP)
        q |= Qt::TextDontClip;
    return q;
}

QRect ToQRect(const TRect& r)
{
    // A TRect's right and bottom lie just outside it, while QRect's corner form counts them as
    // inside; building from the size avoids the mismatch.
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

TRect Normalized(int x1, int y1, int x2, int y2)
{
    return Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
        std::max(y1, y2));
}

bool IsHatch(TBrushStyle style)
{
    // Depends on the hatch styles being declared as one unbroken range, from bsHorizontal to
    // bsDiagCross.
    return style >= bsHorizontal && style <= bsDiagCross;
}

// Pen pixels in drawing order as rectangles, neighbours along a row joined.
std::vector<TRect> PixelRuns(const std::vector<TPoint>& pixels)
{
    // Only the latest rectangle is tried for joining, so the order of the pixels matters. (3,5),
    // (4,5), (5,5) become one rectangle from 3 to 6; the same pixels from right to left grow it on
    // its left side. A vertical line gives one rectangle per pixel.
    std::vector<TRect> runs;
    for (const TPoint& p : pixels) {
        if (!runs.empty()) {
            TRect& last = runs.back();
            if (last.Top == p.Y && last.Right == p.X) {
                ++last.Right;
                continue;
            }
            if (last.Top == p.Y && last.Left == p.X + 1) {
                --last.Left;
                continue;
            }
        }
        runs.push_back(Rect(p.X, p.Y, p.X + 1, p.Y + 1));
    }
    return runs;
}

QVector<QRect> ToQRects(const std::vector<TRect>& rects)
{
    QVector<QRect> q;
    q.reserve(static_cast<qsizetype>(rects.size()));
    for (const TRect& r : rects)
        q.push_back(ToQRect(r));
    return q;
}

// A wide pen is centred on the pixels its one-pixel line would take, with
// round ends and joins.
QPen WidePen(const QColor& color, int width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Pixel 3 covers the span from 3 to 4, so its centre is 3.5. Stroking from centre to centre
// spreads a wide pen evenly about the pixels.
QPointF PixelCentre(const TPoint& p) { return QPointF(p.X + 0.5, p.Y + 0.5); }

} // namespace

QFont TCanvas::ToQFont(const TFont& font)
{
    // Heights are negative for a size in pixels: -16 gives 16. The floor of 1 is there because Qt
    // does not accept a pixel size of 0 or less.
    int pixels = std::max(1, -font.GetHeight());
    QFont f(QString::fromStdString(DrawnFontFamily(font.GetName(), pixels,
        font.GetStyle() & fsBold,
        font.GetStyle() & fsItalic)));
    f.setPixelSize(pixels);
    f.setBold(font.GetStyle() & fsBold);
    f.setItalic(font.GetStyle() & fsItalic);
    f.setUnderline(font.GetStyle() & fsUnderline);
    f.setStrikeOut(font.GetStyle() & fsStrikeOut);
    return f;
}

QColor TCanvas::ToQColor(TColor color)
{
    TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() { EndPaint(); }

void TCanvas::BeginPaint(QPaintDevice* device, int colorDepth)
{
    // Finishes any earlier painter before a new one opens, as Qt allows one active painter per
    // device. The device has to stay alive until EndPaint.
    EndPaint();
    FPainter = std::make_unique<QPainter>(device);
    // A new painter knows neither origin nor clip, so both are applied again from the fields; they
    // may have been set before any device existed.
    FPainter->translate(-FWindowOrigin.X, -FWindowOrigin.Y);
    FColorDepth = colorDepth > 0 ? colorDepth : device->depth();
    ApplyClip();
}

void TCanvas::SetWindowOrigin(const TPoint& origin)
{
    FWindowOrigin = origin;
    // With no painter the origin is just remembered, and BeginPaint applies it later.
    if (FPainter) {
        FPainter->resetTransform();
        FPainter->translate(-origin.X, -origin.Y);
        ApplyClip();
    }
}

void TCanvas::ApplyClip()
{
    if (!FPainter)
        return;
    if (!FClip) {
        FPainter->setClipping(false);
        return;
    }
    TRect r = *FClip;
    // The painter's translation takes the origin off again, so it is added here: with origin 100,
    // a device edge of 10 is passed as 110 and ends up at 10.
    FPainter->setClipRect(QRect(r.Left + FWindowOrigin.X, r.Top + FWindowOrigin.Y,
        r.Width(), r.Height()));
}

// An absent clip is pushed as well, so that the matching RestoreClip can return to drawing
// unclipped.
void TCanvas::SaveClip() { FSavedClips.push_back(FClip); }

void TCanvas::IntersectClipRect(const TRect& r)
{
    TRect device = Normalized(r.Left - FWindowOrigin.X, r.Top - FWindowOrigin.Y,
        r.Right - FWindowOrigin.X, r.Bottom - FWindowOrigin.Y);
    if (FClip) {
        int left = std::max(device.Left, FClip->Left);
        int top = std::max(device.Top, FClip->Top);
        // The inner max keeps disjoint areas from giving an inverted rectangle: a clip of 0 to 10
        // cut with 20 to 30 becomes 20 to 20, which is empty and lets nothing through.
        device = Rect(left, top, std::max(left, std::min(device.Right, FClip->Right)),
            std::max(top, std::min(device.Bottom, FClip->Bottom)));
    }
    FClip = device;
    ApplyClip();
}

void TCanvas::RestoreClip()
{
    // A restore with no saved clip left removes the clip altogether.
    if (FSavedClips.empty()) {
        FClip.reset();
    } else {
        FClip = FSavedClips.back();
        FSavedClips.pop_back();
    }
    ApplyClip();
}

bool TCanvas::RectVisible(const TRect& r) const
{
    TRect device = Normalized(r.Left - FWindowOrigin.X, r.Top - FWindowOrigin.Y,
        r.Right - FWindowOrigin.X, r.Bottom - FWindowOrigin.Y);
    // Unlike in IntersectClipRect the rectangle may end up inverted here; the final comparison
    // counts that as not visible.
    const auto narrow = [&](const TRect& by) {
        device = Rect(std::max(device.Left, by.Left), std::max(device.Top, by.Top),
            std::min(device.Right, by.Right), std::min(device.Bottom, by.Bottom));
    };
    if (FClip)
        narrow(*FClip);
    // The device bounds count only while a painter is attached. This query does not ask for a
    // device, so without clip and painter any non-empty rectangle is visible.
    if (FPainter && FPainter->device())
        narrow(Rect(0, 0, FPainter->device()->width(), FPainter->device()->height()));
    return device.Right > device.Left && device.Bottom > device.Top;
}

void TCanvas::EndPaint()
{
    // The painter is ended before it is destroyed so that it lets go of the device; without a
    // painter the call does nothing.
    if (FPainter)
        FPainter->end();
    FPainter.reset();
}

QPainter& TCanvas::Painter()
{
    // The handler is expected to call BeginPaint on this canvas. If it leaves the painter unset,
    // drawing is refused with an exception instead of a null dereference.
    if (!FPainter && OnNeedDevice)
        OnNeedDevice(*this);
    if (!FPainter)
        throw EInvalidOperation("Canvas does not allow drawing");
    return *FPainter;
}

int TCanvas::GetColorDepth()
{
    // The depth is set in BeginPaint, so a device is asked for first. Unlike Painter(), this does
    // not throw when none turns up but returns the stored value.
    if (!FPainter && OnNeedDevice)
        OnNeedDevice(*this);
    return FColorDepth;
}

void TCanvas::FillSpan(int x, int y, int w, int h, TColor color)
{
    // Empty spans return before Painter() is called, so they neither ask for a device nor throw.
    if (w > 0 && h > 0)
        Painter().fillRect(x, y, w, h, ToQColor(color));
}

void TCanvas::ApplyMode()
{
    // The mode stays on the shared painter until it is changed, so a caller has to set SourceOver
    // again after drawing, or later fills and text would be combined with the pen's operation.
    QPainter& p = Painter();
    switch (FPen.GetMode()) {
    case pmCopy:
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case pmNot:
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case pmXor:
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case pmNotXor:
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    }
}

QBrush TCanvas::BrushFill() const
{
    QColor color = ToQColor(FBrush.GetColor());
    if (!IsHatch(FBrush.GetStyle()))
        return QBrush(color);
    std::array<uint8_t, 8> pattern = HatchPattern(FBrush.GetStyle());
    QImage tile(8, 8, QImage::Format_ARGB32);
    QRgb ink = color.rgb();
    // A back colour of clNone leaves the gaps see-through, as report
    // objects draw their hatches over what lies under them.
    QRgb back = FBackColor == clNone ? qRgba(0, 0, 0, 0) : ToQColor(FBackColor).rgb();
    // The highest bit is the leftmost pixel: a pattern row of 0x81 inks columns 0 and 7.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(
                x, y, (pattern[static_cast<size_t>(y)] & (0x80 >> x)) ? ink : back);
    return QBrush(tile);
}

void TCanvas::FillWithBrush(const std::vector<TRect>& rects)
{
    if (FBrush.GetStyle() == bsClear || rects.empty())
        return;
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A pen would add an outline around each rectangle and make it larger than the pixels asked
    // for.
    p.setPen(Qt::NoPen);
    p.setBrush(BrushFill());
    // Hatches line up with the device's top-left pixel wherever the origin is.
    p.setBrushOrigin(FWindowOrigin.X, FWindowOrigin.Y);
    p.drawRects(ToQRects(rects));
    p.setBrush(Qt::NoBrush);
}

// The rectangles should not overlap: under pmNot or pmXor a pixel painted twice returns to its old
// colour.
void TCanvas::FillWithPen(const std::vector<TRect>& rects)
{
    if (rects.empty())
        return;
    QPainter& p = Painter();
    ApplyMode();
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(FPen.GetColor()));
    p.drawRects(ToQRects(rects));
    p.setBrush(Qt::NoBrush);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::FillPixelsWithPen(const std::vector<TPoint>& pixels)
{
    FillWithPen(PixelRuns(pixels));
}

void TCanvas::MoveTo(int x, int y) { FPenPos = TPoint { x, y }; }

void TCanvas::LineTo(int x, int y)
{
    TPoint from = FPenPos;
    TPoint to { x, y };
    // The position moves even with a clear pen, so the next LineTo still starts where this one
    // ended.
    FPenPos = to;
    if (FPen.GetStyle() == psClear)
        return;
    int width = FPen.GetWidth();
    if (width <= 1) {
        // One pixel wide: the end point is left out, so that lines drawn end
        // to end meet without painting the joint twice; a pattern starts
        // afresh at each line. A solid line along a row or a column is one
        // rectangle (gradients are drawn a line per row or column).
        if (FPen.GetStyle() == psSolid && from != to && (from.X == to.X || from.Y == to.Y)) {
            // The end pixel is dropped on whichever side it lies. From (2,2) to (5,2) the
            // rectangle spans 2 to 5, covering pixels 2, 3 and 4; from (5,2) to (2,2) it spans 3
            // to 6, covering 3, 4 and 5. Along the other axis it is one pixel thick.
            int left = std::min(from.X, to.X + (to.X < from.X ? 1 : 0));
            int right = std::max(from.X + 1, to.X + (to.X < from.X ? 1 : 0));
            int top = std::min(from.Y, to.Y + (to.Y < from.Y ? 1 : 0));
            int bottom = std::max(from.Y + 1, to.Y + (to.Y < from.Y ? 1 : 0));
            FillWithPen({ Rect(left, top, right, bottom) });
            return;
        }
        FillPixelsWithPen(
            DashedPixels(LinePixels(from, to), DashPattern(FPen.GetStyle())));
        return;
    }
    // Wider pens draw solid whatever the style, capped round at both ends.
    QPainter& p = Painter();
    ApplyMode();
    p.setBrush(Qt::NoBrush);
    p.setPen(WidePen(ToQColor(FPen.GetColor()), width));
    // A line without length still leaves a dot of the pen's width.
    if (from == to)
        p.drawPoint(PixelCentre(from));
    else
        p.drawLine(PixelCentre(from), PixelCentre(to));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Draws the outline alone; callers fill the inside first so that the outline lies on top. Corner
// sizes of 0 give a plain rectangle, and corners as large as the box give an ellipse.
void TCanvas::Shape(const TRect& box, int cornerWidth, int cornerHeight)
{
    if (FPen.GetStyle() == psClear || box.Width() < 1 || box.Height() < 1)
        return;
    // The outline lies inside the box, pen width thick: a pen wider than
    // half the box fills it, as that many nested one-pixel outlines would,
    // in one call whatever the width.
    int width = std::max(1, FPen.GetWidth());
    std::span<const int> pattern = DashPattern(FPen.GetStyle());
    // Patterns apply to one-pixel pens only; a wider outline is drawn solid, as in LineTo.
    if (width == 1 && !pattern.empty())
        FillPixelsWithPen(
            DashedPixels(OutlinePixels(box, cornerWidth, cornerHeight), pattern));
    else
        FillWithPen(OutlineRects(box, cornerWidth, cornerHeight, width));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    TRect box = Normalized(x1, y1, x2, y2);
    FillWithBrush({ box });
    Shape(box, 0, 0);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    TRect box = Normalized(x1, y1, x2, y2);
    // An ellipse is handled as a rounded rectangle whose corners take up the whole box, so fill
    // and outline follow the same corner rules as RoundRect.
    FillWithBrush(
        RowsToRects(box.Top, RoundRectRows(box, box.Width(), box.Height())));
    Shape(box, box.Width(), box.Height());
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth,
    int cornerHeight)
{
    TRect box = Normalized(x1, y1, x2, y2);
    FillWithBrush(
        RowsToRects(box.Top, RoundRectRows(box, cornerWidth, cornerHeight)));
    Shape(box, cornerWidth, cornerHeight);
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.empty())
        return;
    QPainter& p = Painter();
    // Fewer than three points enclose no area, so they get an outline but no fill.
    if (FBrush.GetStyle() != bsClear && points.size() > 2) {
        QPolygon polygon;
        for (const TPoint& pt : points)
            polygon << QPoint(pt.X, pt.Y);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(Qt::NoPen);
        p.setBrush(BrushFill());
        p.setBrushOrigin(FWindowOrigin.X, FWindowOrigin.Y);
        // Odd-even filling leaves doubly enclosed areas open, such as the middle of a five-pointed
        // star drawn in one stroke.
        p.drawPolygon(polygon, Qt::OddEvenFill);
        p.setBrush(Qt::NoBrush);
    }
    if (FPen.GetStyle() == psClear)
        return;
    int width = FPen.GetWidth();
    if (width <= 1) {
        // One outline: the pattern runs on across the corners.
        std::vector<TPoint> outline;
        for (size_t i = 0; i < points.size(); ++i) {
            // The remainder closes the shape: with 4 points, the edge for i = 3 runs from point 3
            // back to point 0.
            std::vector<TPoint> edge = LinePixels(points[i], points[(i + 1) % points.size()]);
            outline.insert(outline.end(), edge.begin(), edge.end());
        }
        // If no edge yields a pixel, a single one is put in so that the polygon still shows as a
        // dot.
        if (outline.empty())
            outline.push_back(points[0]);
        FillPixelsWithPen(DashedPixels(outline, DashPattern(FPen.GetStyle())));
        return;
    }
    // A pen wider than the polygon is narrowed to its size: beyond it a wider
    // pen only grows the blob, and the width may come from a stored template.
    int left = points[0].X, right = points[0].X, top = points[0].Y,
        bottom = points[0].Y;
    for (const TPoint& pt : points) {
        left = std::min(left, pt.X);
        right = std::max(right, pt.X);
        top = std::min(top, pt.Y);
        bottom = std::max(bottom, pt.Y);
    }
    // A polygon spanning 10 by 4 with a pen of 500 is stroked at max(10, 4) + 1 = 11.
    width = std::min(width, std::max(right - left, bottom - top) + 1);
    QPainterPath path(PixelCentre(points[0]));
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(PixelCentre(points[i]));
    // Closing the path gives the first point a round join like the other corners, instead of two
    // separate line ends.
    path.closeSubpath();
    ApplyMode();
    p.strokePath(path, WidePen(ToQColor(FPen.GetColor()), width));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::FillRect(const TRect& r)
{
    if (IsHatch(FBrush.GetStyle()))
        FillWithBrush({ Normalized(r.Left, r.Top, r.Right, r.Bottom) });
    else
        FillSpan(r.Left, r.Top, r.Width(), r.Height(), FBrush.GetColor());
}

void TCanvas::FrameRect(const TRect& r)
{
    TColor c = FBrush.GetColor();
    // The frame lies inside the rectangle and is one pixel thick, in the brush's colour. The
    // corner pixels are painted twice, which does not show because the colour is opaque.
    FillSpan(r.Left, r.Top, r.Width(), 1, c);
    FillSpan(r.Left, r.Bottom - 1, r.Width(), 1, c);
    FillSpan(r.Left, r.Top, 1, r.Height(), c);
    FillSpan(r.Right - 1, r.Top, 1, r.Height(), c);
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    QPainter& p = Painter();
    QFont font = ToQFont(FFont);
    QFontMetrics metrics(font);
    QString s = ToQString(text);
    QRect box(0, 0, metrics.horizontalAdvance(s), metrics.height());
    // A rotated font turns the text box about its top-left corner.
    p.save();
    p.translate(x, y);
    // Orientation counts tenths of a degree anticlockwise, while Qt turns clockwise for positive
    // angles: 900 becomes -90.
    p.rotate(-FFont.GetOrientation() / 10.0);
    if (FBrush.GetStyle() != bsClear)
        p.fillRect(box, ToQColor(FBrush.GetColor()));
    p.setFont(font);
    p.setPen(ToQColor(FFont.GetColor()));
    // Qt places text by its baseline, so the ascent is added to put the top of the box at y.
    p.drawText(0, metrics.ascent(), s);
    p.restore();
    FPenPos = TPoint { x + box.width(), y };
    ReportTextRun(s.toStdU16String(), box, x, y);
}

// Works in two ways: with DT_CALCRECT it only measures, resizes rect and needs no device;
// otherwise it draws within rect and returns the height of the text.
int TCanvas::DrawText(const std::string& text, TRect& rect, unsigned flags)
{
    QFont font = ToQFont(FFont);
    QFontMetrics metrics(font);
    QString s = ToQString(text);
    if (flags & DT_SINGLELINE)
        s = OneLine(s);
    int qflags = QtTextFlags(flags);
    // Shortening comes after the line breaks are replaced, so the width is judged on the single
    // line that will be shown.
    if ((flags & DT_END_ELLIPSIS) && (flags & DT_SINGLELINE))
        s = metrics.elidedText(s, Qt::ElideRight, std::max(0, rect.Width()),
            qflags);
    if (flags & DT_CALCRECT) {
        // 1 << 20 stands for a width without limit; only wrapped text is held to the caller's
        // width, which must be at least 1 to wrap in.
        int width = (flags & DT_WORDBREAK) ? std::max(1, rect.Width()) : 1 << 20;
        QRect bound = metrics.boundingRect(QRect(rect.Left, rect.Top, width, 1 << 20),
            qflags & ~Qt::AlignVCenter, s);
        int textWidth = bound.width();
        // Plain lines measure by their advance, as TextWidth does, so that a
        // caption sized to its text is as wide as the text drawn.
        if (!(flags & DT_WORDBREAK) && !s.contains(QLatin1Char('\t'))) {
            textWidth = 0;
            for (const QString& line : s.split(QLatin1Char('\n')))
                textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        }
        rect.Right = rect.Left + textWidth;
        // The floor of one line height makes empty text measure as a line, not as nothing.
        rect.Bottom = rect.Top + std::max(bound.height(), metrics.height());
        return rect.Height();
    }
    QPainter& p = Painter();
    p.save();
    p.setFont(font);
    p.setLayoutDirection((flags & DT_RTLREADING) ? Qt::RightToLeft
                                                 : Qt::LeftToRight);
    QRect box = ToQRect(rect);
    QRect drawn = metrics.boundingRect(box, qflags, s);
    // The background is painted behind the text itself, not across the whole rectangle, and is cut
    // to the rectangle even with DT_NOCLIP.
    if (FBrush.GetStyle() != bsClear)
        p.fillRect(drawn.intersected(box), ToQColor(FBrush.GetColor()));
    p.setPen(ToQColor(FFont.GetColor()));
    // Intersecting keeps the canvas's own clip in force; replacing it would let text escape that
    // clip. The restore below undoes the change.
    if (!(flags & DT_NOCLIP))
        p.setClipRect(box, Qt::IntersectClip);
    p.drawText(box, qflags, s);
    p.restore();
    // QRect's right and bottom name the last pixel inside, TRect's the first one outside: 9
    // becomes 10.
    if (OnTextRun)
        OnTextRun(s.toStdU16String(), Rect(drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1));
    return drawn.height();
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap)
{
    const QImage& image = bitmap.Image();
    // A plain copy needs no look at the destination and goes straight to Qt; other copy modes
    // combine pixels one by one in CopyImage.
    if (FCopyMode == cmSrcCopy) {
        Painter().drawImage(x, y, image);
        return;
    }
    CopyImage(Rect(x, y, x + image.width(), y + image.height()), image,
        Rect(0, 0, image.width(), image.height()));
}

void TCanvas::Draw(int x, int y, const TIcon& icon)
{
    if (icon.Empty())
        return;
    QPainter& p = Painter();
    // Icons blend by their own alpha, and the copy mode plays no part.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(x, y, icon.Image());
}

void TCanvas::StretchDraw(const TRect& r, TBitmap& bitmap)
{
    const QImage& image = bitmap.Image();
    if (FCopyMode == cmSrcCopy) {
        Painter().drawImage(ToQRect(r), image);
        return;
    }
    CopyImage(r, image, Rect(0, 0, image.width(), image.height()));
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    // Asking for the source's painter may attach its device first, or throw if it has none. The
    // cast below holds only because the device type is checked before it.
    QPaintDevice* device = source.Painter().device();
    if (device->devType() != QInternal::Image)
        throw EInvalidOperation("Canvas cannot be copied from: it has no readable pixels");
    // The source rectangle is in the source canvas's coordinates, and taking off its origin gives
    // positions in the image.
    TPoint origin = source.GetWindowOrigin();
    CopyImage(dest, *static_cast<QImage*>(device),
        Rect(sourceRect.Left - origin.X, sourceRect.Top - origin.Y,
            sourceRect.Right - origin.X, sourceRect.Bottom - origin.Y));
}

// Combines pattern, source and destination pixel by pixel as FCopyMode says, stretching by picking
// the nearest earlier source pixel. An empty rectangle on either side draws nothing.
void TCanvas::CopyImage(const TRect& dest, const QImage& source, const TRect& sourceRect)
{
    int dw = dest.Width();
    int dh = dest.Height();
    int sw = sourceRect.Width();
    int sh = sourceRect.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    QPainter& p = Painter();
    // The device pixels under dest, when they can be read back.
    const QImage* target = p.device()->devType() == QInternal::Image
        ? static_cast<const QImage*>(p.device())
        : nullptr;
    TRasterBrush brush = TRasterBrush::Solid(FBrush.GetColor());
    if (IsHatch(FBrush.GetStyle()))
        brush = TRasterBrush::Mono(HatchPattern(FBrush.GetStyle()), FBackColor, FBrush.GetColor());
    // Brush pattern and destination pixels are looked up in device coordinates, so hatches keep
    // their alignment wherever the window origin is.
    int left = dest.Left - FWindowOrigin.X;
    int top = dest.Top - FWindowOrigin.Y;
    // The whole result is worked out before anything is drawn, so a canvas
    // may copy from itself. Pixels with no source stay transparent: there
    // the destination is left as it was.
    QImage result(dw, dh, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    for (int j = 0; j < dh; ++j) {
        int y = top + j;
        // Stretching 2 rows to 4 reads source rows 0, 0, 1, 1. The product is taken in 64 bits so
        // that large sizes do not overflow.
        int sy = sourceRect.Top + static_cast<int>(static_cast<int64_t>(j) * sh / dh);
        if (sy < 0 || sy >= source.height())
            continue;
        for (int i = 0; i < dw; ++i) {
            int x = left + i;
            int sx = sourceRect.Left + static_cast<int>(static_cast<int64_t>(i) * sw / dw);
            if (sx < 0 || sx >= source.width())
                continue;
            // A destination that cannot be read, or lies outside the image, counts as white.
            uint32_t d = 0xFFFFFF;
            if (target && x >= 0 && y >= 0 && x < target->width() && y < target->height())
                d = target->pixel(x, y) & 0xFFFFFF;
            TColor pc = brush.At(x, y);
            // The channels are repacked as 0xRRGGBB to match QImage's pixels; the raster operation
            // works bit by bit, so all three inputs need the same layout.
            uint32_t pattern = static_cast<uint32_t>(GetRValue(pc)) << 16
                | static_cast<uint32_t>(GetGValue(pc)) << 8 | GetBValue(pc);
            uint32_t s = source.pixel(sx, sy) & 0xFFFFFF;
            // Alpha is masked off the inputs and set to opaque here, so the drawing below replaces
            // the destination with the combined colour instead of blending it again.
            result.setPixel(i, j, 0xFF000000u | RasterOp(FCopyMode, pattern, s, d));
        }
    }
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(dest.Left, dest.Top, result);
    p.restore();
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }

int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(const std::string& text)
{
    // Measures from the font alone, so it works without a device; the height is that of one line
    // whatever the text.
    QFontMetrics metrics(ToQFont(FFont));
    return TSize { metrics.horizontalAdvance(ToQString(text)), metrics.height() };
}

// Draws nested one-pixel frames and shrinks rect by one on each side per frame, so the caller gets
// back the area left inside. It stops early once nothing is left.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor,
    int width)
{
    TBrush& brush = canvas.GetBrush();
    TColor saved = brush.GetColor();
    TBrushStyle savedStyle = brush.GetStyle();
    // FillRect would draw a pattern with a hatched brush, so the style is made solid for the
    // edges; colour and style are both put back at the end.
    brush.SetStyle(bsSolid);
    for (int i = 0; i < width && rect.Width() > 0 && rect.Height() > 0; ++i) {
        brush.SetColor(topColor);
        // The top and left edges stop one pixel short, leaving the shared corners to the bottom
        // colour: in a 10 by 10 box the top edge covers columns 0 to 8, and the right edge takes
        // all of column 9.
        canvas.FillRect(Rect(rect.Left, rect.Top, rect.Right - 1, rect.Top + 1));
        canvas.FillRect(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom - 1));
        brush.SetColor(bottomColor);
        canvas.FillRect(Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
        canvas.FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
        InflateRect(rect, -1, -1);
    }
    brush.SetColor(saved);
    brush.SetStyle(savedStyle);
}
