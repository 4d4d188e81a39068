/*
 * Checks the drawing helpers by painting into small bitmaps and comparing pixels with values
 * worked out by hand. Targets are first filled with a known colour, so that both missing and stray
 * painting shows. Text tests compare measured extents instead of exact pixels, because the shapes
 * depend on the font. Resource tests register their own pictures and then look them up. The screen
 * tests share one picture, ScreenImage, and so repaint the area they use before they check it.
 */
#include "widgets/kit_draw_utils.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/picture_support.h"
#include "platform/gdi/resources.h"

#include "platform/gui/desktop.h"
#include "platform/gui/forms.h"
#include "platform/gui/graphic_control.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Columns (or rows) of r holding a pixel other than background.
std::vector<int> InkColumns(TBitmap& b, TColor background)
{
    // Columns come out from left to right, so back() is the rightmost one with ink, and an empty
    // list means that nothing was painted.
    std::vector<int> columns;
    for (int x = 0; x < b.GetWidth(); ++x)
        for (int y = 0; y < b.GetHeight(); ++y)
            if (b.GetPixel(x, y) != background) {
                // Leaving the inner loop at the first differing pixel keeps a column from being
                // listed twice.
                columns.push_back(x);
                break;
            }
    return columns;
}


}

// The right and bottom edges count as inside, so (10, 5) belongs to the rectangle, yet WidthOf is
// still 10 - 0 = 10.
TEST(KitGeometry, PointInRectCountsEveryEdgeAndPolygonsFillByWinding)
{
    TRect r = Rect(0, 0, 10, 5);
    EXPECT_TRUE(PointInRect({ 10, 5 }, r));
    EXPECT_TRUE(PointInRect({ 0, 0 }, r));
    EXPECT_FALSE(PointInRect({ 11, 2 }, r));
    EXPECT_FALSE(PointInRect({ 2, -1 }, r));
    EXPECT_EQ(WidthOf(r), 10);
    EXPECT_EQ(HeightOf(r), 5);
    std::vector<TPoint> triangle { { 0, 0 }, { 10, 0 }, { 0, 10 } };
    // The long side is the line x + y = 10, so (8, 8) with the sum 16 lies beyond it.
    EXPECT_TRUE(PointInPolyRgn({ 1, 1 }, triangle));
    EXPECT_FALSE(PointInPolyRgn({ 8, 8 }, triangle));
    // A pentagram's centre has winding number 2: inside by the winding rule.
    std::vector<TPoint> star { { 50, 0 }, { 79, 90 }, { 2, 35 }, { 97, 35 }, { 21, 90 } };
    // A rule that alternates between inside and outside at each crossing would leave this point
    // out.
    EXPECT_TRUE(PointInPolyRgn({ 50, 45 }, star));
    EXPECT_FALSE(PointInPolyRgn({ 50, 45 }, { { 0, 0 }, { 1, 1 } }));
    EXPECT_EQ(PaletteColor(clBtnFace), 0x02C0C0C0);
}

// Seven columns in 112 pixels make cells 16 wide, so cell 3 covers columns 48 to 63, exactly the
// red part. The cell also takes over the strip's transparent colour and flag.
TEST(KitBitmaps, AssignBitmapCellCutsTheCellAndRefusesCellsPastTheLast)
{
    TBitmap strip(112, 12);
    Fill(strip, clWhite);
    Fill(strip, clRed, Rect(48, 0, 64, 12));
    strip.SetTransparentColor(clFuchsia);
    strip.SetTransparent(true);
    TBitmap cell;
    AssignBitmapCell(&strip, &cell, 7, 1, 3);
    ASSERT_EQ(cell.GetWidth(), 16);
    ASSERT_EQ(cell.GetHeight(), 12);
    EXPECT_EQ(cell.GetPixel(0, 0), clRed);
    EXPECT_EQ(cell.GetPixel(15, 11), clRed);
    EXPECT_EQ(cell.GetTransparentColor(), clFuchsia);
    EXPECT_TRUE(cell.GetTransparent());

    struct TCase {
        // Cells count from 0 along the row: with 7 columns and 2 rows, index 3 is still in the top
        // row and 6 pixels high.
        int cols, rows, index;
        // A size of 1 × 1 with a black corner means that the target was left as it was.
        int width, height;
        TColor corner;
    };
    const TCase cases[] = {
        { 0, 0, -5, 112, 12, clWhite }, // whole picture
        { 7, 1, 7, 1, 1, clBlack }, // past the last cell: unchanged
        { 7, 1, 100, 1, 1, clBlack },
        { 200, 1, 0, 1, 1, clBlack }, // cells narrower than a pixel
        { 7, 2, 3, 16, 6, clRed },
    };
    for (const auto& c : cases) {
        TBitmap dest(1, 1);
        Fill(dest, clBlack);
        AssignBitmapCell(&strip, &dest, c.cols, c.rows, c.index);
        EXPECT_EQ(dest.GetWidth(), c.width) << c.cols << " " << c.index;
        EXPECT_EQ(dest.GetHeight(), c.height) << c.cols << " " << c.index;
        EXPECT_EQ(dest.GetPixel(0, 0), c.corner) << c.cols << " " << c.index;
    }
    // A bitmap without pixels and a null source are both ignored.
    TBitmap empty;
    TBitmap dest(1, 1);
    AssignBitmapCell(&empty, &dest, 1, 1, 0);
    AssignBitmapCell(nullptr, &dest, 1, 1, 0);
    EXPECT_EQ(dest.GetWidth(), 1);
}

