/*
 * Checks the button glyph code through the pixels it draws and the slots it takes in a shared
 * cache. A test paints a small bitmap or picture list in known colours, hands it to a glyph, asks
 * for a button state, and reads back single pixels or slot numbers. State images are made on
 * request and kept in lists by size, and the cache holding those lists lives only as long as some
 * glyph object does. Positions are worked out by hand or measured with the same canvas, so the
 * layout checks don't depend on a particular font.
 */
#include "widgets/kit_button_glyph.h"
#include "tests/support/bitmap_support.h"

#include "platform/gdi/raster.h"
#include "platform/gui/image_list.h"
#include "widgets/kit_draw_utils.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// frames square frames of size × size side by side, frame i filled with
// colors[i] around a 2-pixel fuchsia (transparent) border.
std::unique_ptr<TBitmap> Strip(int size, const std::vector<TColor>& colors)
{
    auto b = std::make_unique<TBitmap>(size * static_cast<int>(colors.size()), size);
    // The whole strip is filled first, so the border and the bottom-left pixel stay fuchsia. For
    // size 16, frame 1 starts at x = 16 and its figure covers columns 18 to 29 and rows 2 to 13.
    Fill(*b, clFuchsia);
    for (size_t i = 0; i < colors.size(); ++i) {
        int left = static_cast<int>(i) * size;
        Fill(*b, colors[i], Rect(left + 2, 2, left + size - 2, size - 2));
    }
    return b;
}

// Draws one state over a plain background and returns the pixel at (8, 8), which lies inside the
// figure of a 16-pixel frame. If nothing is drawn there, the background colour comes back.
TColor DrawnCentre(TKitButtonGlyph& glyph, TKitButtonState state, TColor background = clGreen)
{
    TBitmap dest(20, 20);
    Fill(dest, background);
    glyph.DrawButtonGlyph(dest, 0, 0, state);
    return dest.GetPixel(8, 8);
}

}

TEST(KitButtonGlyph, CountsSquareFramesOnly)
{
    struct TCase {
        int width, height, before, after;
    };
    // The count is width / height when that divides evenly: 64 / 16 = 4 and 80 / 16 = 5. More than
    // five falls back to a single frame. Before and after differ in all rows but the 40 × 16 one,
    // where the count must not move.
    const TCase cases[] = {
        { 32, 32, 3, 1 },
        { 64, 16, 1, 4 },
        { 96, 16, 3, 1 }, // six squares are more frames than a glyph has
        { 40, 16, 3, 3 }, // not square: the count stays
        { 80, 16, 1, 5 },
    };
    for (const auto& c : cases) {
        TKitButtonGlyph glyph;
        glyph.SetNumGlyphs(c.before);
        int changes = 0;
        // Attached after SetNumGlyphs, so only SetGlyph is counted. It must report once, even when
        // it changes the bitmap and the frame count together.
        glyph.OnChange = [&](TObject*) { ++changes; };
        TBitmap b(c.width, c.height);
        glyph.SetGlyph(&b);
        EXPECT_EQ(glyph.GetNumGlyphs(), c.after) << c.width << "x" << c.height;
        EXPECT_EQ(changes, 1);
    }
    TKitButtonGlyph glyph;
    // Too large a count is cut to 5, whereas 0 is ignored and leaves the 5 in place.
    glyph.SetNumGlyphs(7);
    EXPECT_EQ(glyph.GetNumGlyphs(), 5);
    glyph.SetNumGlyphs(0);
    EXPECT_EQ(glyph.GetNumGlyphs(), 5);
}

