/*
 * Measures report text on a one-pixel bitmap that claims 600 dots per inch. SetFont gives the
 * canvas font its height in measuring pixels and keeps that height, from which TextHeight and
 * LinesHeight work without asking the canvas.
 */
#include "platform/gdi/measure_canvas.h"

#include <QImage>

#include <cmath>

namespace {

constexpr double InchesPerMetre = 1 / 0.0254;

}

TMeasureCanvas::TMeasureCanvas()
    : FImage(std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied))
{
    FImage->fill(Qt::white);
    // Qt counts dots per metre: 600 / 0.0254 is 23622.05, kept as 23622.
    int dotsPerMetre = static_cast<int>(std::lround(PixelsPerInch * InchesPerMetre));
    FImage->setDotsPerMeterX(dotsPerMetre);
    FImage->setDotsPerMeterY(dotsPerMetre);
    FCanvas.OnNeedDevice = [this](TCanvas& canvas) { canvas.BeginPaint(FImage.get()); };
    TFont font;
    SetFont(font);
}

TMeasureCanvas::~TMeasureCanvas() { FCanvas.EndPaint(); }

int TMeasureCanvas::PixelHeight(int points)
{
    // 10 points give 83.33, so 83 pixels.
    return static_cast<int>(std::nearbyint(points * static_cast<double>(PixelsPerInch) / 72));
}

void TMeasureCanvas::SetFont(const TFont& font)
{
    TFont& f = FCanvas.GetFont();
    f.SetName(font.GetName());
    FPixelHeight = PixelHeight(font.GetSize());
    f.SetHeight(-FPixelHeight);
    f.SetStyle(font.GetStyle());
    f.SetCharset(font.GetCharset());
    f.SetColor(font.GetColor());
    FFontSize = font.GetSize();
}

// At 10 points this is 83 / 6.25 = 13.28 report pixels.
double TMeasureCanvas::TextHeight() const { return FPixelHeight / ReportScale; }

double TMeasureCanvas::LinesHeight(int lines, double lineSpacing) const
{
    return lines > 0 ? (TextHeight() + lineSpacing) * lines : 0;
}
