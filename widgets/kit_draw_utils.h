#pragma once

#include "platform/core/exception.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/raster.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TControl;

// The kit's drawing routines: text in grid and list cells, shortened
// captions, bitmaps with a transparent colour, embossed (disabled) images,
// the parent's image behind a control, cells cut out of glyph strips and a
// few fills. Pictures that are masked or combined pixel by pixel are drawn
// onto bitmaps (controls paint through an off-screen bitmap), so that the
// raster operations give the same pixels on every display.

enum TVertAlignment { vaTopJustify, vaCenter, vaBottomJustify };
enum TFillDirection { fdTopToBottom, fdBottomToTop, fdLeftToRight, fdRightToLeft };

inline int WidthOf(const TRect& r) { return r.Right - r.Left; }
inline int HeightOf(const TRect& r) { return r.Bottom - r.Top; }
// All four edges count as inside.
bool PointInRect(const TPoint& p, const TRect& r);
// Inside the polygon by the winding rule (any non-zero winding number).
bool PointInPolyRgn(const TPoint& p, const std::vector<TPoint>& points);
// The colour as RGB, marked as a palette-relative colour.
TColor PaletteColor(TColor color);

// A letter of a glyph drawn in text and the "R G B" it stands for.
struct TGlyphInk {
    char Letter;
    const char* Rgb;
};
// The P3 picture text of a glyph drawn as equal rows of letters; a letter
// the inks do not name is magenta, the kit's transparent colour.
std::string GlyphPictureText(std::span<const char* const> rows, std::initializer_list<TGlyphInk> inks);
// The bitmap of the program's picture name. The kit's own picture, made by
// text, is entered first unless the program brought one under that name.
// Never null: a picture that cannot be read gives an empty bitmap.
std::unique_ptr<TBitmap> KitResourceBitmap(const char* name, const std::function<std::string()>& text);

// Cuts cell index (row-major) of source, divided into cols × rows equal
// cells, into dest, which takes the cell's size and the source's transparent
// colour and flag. cols and rows below 1 count as 1, an index below 0 as 0;
// an empty source, a cell smaller than a pixel or an index past the last
// cell leave dest as it was.
void AssignBitmapCell(TBitmap* source, TBitmap* dest, int cols, int rows, int index);
// A copy of bitmap with every pixel of color replaced by newColor.
std::unique_ptr<TBitmap> ChangeBitmapColor(TBitmap& bitmap, TColor color, TColor newColor);
// An embossed image of the pixels of outlineColor: those pixels drawn in
// highlightColor one pixel right and down (when drawHighlight) and then in
// shadowColor in place, every other pixel backColor.
std::unique_ptr<TBitmap> CreateDisabledBitmapEx(TBitmap& bitmap, TColor outlineColor, TColor backColor,
    TColor highlightColor, TColor shadowColor, bool drawHighlight);
// The same on the button face with the button's highlight and shadow.
std::unique_ptr<TBitmap> CreateDisabledBitmap(TBitmap& bitmap, TColor outlineColor);
// An 8 × 8 checkerboard of color1 with color2 where column and row have the
// same parity, for dithered brushes.
std::unique_ptr<TBitmap> CreateTwoColorsBrushPattern(TColor color1, TColor color2);

// Copies the source rectangle of source to the destination rectangle of
// dest, stretched, leaving the pixels of transparentColor out. The masking
// is done as mask AND destination, NOT mask AND source, then OR.
void StretchBltTransparent(TBitmap& dest, int dstX, int dstY, int dstW, int dstH, TBitmap& source, int srcX, int srcY,
    int srcW, int srcH, TColor transparentColor);
// The whole bitmap at its own size at (dstX, dstY), the pixels of exactly
// transparentColor left out (no sentinel colours here).
void DrawTransparentBitmap(TBitmap& dest, TBitmap& bitmap, int dstX, int dstY, TColor transparentColor);
// A destination size below 1 is the source's own size; a source width or
// height below 1 is the whole bitmap. transparentColor clNone copies
// plainly, clDefault takes the bottom-left pixel's colour, a monochrome
// bitmap is always transparent in white. An empty bitmap draws nothing.
void StretchBitmapRectTransparent(TBitmap& dest, int dstX, int dstY, int dstW, int dstH, const TRect& sourceRect,
    TBitmap& bitmap, TColor transparentColor);
void DrawBitmapRectTransparent(TBitmap& dest, int dstX, int dstY, const TRect& sourceRect, TBitmap& bitmap,
    TColor transparentColor);
void DrawBitmapTransparent(TBitmap& dest, int dstX, int dstY, TBitmap& bitmap, TColor transparentColor);

// Text clipped to rect, DX from the left (or 3 pixels from the right edge
// for right alignment) and DY from the top. Wrapped text and text with line
// breaks is drawn through an off-screen bitmap, so that it never leaks out
// of the cell.
void WriteText(TCanvas& canvas, const TRect& rect, int dx, int dy, const std::string& text, TAlignment alignment,
    bool wordWrap, bool rightToLeft = false);
// The cell's column and row do not take part in the drawing.
void DrawCellTextEx(TCanvas& canvas, int aCol, int aRow, const std::string& s, const TRect& rect, TAlignment align,
    TVertAlignment vertAlign, bool wordWrap, bool rightToLeft = false);
