/*
 * Measures and draws UTF-16 text with glyph fonts made from the current font and kept in a short
 * list, the latest first. The measuring overloads and ExtTextOut both take their font from
 * GlyphFont(), so a line is measured by the same glyphs that draw it. ExtTextOut lays the line out
 * at the painter's origin after moving and turning the painter, then moves the pen and reports the
 * line's bounding box to OnTextRun.
 */
#include "platform/gdi/canvas.h"

#include "platform/gdi/glyph_text.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

TGlyphFont& TCanvas::GlyphFont()
{
    const int pixels = -FFont.GetHeight();
    auto found = std::find_if(FGlyphFonts.begin(), FGlyphFonts.end(),
        [&](const std::unique_ptr<TGlyphFont>& font) { return font->SameFont(FFont, pixels); });
    if (found == FGlyphFonts.end()) {
        if (FGlyphFonts.size() == GlyphFontsKept)
            FGlyphFonts.pop_back();
        FGlyphFonts.insert(FGlyphFonts.begin(), std::make_unique<TGlyphFont>(FFont, pixels));
    } else if (found != FGlyphFonts.begin()) {
        // Moves the font found to the front and keeps the others in order: with A B C D kept and C
        // asked for, the list becomes C A B D. The last entry is therefore the one unused for
        // longest, which is what pop_back() above relies on.
        std::rotate(FGlyphFonts.begin(), found, found + 1);
    }
    return *FGlyphFonts.front();
}

std::vector<int> TCanvas::PartialTextExtents(std::u16string_view text)
{
    std::vector<int> extents;
    GlyphFont().PartialExtents(text, extents);
    return extents;
}

void TCanvas::PartialTextExtents(std::u16string_view text, std::vector<int>& extents)
{
    GlyphFont().PartialExtents(text, extents);
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
    std::span<const int> advances)
{
    QPainter& p = Painter();
    TGlyphFont& font = GlyphFont();
    int width = 0;
    QGlyphRun run = font.Run(text, advances, width);
    p.save();
    // The clip is set before the painter moves and turns, so rect stays upright in drawing
    // coordinates while the text turns. A clip already in force is narrowed, not replaced.
    if ((options & ETO_CLIPPED) && rect)
        p.setClipRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()),
            p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.translate(x, y);
    // Whole degrees: the turned line then lands on the same pixels however
    // the angle reached the font.
    p.rotate(-std::round(FFont.GetOrientation() / 10.0));
    if (FBrush.GetStyle() != bsClear)
        p.fillRect(QRect(0, 0, width, font.GetAscent() + font.GetDescent()), ToQColor(FBrush.GetColor()));
    QColor color = ToQColor(FFont.GetColor());
    p.setPen(color);
    // The run is placed by its baseline, so it goes down by the ascent to put the cell's top at y.
    p.drawGlyphRun(QPointF(0, font.GetAscent()), run);
    // The lines run under the whole line as placed, gaps between spread
    // characters included, not just under the glyphs' ink.
    if (FFont.GetStyle() & fsUnderline)
        p.fillRect(QRect(0, font.GetAscent() + font.GetUnderlinePosition(), width, font.GetLineThickness()), color);
    if (FFont.GetStyle() & fsStrikeOut)
        p.fillRect(QRect(0, font.GetAscent() + font.GetStrikeOutPosition(), width, font.GetLineThickness()), color);
    p.restore();
    FPenPos = TPoint { x + width, y };
    ReportTextRun(text, QRect(0, 0, width, font.GetAscent() + font.GetDescent()), x, y);
}

void TCanvas::ReportTextRun(std::u16string_view text, const QRect& cell, int x, int y)
{
    if (!OnTextRun)
        return;
    // The cell turns about its top-left corner with the font, as drawn.
    QTransform turn;
    turn.translate(x, y);
    turn.rotate(-std::round(FFont.GetOrientation() / 10.0));
    const QRect box = turn.mapRect(cell);
    // QRect's right() and bottom() are the last pixels inside, while TRect excludes its edges: a
    // box 10 wide at 5 has right() 14 and is reported as 15.
    OnTextRun(text, TRect { box.left(), box.top(), box.right() + 1, box.bottom() + 1 });
}

TSize TCanvas::GetPixelsPerInch()
{
    QPaintDevice* device = Painter().device();
    return TSize { device->logicalDpiX(), device->logicalDpiY() };
}
