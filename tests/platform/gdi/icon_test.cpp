/*
 * Exercises icons, canvas origins and the resource table through small pictures whose pixels can
 * be checked by hand. The icon tests share one half-transparent image, pass it through picture
 * bytes or draw it on a bitmap, then probe single pixels on both sides of its edges. The canvas
 * test mixes drawing with pixel reads, because a read ends the drawing in progress and the origin
 * has to outlast that. The resource test is one ordered sequence: register, look up, replace,
 * remove.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/resources.h"
#include "tests/support/picture_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A 4 x 3 icon: red on the left half, see-through on the right.
QImage HalfRedImage()
{
    // A new QImage has uninitialised pixels, so the fill must come before the red ones are set.
    // Columns 2 and 3 keep alpha 0.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    return image;
}

TColor Pixel(TBitmap& b, int x, int y) { return b.GetPixel(x, y); }

}

TEST(Icon, ReadsPictureBytesKeepingItsTransparentPixels)
{
    TIcon source;
    source.Assign(HalfRedImage());
    for (const char* extension : { ".png", ".ico" }) {
        TIcon icon;
        ASSERT_TRUE(icon.LoadFromBytes(PictureFileBytes(source, extension))) << extension;
        EXPECT_EQ(icon.GetWidth(), 4) << extension;
        EXPECT_EQ(icon.GetHeight(), 3) << extension;
        // Column 1 is the last red one and column 2 the first clear one. x = 4 lies just past the
        // right edge and must count as not opaque.
        EXPECT_TRUE(icon.IsOpaque(1, 2)) << extension;
        EXPECT_FALSE(icon.IsOpaque(2, 0)) << extension;
        EXPECT_FALSE(icon.IsOpaque(4, 0)) << extension;
    }
}

TEST(Icon, BytesWithoutAPictureLeaveTheIconAsItWas)
{
    TIcon icon;
    icon.Assign(HalfRedImage());
    // The last case is a bare eight-byte PNG signature: recognising the format is not enough, the
    // picture must also decode before the old one is given up.
    for (const std::string& bytes : { std::string(), std::string("not a picture"), std::string("\x89PNG\r\n\x1a\n", 8) }) {
        EXPECT_FALSE(icon.LoadFromBytes(bytes));
        EXPECT_EQ(icon.GetWidth(), 4);
    }
    TIcon empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_THROW(empty.SaveToFile("/tmp/never.png"), EInvalidOperation);
    // A file that cannot be read throws, while unusable bytes above only return false.
    EXPECT_THROW(empty.LoadFromFile("/nonexistent/icon.ico"), EInvalidOperation);
}

TEST(Icon, DrawnOnACanvasItsTransparentPixelsLeaveWhatWasThere)
{
    TIcon icon;
    icon.Assign(HalfRedImage());
    TBitmap b(8, 5);
    b.GetCanvas().GetBrush().SetColor(clBlue);
    b.GetCanvas().FillRect(Rect(0, 0, 8, 5));
    b.GetCanvas().Draw(1, 1, icon);
    // Drawn at (1, 1), the icon covers x 1 to 4 and y 1 to 3, with red in x 1 and 2. (3, 1) is
    // under its clear half; (0, 1) and (1, 4) are just outside it.
    EXPECT_EQ(Pixel(b, 1, 1), clRed);
    EXPECT_EQ(Pixel(b, 2, 3), clRed);
    EXPECT_EQ(Pixel(b, 3, 1), clBlue);
    EXPECT_EQ(Pixel(b, 0, 1), clBlue);
    EXPECT_EQ(Pixel(b, 1, 4), clBlue);
    TIcon empty;
    EXPECT_NO_THROW(b.GetCanvas().Draw(0, 0, empty));
}

TEST(Canvas, WindowOriginShiftsDrawingAndHoldsAcrossFlushes)
{
    TBitmap b(10, 10);
    TCanvas& c = b.GetCanvas();
    c.GetBrush().SetColor(clWhite);
    c.FillRect(Rect(0, 0, 10, 10));
    // A pixel is the drawing coordinate minus the origin: (0, 0) lands on (0 + 3, 0 + 4) = (3, 4),
    // so the 2 x 2 square ends at (4, 5).
    c.SetWindowOrigin(TPoint { -3, -4 });
    c.GetBrush().SetColor(clRed);
    c.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(Pixel(b, 3, 4), clRed);
    EXPECT_EQ(Pixel(b, 4, 5), clRed);
    EXPECT_EQ(Pixel(b, 0, 0), clWhite);
    EXPECT_EQ(Pixel(b, 5, 6), clWhite);
    // Reading a pixel ended the drawing; the origin still holds after it.
    c.GetPen().SetColor(clBlack);
    c.MoveTo(0, 3);
    // The line covers x 0 to 2, which is pixels 3 to 5 in row 7. Its end point is left undrawn,
    // hence white at 6, and the pen position stays in unshifted coordinates.
    c.LineTo(3, 3);
    EXPECT_EQ(Pixel(b, 3, 7), clBlack);
    EXPECT_EQ(Pixel(b, 5, 7), clBlack);
    EXPECT_EQ(Pixel(b, 6, 7), clWhite);
    EXPECT_EQ(c.GetPenPos(), (TPoint { 3, 3 }));
    // A positive origin moves drawing up and left; changed while drawing.
    c.SetWindowOrigin(TPoint { 2, 2 });
    c.GetBrush().SetColor(clGreen);
    c.FillRect(Rect(2, 2, 3, 3));
    EXPECT_EQ(Pixel(b, 0, 0), clGreen);
    c.SetWindowOrigin(TPoint {});
    c.FillRect(Rect(9, 9, 10, 10));
    EXPECT_EQ(Pixel(b, 9, 9), clGreen);
}

TEST(Resources, FoundByModuleKindAndNameOrNumberWithoutRegardToCase)
{
    // One name in different spellings serves two kinds and two modules, and these must remain
    // three separate entries.
    RegisterResource(MainInstance, rkBitmap, "Kit_Check", TPictureResource { "check", {} });
    RegisterResource(MainInstance, rkIcon, "KIT_CHECK", TPictureResource { "icon", {} });
    RegisterResource("helper.so", rkBitmap, "KIT_CHECK", TPictureResource { "other", {} });
    RegisterResource(SystemResources, rkBitmap, 32754, TPictureResource { "system", {} });
    RegisterResource(MainInstance, rkCursor, 7, TPictureResource { "cursor", TPoint { 3, 4 } });

    struct TCase {
        std::string module;
        TResourceKind kind;
        std::string name;
        const char* bytes; // null: missing
    };
    // "#" and a number is the text form of a numeric name. The missing cases show that a lookup
    // does not fall back to another module or kind: 32754 is registered for SystemResources only.
    const TCase cases[] = {
        { MainInstance, rkBitmap, "KIT_CHECK", "check" },
        { MainInstance, rkBitmap, "kit_check", "check" },
        { MainInstance, rkIcon, "Kit_Check", "icon" },
        { "HELPER.SO", rkBitmap, "kit_check", "other" },
        { SystemResources, rkBitmap, "#32754", "system" },
        { MainInstance, rkBitmap, "#32754", nullptr },
        { MainInstance, rkCursor, "#7", "cursor" },
        { MainInstance, rkCursor, "KIT_CHECK", nullptr },
        { "other.so", rkBitmap, "KIT_CHECK", nullptr },
    };
    for (const auto& c : cases) {
        const TPictureResource* found = FindResource(c.module, c.kind, c.name);
        if (!c.bytes) {
            EXPECT_EQ(found, nullptr) << c.module << " " << c.name;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.module << " " << c.name;
        EXPECT_EQ(found->Bytes, c.bytes) << c.module << " " << c.name;
    }
    EXPECT_EQ(FindResource(MainInstance, rkCursor, 7)->HotSpot, (TPoint { 3, 4 }));

    // Registering under a name that differs only in case replaces the entry, and removing it
    // leaves the icon of the same name alone.
    RegisterResource(MainInstance, rkBitmap, "KIT_CHECK", TPictureResource { "replaced", {} });
    EXPECT_EQ(FindResource(MainInstance, rkBitmap, "Kit_Check")->Bytes, "replaced");
    RemoveResource(MainInstance, rkBitmap, "kit_check");
    EXPECT_EQ(FindResource(MainInstance, rkBitmap, "KIT_CHECK"), nullptr);
    EXPECT_NE(FindResource(MainInstance, rkIcon, "KIT_CHECK"), nullptr);
}
