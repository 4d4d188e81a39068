#pragma once

#include <string>

class QImage;

// The picture as a baseline JPEG of three components (YCbCr from RGB) at
// quality (1 to 100, clamped), whatever the picture's own format; the
// see-through part of a picture with an alpha channel counts as white.
// Raises EInvalidGraphic for an empty picture or when the encoder fails.
std::string EncodeJpeg(const QImage& image, int quality);
