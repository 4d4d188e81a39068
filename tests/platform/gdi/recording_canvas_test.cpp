/*
 * What is drawn through a recording canvas is checked in two ways: by its list of text runs with
 * their bounds, and by playing it onto a white image and counting the pixels that changed. Glyph
 * sizes are only bounded, never matched exactly, since they depend on the font in use. Clip
 * visibility is checked on an ordinary bitmap canvas.
 */
#include "platform/gdi/recording_canvas.h"

#include "platform/core/exception.h"
#include "platform/gdi/bitmap.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

void UseFont(TCanvas& c, int pixels, int orientation = 0)
{
    c.GetFont().SetName("Arial");
    c.GetFont().SetHeight(-pixels);
    c.GetFont().SetColor(clBlack);
    c.GetFont().SetOrientation(orientation);
    c.GetBrush().SetStyle(bsClear);
}

// QRect's right() and bottom() name the last column and row inside, hence the <=. Antialiased
// greys count as ink too.
int InkPixels(const QImage& image, const QRect& area)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return ink;
}

}

TEST(RecordingCanvas, KeepsEveryTextRunInDrawingOrderWithItsBounds)
{
    TRecordingCanvas recording(400, 300);
    TCanvas& canvas = recording.GetCanvas();
    EXPECT_TRUE(canvas.GetIsMetafile());
    UseFont(canvas, 20);
    canvas.ExtTextOut(10, 20, 0, nullptr, u"Проход разрешён");
    canvas.TextOut(30, 100, "second");
    TRect box = Rect(50, 200, 350, 260);
    canvas.DrawText("third", box, 0);
    // The orientation is in tenths of a degree, so 900 is a quarter turn.
    UseFont(canvas, 20, 900);
    canvas.ExtTextOut(200, 150, 0, nullptr, u"upwards");

    const auto& texts = recording.GetTexts();
    // Stops the test on a short list, as the lines below index up to 3.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].Text, u"Проход разрешён");
    EXPECT_EQ(texts[0].Bounds.Left, 10);
    EXPECT_EQ(texts[0].Bounds.Top, 20);
    EXPECT_GT(texts[0].Bounds.Width(), 100);
    EXPECT_GE(texts[0].Bounds.Height(), 20);
    EXPECT_EQ(texts[1].Text, u"second");
    EXPECT_EQ(texts[1].Bounds.Left, 30);
    EXPECT_EQ(texts[1].Bounds.Top, 100);
    EXPECT_EQ(texts[2].Text, u"third");
    EXPECT_GE(texts[2].Bounds.Left, 50);
    EXPECT_GE(texts[2].Bounds.Top, 200);
    // Turned a quarter to the left the line runs upwards from (200, 150).
    EXPECT_EQ(texts[3].Text, u"upwards");
    // After the turn the top of the letters faces left, so the start point is the bottom left
    // corner of the box.
    EXPECT_EQ(texts[3].Bounds.Left, 200);
    EXPECT_EQ(texts[3].Bounds.Bottom, 150);
    EXPECT_GT(texts[3].Bounds.Height(), texts[3].Bounds.Width());
}

TEST(RecordingCanvas, PlaysWhatWasDrawnOntoAnotherDeviceAndRefusesDrawingAfterwards)
{
    TRecordingCanvas recording(200, 100);
    TCanvas& canvas = recording.GetCanvas();
    canvas.GetBrush().SetColor(clBlack);
    canvas.FillRect(Rect(10, 10, 60, 40));
    UseFont(canvas, 24);
    canvas.ExtTextOut(100, 50, 0, nullptr, u"Text");

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // Painting must end before the image is read, which the painter's destructor does at the
        // end of this scope.
        QPainter painter(&image);
        recording.Play(painter);
    }
    EXPECT_EQ(InkPixels(image, QRect(10, 10, 50, 30)), 50 * 30);
    // The gap between the fill, whose last column is 59, and the text starting at 100.
    EXPECT_EQ(InkPixels(image, QRect(70, 0, 30, 100)), 0);
    EXPECT_GT(InkPixels(image, QRect(100, 50, 100, 50)), 50);
    // Drawing again would start an empty recording over the kept one.
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 5, 5)), EInvalidOperation);
}

TEST(Canvas, RectVisibleFollowsTheClipAndTheDevice)
{
    TBitmap bitmap(100, 100);
    TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 1, 1));
    // A partial overlap is enough.
    EXPECT_TRUE(canvas.RectVisible(Rect(90, 90, 200, 200)));
    EXPECT_FALSE(canvas.RectVisible(Rect(100, 0, 200, 50)));
    canvas.SaveClip();
    canvas.IntersectClipRect(Rect(10, 10, 50, 50));
    EXPECT_TRUE(canvas.RectVisible(Rect(49, 49, 60, 60)));
    // The clip's last column is 49, so a rectangle starting at 50 misses it.
    EXPECT_FALSE(canvas.RectVisible(Rect(50, 0, 60, 60)));
    canvas.RestoreClip();
    EXPECT_TRUE(canvas.RectVisible(Rect(50, 0, 60, 60)));
}