// A pixel in the outline colour becomes shadow, with a highlight one step right and down: black at
// (1, 1) gives shadow there and highlight at (2, 2). Other pixels take the face colour.
TEST(KitBitmaps, DisabledBitmapEmbossesTheOutlinePixels)
{
    TBitmap source(4, 4);
    Fill(source, clWhite);
    SetPixel(source, 1, 1, clBlack);
    SetPixel(source, 3, 3, clBlack);
    auto disabled = CreateDisabledBitmap(source, clBlack);
    ASSERT_EQ(disabled->GetWidth(), 4);
    // GetPixel returns plain RGB values, so system colours must be resolved before the comparison.
    const TColor face = ColorToRGB(clBtnFace);
    const TColor shadow = ColorToRGB(clBtnShadow);
    const TColor highlight = ColorToRGB(clBtnHighlight);
    EXPECT_EQ(disabled->GetPixel(1, 1), shadow);
    EXPECT_EQ(disabled->GetPixel(2, 2), highlight);
    EXPECT_EQ(disabled->GetPixel(3, 3), shadow); // the highlight would fall outside
    EXPECT_EQ(disabled->GetPixel(0, 0), face);
    EXPECT_EQ(disabled->GetPixel(2, 1), face);

    // The final false switches the highlight off, so (2, 2) keeps the yellow background.
    auto plain = CreateDisabledBitmapEx(source, clBlack, clYellow, clRed, clBlue, false);
    EXPECT_EQ(plain->GetPixel(1, 1), clBlue);
    EXPECT_EQ(plain->GetPixel(2, 2), clYellow);
}

// The recoloured picture is a new bitmap and the source keeps its red. In the pattern the second
// colour takes pixels whose x + y is even, such as (1, 1), and the first takes odd ones, such as
// (7, 6).
TEST(KitBitmaps, ChangeBitmapColorAndTheTwoColourPattern)
{
    TBitmap source(3, 1);
    SetPixel(source, 0, 0, clRed);
    SetPixel(source, 1, 0, clGreen);
    SetPixel(source, 2, 0, clRed);
    auto changed = ChangeBitmapColor(source, clRed, clBlue);
    EXPECT_EQ(changed->GetPixel(0, 0), clBlue);
    EXPECT_EQ(changed->GetPixel(1, 0), clGreen);
    EXPECT_EQ(changed->GetPixel(2, 0), clBlue);
    EXPECT_EQ(source.GetPixel(0, 0), clRed);

    auto pattern = CreateTwoColorsBrushPattern(clWhite, clBlack);
    ASSERT_EQ(pattern->GetWidth(), 8);
    EXPECT_EQ(pattern->GetPixel(0, 0), clBlack);
    EXPECT_EQ(pattern->GetPixel(1, 0), clWhite);
    EXPECT_EQ(pattern->GetPixel(1, 1), clBlack);
    EXPECT_EQ(pattern->GetPixel(7, 6), clWhite);
}

