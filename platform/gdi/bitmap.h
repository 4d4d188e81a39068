#pragma once

#include "platform/core/exception.h"
#include "platform/gdi/canvas.h"

#include <memory>
#include <string>

class QImage;
class TStream;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// An off-screen picture with a canvas. Pixels are kept at 32 bits whatever
// the pixel format; the format is the colour depth its canvas reports, which
// is what drawing code consults to choose between rich and plain painting.
class TBitmap final : public TObject {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;

    int GetWidth() const;
    int GetHeight() const;
    void SetWidth(int width) { SetSize(width, GetHeight()); }
    void SetHeight(int height) { SetSize(GetWidth(), height); }
    // New pixels are white; pixels inside both sizes are kept.
    void SetSize(int width, int height);
    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat format) { FPixelFormat = format; }
    bool Empty() const { return GetWidth() == 0 || GetHeight() == 0; }
    // The colour drawn as see-through when Transparent is set. Until one is
    // set it is the bottom-left pixel's colour marked as taken from the
    // picture (0x02000000 added), as glyph strips are drawn.
    TColor GetTransparentColor();
    void SetTransparentColor(TColor color) { FTransparentColor = color; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool transparent) { FTransparent = transparent; }

    TCanvas& GetCanvas() { return FCanvas; }
    // The plain colour at (x, y); clNone outside the picture.
    TColor GetPixel(int x, int y);

    // The format follows the name's extension (".png", ".bmp", ".jpg").
    // Throws EInvalidOperation with the file's name on failure.
    void SaveToFile(const std::string& fileName);
    // A ".bmp" file of the pixels at the colour depth of the pixel format
    // (pfDevice as 32 bits); nothing for an empty picture.
    void SaveToStream(TStream& stream);
    // A PNG, bitmap, JPEG or icon file, whatever its name, through the
    // checked decoders (image_bytes.h). Throws EInvalidOperation with the
    // file's name and the reason; the picture is then unchanged.
    void LoadFromFile(const std::string& fileName);
    // An image file's bytes; false, the picture unchanged, when they hold
    // none or a malformed one.
    bool LoadFromBytes(const std::string& bytes);

    // The picture to paint on directly, drawing through the canvas flushed,
    // with the colour depth of the pixel format.
    QImage* PaintDevice(int& colorDepth);
    // The finished picture, drawing flushed.
    const QImage& Image();
    void Assign(const QImage& image);

private:
    void Attach(TCanvas& canvas);
    int Depth() const;

    std::unique_ptr<QImage> FImage;
    // The size asked for while it holds no pixels (one of the two is 0).
    TSize FEmptySize { 0, 0 };
    TPixelFormat FPixelFormat { pfDevice };
    TColor FTransparentColor { clDefault };
    bool FTransparent { false };
    TCanvas FCanvas;
};
