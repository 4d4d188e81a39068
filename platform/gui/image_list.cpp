/*
 * Cuts bitmaps into equal ARGB pictures and keeps them by index, to be drawn, copied out or turned
 * into icons. Add, AddMasked and Replace go through Split, which settles transparency once: a
 * stored pixel is either fully opaque or fully clear. Draw relies on that and needs no blending.
 * Changes to the list end in Changed, after the new state is in place, so an OnChange handler sees
 * the finished list.
 */
#include "platform/gui/image_list.h"

#include "platform/core/exception.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>

namespace {

// Pixels at least this light vanish from a disabled picture.
constexpr int DisabledLightness = 192;

}

TImageList::TImageList(TComponent* AOwner)
    : TComponent(AOwner)
{
}

// Defined here because destroying the vector needs the complete QImage, which the header only
// declares.
TImageList::~TImageList() = default;

int TImageList::GetCount() const { return static_cast<int>(FImages.size()); }

void TImageList::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // Setting the current size again returns early, which keeps the pictures; a real change drops
    // them, as they no longer fit.
    if (width == FWidth && height == FHeight)
        return;
    FWidth = width;
    FHeight = height;
    FImages.clear();
    Changed();
}

void TImageList::Changed()
{
    if (OnChange)
        OnChange(this);
}

std::vector<QImage> TImageList::Split(TBitmap& image, TBitmap* mask, TColor maskColor, bool useMaskColor) const
{
    std::vector<QImage> result;
    if (FWidth == 0 || FHeight == 0 || image.Empty())
        return result;
    const QImage& source = image.Image();
    // A null mask and an empty one count the same: no mask.
    const QImage* maskImage = mask && !mask->Empty() ? &mask->Image() : nullptr;
    QRgb transparent = TCanvas::ToQColor(maskColor).rgb() & 0xFFFFFF;
    // With FWidth 16, a strip 40 wide gives 2 pictures and its last 8 columns are left out; one 10
    // wide still gives 1.
    int count = std::max(1, source.width() / FWidth);
    for (int n = 0; n < count; ++n) {
        QImage picture(FWidth, FHeight, QImage::Format_ARGB32);
        // Starting clear pads the picture wherever the source is too narrow or too low to supply a
        // pixel.
        picture.fill(Qt::transparent);
        for (int y = 0; y < std::min(FHeight, source.height()); ++y)
            for (int x = 0; x < FWidth; ++x) {
                int sx = n * FWidth + x;
                if (sx >= source.width())
                    break;
                QRgb pixel = source.pixel(sx, y) & 0xFFFFFF;
                // Both sides are compared without their alpha byte. Pixels beyond the edge of a
                // smaller mask count as opaque.
                bool clear = useMaskColor ? pixel == transparent
                                          : maskImage && sx < maskImage->width() && y < maskImage->height()
                        && (maskImage->pixel(sx, y) & 0xFFFFFF) == 0xFFFFFF;
                if (!clear)
                    picture.setPixel(x, y, 0xFF000000u | pixel);
            }
        result.push_back(std::move(picture));
    }
    return result;
}

int TImageList::Add(TBitmap& image, TBitmap* mask)
{
    // Taken before adding, so it is the index of the first new picture. When Split yields nothing,
    // it equals the count and names no picture.
    int first = GetCount();
    for (QImage& picture : Split(image, mask, clNone, false))
        FImages.push_back(std::move(picture));
    Changed();
    return first;
}

int TImageList::AddMasked(TBitmap& image, TColor maskColor)
{
    int first = GetCount();
    for (QImage& picture : Split(image, nullptr, ColorToRGB(maskColor), true))
        FImages.push_back(std::move(picture));
    Changed();
    return first;
}

void TImageList::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EInvalidOperation("Image list index " + std::to_string(index) + " is outside 0.." + std::to_string(GetCount() - 1));
}

void TImageList::Replace(int index, TBitmap& image, TBitmap* mask)
{
    CheckIndex(index);
    std::vector<QImage> pictures = Split(image, mask, clNone, false);
    // Split gives nothing for an empty bitmap or a list size of zero. The old picture is still in
    // place when this throws; from a wider strip only the first picture is used.
    if (pictures.empty())
        throw EInvalidOperation("Image list replacement for index " + std::to_string(index) + " is empty");
    FImages[static_cast<size_t>(index)] = std::move(pictures.front());
    Changed();
}

void TImageList::Delete(int index)
{
    CheckIndex(index);
    FImages.erase(FImages.begin() + index);
    Changed();
}

void TImageList::Clear()
{
    if (FImages.empty())
        return;
    FImages.clear();
    Changed();
}

const QImage& TImageList::Image(int index) const
{
    CheckIndex(index);
    // The reference points into the list, so it holds only until the pictures are next changed.
    return FImages[static_cast<size_t>(index)];
}

QIcon TImageList::Icon(int index) const
{
    // Unlike Image, a bad index gives a null icon here instead of an exception.
    if (index < 0 || index >= GetCount())
        return {};
    return QIcon(QPixmap::fromImage(FImages[static_cast<size_t>(index)]));
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled)
{
    if (index < 0 || index >= GetCount())
        return;
    const QImage& picture = FImages[static_cast<size_t>(index)];
    TBrush& brush = canvas.GetBrush();
    TColor savedColor = brush.GetColor();
    TBrushStyle savedStyle = brush.GetStyle();
    brush.SetStyle(bsSolid);
    // The canvas draws opaque pictures only: each row goes as runs of one
    // colour, skipping the transparent pixels.
    for (int row = 0; row < picture.height(); ++row) {
        int col = 0;
        while (col < picture.width()) {
            QRgb pixel = picture.pixel(col, row);
            // end stops one past the run: for colours A A A B from col 0 it becomes 3, one
            // rectangle covers columns 0 to 2, and the next run starts at 3.
            int end = col + 1;
            while (end < picture.width() && picture.pixel(end, row) == pixel)
                ++end;
            // A disabled picture keeps only its dark pixels, as a shadow.
            bool shown = qAlpha(pixel) != 0 && (enabled || qGray(pixel) < DisabledLightness);
            if (shown) {
                brush.SetColor(enabled ? RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)) : clBtnShadow);
                canvas.FillRect(Rect(x + col, y + row, x + end, y + row + 1));
            }
            col = end;
        }
    }
    // The brush belongs to the caller's canvas, so it gets its colour and style back.
    brush.SetColor(savedColor);
    brush.SetStyle(savedStyle);
}

void TImageList::GetBitmap(int index, TBitmap& bitmap)
{
    CheckIndex(index);
    bitmap.SetSize(FWidth, FHeight);
    TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    // Draw skips clear pixels, so the background has to be filled first.
    canvas.FillRect(Rect(0, 0, FWidth, FHeight));
    Draw(canvas, 0, 0, index);
}