TEST(KitBitmaps, TransparentDrawingLeavesTheTransparentColourOut)
{
    TBitmap glyph(4, 4);
    Fill(glyph, clFuchsia);
    // Drawn at (2, 3), this red middle lands on (3, 4) to (4, 5), and column 6 is the first one
    // beyond the glyph.
    Fill(glyph, clRed, Rect(1, 1, 3, 3));
    struct TCase {
        const char* name;
        // clDefault takes the glyph's bottom-left pixel, fuchsia here. With clNone, or a colour
        // the glyph lacks, nothing is left out and the fuchsia corner is drawn.
        TColor transparent;
        TColor cornerAfter;
    };
    const TCase cases[] = {
        { "given colour", clFuchsia, clGreen },
        { "bottom-left pixel", clDefault, clGreen },
        { "no transparency", clNone, clFuchsia },
        { "another colour", clBlue, clFuchsia },
    };
    for (const auto& c : cases) {
        TBitmap dest(10, 10);
        Fill(dest, clGreen);
        DrawBitmapTransparent(dest, 2, 3, glyph, c.transparent);
        EXPECT_EQ(dest.GetPixel(2, 3), c.cornerAfter) << c.name;
        EXPECT_EQ(dest.GetPixel(3, 4), clRed) << c.name;
        EXPECT_EQ(dest.GetPixel(4, 5), clRed) << c.name;
        EXPECT_EQ(dest.GetPixel(0, 0), clGreen) << c.name;
        EXPECT_EQ(dest.GetPixel(6, 3), clGreen) << c.name;
    }
    // The routine on the bare picture takes the colour as it stands.
    TBitmap whole(10, 10);
    Fill(whole, clGreen);
    DrawTransparentBitmap(whole, glyph, 2, 3, clFuchsia);
    EXPECT_EQ(whole.GetPixel(2, 3), clGreen);
    EXPECT_EQ(whole.GetPixel(3, 4), clRed);
    EXPECT_EQ(whole.GetPixel(5, 6), clGreen);
    // Stretched twice as large: the opaque middle covers 4 × 4 pixels.
    TBitmap dest(10, 10);
    Fill(dest, clGreen);
    // Each glyph pixel covers 2 × 2 target pixels, so red at 1 and 2 lands on 2 to 5, while 1 and
    // 6 fall on the fuchsia border.
    StretchBitmapRectTransparent(dest, 0, 0, 8, 8, Rect(0, 0, 4, 4), glyph, clFuchsia);
    EXPECT_EQ(dest.GetPixel(1, 1), clGreen);
    EXPECT_EQ(dest.GetPixel(2, 2), clRed);
    EXPECT_EQ(dest.GetPixel(5, 5), clRed);
    EXPECT_EQ(dest.GetPixel(6, 6), clGreen);
    // A source rectangle outside the picture draws nothing.
    TBitmap untouched(10, 10);
    Fill(untouched, clGreen);
    DrawBitmapRectTransparent(untouched, 0, 0, Rect(50, 50, 54, 54), glyph, clFuchsia);
    TBitmap empty;
    DrawBitmapTransparent(untouched, 0, 0, empty, clFuchsia);
    EXPECT_EQ(InkColumns(untouched, clGreen).size(), 0u);
}

TEST(KitBitmaps, ShadeRectHatchesDiagonallyInBlack)
{
    // The bitmap is four columns wider than the shaded rectangle, to catch hatching that runs over
    // the edge.
    TBitmap b(12, 8);
    Fill(b, clWhite);
    ShadeRect(b, Rect(0, 0, 8, 8));
    // Row y is black at the columns where the hatch row has a bit: 0x11,
    // 0x22, 0x44, 0x88 from the top.
    const int first[] = { 3, 2, 1, 0 };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            // The highest bit is the leftmost pixel: 0x11 is 00010001, so row 0 is black at 3 and
            // 7, and 0x22 moves that to 2 and 6.
            bool black = x < 8 && (x % 4) == first[y % 4];
            EXPECT_EQ(b.GetPixel(x, y), black ? clBlack : clWhite) << x << "," << y;
        }
}

// A band is the length divided by the number of colours, in whole pixels. What is left over at the
// bottom or right takes the neighbouring band's colour: 5 rows in 2 colours make bands of 2, and
// the fifth row is white downwards but black upwards.
TEST(KitGradient, BandsAndRemainder)
{
    struct TCase {
        const char* name;
        TFillDirection direction;
        int colors;
        int width, height;
        // Expected colour along the fill's direction, pixel by pixel.
        std::vector<TColor> along;
    };
    const TColor black = clBlack;
    const TColor white = clWhite;
    // The middle of 0 and 255 is 127.5, which comes out as 128 in one direction and 127 in the
    // other.
    const TCase cases[] = {
        { "one colour", fdTopToBottom, 1, 3, 5, { black, black, black, black, black } },
        { "two bands and one end row", fdTopToBottom, 2, 3, 5, { black, black, white, white, white } },
        { "bottom to top", fdBottomToTop, 2, 3, 5, { white, white, black, black, black } },
        { "three colours", fdLeftToRight, 3, 6, 2, { black, black, RGB(128, 128, 128), RGB(128, 128, 128), white, white } },
        { "right to left", fdRightToLeft, 3, 7, 2,
            { white, white, RGB(127, 127, 127), RGB(127, 127, 127), black, black, black } },
    };
    for (const auto& c : cases) {
        TBitmap b(c.width, c.height);
        Fill(b, clRed);
        GradientFillRect(b.GetCanvas(), Rect(0, 0, c.width, c.height), black, white, c.direction, c.colors);
        bool vertical = c.direction == fdTopToBottom || c.direction == fdBottomToTop;
        for (size_t i = 0; i < c.along.size(); ++i) {
            // Reading at the far column or row also shows that the bands span the whole rectangle.
            int x = vertical ? c.width - 1 : static_cast<int>(i);
            int y = vertical ? static_cast<int>(i) : c.height - 1;
            EXPECT_EQ(b.GetPixel(x, y), c.along[i]) << c.name << " at " << i;
        }
    }
    TBitmap b(3, 3);
    Fill(b, clRed);
    // Left equals Right, so there is no width to paint, whatever the number of colours.
    GradientFillRect(b.GetCanvas(), Rect(1, 1, 1, 3), black, white, fdTopToBottom, 5);
    EXPECT_EQ(InkColumns(b, clRed).size(), 0u);
}

