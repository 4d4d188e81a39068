#pragma once

#include "platform/gdi/canvas.h"

#include <memory>
#include <string_view>
#include <vector>

class QImage;

// Where report text is measured: a bitmap canvas at 600 dots per inch, so
// that line breaks and heights come out the same whatever device the text
// is shown or printed on. Report pixels count 96 per inch; one of them is
// ReportScale measuring pixels.
class TMeasureCanvas final {
public:
    static constexpr int PixelsPerInch = 600;
    static constexpr double ReportScale = PixelsPerInch / 96.0;

    TMeasureCanvas();
    ~TMeasureCanvas();
    TMeasureCanvas(const TMeasureCanvas&) = delete;
    TMeasureCanvas& operator=(const TMeasureCanvas&) = delete;

    // The canvas on the measuring bitmap; its font is the measuring font.
    TCanvas& GetCanvas() { return FCanvas; }

    // The measuring font takes font's name, style, charset and colour, and
    // its size in points at 600 dpi: a pixel height of round(size × 600 / 72).
    void SetFont(const TFont& font);
    // The size in points the measuring font was set from.
    int GetFontSize() const { return FFontSize; }
    // round(points × 600 / 72), a half to the even neighbour.
    static int PixelHeight(int points);

    // As TCanvas::PartialTextExtents, in measuring pixels.
    std::vector<int> PartialTextExtents(std::u16string_view text)
    {
        return FCanvas.PartialTextExtents(text);
    }
    // The measuring font's pixel height in report pixels.
    double TextHeight() const;
    // lines lines of the measuring font each lineSpacing report pixels
    // apart, in report pixels; 0 for no lines.
    double LinesHeight(int lines, double lineSpacing) const;

private:
    std::unique_ptr<QImage> FImage;
    TCanvas FCanvas;
    int FFontSize { 0 };
    int FPixelHeight { 0 };
};
