/*
 * Draws a bitmap into a rectangle by smoothly resampling a temporary copy to the target size and
 * passing that to the canvas's Draw.
 */
#include "platform/gdi/halftone.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

#include <QImage>

void StretchDrawHalftone(TCanvas& canvas, const TRect& r, TBitmap& bitmap)
{
    if (r.Width() <= 0 || r.Height() <= 0 || bitmap.Empty())
        return;
    const QImage& image = bitmap.Image();
    // At equal size there is nothing to average, so the bitmap is drawn without a scaled copy.
    if (image.width() == r.Width() && image.height() == r.Height()) {
        canvas.Draw(r.Left, r.Top, bitmap);
        return;
    }
    TBitmap scaled;
    scaled.Assign(image.scaled(r.Width(), r.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    canvas.Draw(r.Left, r.Top, scaled);
}