TEST(KitText, MinimizeTextDropsTwoCharactersFirstAndMayEndAsEllipsisAlone)
{
    TBitmap b(10, 10);
    TCanvas& canvas = b.GetCanvas();
    std::string text = "WWWWW";
    int fits = canvas.TextWidth("WWW...");
    ASSERT_GT(canvas.TextWidth(text), fits);
    ASSERT_GT(canvas.TextWidth("WWWW..."), fits);
    EXPECT_EQ(MinimizeText(text, canvas, fits), "WWW...");
    // The dots stay even when they are wider than the space.
    EXPECT_EQ(MinimizeText(text, canvas, 0), "...");
    // A width that is just enough counts as fitting.
    EXPECT_EQ(MinimizeText(text, canvas, canvas.TextWidth(text)), text);
    // Cyrillic characters are never cut in half.
    std::string cyrillic = "Привет";
    // In UTF-8 each of these letters takes two bytes, so the cut must go by characters.
    EXPECT_EQ(MinimizeText(cyrillic, canvas, canvas.TextWidth("Пр...")), "Пр...");
    TSize ave = GetAveCharSize(canvas);
    // The average over the 52 letters is a whole number of pixels, with the remainder dropped.
    EXPECT_EQ(ave.cx, canvas.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52);
    EXPECT_EQ(ave.cy, canvas.TextHeight("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
}

// The same text goes into a 60 × 60 cell twice, and a white margin of 10 pixels around the cell
// shows any overflow.
TEST(KitText, CentredCellTextWrapsAndLeftTextStaysOnOneClippedLine)
{
    const std::string text = "many words that never fit in one narrow cell";
    auto draw = [&](TAlignment align) {
        auto b = std::make_unique<TBitmap>(80, 80);
        Fill(*b, clWhite);
        // DrawCellText fills the cell with the brush that the canvas already has, so the colour is
        // set beforehand.
        b->GetCanvas().GetBrush().SetColor(clYellow);
        b->GetCanvas().GetFont().SetColor(clBlack);
        DrawCellText(b->GetCanvas(), 0, 0, text, Rect(10, 10, 70, 70), align, vaTopJustify);
        return b;
    };
    auto centred = draw(taCenter);
    auto left = draw(taLeftJustify);
    int lineHeight = left->GetCanvas().TextHeight("W");
    for (TBitmap* b : { centred.get(), left.get() }) {
        // Nothing outside the cell; the cell filled with the brush.
        for (int x = 0; x < 80; ++x) {
            EXPECT_EQ(b->GetPixel(x, 5), clWhite);
            EXPECT_EQ(b->GetPixel(x, 75), clWhite);
        }
        for (int y = 0; y < 80; ++y) {
            EXPECT_EQ(b->GetPixel(5, y), clWhite);
            EXPECT_EQ(b->GetPixel(75, y), clWhite);
        }
        EXPECT_EQ(b->GetPixel(69, 69), clYellow);
    }
    auto isInk = [](TBitmap& b, int y) {
        for (int x = 10; x < 70; ++x)
            if (b.GetPixel(x, y) != clYellow)
                return true;
        return false;
    };
    int centredRows = 0;
    int leftRows = 0;
    for (int y = 10; y < 70; ++y) {
        // The true or false of isInk adds 1 or 0, which counts the rows with ink.
        centredRows += isInk(*centred, y);
        leftRows += isInk(*left, y);
    }
    // A single line cannot colour more rows than its own height, so a larger count needs a second
    // line.
    EXPECT_GT(centredRows, lineHeight + 2); // several lines
    EXPECT_GT(leftRows, 0);
    EXPECT_LE(leftRows, lineHeight); // one line
    EXPECT_FALSE(isInk(*left, 12 + lineHeight + 1));
}

TEST(KitText, RightAlignedTextKeepsThreePixelsFromTheEdgeWhateverDX)
{
    std::vector<int> lastColumns;
    for (int dx : { 0, 2, 20 }) {
        TBitmap b(100, 20);
        Fill(b, clWhite);
        b.GetCanvas().GetBrush().SetColor(clWhite);
        WriteText(b.GetCanvas(), Rect(0, 0, 90, 20), dx, 2, "12", taRightJustify, false);
        auto columns = InkColumns(b, clWhite);
        ASSERT_FALSE(columns.empty());
        lastColumns.push_back(columns.back());
    }
    EXPECT_EQ(lastColumns[0], lastColumns[1]);
    EXPECT_EQ(lastColumns[1], lastColumns[2]);
    // The cell ends at 90 with three pixels kept free, so 86 is the last column allowed. The lower
    // limit of 83 leaves room for blank columns beside the last digit.
    EXPECT_LE(lastColumns[0], 90 - 3 - 1);
    EXPECT_GE(lastColumns[0], 90 - 3 - 4);
}

namespace {

// Fills its whole area with one colour, so a pixel of the copy tells which control painted it.
class TBlock final : public TGraphicControl {
public:
    TBlock(TComponent* owner, TColor color)
        : TGraphicControl(owner)
        , FFill(color)
    {
    }

protected:
    void Paint() override
    {
        GetCanvas().GetBrush().SetColor(FFill);
        GetCanvas().FillRect(GetClientRect());
    }

private:
    TColor FFill;
};

// Paints only part of itself, so a copy must hold both the panel's background and the result of
// its Paint.
class TStriped final : public TPanel {
public:
    using TPanel::TPanel;

protected:
    void Paint() override
    {
        // The left half keeps the background: only the right half is painted.
        GetCanvas().GetBrush().SetColor(clBlue);
        GetCanvas().FillRect(Rect(GetWidth() / 2, 0, GetWidth(), GetHeight()));
    }
};

}

// The copy shows what lies behind the control: the parent, then siblings added earlier. The
// control's own black and the lime block added later must stay out, although the lime one covers
// the image's corner.
TEST(KitParentImage, CopiesTheParentsPaintingAndEarlierOverlappingSiblingsOnly)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* parent = new TStriped(&form);
    parent->SetParent(&form);
    parent->SetBounds(0, 0, 100, 50);
    parent->SetColor(clYellow);
    auto* earlier = new TBlock(&form, clRed);
    earlier->SetParent(parent);
    earlier->SetBounds(40, 10, 20, 10);
    auto* apart = new TBlock(&form, clGreen);
    apart->SetParent(parent);
    apart->SetBounds(0, 40, 10, 10);
    auto* control = new TBlock(&form, clBlack);
    control->SetParent(parent);
    // Image pixel (x, y) is parent pixel (x + 30, y + 5). Blue starts at parent column 50, so at
    // image column 20, and the red block from (40, 10) lands on (10, 5) to (29, 14).
    control->SetBounds(30, 5, 40, 30);
    auto* later = new TBlock(&form, clLime);
    later->SetParent(parent);
    later->SetBounds(30, 5, 10, 10);

    TBitmap image(40, 30);
    Fill(image, clWhite);
    CopyParentImage(control, image);
    EXPECT_EQ(image.GetPixel(0, 0), clYellow); // parent's background at (30, 5)
    EXPECT_EQ(image.GetPixel(25, 0), clBlue); // parent's own painting at (55, 5)
    EXPECT_EQ(image.GetPixel(10, 5), clRed); // the earlier sibling at (40, 10)
    EXPECT_EQ(image.GetPixel(29, 14), clRed);
    EXPECT_EQ(image.GetPixel(30, 15), clBlue);
    EXPECT_EQ(image.GetPixel(5, 29), clYellow);

    TBitmap untouched(4, 4);
    Fill(untouched, clWhite);
    CopyParentImage(nullptr, untouched);
    // A control without a parent has nothing behind it to copy, so the image stays white, as with
    // a null control.
    TBlock orphan(nullptr, clRed);
    CopyParentImage(&orphan, untouched);
    EXPECT_EQ(untouched.GetPixel(0, 0), clWhite);
}

TEST(KitResources, MissingResourceNamesItOrItsNumber)
{
    struct TCase {
        // Wrapping the calls lets one table hold both overloads, by name and by number.
        std::function<void()> raise;
        std::string message;
    };
    const TCase cases[] = {
        { [] { ResourceNotFound("KIT_HANDCUR"); }, "Resource KIT_HANDCUR not found" },
        { [] { ResourceNotFound(61257); }, "Resource 61257 not found" },
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.message;
        } catch (const EResNotFound& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Orientation counts in tenths of a degree, so 90 becomes 900. The name "Default" gives way to the
// one a new TFont has, while style and size carry over.
TEST(KitFonts, RotatedFontTurnsTheTextUpright)
{
    TFont base;
    base.SetName("Default");
    base.SetSize(12);
    base.SetStyle(fsBold);
    auto rotated = CreateRotatedFont(base, 90);
    EXPECT_EQ(rotated->GetOrientation(), 900);
    EXPECT_EQ(rotated->GetName(), TFont().GetName());
    EXPECT_EQ(rotated->GetStyle(), fsBold);
    EXPECT_EQ(rotated->GetSize(), 12);

    // The same word drawn flat and rotated: the flat ink is wide and low,
    // the rotated ink tall and narrow, above the starting point.
    auto inkBox = [](const TFont& font, int y) {
        TBitmap b(120, 120);
        Fill(b, clWhite);
        b.GetCanvas().GetFont().Assign(font);
        b.GetCanvas().GetFont().SetColor(clBlack);
        // With a solid brush the text's background could be painted too and count as ink.
        b.GetCanvas().GetBrush().SetStyle(bsClear);
        b.GetCanvas().TextOut(40, y, "Считыватель");
        // The start values lie beyond the bitmap, so the first ink pixel replaces all four.
        // Without ink the box gets a negative width, which the checks for more than 0 catch.
        int minX = 999, maxX = -1, minY = 999, maxY = -1;
        for (int x = 0; x < b.GetWidth(); ++x)
            for (int yy = 0; yy < b.GetHeight(); ++yy)
                if (b.GetPixel(x, yy) != clWhite) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, yy), maxY = std::max(maxY, yy);
                }
        return TRect { minX, minY, maxX + 1, maxY + 1 };
    };
    TRect flat = inkBox(base, 10);
    // Rotated text runs upwards from its starting point, so it starts near the bottom of the
    // bitmap.
    TRect up = inkBox(*rotated, 110);
    ASSERT_GT(flat.Width(), 0);
    ASSERT_GT(up.Width(), 0);
    EXPECT_GT(flat.Width(), flat.Height());
    EXPECT_GT(up.Height(), up.Width());
    EXPECT_LE(up.Bottom, 110);
    EXPECT_GE(up.Left, 40);
}

TEST(KitResources, BitmapsAndIconsComeFromTheModulesPictures)
{
    TBitmap check(5, 4);
    Fill(check, clWhite);
    Fill(check, clNavy, Rect(1, 1, 3, 3));
    TIcon arrow;
    TBitmap strip(6, 6);
    Fill(strip, clFuchsia);
    Fill(strip, clBlack, Rect(0, 0, 3, 6));
    // Columns 0 to 2 become opaque black, and the fuchsia columns 3 to 5 become see-through.
    arrow.Assign(CreateIconFromBitmap(strip, clFuchsia)->Image());
    RegisterResource(MainInstance, rkBitmap, "KIT_CHECK", TPictureResource { PictureFileBytes(check, ".bmp"), {} });
    RegisterResource(MainInstance, rkBitmap, 32760, TPictureResource { PictureFileBytes(check, ".png"), {} });
    RegisterResource(SystemResources, rkBitmap, 32754, TPictureResource { PictureFileBytes(check, ".bmp"), {} });
    RegisterResource(MainInstance, rkIcon, "KIT_ARROW", TPictureResource { PictureFileBytes(arrow, ".ico"), {} });
    RegisterResource(MainInstance, rkIcon, 40, TPictureResource { PictureFileBytes(arrow, ".png"), {} });
    // The entry exists but its bytes are no picture, so the lookup must fail while reading it and
    // not while searching.
    RegisterResource(MainInstance, rkBitmap, "KIT_BROKEN", TPictureResource { "no picture", {} });
    RegisterResource(MainInstance, rkIcon, "KIT_BROKEN", TPictureResource { "no picture", {} });

    // The lower-case name must find KIT_CHECK. An initializer list cannot give up move-only
    // pointers, so they are released here and owned takes each one back inside the loop.
    for (auto* bitmap : { MakeBitmap("kit_check").release(), MakeBitmapID(32760).release(),
             MakeModuleBitmap(SystemResources, 32754).release() }) {
        std::unique_ptr<TBitmap> owned(bitmap);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), 5);
        EXPECT_EQ(bitmap->GetPixel(1, 1), clNavy);
        EXPECT_EQ(bitmap->GetPixel(3, 3), clWhite);
    }
    for (auto* icon : { MakeIcon("KIT_ARROW").release(), MakeIconID(40).release() }) {
        std::unique_ptr<TIcon> owned(icon);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetWidth(), 6);
        EXPECT_TRUE(icon->IsOpaque(2, 5));
        EXPECT_FALSE(icon->IsOpaque(3, 0));
    }
    // Missing, in another module, of another kind or holding no picture:
    // none, never an exception.
    EXPECT_EQ(MakeModuleBitmap("helper.so", "KIT_CHECK"), nullptr);
    // This number was registered only in SystemResources, and the main module must not fall back
    // on it.
    EXPECT_EQ(MakeModuleBitmap(MainInstance, 32754), nullptr);
    // KIT_ARROW exists, but as an icon: a name is looked up within one kind of resource.
    EXPECT_EQ(MakeBitmap("KIT_ARROW"), nullptr);
    EXPECT_EQ(MakeBitmap("KIT_BROKEN"), nullptr);
    EXPECT_EQ(MakeIcon("KIT_CHECK"), nullptr);
    EXPECT_EQ(MakeIcon("KIT_BROKEN"), nullptr);
    EXPECT_EQ(MakeModuleIcon("helper.so", 40), nullptr);

    TBitmap b(4, 4);
    EXPECT_EQ(PaletteEntries(b), 0);
}

