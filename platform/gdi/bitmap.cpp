#include "platform/gdi/bitmap.h"

#include <QImage>
#include <QString>

#include <algorithm>

TBitmap::TBitmap()
    : FImage(std::make_unique<QImage>())
{
    FCanvas.OnNeedDevice = [this](TCanvas& canvas) { Attach(canvas); };
}

TBitmap::TBitmap(int width, int height)
    : TBitmap()
{
    SetSize(width, height);
}

TBitmap::~TBitmap() { FCanvas.EndPaint(); }

int TBitmap::GetWidth() const { return FImage->width(); }

int TBitmap::GetHeight() const { return FImage->height(); }

void TBitmap::Attach(TCanvas& canvas)
{
    // An empty picture has nothing to draw on; the canvas then refuses.
    if (FImage->isNull())
        return;
    int depth = 32;
    switch (FPixelFormat) {
    case pf1bit:
        depth = 1;
        break;
    case pf4bit:
        depth = 4;
        break;
    case pf8bit:
        depth = 8;
        break;
    case pf15bit:
        depth = 15;
        break;
    case pf16bit:
        depth = 16;
        break;
    case pf24bit:
        depth = 24;
        break;
    case pfDevice:
    case pf32bit:
        break;
    }
    canvas.BeginPaint(FImage.get(), depth);
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == GetWidth() && height == GetHeight())
        return;
    FCanvas.EndPaint();
    QImage sized(width, height, QImage::Format_RGB32);
    sized.fill(Qt::white);
    for (int y = 0; y < std::min(height, GetHeight()); ++y)
        for (int x = 0; x < std::min(width, GetWidth()); ++x)
            sized.setPixel(x, y, FImage->pixel(x, y));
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
    if (!Image().save(QString::fromStdString(fileName)))
        throw EInvalidOperation("Cannot save the picture \"" + fileName + "\"");
}

void TBitmap::LoadFromFile(const std::string& fileName)
{
    QImage loaded;
    if (!loaded.load(QString::fromStdString(fileName)))
        throw EInvalidOperation("Cannot load the picture \"" + fileName + "\"");
    Assign(loaded);
}
