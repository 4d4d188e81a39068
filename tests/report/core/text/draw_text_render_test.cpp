// Text drawn on a bitmap, checked where its ink lands. Arial 10 is drawn
// with Liberation Sans at 13 pixels on a 96-dpi screen (26.67, rounded to
// 27, at scale 2); a line of four a's measures 4 × 46 = 184 pixels at 600
// dpi, so it is placed round(184 / 6.25) = 29 pixels wide at scale 1 and
// round(58.88) = 59 at scale 2.
#include "report/core/text/vez_draw_text.h"

#include "platform/gdi/bitmap.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

std::string GrabFile(const std::string& name)
{
    const char* dir = std::getenv("VESK_GRAB_DIR");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

const TRect Output = Rect(10, 10, 190, 110);

struct TDraw {
    std::u16string Text;
    int Rotation { 0 };
    TvezHAlign HAlign { haLeft };
    TvezVAlign VAlign { vaTop };
    Extended Scale { 1 };
    bool Tags { false };
    bool RightToLeft { false };
    int LayoutWidth { 180 };
    TRect Out { Output };
    Extended LineSpacing { 2 };
};

void Draw(TBitmap& b, const TDraw& d, TvezDrawText& layout)
{
    Fill(b, clWhite);
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    font.SetColor(clBlack);
    layout.SetFont(font);
    layout.SetOptions(true, d.Tags, d.RightToLeft, false, true, true, d.Rotation);
    layout.SetGaps(0, 0, d.LineSpacing);
    layout.SetDimensions(d.Scale, d.Scale, 1, Rect(0, 0, d.LayoutWidth, 1000), d.Out);
    TWideStrings lines;
    lines.SetTextStr(d.Text);
    layout.SetText(lines);
    layout.DrawText(b.GetCanvas(), d.HAlign, d.VAlign);
}

void Draw(TBitmap& b, const TDraw& d)
{
    TvezDrawText layout;
    Draw(b, d, layout);
}

bool IsInk(TColor c) { return c != clWhite; }

// Pixels well inside the strokes, not just touched by their edges.
bool IsDark(TColor c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }

int DarkCount(TBitmap& b)
{
    int count = 0;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            count += IsDark(b.GetPixel(x, y)) ? 1 : 0;
    return count;
}

// The longest run of ink in any row between top and bottom.
int LongestInkRow(TBitmap& b, int top, int bottom)
{
    int longest = 0;
    for (int y = top; y < bottom; ++y) {
        int run = 0;
        for (int x = 0; x < b.GetWidth(); ++x) {
            run = IsInk(b.GetPixel(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Expected ink: within Inside, and reaching into Touch.
struct TInkCase {
    const char* Name;
    TDraw Draw;
    TRect Inside;
    TRect Touch;
};

void PrintTo(const TInkCase& c, std::ostream* os) { *os << c.Name; }

class TextInk : public testing::TestWithParam<TInkCase> { };

bool Overlaps(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}

TEST_P(TextInk, LandsWhereTheLayoutPutsIt)
{
    const TInkCase& c = GetParam();
    TBitmap b(200, 120);
    Draw(b, c.Draw);
    b.SaveToFile(GrabFile(std::string("layout_") + c.Name + ".png"));
    TRect ink = InkBox(b);
    ASSERT_GT(ink.Width(), 0);
    EXPECT_GE(ink.Left, c.Inside.Left);
    EXPECT_GE(ink.Top, c.Inside.Top);
    EXPECT_LE(ink.Right, c.Inside.Right);
    EXPECT_LE(ink.Bottom, c.Inside.Bottom);
    EXPECT_TRUE(Overlaps(ink, c.Touch)) << ink.Left << "," << ink.Top << " " << ink.Right << "," << ink.Bottom;
}

// A line's cell is 13 pixels deep and 29 long; lower-case ink stands in
// its lower two thirds.
INSTANTIATE_TEST_SUITE_P(Table, TextInk,
    testing::Values(
        TInkCase { "rotation0", { u"aaaa" }, Rect(10, 10, 40, 24), Rect(10, 20, 13, 23) },
        // Upwards from the bottom-left corner, the cell reaching right.
        TInkCase { "rotation90", { u"aaaa", 90 }, Rect(10, 80, 24, 110), Rect(18, 106, 22, 110) },
        TInkCase { "rotation180", { u"aaaa", 180 }, Rect(160, 96, 190, 110), Rect(187, 96, 190, 100) },
        TInkCase { "rotation270", { u"aaaa", 270 }, Rect(176, 10, 190, 40), Rect(176, 10, 180, 14) },
        // In a square the line starts round(sin 45° × 126) = 89 down, the
        // room along it being round((100 - sin 45° × 15) / cos 45°) = 126.
        TInkCase { "rotation45", { .Text = u"aaaa", .Rotation = 45, .Out = Rect(10, 10, 110, 110) },
            Rect(10, 70, 50, 110), Rect(10, 90, 20, 100) },
        TInkCase { "right", { u"aaaa", 0, haRight }, Rect(160, 10, 190, 24), Rect(186, 12, 190, 24) },
        // v = 180 - 29 = 151: the line starts round(75.5) = 76 further on.
        TInkCase { "center", { u"aaaa", 0, haCenter }, Rect(86, 10, 116, 24), Rect(86, 12, 89, 24) },
        TInkCase { "blockOneLineIsLeft", { u"aaaa", 0, haBlock }, Rect(10, 10, 40, 24), Rect(10, 12, 13, 24) },
        // The ideal height of one line is round((2 × 6.25 + 83) / 6.25) = 15:
        // the line starts 85 pixels lower, or 42 when centred.
        TInkCase { "bottom", { u"aaaa", 0, haLeft, vaBottom }, Rect(10, 95, 40, 109), Rect(10, 104, 14, 109) },
        TInkCase { "middle", { u"aaaa", 0, haLeft, vaCenter }, Rect(10, 52, 40, 66), Rect(10, 60, 14, 66) },
        TInkCase { "bottomAt90MovesRight", { u"aaaa", 90, haLeft, vaBottom }, Rect(175, 80, 190, 110),
            Rect(175, 100, 190, 110) },
        TInkCase { "scale2", { u"aaaa", 0, haLeft, vaTop, 2 }, Rect(10, 10, 70, 38), Rect(64, 20, 70, 36) }));

TEST(TextJustification, InnerLinesFillTheWidthAndTheLastIsLeft)
{
    // At 48 report pixels "aaa aaa aaa" breaks after the second word. On the
    // screen the first line measures 6 × 7 + 4 = 46 pixels: its blank gets
    // the 2 missing, so the line ends at the right edge, 58.
    struct TCase {
        const char* Name;
        bool RightToLeft;
        int LastLeft;  // first ink column of the last line, at least
        int LastRight; // last ink column of the last line, at most
    };
    for (TCase c : { TCase { "leftToRight", false, 10, 33 }, TCase { "rightToLeft", true, 34, 58 } }) {
        SCOPED_TRACE(c.Name);
        TBitmap b(80, 60);
        TDraw d { u"aaa aaa aaa", 0, haBlock };
        d.LayoutWidth = 48;
        d.Out = Rect(10, 10, 58, 58);
        d.RightToLeft = c.RightToLeft;
        Draw(b, d);
        b.SaveToFile(GrabFile(std::string("layout_justified_") + c.Name + ".png"));
        TRect first = InkBox(b, Rect(0, 10, 80, 25));
        TRect last = InkBox(b, Rect(0, 26, 80, 45));
        EXPECT_LE(first.Left, 12);
        EXPECT_GE(first.Right, 56);
        EXPECT_LE(first.Right, 58);
        EXPECT_GE(last.Left, c.LastLeft);
        EXPECT_LE(last.Right, c.LastRight);
    }
}

TEST(TextJustification, ALineWithoutBlanksIsLeftAligned)
{
    TBitmap b(80, 100);
    TDraw d { u"aaaaaaaaaa", 0, haBlock };
    d.LayoutWidth = 20;
    d.Out = Rect(10, 10, 30, 100);
    Draw(b, d);
    TRect first = InkBox(b, Rect(0, 10, 80, 25));
    // "aa" measures 92 at 600 dpi: 15 pixels, not stretched to the 20.
    EXPECT_LE(first.Left, 11);
    EXPECT_LE(first.Right, 27);
}

namespace {

struct TTagInk {
    const char* Name;
    std::u16string Text;
    // Compares the tagged line with the same letters drawn plain.
    void (*Check)(TBitmap& tagged, TBitmap& plain);
};

void PrintTo(const TTagInk& c, std::ostream* os) { *os << c.Name; }

class TaggedInk : public testing::TestWithParam<TTagInk> { };

bool IsRed(TColor c) { return GetRValue(c) > 200 && GetGValue(c) < 90 && GetBValue(c) < 90; }
bool IsGrey(TColor c) { return c != clWhite && GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }

}

TEST_P(TaggedInk, DrawsTheTagsStyle)
{
    const TTagInk& c = GetParam();
    TBitmap tagged(200, 120), plain(200, 120);
    TDraw d { c.Text };
    d.Tags = true;
    d.Scale = 2;
    Draw(tagged, d);
    tagged.SaveToFile(GrabFile(std::string("layout_tag_") + c.Name + ".png"));
    TDraw p { TvezDrawText::DeleteTags(c.Text) };
    p.Scale = 2;
    Draw(plain, p);
    c.Check(tagged, plain);
}

INSTANTIATE_TEST_SUITE_P(Table, TaggedInk,
    testing::Values(
        TTagInk { "bold", u"<b>aaaa</b>", [](TBitmap& t, TBitmap& p) { EXPECT_GT(DarkCount(t), DarkCount(p) * 5 / 4); } },
        TTagInk { "red", u"<font color=red>aaaa</font>",
            [](TBitmap& t, TBitmap&) {
                int red = 0, grey = 0;
                for (int y = 0; y < t.GetHeight(); ++y)
                    for (int x = 0; x < t.GetWidth(); ++x) {
                        red += IsRed(t.GetPixel(x, y)) ? 1 : 0;
                        grey += IsGrey(t.GetPixel(x, y)) ? 1 : 0;
                    }
                EXPECT_GT(red, 50);
                EXPECT_EQ(grey, 0);
            } },
        // The line runs under the whole line, blanks included, below the
        // base line (at 10 + 24 at scale 2), and through the x-height for
        // strike-out; the l's alone leave every row broken.
        TTagInk { "underline", u"<u>l  l  l  l</u>",
            [](TBitmap& t, TBitmap& p) {
                EXPECT_GE(LongestInkRow(t, 34, 40), 60);
                EXPECT_LT(LongestInkRow(p, 34, 40), 5);
            } },
        TTagInk { "strike", u"<strike>l  l  l  l</strike>",
            [](TBitmap& t, TBitmap& p) {
                EXPECT_GE(LongestInkRow(t, 20, 33), 60);
                EXPECT_LT(LongestInkRow(p, 20, 33), 5);
            } },
        // A subscript's cell moves down by 1 × 7 points × 2 = 14 pixels, its
        // smaller face standing on a base line 7 pixels lower.
        TTagInk { "sub", u"aa<sub>aa</sub>",
            [](TBitmap& t, TBitmap& p) {
                TRect plainInk = InkBox(p, Rect(42, 0, 200, 120));
                TRect subInk = InkBox(t, Rect(42, 0, 200, 120));
                EXPECT_GE(subInk.Bottom, plainInk.Bottom + 5);
                EXPECT_LT(subInk.Right, plainInk.Right) << "two thirds as wide";
            } },
        TTagInk { "sup", u"aa<sup>aa</sup>",
            [](TBitmap& t, TBitmap& p) {
                TRect plainInk = InkBox(p, Rect(42, 0, 200, 120));
                TRect supInk = InkBox(t, Rect(42, 0, 200, 120));
                EXPECT_LE(supInk.Bottom, plainInk.Bottom - 5);
            } },
        // A slanted l leans right: its top row starts right of its bottom row.
        TTagInk { "italic", u"<i>l</i>",
            [](TBitmap& t, TBitmap&) {
                TRect ink = InkBox(t);
                TRect top = InkBox(t, Rect(0, ink.Top, 200, ink.Top + 2));
                TRect bottom = InkBox(t, Rect(0, ink.Bottom - 2, 200, ink.Bottom));
                EXPECT_GT(top.Left, bottom.Left + 2);
            } },
        TTagInk { "tagsOnlyLine", u"<b></b>\r\naaaa",
            [](TBitmap& t, TBitmap&) {
                TRect ink = InkBox(t);
                EXPECT_GE(ink.Top, 10 + 29) << "the blank first line takes its pitch";
            } }));

TEST(TextDevice, APrinterCanvasIsSizedFromItsResolutionAndPrintScale)
{
    // A bitmap reports 96 dpi: as a printer at print scale 2 it gets 192
    // pixels to the inch, and the picture drawn on the screen at scale 2.
    // At print scale 1 the same scales give the smaller text.
    TBitmap screen(200, 120), printer(200, 120);
    TDraw d { u"aaaa aa\r\naaa aaa aaa", 0, haRight };
    d.Scale = 2;
    Draw(screen, d);
    vezRegisterPrinterCanvas(printer.GetCanvas());
    EXPECT_TRUE(TvezDrawText::IsPrinter(printer.GetCanvas()));
    EXPECT_FALSE(TvezDrawText::IsPrinter(screen.GetCanvas()));
    ASSERT_EQ(printer.GetCanvas().GetPixelsPerInch().cy, 96);
    TRect inkAtScale[2];
    for (int printScale : { 1, 2 }) {
        Fill(printer, clWhite);
        TvezDrawText layout;
        TFont font;
        font.SetName("Arial");
        font.SetSize(10);
        layout.SetFont(font);
        layout.SetOptions(true, false, false, false, true, true, 0);
        layout.SetGaps(0, 0, 2);
        layout.SetDimensions(2, 2, printScale, Rect(0, 0, 180, 1000), Output);
        TWideStrings lines;
        lines.SetTextStr(d.Text);
        layout.SetText(lines);
        layout.DrawText(printer.GetCanvas(), haRight, vaTop);
        inkAtScale[printScale - 1] = InkBox(printer);
    }
    vezUnregisterPrinterCanvas(printer.GetCanvas());
    EXPECT_FALSE(TvezDrawText::IsPrinter(printer.GetCanvas()));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(printer.GetPixel(x, y), screen.GetPixel(x, y)) << x << "," << y;
    EXPECT_LT(inkAtScale[0].Width(), inkAtScale[1].Width() * 2 / 3);
}

TEST(TextDevice, ManyLinesKeepTheirMeasuredHeight)
{
    // Ten lines of 15.28 report pixels are 152.8 at 600 dpi: drawn at 13 +
    // 2 pixels a line they would take 150, so 3 pixels go to the gaps and
    // the last line starts round(152.8) - 15 = 138 below the first.
    TBitmap b(100, 200);
    TDraw d { u"a\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\nx" };
    d.Out = Rect(10, 10, 90, 200);
    TvezDrawText layout;
    Draw(b, d, layout);
    TDraw single { u"x" };
    single.Out = Rect(10, 10 + 138, 90, 200);
    TBitmap alone(100, 200);
    Draw(alone, single);
    TRect last = InkBox(b, Rect(0, 147, 100, 200));
    EXPECT_GT(last.Width(), 0);
    EXPECT_EQ(last, InkBox(alone, Rect(0, 147, 100, 200)));
}

TEST(TextDevice, AbsurdValuesDrawABoundedResult)
{
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    const Extended huge = 1e300L;
    struct TCase {
        const char* Name;
        Extended Scale;
        Extended Spacing;
        Extended LineSpacing;
        TRect Layout;
    };
    const TCase cases[] = {
        { "nanScale", nan, 0, 2, Rect(0, 0, 100, 100) },
        { "nanSpacing", 1, nan, nan, Rect(0, 0, 100, 100) },
        { "hugeSpacing", 1, huge, -huge, Rect(0, 0, 100, 100) },
        { "hugeRectangle", huge, 0, 2, Rect(-2147483647, -2147483647, 2147483647, 2147483647) },
        { "negativeRectangle", 1, -5, -100, Rect(100, 100, 0, 0) },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b(100, 60);
        Fill(b, clWhite);
        TvezDrawText layout;
        TFont font;
        font.SetName("Arial");
        font.SetSize(10);
        layout.SetFont(font);
        layout.SetOptions(true, true, false, true, true, true, 30);
        layout.SetGaps(c.Spacing, c.Spacing, c.LineSpacing);
        layout.SetDimensions(c.Scale, c.Scale, c.Scale, c.Layout, Rect(0, 0, 100, 60));
        TWideStrings lines;
        lines.SetTextStr(u"ПРОГРАММА <b>aaa</b> aaa\r\n\r\nx");
        layout.SetText(lines);
        for (TvezHAlign align : { haLeft, haRight, haCenter, haBlock })
            layout.DrawText(b.GetCanvas(), align, vaCenter);
        EXPECT_GE(layout.CalcWidth(), 0);
        Extended unused = layout.UnusedSpace();
        EXPECT_TRUE(std::isfinite(static_cast<double>(unused)) && unused >= 0) << static_cast<double>(unused);
        bool paraBreak = false;
        std::u16string rest = layout.GetOutBoundsText(paraBreak);
        std::u16string kept = layout.GetInBoundsText() + rest;
        EXPECT_EQ(kept.substr(kept.size() - 3), u"x\r\n") << "the text's end is kept or moved on, never lost";
    }
}