TEST(KitResources, IconToBitmapFillsTheSeeThroughPixelsWithTheBackColour)
{
    TBitmap source(6, 4);
    Fill(source, clFuchsia);
    Fill(source, clRed, Rect(0, 0, 2, 4));
    Fill(source, clBlack, Rect(5, 0, 6, 1));
    auto icon = CreateIconFromBitmap(source, clFuchsia);
    ASSERT_EQ(icon->GetWidth(), 6);
    ASSERT_EQ(icon->GetHeight(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(icon->IsOpaque(x, y), source.GetPixel(x, y) != clFuchsia) << x << "," << y;

    // On the way back the see-through pixels are filled with lime, while red and black must come
    // through unchanged.
    auto back = CreateBitmapFromIcon(*icon, clLime);
    EXPECT_EQ(back->GetWidth(), 6);
    EXPECT_EQ(back->GetHeight(), 4);
    EXPECT_TRUE(back->GetTransparent());
    EXPECT_EQ(back->GetTransparentColor(), clLime);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            TColor expected = source.GetPixel(x, y) == clFuchsia ? clLime : source.GetPixel(x, y);
            EXPECT_EQ(back->GetPixel(x, y), expected) << x << "," << y;
        }

    // clDefault takes the bitmap's own transparent colour: its bottom-left
    // pixel unless one was set.
    auto byCorner = CreateIconFromBitmap(source, clDefault);
    // The bottom-left pixel is red, so both red columns become see-through and fuchsia turns
    // opaque.
    EXPECT_FALSE(byCorner->IsOpaque(0, 3));
    EXPECT_FALSE(byCorner->IsOpaque(1, 0));
    EXPECT_TRUE(byCorner->IsOpaque(4, 2));
    // A colour set by hand takes the place of the corner pixel: now black is left out, and red and
    // fuchsia stay.
    source.SetTransparentColor(clBlack);
    auto bySetting = CreateIconFromBitmap(source, clDefault);
    EXPECT_FALSE(bySetting->IsOpaque(5, 0));
    EXPECT_TRUE(bySetting->IsOpaque(0, 3));
    EXPECT_TRUE(bySetting->IsOpaque(4, 2));

    TBitmap empty;
    // A picture without pixels is an error in both directions, whereas the transparent drawing
    // above ignores an empty bitmap.
    EXPECT_THROW(CreateIconFromBitmap(empty, clDefault), EInvalidOperation);
    EXPECT_THROW(CreateBitmapFromIcon(TIcon(), clWhite), EInvalidOperation);
}

TEST(KitScreen, ScreenDrawingGoesToTheScreensPicture)
{
    TBitmap& screen = ScreenImage();
    EXPECT_EQ(screen.GetWidth(), Screen->GetWidth());
    EXPECT_EQ(screen.GetHeight(), Screen->GetHeight());
    // The squares painted below need this much room.
    ASSERT_GE(screen.GetWidth(), 16);
    ASSERT_GE(screen.GetHeight(), 16);

    TScreenCanvas canvas;
    // Construction takes no handle; it is there once the canvas has been used.
    EXPECT_FALSE(canvas.HandleAllocated());
    canvas.GetCanvas().GetBrush().SetStyle(bsSolid);
    canvas.GetCanvas().GetBrush().SetColor(clWhite);
    canvas.GetCanvas().FillRect(Rect(0, 0, 16, 16));
    canvas.GetCanvas().GetBrush().SetColor(clRed);
    canvas.GetCanvas().FillRect(Rect(12, 12, 16, 16));
    EXPECT_TRUE(canvas.HandleAllocated());
    EXPECT_EQ(ScreenImage().GetPixel(13, 13), clRed);
    EXPECT_EQ(ScreenImage().GetPixel(11, 11), clWhite);
    // Freeing gives up the handle, not the object: the drawing that follows still reaches the
    // screen and covers the red square.
    canvas.FreeHandle();
    EXPECT_FALSE(canvas.HandleAllocated());
    canvas.GetCanvas().GetBrush().SetColor(clWhite);
    canvas.GetCanvas().FillRect(Rect(12, 12, 16, 16));
    EXPECT_EQ(ScreenImage().GetPixel(13, 13), clWhite);
}

TEST(KitScreen, OriginMovesScreenDrawingUntilTheHandleIsFreed)
{
    TScreenCanvas screen;
    TCanvas& canvas = screen.GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 24, 24));
    // The origin shifts later drawing, so the 2 × 2 square given at (0, 0) covers (10, 6) to (11,
    // 7).
    screen.SetOrigin(10, 6);
    canvas.GetBrush().SetColor(clRed);
    canvas.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(ScreenImage().GetPixel(10, 6), clRed);
    EXPECT_EQ(ScreenImage().GetPixel(11, 7), clRed);
    EXPECT_EQ(ScreenImage().GetPixel(0, 0), clWhite);
    EXPECT_EQ(ScreenImage().GetPixel(12, 8), clWhite);
    // A released screen starts again at the corner, as a new one does.
    screen.FreeHandle();
    // Blue at (0, 0) shows that the origin is back at the corner, and the red still at (10, 6)
    // shows that freeing the handle does not wipe the picture.
    TCanvas& again = screen.GetCanvas();
    again.GetBrush().SetColor(clBlue);
    again.FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(ScreenImage().GetPixel(0, 0), clBlue);
    EXPECT_EQ(ScreenImage().GetPixel(10, 6), clRed);
}