// Centred text wraps.
void DrawCellText(TCanvas& canvas, int aCol, int aRow, const std::string& s, const TRect& rect, TAlignment align,
    TVertAlignment vertAlign, bool rightToLeft = false);
// The bitmap centred in rect.
void DrawCellBitmap(TCanvas& canvas, int aCol, int aRow, TBitmap& bitmap, const TRect& rect);
// text shortened until it fits maxWidth: the first shortening drops two
// characters and adds "..."; the result may be "..." alone and may still
// be wider than maxWidth. Characters are UTF-8 sequences, never cut apart.
std::string MinimizeText(const std::string& text, TCanvas& canvas, int maxWidth);
TSize GetAveCharSize(TCanvas& canvas);

// Bands of colours from startColor to endColor across rect; colors below 2
// fill it with startColor.
void GradientFillRect(TCanvas& canvas, const TRect& rect, TColor startColor, TColor endColor,
    TFillDirection direction, int colors);
// Darkens rect with a black diagonal hatch (pattern AND destination).
void ShadeRect(TBitmap& bitmap, const TRect& rect);

// Paints into dest, which stands for control's own area, what its parent
// paints behind it (the parent's background and its own painting, not its
// children) and then the earlier visible windowless siblings that overlap
// it. Nothing without a control or a parent.
void CopyParentImage(TControl* control, TBitmap& dest);

// A picture the program looked for by name or number is missing.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};
// Raises EResNotFound with "Resource <name> not found" (the decimal number
// for a numbered one).
[[noreturn]] void ResourceNotFound(const std::string& name);
[[noreturn]] void ResourceNotFound(int id);

// A bitmap the module carries (platform/gdi/resources.h; the system's set
// is SystemResources), by name or number. A missing bitmap, as any failure
// to load one, gives none (null).
std::unique_ptr<TBitmap> MakeModuleBitmap(const std::string& moduleName, const std::string& resourceName);
std::unique_ptr<TBitmap> MakeModuleBitmap(const std::string& moduleName, int resourceId);
// From the program's own module.
std::unique_ptr<TBitmap> MakeBitmap(const std::string& resourceName);
std::unique_ptr<TBitmap> MakeBitmapID(int resourceId);

// An icon the module carries, by name or number; none (null) when it is
// missing or holds no picture.
std::unique_ptr<TIcon> MakeModuleIcon(const std::string& moduleName, const std::string& resourceName);
std::unique_ptr<TIcon> MakeModuleIcon(const std::string& moduleName, int resourceId);
// From the program's own module.
std::unique_ptr<TIcon> MakeIcon(const std::string& resourceName);
std::unique_ptr<TIcon> MakeIconID(int resourceId);

// A bitmap of the icon's size filled with backColor with the icon drawn on
// it, backColor its transparent colour and transparency on. An empty icon
// is refused (EInvalidOperation).
std::unique_ptr<TBitmap> CreateBitmapFromIcon(const TIcon& icon, TColor backColor);
// An icon of the bitmap in which every pixel of transparentColor is
// transparent (clDefault: the bitmap's own transparent colour). An empty
// bitmap is refused (EInvalidOperation).
std::unique_ptr<TIcon> CreateIconFromBitmap(TBitmap& bitmap, TColor transparentColor);

// Pictures here hold true colours and never carry a palette: 0 entries.
int PaletteEntries(const TBitmap& bitmap);

// A canvas on the whole screen. Nothing outside the program's windows can
// be drawn on this desktop, so it paints the platform's off-screen picture
// of the screen (ScreenImage): drawing code runs unchanged and leaves other
// programs' windows alone. The picture is attached on first use and
// detached by FreeHandle and the destructor.
class TScreenCanvas final : public TObject {
public:
    TScreenCanvas() = default;
    ~TScreenCanvas() override;
    TScreenCanvas(const TScreenCanvas&) = delete;
    TScreenCanvas& operator=(const TScreenCanvas&) = delete;

    TCanvas& GetCanvas();
    bool HandleAllocated() const { return FDeviceContext != nullptr; }
    // Detaches the picture; the drawing origin goes back to the corner.
    void FreeHandle();
    // Drawing at (0, 0) lands on the screen at (x, y) until FreeHandle.
    void SetOrigin(int x, int y);

private:
    void CreateHandle();
    TBitmap* FDeviceContext { nullptr };
};

// Inverts the screen rectangle between the two corner points (in either
// order) on the screen's picture.
void PaintInverseRect(const TPoint& rectOrg, const TPoint& rectEnd);
// width nested focus frames on the screen's picture, each one pixel inside
// the previous: every other pixel of the frame inverted, so drawing the
// same frames again takes them away.
void DrawInvertFrame(const TRect& screenRect, int width);

class TImageList;
// Picture index of images embossed at (x, y) of dest: its opaque pixels in
// highlightColor one pixel right and down (when drawHighlight), then in
// grayColor in place; nothing for an index outside the list.
void ImageListDrawDisabled(TImageList& images, TBitmap& dest, int x, int y, int index, TColor highlightColor,
    TColor grayColor, bool drawHighlight);

// A new font like font whose text runs at angle degrees counter-clockwise;
// the name "Default" (any case) stands for the platform's default font.
std::unique_ptr<TFont> CreateRotatedFont(const TFont& font, int angle);