TEST(KitButtonGlyph, StateImagesComeFromFramesOrAreGenerated)
{
    {
        TKitButtonGlyph glyph;
        auto strip = Strip(16, { clBlack });
        glyph.SetGlyph(strip.get());
        EXPECT_EQ(glyph.GetTransparentColor(), clFuchsia); // the bottom-left pixel
        EXPECT_EQ(DrawnCentre(glyph, rbsUp), clBlack);
        // Down has no frame of its own: the up image, the same slot.
        EXPECT_EQ(glyph.CreateButtonGlyph(rbsDown), glyph.CreateButtonGlyph(rbsUp));
        // Disabled: the embossed rendering of the black figure.
        TBitmap dest(20, 20);
        Fill(dest, clGreen);
        glyph.DrawButtonGlyph(dest, 0, 0, rbsDisabled);
        // The figure covers pixels 2 to 13 and is drawn in the shadow colour. Its highlight copy
        // lies one pixel lower and further right, so it shows only past the figure's edge, at 14.
        EXPECT_EQ(dest.GetPixel(5, 5), ColorToRGB(clBtnShadow));
        EXPECT_EQ(dest.GetPixel(14, 14), ColorToRGB(clBtnHighlight)); // one pixel right and down
        EXPECT_EQ(dest.GetPixel(0, 0), clGreen); // button face is see-through
        // Exclusive without a frame: frame 0.
        EXPECT_EQ(DrawnCentre(glyph, rbsExclusive), clBlack);
        // The border stays see-through in every state.
        TBitmap corner(20, 20);
        Fill(corner, clGreen);
        glyph.DrawButtonGlyph(corner, 0, 0, rbsUp);
        EXPECT_EQ(corner.GetPixel(1, 1), clGreen);
    }
    {
        TKitButtonGlyph glyph;
        auto strip = Strip(16, { clRed, clBlue, clYellow });
        glyph.SetGlyph(strip.get());
        ASSERT_EQ(glyph.GetNumGlyphs(), 3);
        // The frames are taken in the order up, disabled, down. With three of them the inactive
        // state has none of its own.
        EXPECT_EQ(DrawnCentre(glyph, rbsUp), clRed);
        EXPECT_EQ(DrawnCentre(glyph, rbsDisabled), clBlue);
        EXPECT_EQ(DrawnCentre(glyph, rbsDown), clYellow);
        // Inactive without its frame: frame 0 in grey.
        int g = (77 * 255) >> 8;
        EXPECT_EQ(DrawnCentre(glyph, rbsInactive), RGB(g, g, g));
    }
    TKitButtonGlyph empty;
    EXPECT_EQ(empty.CreateButtonGlyph(rbsUp), -1);
    // Narrower than its frame count: no frame is a pixel wide.
    TKitButtonGlyph narrow;
    narrow.SetNumGlyphs(5);
    // 3 is no multiple of 16, so the count set above survives SetGlyph. Each frame would then be 3
    // / 5 = 0 pixels wide; the glyph must answer -1 and take no list.
    TBitmap thin(3, 16);
    narrow.SetGlyph(&thin);
    ASSERT_EQ(narrow.GetNumGlyphs(), 5);
    EXPECT_EQ(narrow.CreateButtonGlyph(rbsUp), -1);
    EXPECT_EQ(narrow.GetGlyphList(), nullptr);
    TBitmap dest(4, 4);
    // The returned point is the size of what was drawn, so a glyph without a bitmap gives zero
    // both ways.
    EXPECT_EQ(empty.DrawButtonGlyph(dest, 0, 0, rbsUp), (TPoint { 0, 0 }));
}

TEST(KitButtonGlyph, GreyMappingKeepsTransparentAndFaceColours)
{
    TKitButtonGlyph glyph;
    EXPECT_EQ(glyph.MapColor(clFuchsia), clFuchsia);
    EXPECT_EQ(glyph.MapColor(clBtnFace), clBtnFace);
    EXPECT_EQ(glyph.MapColor(clSilver), clSilver); // the face's own RGB
    EXPECT_EQ(glyph.MapColor(clWhite), RGB(255, 255, 255));
    // The weights are 77 for red, 150 for green and 29 for blue: 7700 + 7500 + 5800 = 21000. They
    // add up to 256, so white stays at exactly 255 after the shift.
    EXPECT_EQ(glyph.MapColor(RGB(100, 50, 200)), RGB(82, 82, 82)); // 21000 >> 8
    EXPECT_EQ(glyph.MapColor(clBlue), RGB(28, 28, 28));
}

