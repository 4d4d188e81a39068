#pragma once

#include "platform/gdi/graphics_objects.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QPaintDevice;
class QPainter;
class QFont;
class QColor;
class QBrush;
class QImage;
class QRect;
class TBitmap;
class TGraphic;
class TIcon;
struct TDrawing;
class TGlyphFont;

// Drawing on a window or a bitmap with the current pen, brush and font.
// Coordinates are pixels; rectangles exclude their right and bottom edges,
// and a line excludes its end point, as the windows' drawing code expects.
// Measuring works at any time; drawing needs a device, which the control
// being painted or the bitmap supplies (or, for a metafile's canvas, the
// recording).
class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& GetPen() { return FPen; }
    TBrush& GetBrush() { return FBrush; }
    TFont& GetFont() { return FFont; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint GetPenPos() const { return FPenPos; }
    // Outline in the pen, inside filled with the brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r)
    {
        Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    }
    // The ellipse filling the box, outline and inside as Rectangle's.
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // A rectangle whose corners are quarters of a cornerWidth × cornerHeight
    // ellipse.
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth,
        int cornerHeight);
    // The closed polygon through points, its inside (by the even-odd rule)
    // in the brush; the outline passes through every point.
    void Polygon(std::span<const TPoint> points);
    void FillRect(const TRect& r);
    // A one-pixel frame in the brush colour.
    void FrameRect(const TRect& r);
    void TextOut(int x, int y, const std::string& text);
    // Text in rect with the DT_ flags; with DT_CALCRECT nothing is drawn and
    // rect grows or shrinks to the text. Returns the text's height.
    int DrawText(const std::string& text, TRect& rect, unsigned flags);
    void Draw(int x, int y, TBitmap& bitmap);
    void StretchDraw(const TRect& r, TBitmap& bitmap);
    // Any graphic stretched onto r (a metafile played from its frame).
    void StretchDraw(const TRect& r, const TGraphic& graphic);
    // A metafile's drawing, its frame stretched onto r, within the clip.
    void PlayDrawing(const TRect& r, const TDrawing& drawing);
    // The source canvas's sourceRect stretched onto dest by whole pixels,
    // combined through the copy mode. The source must be a bitmap's canvas
    // (or this one).
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // The raster operation (raster.h, cmSrcCopy by default) Draw,
    // StretchDraw and CopyRect apply to bitmaps. Where the device's pixels
    // cannot be read back (a printer page), the destination counts as white
    // paper.
    uint32_t GetCopyMode() const { return FCopyMode; }
    void SetCopyMode(uint32_t mode) { FCopyMode = mode; }
    // The icon over what is drawn already; its transparent pixels leave
    // that showing.
    void Draw(int x, int y, const TIcon& icon);

    // The drawing coordinates' point that lands on the device's top-left
    // pixel: with (-10, -5) everything drawn at (0, 0) lands at (10, 5).
    // It holds until changed, across the device's flushes.
    void SetWindowOrigin(const TPoint& origin);
    TPoint GetWindowOrigin() const { return FWindowOrigin; }

    // The colour between a hatch brush's lines (white until set).
    TColor GetBackColor() const { return FBackColor; }
    void SetBackColor(TColor color) { FBackColor = color; }

    // Clipping: drawing lands only inside every rectangle narrowed to since
    // the last RestoreClip without a SaveClip after it. The rectangles are
    // in drawing coordinates and stay on the device's pixels they covered
    // when the origin moves afterwards. The clip lasts across BeginPaint.
    void SaveClip();
    void IntersectClipRect(const TRect& r);
    // Back to the clip of the matching SaveClip (or none without one).
    void RestoreClip();
    // Whether any pixel of r (drawing coordinates) lies inside the clip and,
    // while painting, on the device.
    bool RectVisible(const TRect& r) const;

    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    TSize TextExtent(const std::string& text);

    // Report text. The font's name goes through SubstituteFontFamily and its
    // height counts in this device's pixels; every character advances by
    // its face's own width rounded to whole pixels, unhinted and unkerned,
    // so a line measures the same at a given pixel size on every device.
    //
    // The partial extents of text (UTF-16): entry i is the width of the
    // first i + 1 units. Needs no device.
    std::vector<int> PartialTextExtents(std::u16string_view text);
    // The same into extents, whose room is kept from one call to the next.
    void PartialTextExtents(std::u16string_view text, std::vector<int>& extents);
    // text with its cell's top-left corner at (x, y), each unit advancing
    // the next by its entry of advances (device pixels; past the end of
    // advances by its own width), the whole line turned about (x, y) by
    // the font's orientation in whole degrees. With ETO_CLIPPED in options
    // nothing lands outside rect. The cell is filled with the brush unless
    // that is bsClear, as TextOut does. The pen moves to the end of the
    // line as for an unturned line.
    void ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
        std::span<const int> advances = {});
    // The device's pixels per inch, across and down.
    TSize GetPixelsPerInch();

    // Bits per pixel of the device drawn on (the screen's for a window).
    int GetColorDepth();

    // Drawing goes to device until EndPaint; the device outlives the call.
    void BeginPaint(QPaintDevice* device, int colorDepth = 0);
    void EndPaint();
    bool IsPainting() const { return FPainter != nullptr; }
    // Called when drawing starts without a device, to supply one (a bitmap
    // attaches its image this way).
    std::function<void(TCanvas&)> OnNeedDevice;
    // Told of every line of text drawn, in drawing order: its UTF-16 text
    // and the box it covers in drawing coordinates (turned text: the box
    // around the turned line). A recording canvas listens here.
    std::function<void(std::u16string_view text, const TRect& bounds)> OnTextRun;
    // A canvas that records rather than shows (a metafile): whoever draws
    // on it draws everything, whether or not it would be visible.
    bool GetIsMetafile() const { return FIsMetafile; }
    void SetIsMetafile(bool value) { FIsMetafile = value; }

    // The platform's view of the tools, for controls drawn by Qt.
    static QFont ToQFont(const TFont& font);
    static QColor ToQColor(TColor color);

