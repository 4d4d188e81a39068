/*
 * Builds a black and white mask from the alpha of a stored picture, starting from all white and
 * blackening the opaque pixels.
 */
#include "platform/gui/image_list_mask.h"

#include "platform/gui/image_list.h"

#include <QImage>

void GetImageMask(TImageList& list, int index, TBitmap& mask)
{
    mask.SetSize(list.GetWidth(), list.GetHeight());
    int depth = 0;
    QImage* bits = mask.PaintDevice(depth);
    bits->fill(Qt::white);
    if (index >= 0 && index < list.GetCount()) {
        const QImage& picture = list.Image(index);
        for (int y = 0; y < std::min(picture.height(), bits->height()); ++y)
            for (int x = 0; x < std::min(picture.width(), bits->width()); ++x)
                if (qAlpha(picture.pixel(x, y)) != 0)
                    bits->setPixel(x, y, 0xFF000000u);
    }
    // Comes last, because setPixel on a one-bit image takes a colour table index, not a colour.
    mask.SetPixelFormat(pf1bit);
}