TEST(KitScreen, InverseRectAndInvertFrameUndoThemselves)
{
    TScreenCanvas screen;
    // Paints the same 12 × 12 area that allWhite reads, so each case starts from white.
    auto clear = [&] {
        screen.GetCanvas().GetBrush().SetStyle(bsSolid);
        screen.GetCanvas().GetBrush().SetColor(clWhite);
        screen.GetCanvas().FillRect(Rect(0, 0, 12, 12));
    };
    auto allWhite = [] {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (ScreenImage().GetPixel(x, y) != clWhite)
                    return false;
        return true;
    };

    // Corners in either order.
    clear();
    // The corners are put in order first, so this inverts columns 4 to 9 and rows 2 to 7.
    // Inverting the same area again, with the corners swapped, restores the white.
    PaintInverseRect(TPoint { 10, 8 }, TPoint { 4, 2 });
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            bool inside = x >= 4 && x < 10 && y >= 2 && y < 8;
            EXPECT_EQ(ScreenImage().GetPixel(x, y), inside ? clBlack : clWhite) << x << "," << y;
        }
    PaintInverseRect(TPoint { 4, 2 }, TPoint { 10, 8 });
    EXPECT_TRUE(allWhite());

    // Two nested dotted frames on a 7 × 6 rectangle at (1, 1): the pixels
    // of the outer two rings whose column and row add up to an even number.
    struct TCase {
        TRect rect;
        int width;
    };
    // The last rectangle is one row high, so a width of 5 asks for more frames than fit. Its
    // pixels must still be inverted just once: (2, 2) and (4, 2) turn black, (3, 2) stays white.
    const TCase cases[] = { { Rect(1, 1, 8, 7), 2 }, { Rect(1, 1, 8, 7), 1 }, { Rect(2, 2, 5, 3), 5 } };
    for (const auto& c : cases) {
        clear();
        DrawInvertFrame(c.rect, c.width);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                bool in = x >= c.rect.Left && x < c.rect.Right && y >= c.rect.Top && y < c.rect.Bottom;
                // Distance to the nearest edge, 0 for the outermost ring. In the 7 × 6 rectangle
                // (2, 2) is in ring 1, so it turns black at width 2 but not at width 1.
                int ring = std::min({ x - c.rect.Left, y - c.rect.Top, c.rect.Right - 1 - x, c.rect.Bottom - 1 - y });
                // The dots go by screen position, not by the frame's corner: (1, 1) with the sum 2
                // is inverted, (2, 1) with 3 is not.
                bool dotted = in && ring < c.width && (x + y) % 2 == 0;
                EXPECT_EQ(ScreenImage().GetPixel(x, y), dotted ? clBlack : clWhite)
                    << c.width << ": " << x << "," << y;
            }
        DrawInvertFrame(c.rect, c.width);
        EXPECT_TRUE(allWhite()) << c.width;
    }
}
