/*
 * Encodes small generated images as JPEG and judges the result in two ways: by scanning the bytes
 * for the frame header, and by decoding them and comparing colours. Since JPEG is lossy, colours
 * are compared with a tolerance, never exactly.
 */
#include "platform/gdi/jpeg_encoder.h"

#include "platform/gdi/picture_decoders.h"
#include "platform/gdi/picture_format.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Two colour blocks side by side: left red, right blue.
QImage TwoBlocks(QImage::Format format)
{
    QImage image(64, 32, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 32 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    return image;
}

bool Near(QRgb a, QRgb b)
{
    // Each channel may differ by up to 23; alpha is not compared.
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24
        && std::abs(qBlue(a) - qBlue(b)) < 24;
}

// The start-of-frame header's component count of a JPEG's bytes; 0 when
// there is no such header.
int Components(const std::string& jpeg, bool& baseline)
{
    // The scan starts after the two-byte start marker. From the 0xFF, the marker code, length (2),
    // precision (1), height (2) and width (2) put the component count at offset 9.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF)
            continue;
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        // 0xC0 starts a baseline frame, 0xC2 a progressive one. With neither, baseline keeps the
        // caller's value.
        if (marker == 0xC0 || marker == 0xC2) {
            baseline = marker == 0xC0;
            return static_cast<unsigned char>(jpeg[i + 9]);
        }
    }
    return 0;
}

}

TEST(JpegEncoder, WritesABaselineColourPictureThatDecodesBack)
{
    for (QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                   QImage::Format_Indexed8 }) {
        // In an indexed image setPixel takes a palette index, not a colour, so the blocks are
        // painted in RGB32 first and converted afterwards.
        QImage source = TwoBlocks(QImage::Format_RGB32).convertToFormat(format);
        const std::string jpeg = EncodeJpeg(source, 85);
        ASSERT_GE(jpeg.size(), 4u);
        EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
        bool baseline = false;
        EXPECT_EQ(Components(jpeg, baseline), 3) << format;
        EXPECT_TRUE(baseline);
        const QImage back = DecodeJpeg(jpeg);
        ASSERT_EQ(back.size(), source.size());
        // Both samples lie 24 or more pixels from the seam at x = 32, where compression may blend
        // the colours.
        EXPECT_TRUE(Near(back.pixel(8, 16), qRgb(220, 20, 20))) << format;
        EXPECT_TRUE(Near(back.pixel(56, 16), qRgb(20, 20, 220))) << format;
    }
}

TEST(JpegEncoder, SeeThroughPixelsBecomeWhiteAndQualityTradesSize)
{
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // Qt::transparent is black with alpha 0, so merely dropping the alpha would give black here.
    EXPECT_TRUE(Near(DecodeJpeg(EncodeJpeg(clear, 80)).pixel(8, 8), qRgb(255, 255, 255)));

    QImage noisy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
    EXPECT_LT(EncodeJpeg(noisy, 20).size(), EncodeJpeg(noisy, 95).size());
    // Out of range qualities are clamped, not refused.
    EXPECT_FALSE(EncodeJpeg(noisy, 0).empty());
    EXPECT_FALSE(EncodeJpeg(noisy, 400).empty());
}

TEST(JpegEncoder, AnEmptyPictureIsRefused)
{
    EXPECT_THROW(EncodeJpeg(QImage(), 80), EInvalidGraphic);
}