TEST(KitButtonGlyph, SameSizedGlyphsShareOneListAndGiveSlotsBack)
{
    auto strip16 = Strip(16, { clRed });
    auto strip8 = Strip(8, { clRed });
    {
        TKitButtonGlyph a;
        TKitButtonGlyph b;
        TKitButtonGlyph c;
        ASSERT_NE(GlyphCache(), nullptr);
        a.SetGlyph(strip16.get());
        b.SetGlyph(strip16.get());
        c.SetGlyph(strip8.get());
        a.CreateButtonGlyph(rbsUp);
        a.CreateButtonGlyph(rbsDisabled);
        b.CreateButtonGlyph(rbsUp);
        c.CreateButtonGlyph(rbsUp);
        EXPECT_EQ(a.GetGlyphList(), b.GetGlyphList());
        EXPECT_NE(a.GetGlyphList(), c.GetGlyphList());
        // One list for each image size: a and b share the 16-pixel one and c has the 8-pixel one.
        EXPECT_EQ(GlyphCache()->ListCount(), 2);
        // The pointer is kept for use after a gives its slots back. The list stays alive through
        // that because b still holds a slot in it.
        TGlyphList* shared = a.GetGlyphList();
        EXPECT_EQ(shared->GetCount(), 3);
        // A released slot is reused by the next image.
        a.Invalidate();
        // The count was 3, two slots from a and one from b; giving back a's two leaves 1.
        EXPECT_EQ(shared->GetCount(), 1);
        a.CreateButtonGlyph(rbsUp);
        // Two slots are in use now, yet the capacity is still 3, so the new image went into a
        // freed place and the list did not grow.
        EXPECT_EQ(shared->GetCapacity(), 3);
        // The list goes when its last slot is given back.
        c.Invalidate();
        EXPECT_EQ(GlyphCache()->ListCount(), 1);
    }
    // The cache goes with the last glyph object, being empty.
    EXPECT_EQ(GlyphCache(), nullptr);
}

TEST(KitButtonGlyph, PopupMarkIsATriangleOfSinglePixels)
{
    TKitButtonGlyph glyph;
    for (TKitButtonState state : { rbsUp, rbsDisabled }) {
        TBitmap b(12, 8);
        Fill(b, clWhite);
        glyph.DrawPopupMark(b.GetCanvas(), 2, 3, state);
        TColor ink = state == rbsUp ? ColorToRGB(clBtnText) : ColorToRGB(clBtnShadow);
        // The rows are 7, 5, 3 and 1 pixels wide around column 5. For the point (2, 3) the mark
        // starts at column 2 and one row higher, at row 2.
        const int rows[][2] = { { 2, 8 }, { 3, 7 }, { 4, 6 }, { 5, 5 } }; // first and last column of rows 2..5
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 12; ++x) {
                if (x >= rows[r][0] && x <= rows[r][1]) {
                    EXPECT_EQ(b.GetPixel(x, 2 + r), ink) << state << " " << x << "," << 2 + r;
                }
            }
        EXPECT_EQ(b.GetPixel(1, 2), clWhite);
        // The disabled mark has a highlight copy one pixel right and down. The top row ends at (8,
        // 2), so its copy shows at (9, 3), where the normal mark leaves the background.
        EXPECT_EQ(b.GetPixel(9, 3), state == rbsDisabled ? ColorToRGB(clBtnHighlight) : clWhite);
    }
}

