/*
 * Keeps a picture in a QImage and lets it be drawn on through a canvas that is attached when it
 * asks for a device. Drawing may still be under way, so code that reads, replaces or hands out the
 * pixels ends the painting first. The QImage object stays the same for the bitmap's life; only its
 * content is replaced.
 */
#include "platform/gdi/bitmap.h"

#include "platform/core/stream.h"
#include "platform/gdi/dib_pixels.h"
#include "platform/gdi/image_bytes.h"

#include <QImage>
#include <QString>

#include <algorithm>

TBitmap::TBitmap()
    : FImage(std::make_unique<QImage>())
{
    // The handler captures this, so the bitmap must stay at one address.
    FCanvas.OnNeedDevice = [this](TCanvas& canvas) { Attach(canvas); };
}

TBitmap::TBitmap(int width, int height)
    : TBitmap()
{
    SetSize(width, height);
}

// Painting ends while the image still exists.
TBitmap::~TBitmap() { FCanvas.EndPaint(); }

int TBitmap::GetWidth() const { return FImage->isNull() ? FEmptySize.cx : FImage->width(); }

int TBitmap::GetHeight() const { return FImage->isNull() ? FEmptySize.cy : FImage->height(); }

int TBitmap::Depth() const
{
    switch (FPixelFormat) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        return 15;
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pfDevice:
    case pf32bit:
        break;
    }
    return 32;
}

void TBitmap::Attach(TCanvas& canvas)
{
    // An empty picture has nothing to draw on; the canvas then refuses.
    if (!FImage->isNull())
        canvas.BeginPaint(FImage.get(), Depth());
}

// Qt allows one painter on an image at a time, so the canvas lets go first. The bitmap keeps
// ownership of the image.
QImage* TBitmap::PaintDevice(int& colorDepth)
{
    FCanvas.EndPaint();
    colorDepth = Depth();
    return FImage.get();
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == GetWidth() && height == GetHeight())
        return;
    FCanvas.EndPaint();
    // A size with no pixels makes no picture but is kept, so that the width
    // and the height can be set one after the other.
    FEmptySize = TSize { width, height };
    // Stays null when a side is 0, which drops the old pixels. On a new bitmap SetWidth(100)
    // records 100 by 0, and SetHeight(50) then makes the 100 by 50 picture.
    QImage sized;
    if (width > 0 && height > 0) {
        sized = QImage(width, height, QImage::Format_RGB32);
        sized.fill(Qt::white);
        for (int y = 0; y < std::min(height, FImage->height()); ++y)
            for (int x = 0; x < std::min(width, FImage->width()); ++x)
                sized.setPixel(x, y, FImage->pixel(x, y));
    }
    *FImage = std::move(sized);
}

const QImage& TBitmap::Image()
{
    FCanvas.EndPaint();
    return *FImage;
}

void TBitmap::Assign(const QImage& image)
{
    FCanvas.EndPaint();
    *FImage = image.convertToFormat(QImage::Format_RGB32);
    // Assigning a null image must give 0 by 0, not a size left from an earlier SetSize.
    FEmptySize = TSize { 0, 0 };
}

TColor TBitmap::GetTransparentColor()
{
    if (FTransparentColor != clDefault)
        return FTransparentColor;
    // GetPixel would return clNone here, and the mark must not be added to that.
    if (Empty())
        return clDefault;
    return GetPixel(0, GetHeight() - 1) | 0x02000000;
}

TColor TBitmap::GetPixel(int x, int y)
{
    const QImage& image = Image();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return clNone;
    QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

void TBitmap::SaveToFile(const std::string& fileName)
{
    // Saving an empty picture fails and throws, whereas SaveToStream writes nothing.
    if (!Image().save(QString::fromStdString(fileName)))
        throw EInvalidOperation("Не удалось сохранить рисунок \"" + fileName + "\"");
}

void TBitmap::SaveToStream(TStream& stream)
{
    if (Empty())
        return;
    const std::string bytes = EncodeBmp(GetDibPixels(*this));
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TBitmap::LoadFromFile(const std::string& fileName)
{
    Assign(ImageFromFile(fileName, "рисунок"));
}

bool TBitmap::LoadFromBytes(const std::string& bytes)
{
    QImage loaded;
    if (!ImageFromBytes(bytes, loaded))
        return false;
    Assign(loaded);
    return true;
}