private:
    QPainter& Painter();
    void ApplyMode();
    void ApplyClip();
    void FillSpan(int x, int y, int w, int h, TColor color);
    QBrush BrushFill() const;
    // sourceRect of source stretched onto dest through the copy mode.
    void CopyImage(const TRect& dest, const QImage& source, const TRect& sourceRect);
    void FillWithBrush(const std::vector<TRect>& rects);
    void FillWithPen(const std::vector<TRect>& rects);
    void FillPixelsWithPen(const std::vector<TPoint>& pixels);
    // The outline of the rectangle, ellipse or rounded rectangle in the box.
    void Shape(const TRect& box, int cornerWidth, int cornerHeight);
    TGlyphFont& GlyphFont();
    // Tells OnTextRun of text drawn in cell, placed at (x, y) and turned
    // with the font.
    void ReportTextRun(std::u16string_view text, const QRect& cell, int x, int y);

    // Clip rectangles are kept in device pixels; nullopt: no clip.
    std::optional<TRect> FClip;
    std::vector<std::optional<TRect>> FSavedClips;
    TColor FBackColor { clWhite };
    bool FIsMetafile { false };
    uint32_t FCopyMode { 0x00CC0020 }; // cmSrcCopy

    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TPoint FPenPos;
    TPoint FWindowOrigin;
    std::unique_ptr<QPainter> FPainter;
    int FColorDepth { 0 };
    // The glyphs of the last few fonts, the latest first. A report's text
    // goes back and forth between a few fonts (a bold header, its body):
    // with only the last one kept, each page made its fonts again, at the
    // cost of the face's character maps each time.
    static constexpr size_t GlyphFontsKept = 4;
    std::vector<std::unique_ptr<TGlyphFont>> FGlyphFonts;
};

// One painting of a control or an item: the canvas draws on device from
// construction until the scope ends, however the painting code leaves it.
// Given an origin, the canvas's window origin is that meanwhile and is put
// back afterwards.
class TPaintSession final {
public:
    TPaintSession(TCanvas& canvas, QPaintDevice* device, int colorDepth)
        : FCanvas(canvas)
        , FOrigin(canvas.GetWindowOrigin())
    {
        FCanvas.BeginPaint(device, colorDepth);
    }
    TPaintSession(TCanvas& canvas, QPaintDevice* device, int colorDepth,
        const TPoint& origin)
        : FCanvas(canvas)
        , FOrigin(canvas.GetWindowOrigin())
    {
        FCanvas.SetWindowOrigin(origin);
        FCanvas.BeginPaint(device, colorDepth);
    }
    ~TPaintSession()
    {
        FCanvas.EndPaint();
        FCanvas.SetWindowOrigin(FOrigin);
    }
    TPaintSession(const TPaintSession&) = delete;
    TPaintSession& operator=(const TPaintSession&) = delete;

private:
    TCanvas& FCanvas;
    TPoint FOrigin;
};

// A 3-D frame width pixels wide on the edge of rect: the top and left edges
// in topColor, the right and bottom edges (and the two corners they meet
// the others at) in bottomColor. rect shrinks by the frame.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor,
    int width);