TEST(KitButtonGlyph, LayoutPlacesGlyphAndCaptionByLayoutMarginAndSpacing)
{
    TBitmap b(10, 10);
    TCanvas& canvas = b.GetCanvas();
    // The caption is measured with the same canvas, and the expected positions are built from that
    // size, so they hold for whatever font is in use.
    TRect measured = Rect(0, 0, 1000, 0);
    canvas.DrawText("Ab", measured, DT_CALCRECT | DT_CENTER | DT_VCENTER);
    const int xw = measured.Width();
    const int xh = measured.Height();
    const int cw = 80;
    const int ch = 60;
    struct TExpect {
        int gx, gy, tx, ty;
    };
    struct TCase {
        TButtonLayout layout;
        int margin, spacing;
        TExpect expected;
    };
    const int gw = 16;
    const int gh = 16;
    // -1 asks for an automatic value. With both at -1 the free space is split into three: a
    // caption 13 wide gives (80 - 16 - 13) / 3 = 17 for the glyph and 2 * 17 + 16 = 50 for the
    // text. With only the margin at -1, glyph, gap and caption are centred as one block. With only
    // the spacing at -1, the caption is centred in what is left beside the glyph.
    const TCase cases[] = {
        { blGlyphLeft, -1, -1,
            { (cw - gw - xw) / 3, ch / 2 - gh / 2, 2 * ((cw - gw - xw) / 3) + gw, ch / 2 - xh / 2 } },
        { blGlyphLeft, -1, 4, { cw / 2 - (gw + 4 + xw) / 2, ch / 2 - gh / 2, cw / 2 - (gw + 4 + xw) / 2 + gw + 4, ch / 2 - xh / 2 } },
        { blGlyphLeft, 3, -1,
            { 3, ch / 2 - gh / 2, 3 + gw + ((cw - 3 - gw) / 2 - xw / 2), ch / 2 - xh / 2 } },
        { blGlyphRight, 5, 2, { cw - 5 - gw, ch / 2 - gh / 2, cw - 5 - gw - 2 - xw, ch / 2 - xh / 2 } },
        { blGlyphTop, -1, -1,
            { cw / 2 - gw / 2, (ch - gh - xh) / 3, cw / 2 - xw / 2, 2 * ((ch - gh - xh) / 3) + gh } },
        { blGlyphBottom, 4, 1, { cw / 2 - gw / 2, ch - 4 - gh, cw / 2 - xw / 2, ch - 4 - gh - 1 - xh } },
    };
    TKitButtonGlyph glyph;
    auto strip = Strip(16, { clRed });
    glyph.SetGlyph(strip.get());
    for (const auto& c : cases) {
        std::string caption = "Ab";
        TPoint glyphPos;
        TRect text;
        // The client rectangle's corner moves everything.
        glyph.CalcButtonLayout(canvas, Rect(10, 20, 10 + cw, 20 + ch), caption, c.layout, c.margin, c.spacing, false,
            glyphPos, text, 0);
        EXPECT_EQ(glyphPos, (TPoint { 10 + c.expected.gx, 20 + c.expected.gy })) << c.layout << " " << c.margin;
        EXPECT_EQ(text, Rect(10 + c.expected.tx, 20 + c.expected.ty, 10 + c.expected.tx + xw, 20 + c.expected.ty + xh))
            << c.layout << " " << c.margin;
    }
    // An empty caption: empty text bounds and no spacing; the glyph centred.
    std::string empty;
    TPoint glyphPos;
    TRect text;
    // The spacing of 10 must have no effect here, or the glyph would sit off centre. Expected is
    // 40 - 8 = 32 across and 30 - 8 = 22 down.
    glyph.CalcButtonLayout(canvas, Rect(0, 0, cw, ch), empty, blGlyphLeft, -1, 10, false, glyphPos, text, 0);
    EXPECT_EQ(glyphPos, (TPoint { cw / 2 - gw / 2, ch / 2 - gh / 2 }));
    EXPECT_EQ(text.Width(), 0);
    // The triangle follows the glyph in a top layout: the glyph is 6 wider.
    std::string caption = "Ab";
    glyph.CalcButtonLayout(canvas, Rect(0, 0, cw, ch), caption, blGlyphTop, -1, -1, true, glyphPos, text, 0);
    // The glyph and its mark are centred as one piece 22 wide: 40 - 11 = 29, where the glyph alone
    // would start at 32.
    EXPECT_EQ(glyphPos.X, cw / 2 - (gw + 6) / 2);
    // ... and the caption in a left layout: the caption is 9 wider.
    glyph.CalcButtonLayout(canvas, Rect(0, 0, cw, ch), caption, blGlyphLeft, 0, 0, true, glyphPos, text, 0);
    EXPECT_EQ(glyphPos.X, 0);
    EXPECT_EQ(text.Left, gw);
}

TEST(KitButtonGlyph, LongCaptionsAreShortenedLineByLine)
{
    TBitmap b(10, 10);
    TCanvas& canvas = b.GetCanvas();
    TKitButtonGlyph glyph;
    std::string caption = "WWWWWWWWWW\r\nok  \r\n";
    std::string shortened = glyph.MinimizeCaption(canvas, caption, 255, canvas.TextWidth("WWW..."));
    EXPECT_EQ(shortened, "WWW...\r\nok");
    // The third argument limits the length in characters, and this cut adds no ellipsis even
    // though the width is ample.
    EXPECT_EQ(glyph.MinimizeCaption(canvas, "abcdef", 3, 1000), "abc");
    glyph.SetWordWrap(true);
    // With word wrap on, the caption comes back unchanged, trailing spaces and all, however small
    // the width.
    EXPECT_EQ(glyph.MinimizeCaption(canvas, caption, 255, 10), caption);
}

