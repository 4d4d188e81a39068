#include "platform/gdi/canvas.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/form_fonts.h"
#include "platform/gdi/icon.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QString>

#include "platform/core/exception.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Single-line text shows line breaks as blanks.
QString OneLine(QString text)
{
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
    q |= (flags & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    if (flags & DT_NOCLIP)
        q |= Qt::TextDontClip;
    return q;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}

QFont TCanvas::ToQFont(const TFont& font)
{
    int pixels = std::max(1, -font.GetHeight());
    QFont f(QString::fromStdString(
        DrawnFontFamily(font.GetName(), pixels, font.GetStyle() & fsBold, font.GetStyle() & fsItalic)));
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
    EndPaint();
    FPainter = std::make_unique<QPainter>(device);
    FPainter->translate(-FWindowOrigin.X, -FWindowOrigin.Y);
    FColorDepth = colorDepth > 0 ? colorDepth : device->depth();
}

void TCanvas::SetWindowOrigin(const TPoint& origin)
{
    FWindowOrigin = origin;
    if (FPainter) {
        FPainter->resetTransform();
        FPainter->translate(-origin.X, -origin.Y);
    }
}

void TCanvas::EndPaint()
{
    if (FPainter)
        FPainter->end();
    FPainter.reset();
}

QPainter& TCanvas::Painter()
{
    if (!FPainter && OnNeedDevice)
        OnNeedDevice(*this);
    if (!FPainter)
        throw EInvalidOperation("Canvas does not allow drawing");
    return *FPainter;
}

int TCanvas::GetColorDepth()
{
    if (!FPainter && OnNeedDevice)
        OnNeedDevice(*this);
    return FColorDepth;
}

void TCanvas::FillSpan(int x, int y, int w, int h, TColor color)
{
    if (w > 0 && h > 0)
        Painter().fillRect(x, y, w, h, ToQColor(color));
}

void TCanvas::ApplyPen()
{
    QPainter& p = Painter();
    if (FPen.GetStyle() == psClear) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(FPen.GetColor()));
    pen.setWidth(std::max(1, FPen.GetWidth()));
    switch (FPen.GetStyle()) {
    case psDash:
        pen.setStyle(Qt::DashLine);
        break;
    case psDot:
        pen.setStyle(Qt::DotLine);
        break;
    case psDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case psDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    p.setPen(pen);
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

void TCanvas::MoveTo(int x, int y) { FPenPos = TPoint { x, y }; }

void TCanvas::LineTo(int x, int y)
{
    ApplyPen();
    QPainter& p = Painter();
    int x0 = FPenPos.X;
    int y0 = FPenPos.Y;
    // The end point is not drawn: step it back one pixel along the line's
    // major axis (Qt draws both ends).
    int dx = x - x0;
    int dy = y - y0;
    if (dx != 0 || dy != 0) {
        int ex = x;
        int ey = y;
        if (std::abs(dx) >= std::abs(dy))
            ex -= dx > 0 ? 1 : -1;
        else
            ey -= dy > 0 ? 1 : -1;
        if (std::abs(dx) >= std::abs(dy))
            ey = y0 + (dx == 0 ? 0 : static_cast<int>(static_cast<long long>(dy) * (ex - x0) / dx));
        else
            ex = x0 + (dy == 0 ? 0 : static_cast<int>(static_cast<long long>(dx) * (ey - y0) / dy));
        p.drawLine(x0, y0, ex, ey);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPenPos = TPoint { x, y };
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (FBrush.GetStyle() != bsClear)
        FillSpan(x1, y1, x2 - x1, y2 - y1, FBrush.GetColor());
    if (FPen.GetStyle() == psClear || x2 - x1 < 1 || y2 - y1 < 1)
        return;
    // The outline lies inside the rectangle, pen width thick.
    int w = std::max(1, FPen.GetWidth());
    TColor c = FPen.GetColor();
    if (FPen.GetStyle() == psSolid || FPen.GetStyle() == psInsideFrame) {
        FillSpan(x1, y1, x2 - x1, std::min(w, y2 - y1), c);
        FillSpan(x1, std::max(y1, y2 - w), x2 - x1, std::min(w, y2 - y1), c);
        FillSpan(x1, y1, std::min(w, x2 - x1), y2 - y1, c);
        FillSpan(std::max(x1, x2 - w), y1, std::min(w, x2 - x1), y2 - y1, c);
        return;
    }
    ApplyPen();
    Painter().setBrush(Qt::NoBrush);
    Painter().drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

void TCanvas::FillRect(const TRect& r) { FillSpan(r.Left, r.Top, r.Width(), r.Height(), FBrush.GetColor()); }

void TCanvas::FrameRect(const TRect& r)
{
    TColor c = FBrush.GetColor();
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
    p.rotate(-FFont.GetOrientation() / 10.0);
    if (FBrush.GetStyle() != bsClear)
        p.fillRect(box, ToQColor(FBrush.GetColor()));
    p.setFont(font);
    p.setPen(ToQColor(FFont.GetColor()));
    p.drawText(0, metrics.ascent(), s);
    p.restore();
    FPenPos = TPoint { x + box.width(), y };
}

int TCanvas::DrawText(const std::string& text, TRect& rect, unsigned flags)
{
    QFont font = ToQFont(FFont);
    QFontMetrics metrics(font);
    QString s = ToQString(text);
    if (flags & DT_SINGLELINE)
        s = OneLine(s);
    int qflags = QtTextFlags(flags);
    if ((flags & DT_END_ELLIPSIS) && (flags & DT_SINGLELINE))
        s = metrics.elidedText(s, Qt::ElideRight, std::max(0, rect.Width()), qflags);
    if (flags & DT_CALCRECT) {
        int width = (flags & DT_WORDBREAK) ? std::max(1, rect.Width()) : 1 << 20;
        QRect bound = metrics.boundingRect(QRect(rect.Left, rect.Top, width, 1 << 20), qflags & ~Qt::AlignVCenter, s);
        int textWidth = bound.width();
        // Plain lines measure by their advance, as TextWidth does, so that a
        // caption sized to its text is as wide as the text drawn.
        if (!(flags & DT_WORDBREAK) && !s.contains(QLatin1Char('\t'))) {
            textWidth = 0;
            for (const QString& line : s.split(QLatin1Char('\n')))
                textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        }
        rect.Right = rect.Left + textWidth;
        rect.Bottom = rect.Top + std::max(bound.height(), metrics.height());
        return rect.Height();
    }
    QPainter& p = Painter();
    p.save();
    p.setFont(font);
    p.setLayoutDirection((flags & DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    QRect box = ToQRect(rect);
    QRect drawn = metrics.boundingRect(box, qflags, s);
    if (FBrush.GetStyle() != bsClear)
        p.fillRect(drawn.intersected(box), ToQColor(FBrush.GetColor()));
    p.setPen(ToQColor(FFont.GetColor()));
    if (!(flags & DT_NOCLIP))
        p.setClipRect(box);
    p.drawText(box, qflags, s);
    p.restore();
    return drawn.height();
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap)
{
    const QImage& image = bitmap.Image();
    Painter().drawImage(x, y, image);
}

void TCanvas::Draw(int x, int y, const TIcon& icon)
{
    if (icon.Empty())
        return;
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(x, y, icon.Image());
}

void TCanvas::StretchDraw(const TRect& r, TBitmap& bitmap)
{
    const QImage& image = bitmap.Image();
    Painter().drawImage(ToQRect(r), image);
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }

int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(const std::string& text)
{
    QFontMetrics metrics(ToQFont(FFont));
    return TSize { metrics.horizontalAdvance(ToQString(text)), metrics.height() };
}

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width)
{
    TBrush& brush = canvas.GetBrush();
    TColor saved = brush.GetColor();
    TBrushStyle savedStyle = brush.GetStyle();
    brush.SetStyle(bsSolid);
    for (int i = 0; i < width && rect.Width() > 0 && rect.Height() > 0; ++i) {
        brush.SetColor(topColor);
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