TEST(KitButtonImage, DrawsARaisedFaceAndKeepsTheCanvasTools)
{
    TButtonImage image;
    auto strip = Strip(8, { clRed });
    image.SetGlyph(strip.get());
    TBitmap b(40, 40);
    Fill(b, clWhite);
    TCanvas& canvas = b.GetCanvas();
    // The brush colour and font size are set to recognisable values, and Draw is given a bold font
    // of its own. The three checks after the call show that none of its drawing settings stay on
    // the caller's canvas.
    canvas.GetBrush().SetColor(clLime);
    canvas.GetFont().SetSize(14);
    TFont bold;
    bold.SetStyle(fsBold);
    image.Draw(b, 5, 5, -1, -1, blGlyphTop, &bold, DT_CENTER);
    EXPECT_EQ(canvas.GetBrush().GetColor(), clLime);
    EXPECT_EQ(canvas.GetFont().GetSize(), 14);
    EXPECT_EQ(canvas.GetFont().GetStyle(), 0u);
    EXPECT_EQ(b.GetPixel(5, 5), ColorToRGB(clBtnShadow)); // outer frame, top-left
    // The face starts at (5, 5) and is 24 × 23, so its last pixel is 5 + 24 - 1 = 28 across and 5
    // + 23 - 1 = 27 down.
    EXPECT_EQ(b.GetPixel(28, 27), ColorToRGB(clWindowFrame)); // outer frame, bottom-right
    EXPECT_EQ(b.GetPixel(6, 6), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(b.GetPixel(27, 26), ColorToRGB(clBtnShadow));
    EXPECT_EQ(b.GetPixel(5 + 12, 5 + 11), clRed); // the glyph in the middle of 24 × 23
    EXPECT_EQ(b.GetPixel(30, 30), clWhite);
}

namespace {

// A list of 8 × 8 pictures: a black square on a transparent border, then
// a red one.
std::unique_ptr<TImageList> Pictures()
{
    // The list gets no owner, so the unique_ptr is the only one to free it.
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetSize(8, 8);
    // The order fixes the indexes the tests use: 0 is black, 1 is red, and 2 is the first one out
    // of range.
    for (TColor color : { clBlack, clRed }) {
        TBitmap picture(8, 8);
        Fill(picture, clFuchsia);
        Fill(picture, color, Rect(2, 2, 6, 6));
        list->AddMasked(picture, clFuchsia);
    }
    return list;
}

}

TEST(KitImageListGlyph, DisabledPicturesAreEmbossedFromTheirOpaquePixels)
{
    auto list = Pictures();
    TBitmap dest(12, 12);
    Fill(dest, clGreen);
    // The picture is drawn from (1, 1), so its figure, pixels 2 to 5, lands on 3 to 6 in the
    // shadow colour blue. The yellow highlight is shifted one further and shows at 7.
    ImageListDrawDisabled(*list, dest, 1, 1, 1, clYellow, clBlue, true);
    EXPECT_EQ(dest.GetPixel(3, 3), clBlue); // picture pixel (2, 2)
    EXPECT_EQ(dest.GetPixel(6, 6), clBlue);
    EXPECT_EQ(dest.GetPixel(7, 7), clYellow); // one right and down of (5, 5)
    EXPECT_EQ(dest.GetPixel(2, 2), clGreen); // transparent
    TBitmap untouched(12, 12);
    Fill(untouched, clGreen);
    // The list has two pictures, so 2 is one past the end. Such an index and a negative one must
    // both draw nothing.
    ImageListDrawDisabled(*list, untouched, 0, 0, 2, clYellow, clBlue, true);
    ImageListDrawDisabled(*list, untouched, 0, 0, -1, clYellow, clBlue, true);
    EXPECT_EQ(untouched.GetPixel(3, 3), clGreen);
}

TEST(KitImageListGlyph, PicturesAreCachedByListIndexAndStateApartFromTheBitmap)
{
    auto list = Pictures();
    TKitButtonGlyph glyph;
    // The frame is 8 pixels like the pictures, so images of both kinds have the same size and
    // their slot numbers can sensibly be compared.
    auto strip = Strip(8, { clGreen });
    glyph.SetGlyph(strip.get());
    int bitmapSlot = glyph.CreateButtonGlyph(rbsUp);
    int first = glyph.CreateImageGlyph(rbsUp, list.get(), 0);
    int second = glyph.CreateImageGlyph(rbsUp, list.get(), 1);
    EXPECT_GE(first, 0);
    EXPECT_NE(first, bitmapSlot);
    EXPECT_NE(first, second);
    // A picture has no separate pressed image, so down reuses the slot of up. Asking for up again
    // also finds the cached slot and adds nothing.
    EXPECT_EQ(glyph.CreateImageGlyph(rbsDown, list.get(), 0), first);
    EXPECT_EQ(glyph.CreateImageGlyph(rbsUp, list.get(), 0), first);
    EXPECT_EQ(glyph.CreateImageGlyph(rbsUp, list.get(), 2), -1);
    EXPECT_EQ(glyph.CreateImageGlyph(rbsUp, nullptr, 0), -1);
    TBitmap dest(10, 10);
    EXPECT_EQ(glyph.DrawButtonImage(dest, 0, 0, list.get(), 5, rbsUp), (TPoint { 0, 0 }));
    // Each state's look.
    struct TCase {
        TKitButtonState state;
        int index;
        TColor centre;
    };
    int g = (77 * 255) >> 8;
    // The disabled case uses the black picture, whose figure turns into the shadow colour. The
    // others use the red one, which shows plainly whether the colour was kept or turned into grey,
    // 76 in each channel.
    const TCase cases[] = {
        { rbsUp, 1, clRed },
        { rbsInactive, 1, RGB(g, g, g) },
        { rbsDisabled, 0, ColorToRGB(clBtnShadow) },
        { rbsExclusive, 1, clRed },
    };
    for (const auto& c : cases) {
        TBitmap b(10, 10);
        Fill(b, clGreen);
        EXPECT_EQ(glyph.DrawButtonImage(b, 0, 0, list.get(), c.index, c.state), (TPoint { 8, 8 }));
        EXPECT_EQ(b.GetPixel(3, 3), c.centre) << c.state;
        EXPECT_EQ(b.GetPixel(0, 0), clGreen) << c.state;
    }
    // The bitmap's images and the pictures' go back together.
    glyph.Invalidate();
    // No list is left once all slots are returned, but the cache itself can still be asked because
    // the glyph object is alive.
    EXPECT_EQ(GlyphCache()->ListCount(), 0);
}

TEST(KitImageListGlyph, DrawExLaysOutTheListsPictureInsteadOfTheBitmap)
{
    auto list = Pictures();
    TKitButtonGlyph glyph;
    // The bitmap differs from the list's picture in both size and colour, so a single pixel tells
    // which of the two was drawn.
    auto strip = Strip(16, { clGreen });
    glyph.SetGlyph(strip.get());
    TBitmap b(30, 30);
    Fill(b, clWhite);
    glyph.DrawEx(b, Rect(0, 0, 30, 30), "", blGlyphTop, -1, -1, false, list.get(), 1, rbsUp, 0);
    // An 8 × 8 picture centred: (11, 11) to (19, 19), red from (13, 13).
    EXPECT_EQ(b.GetPixel(13, 13), clRed);
    EXPECT_EQ(b.GetPixel(16, 16), clRed);
    // This pixel is in the picture's see-through border. The 16-pixel bitmap, centred from 7,
    // would have painted it green, so white also shows that the bitmap was left out.
    EXPECT_EQ(b.GetPixel(12, 12), clWhite);
    Fill(b, clWhite);
    // An index the list does not hold: the bitmap glyph.
    glyph.DrawEx(b, Rect(0, 0, 30, 30), "", blGlyphTop, -1, -1, false, list.get(), 9, rbsUp, 0);
    // The fallback is centred by its own size: (30 - 16) / 2 = 7, with the green figure on pixels
    // 9 to 20.
    EXPECT_EQ(b.GetPixel(15, 15), clGreen);
}
