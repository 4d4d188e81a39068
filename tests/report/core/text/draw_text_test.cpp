/*
 * Lays short texts out with TvezDrawText and compares what comes back with numbers worked out from
 * the face's advances. Prepare sets font, options, gaps and dimensions, the test then hands over
 * the text, and the results are read as widths, wrapped lines, tag records or the text that did
 * not fit. Layout sizes are given in report pixels at 96 dpi while measuring runs at 600 dpi, so a
 * factor of 6.25 joins the two throughout. Drawing comes in for a very long line and for comparing
 * a reused layout with a new one.
 */
#include "report/core/text/vez_draw_text.h"

#include "platform/core/exception.h"
#include "platform/gdi/bitmap.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Liberation Sans, drawn for Arial, has 2048 units to the em. At 10 points
// the measuring font is round(10 × 600 / 72) = 83 pixels high, so its 'a'
// (1139 units) advances round(1139 × 83 / 2048) = 46 measuring pixels and
// its blank (569 units) 23; at 12 points (100 pixels) 'a' advances 56.
constexpr int A10 = 46;
constexpr int Blank10 = 23;

TFont Arial(int size, TFontStyles style = 0, TColor color = clBlack)
{
    TFont font;
    font.SetName("Arial");
    font.SetSize(size);
    font.SetStyle(style);
    font.SetColor(color);
    return font;
}

// Every string becomes a paragraph of its own when the list is given to SetText.
TWideStrings WideLines(std::initializer_list<std::u16string> lines)
{
    TWideStrings list;
    for (const auto& line : lines)
        list.Add(line);
    return list;
}

// Copies the lines out, so that a whole wrapping can be compared in one expectation and a failure
// prints both lists. The copy also survives later calls that shorten the layout's list.
std::vector<std::u16string> Wrapped(const TvezDrawText& layout)
{
    std::vector<std::u16string> lines;
    for (int i = 0; i < layout.GetWrappedLines().Count(); ++i)
        lines.push_back(layout.GetWrappedLines().Get(i));
    return lines;
}

// The plain case, from which a test changes just the fields it is about. Size is in points; the
// gaps and spacings are in report pixels, so the default LineSpacing of 2 is 12.5 measuring
// pixels.
struct TLayoutSetup {
    int Size { 10 };
    bool WordWrap { true };
    bool Tags { false };
    bool WordBreak { false };
    bool Wysiwyg { true };
    int Rotation { 0 };
    Extended ParagraphGap { 0 };
    Extended CharSpacing { 0 };
    Extended LineSpacing { 2 };
    TFontStyles Style { 0 };
    TColor Color { clBlack };
};

// A layout rectangle width report pixels wide and height high, drawn at
// scale into output.
void Prepare(TvezDrawText& layout, const TLayoutSetup& s, int width, int height, Extended scale = 1,
    TRect output = {})
{
    layout.SetFont(Arial(s.Size, s.Style, s.Color));
    layout.SetOptions(s.WordWrap, s.Tags, false, s.WordBreak, true, s.Wysiwyg, s.Rotation);
    layout.SetGaps(s.ParagraphGap, s.CharSpacing, s.LineSpacing);
    // The bottom edge counts as part of the rectangle, hence the 1 taken off: a height of 60 gives
    // Bottom 59, which holds three lines of 20. The width is passed as it is, 48 giving 300
    // measuring pixels.
    layout.SetDimensions(scale, scale, 1, Rect(0, 0, width, height - 1), output);
}

}

TEST(TextMeasure, WidthsAreTheFacesAdvancesAt600Dpi)
{
    struct TCase {
        std::u16string Text;
        int Units; // measuring pixels, from the face's advances
    };
    const TCase cases[] = {
        { u"a", A10 },
        { u"aaaa", 4 * A10 },
        { u"a a", 2 * A10 + Blank10 },
        { u"aaa aaa aaa", 9 * A10 + 2 * Blank10 },
    };
    for (const TCase& c : cases) {
        TvezDrawText layout;
        // 10000 report pixels are far wider than these texts, so nothing wraps and CalcWidth
        // speaks for the whole text.
        Prepare(layout, TLayoutSetup {}, 10000, 100);
        layout.SetText(WideLines({ c.Text }));
        // For "a a" that is 46 + 23 + 46 = 115 measuring pixels, or 18.4 report pixels.
        EXPECT_DOUBLE_EQ(static_cast<double>(layout.CalcWidth()), c.Units / 6.25) << std::string(c.Text.begin(), c.Text.end());
    }
    TvezDrawText layout;
    TLayoutSetup spaced;
    // The spacing is added after the last letter too, which makes four of them for four letters:
    // 184 + 50 + 25 = 259, or 41.44 report pixels.
    spaced.CharSpacing = 2;
    spaced.ParagraphGap = 4;
    Prepare(layout, spaced, 10000, 100);
    layout.SetText(WideLines({ u"aaaa" }));
    EXPECT_DOUBLE_EQ(static_cast<double>(layout.CalcWidth()), (4 * A10 + 50 + 25) / 6.25)
        << "four spacings of 12.5 and the indent of 25 measuring pixels";
    // TextHeight is the bare font height, 13.28; CalcHeight adds the line spacing even for a
    // single line, 15.28.
    EXPECT_DOUBLE_EQ(static_cast<double>(layout.TextHeight()), 83 / 6.25);
    EXPECT_DOUBLE_EQ(static_cast<double>(layout.CalcHeight()), 83 / 6.25 + 2);
}

TEST(TextMeasure, ATaggedRunIsMeasuredInItsStyle)
{
    TvezDrawText plain;
    Prepare(plain, TLayoutSetup {}, 10000, 100);
    plain.SetText(WideLines({ u"tttt" }));
    TvezDrawText tagged;
    TLayoutSetup tags;
    tags.Tags = true;
    Prepare(tagged, tags, 10000, 100);
    tagged.SetText(WideLines({ u"<b>tttt</b>" }));
    // A t advances 569 units, a bold one 682: 23 and 28 measuring pixels.
    EXPECT_DOUBLE_EQ(static_cast<double>(plain.CalcWidth()), 4 * 23 / 6.25);
    EXPECT_DOUBLE_EQ(static_cast<double>(tagged.CalcWidth()), 4 * 28 / 6.25);
    // The second text goes into the same layout without a new Prepare, so the bold of the first
    // must be gone. At full size the three letters would measure 22.08 report pixels; reduced they
    // measure 14.88.
    tagged.SetText(WideLines({ u"<sub>aaa</sub>" }));
    // Each reduced advance counts two thirds: round(46 / 1.5) = 31.
    EXPECT_DOUBLE_EQ(static_cast<double>(tagged.CalcWidth()), 3 * 31 / 6.25);
}

namespace {

// The width comes from one of two places: Width as it stands while Fits is 0, otherwise a width
// measured from FitText. The Cyrillic cases use the second way, so their rows state how many
// letters fit and need no advances worked out by hand.
struct TWrapCase {
    const char* Name;
    TWideStrings Text;
    // Report pixels, or where the first Fits characters of FitText fit
    // but not one more (measured when the test runs).
    int Width;
    bool WordBreak;
    std::vector<std::u16string> Expected;
    std::u16string FitText {};
    size_t Fits { 0 };
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of TWrapCase. Without
// it a failing case is reported as a dump of its bytes.
void PrintTo(const TWrapCase& c, std::ostream* os) { *os << c.Name; }

class Wrapping : public testing::TestWithParam<TWrapCase> { };

// Report pixels in which the text's first count characters fit but not one
// more, at Arial 10.
int WidthFor(const std::u16string& text, size_t count)
{
    // PartialTextExtents gives running totals, e[i] being the width up to and including character
    // i, so count must be at least 1. For "aaaa" and 2 it reads 92, and 92 / 6.25 = 14.72 becomes
    // 15 report pixels. Rounding up adds less than 6.25 measuring pixels, too little for another
    // letter. The font must match the size the case is laid out in.
    TMeasureCanvas m;
    m.SetFont(Arial(10));
    std::vector<int> e = m.PartialTextExtents(text);
    return static_cast<int>(std::ceil(e[count - 1] / 6.25));
}

}

TEST_P(Wrapping, CutsTheLinesWhereTheyOverflow)
{
    const TWrapCase& c = GetParam();
    TvezDrawText layout;
    TLayoutSetup s;
    s.WordBreak = c.WordBreak;
    // A case with Fits set leaves its Width at 0, which is never used as a width.
    Prepare(layout, s, c.Fits > 0 ? WidthFor(c.FitText, c.Fits) : c.Width, 1000);
    layout.SetText(c.Text);
    EXPECT_EQ(Wrapped(layout), c.Expected);
}

// 48 report pixels are 300 measuring pixels: "aaa aaa" (299) fits, and 20
// (125) hold two a's (92) but not three (138).
INSTANTIATE_TEST_SUITE_P(Table, Wrapping,
    testing::Values(
        TWrapCase { "emptyLineIsOneBlank", WideLines({ u"", u"a" }), 48, false, { u" ", u"a" } },
        TWrapCase { "cutAtTheLastBlank", WideLines({ u"aaa aaa aaa" }), 48, false, { u"aaa aaa", u"aaa" } },
        TWrapCase { "longWordCutWhereItOverflows", WideLines({ u"aaaaaaaaaa" }), 20, false,
            { u"aa", u"aa", u"aa", u"aa", u"aa" } },
        TWrapCase { "aCharacterWiderThanTheLineStandsAlone", WideLines({ u"WWW" }), 5, false, { u"W", u"W", u"W" } },
        // After a cut inside a word the last blank lies before the piece:
        // the next long word is cut again, never into empty pieces.
        TWrapCase { "twoLongWordsAfterACut", WideLines({ u"aaaa aaaaaaaaaa aaaaaaaaaa" }), 20, false,
            { u"aa", u"aa", u"aa", u"aa", u"aa", u"aa", u"aa", u"aa", u"aa", u"aa", u"aa", u"aa" } },
        TWrapCase { "hyphenatedWhenTheNinthLetterOverflows", WideLines({ u"ПРОГРАММА" }),
            0, true, { u"ПРОГРАМ-", u"МА" }, u"ПРОГРАММА", 8 },
        TWrapCase { "hyphenatedWhenTheSeventhLetterOverflows", WideLines({ u"ПРОГРАММА" }),
            0, true, { u"ПРОГ-", u"РАММА" }, u"ПРОГРАММА", 6 },
        TWrapCase { "nextWordHyphenatedAfterABlank", WideLines({ u"ОК ПРОГРАММА" }),
            0, true, { u"ОК ПРОГ-", u"РАММА" }, u"ОК ПРОГРАММА", 9 },
        TWrapCase { "withoutWordBreakTheWordMoves", WideLines({ u"ОК ПРОГРАММА" }), 0,
            false, { u"ОК", u"ПРОГРАММА" }, u"ПРОГРАММА", 9 },
        TWrapCase { "threeLettersAreNeverHyphenated", WideLines({ u"ДОМ" }), 0, true, { u"ДО", u"М" },
            u"ДОМ", 2 }));

// The table runs as the suite Table/Wrapping, so the plain tests named Wrapping form a suite of
// their own with the default fixture.
TEST(Wrapping, WithoutWordWrapALineStaysWhole)
{
    TvezDrawText layout;
    TLayoutSetup s;
    s.WordWrap = false;
    // 10 report pixels are 62.5 measuring pixels against the 460 of the first line, so with
    // wrapping on it would be cut several times.
    Prepare(layout, s, 10, 100);
    layout.SetText(WideLines({ u"aaa aaa aaa", u"b" }));
    EXPECT_EQ(Wrapped(layout), (std::vector<std::u16string> { u"aaa aaa aaa", u"b" }));
}

TEST(Wrapping, LinesCarryTheirParagraphFlags)
{
    TvezDrawText layout;
    Prepare(layout, TLayoutSetup {}, 48, 1000);
    layout.SetText(WideLines({ u"aaa aaa aaa aaa aaa", u"b" }));
    // A reference, not a copy: the flags read after SetParaBreaks are those of the same list,
    // changed in place without laying the text out again.
    const TWideStrings& lines = layout.GetWrappedLines();
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines.GetObject(0), vezFirstParaLine);
    EXPECT_EQ(lines.GetObject(1), 0);
    EXPECT_EQ(lines.GetObject(2), vezLastParaLine);
    EXPECT_EQ(lines.GetObject(3), vezFirstParaLine | vezLastParaLine);
    // Says that the text goes on from an earlier piece and goes on after its end. The first line
    // then loses its first-line flag and the last line its last-line flag; "b" keeps the other
    // one, since its paragraph does begin here.
    layout.SetParaBreaks(true, true);
    EXPECT_EQ(lines.GetObject(0), 0);
    EXPECT_EQ(lines.GetObject(3), vezFirstParaLine);
}

TEST(Wrapping, AHundredThousandCharacterLineLaysOut)
{
    std::u16string line;
    while (line.size() < 100000)
        line += u"Журнал событий, карта 1234567 ";
    // The phrase is 30 characters long, so the loop stops at 100020. The cut to 100000 leaves the
    // line ending in a letter, and the count below relies on there being no blank at the end.
    line.resize(100000);
    TvezDrawText layout;
    Prepare(layout, TLayoutSetup {}, 600, 100000);
    layout.SetText(WideLines({ line }));
    int lines = layout.GetWrappedLines().Count();
    // Fewer than 120 characters to a line on average, so the text must have been cut into more
    // than 833 lines.
    EXPECT_GT(lines, 100000 / 120);
    std::u16string joined;
    for (int i = 0; i < lines; ++i)
        joined += layout.GetWrappedLines().Get(i) + u" ";
    // With n lines there are n - 1 cuts, each dropping one blank, while the loop adds n blanks:
    // the sum is one more than the line had. A cut inside a word would raise it further.
    EXPECT_EQ(joined.size(), line.size() + 1) << "only the blanks at the cuts are dropped, each given back here";
    EXPECT_LE(layout.CalcWidth(), 600);
    TBitmap page(620, 200);
    Fill(page, clWhite);
    // Prepare left the output rectangle empty, so it is given here before drawing. The layout
    // rectangle stays the same, and the lines already wrapped are used.
    layout.SetDimensions(1, 1, 1, Rect(0, 0, 600, 99999), Rect(10, 10, 610, 190));
    layout.DrawText(page.GetCanvas(), haBlock, vaTop);
    bool ink = false;
    // Looks at the top 20 rows of the output alone, where the first line belongs, and stops at the
    // first pixel that is not white.
    for (int y = 10; y < 30 && !ink; ++y)
        for (int x = 10; x < 610 && !ink; ++x)
            ink = page.GetPixel(x, y) != clWhite;
    EXPECT_TRUE(ink);
}

// A position is the number of letters before the break: 3, 4 and 7 stand for ПРО-ГРАММА,
// ПРОГ-РАММА and ПРОГРАМ-МА. Wrapping takes the last one whose piece still fits with its hyphen,
// which is how the hyphenated rows of the wrapping table come about. A word of Latin letters has
// none.
TEST(Syllables, RussianBreakPositions)
{
    struct TCase {
        std::u16string Word;
        std::vector<int> Breaks;
    };
    const TCase cases[] = {
        { u"ПРОГРАММА", { 3, 4, 7 } },
        { u"программа", { 3, 4, 7 } },
        { u"ДОМ", {} },
        { u"ТОННА", { 3 } },
        { u"МОЙКА", { 3 } },
        { u"ПОДЪЕЗД", { 2 } },
        { u"ЁЛКА", { 2 } },
        { u"ёлка", { 2 } },
        { u"WORD", {} },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(vezSyllableBreaks(c.Word), c.Breaks) << std::string(c.Word.begin(), c.Word.end());
}

TEST(OutOfBounds, TheLinesThatDoNotFitMoveOn)
{
    struct TCase {
        const char* Name;
        // The last row that belongs to the rectangle: 59 means 60 report pixels, room for exactly
        // three lines of 20, and 64 leaves 5 over. With 10 there are 11, too few for one line.
        int Bottom;
        Extended LineSpacing;
        // An exact fit reports 0.0001 and not 0, which tells it from a rectangle in which no line
        // fits.
        Extended Unused;
        int Kept;
    };
    // Arial 12 is 100 measuring pixels: 16 report pixels, 20 with spacing 4.
    const TCase cases[] = {
        { "exactFit", 59, 4, 0.0001L, 3 },
        { "fiveLeft", 64, 4, 5, 3 },
        { "noneFits", 10, 4, 0, 0 },
        // A line is at least one report pixel high.
        { "spacingCancelsTheHeight", 39, -16, 0.0001L, 6 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezDrawText layout;
        TLayoutSetup s;
        s.Size = 12;
        s.LineSpacing = c.LineSpacing;
        Prepare(layout, s, 1000, 0);
        // Takes the place of the dimensions from Prepare, whose height of 0 gives a Bottom of -1.
        layout.SetDimensions(1, 1, 1, Rect(0, 0, 1000, c.Bottom), TRect {});
        layout.SetText(WideLines({ u"a", u"b", u"c", u"d", u"e", u"f" }));
        // Read before GetOutBoundsText, because that call takes the lines that move on out of the
        // layout.
        EXPECT_NEAR(static_cast<double>(layout.UnusedSpace()), static_cast<double>(c.Unused), 1e-9);
        // Starts as true so that the cases expecting false show that the call wrote it.
        bool paraBreak = true;
        std::u16string rest = layout.GetOutBoundsText(paraBreak);
        // What stays in the layout after the call is just the lines that fit.
        EXPECT_EQ(layout.GetWrappedLines().Count(), c.Kept);
        // Each line here is a whole paragraph and carries its own line end, so the two parts join
        // to the full text wherever the cut falls.
        std::u16string all = u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n";
        EXPECT_EQ(layout.GetInBoundsText() + rest, all);
        EXPECT_EQ(paraBreak, c.Kept == 0);
    }
}

TEST(OutOfBounds, TaggedTextGoesOnInTheStyleItWasCutIn)
{
    TvezDrawText layout;
    TLayoutSetup s;
    s.Tags = true;
    Prepare(layout, s, 48, 1);
    // Bottom 15 gives 16 report pixels: one line of 15.28 fits, two would need 30.56. The cut
    // therefore falls inside the first paragraph.
    layout.SetDimensions(1, 1, 1, Rect(0, 0, 48, 15), TRect {});
    layout.SetText(WideLines({ u"x<b><font color=red>aaa aaa aaa</font></b>", u"next" }));
    ASSERT_EQ(Wrapped(layout), (std::vector<std::u16string> { u"xaaa", u"aaa aaa", u"next" }));
    bool paraBreak = false;
    std::u16string rest = layout.GetOutBoundsText(paraBreak);
    EXPECT_TRUE(paraBreak);
    // The styles open at the cut are written again in front, the colour now as a number. The
    // closing tags are those of the source text in their old order, so they do not mirror the
    // opening ones.
    EXPECT_EQ(rest, u"<font color=\"#FF0000\"><b>aaa aaa</font></b>\r\nnext\r\n")
        << "the blank the line was cut at is dropped";
    // No line end follows, because the paragraph goes on in the rest, and the tags still open are
    // not closed.
    EXPECT_EQ(layout.GetInBoundsText(), u"x<b><font color=red>aaa");
}

// In C++ the remainder of a negative number is negative, so -30 needs 360 added to become 330,
// while -360 must give 0 and not 360.
TEST(Layout, RotationIsTakenModulo360)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 90, 90 }, { 450, 90 }, { -30, 330 }, { -360, 0 }, { 719, 359 } };
    for (auto [given, kept] : cases) {
        TvezDrawText layout;
        layout.SetOptions(true, false, false, false, true, true, given);
        EXPECT_EQ(layout.GetRotation(), kept) << given;
    }
}

// The layout is one object shared by the process, so the test has to end with it unlocked. A
// second Lock is refused even for the holder, with no counting of entries.
TEST(Layout, LockRefusesAnEntryWhileBusy)
{
    TvezDrawText& layout = vezDrawText();
    EXPECT_EQ(&layout, &vezDrawText());
    layout.Lock();
    EXPECT_THROW(layout.Lock(), EInvalidOperation);
    EXPECT_TRUE(layout.IsLocked()) << "the refused entry leaves the holder's lock";
    layout.Unlock();
    EXPECT_FALSE(layout.IsLocked());
    layout.Lock();
    layout.Unlock();
}

// Just the tags the layout knows are removed; <br> is not one of them and stays as text. The
// drawing tests use the result as the plain counterpart of a tagged line.
TEST(Layout, DeleteTagsLeavesThePlainText)
{
    EXPECT_EQ(TvezDrawText::DeleteTags(u"a<b>b</b><font color=red>c</font> x<br>"), u"abc x<br>");
}

namespace {

// What a layout made of text: its lines, their records and its drawing.
struct TLaidOut {
    std::vector<std::u16string> Lines;
    // An inner list for each item of GetTags, its tuples in the order in which LayOut fills them:
    // position, size, shift, style, colour, NoChange, Reduced.
    std::vector<std::vector<std::tuple<int, int, int, int, TColor, bool, bool>>> Records;
    double Width { 0 };
    std::vector<TColor> Pixels;
};

// Adds an italic second paragraph to every text, so even the empty one leaves tag records and ink
// behind. Text, width and drawing all go through the layout passed in; the page is new each time,
// so a pixel that differs can come from the layout alone.
TLaidOut LayOut(TvezDrawText& layout, const std::u16string& text, int width)
{
    TLayoutSetup s;
    s.Tags = true;
    s.WordBreak = true;
    Prepare(layout, s, width, 1000, 1, Rect(0, 0, 160, 120));
    layout.SetText(WideLines({ text, u"<i>b</i>" }));
    TLaidOut out;
    out.Lines = Wrapped(layout);
    TvezHTMLTagsList& tags = layout.GetTags();
    for (int i = 0; i < tags.Count(); ++i) {
        auto& line = out.Records.emplace_back();
        for (int k = 0; k < tags.GetItems(i).Count(); ++k) {
            const TvezHTMLTag& t = tags.GetItems(i).GetItems(k);
            line.emplace_back(t.TextPos, t.FontSize, t.ShiftDown, t.FontStyle, t.FontColor, t.NoChange, t.Reduced);
        }
    }
    out.Width = static_cast<double>(layout.CalcWidth());
    TBitmap page(160, 120);
    Fill(page, clWhite);
    layout.DrawText(page.GetCanvas(), haBlock, vaTop);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            out.Pixels.push_back(page.GetPixel(x, y));
    return out;
}

}

TEST(Layout, ALayoutUsedForManyTextsGivesWhatANewOneGives)
{
    // The shared layout keeps storage between texts: nothing of an earlier
    // text may show in a later one, whatever its length or tags.
    const std::pair<std::u16string, int> texts[] = {
        { u"<b>ПРОГРАММА</b> aaa <font color=red>aaaaaaaaaa</font> aa", 20 },
        { u"a", 20 },
        { u"<sub>aaa</sub><sup>bbb</sup> ОК ПРОГРАММА", 48 },
        { u"", 48 },
        { u"WWW <u>W</u>", 5 },
        { u"aaa aaa aaa aaa aaa aaa aaa", 48 },
        { u"<strike>ДОМ</strike>", 10 },
    };
    TvezDrawText reused;
    // The second round puts the first text after the last one, so every text is laid out over the
    // remains of another.
    for (int round = 0; round < 2; ++round)
        for (const auto& [text, width] : texts) {
            TvezDrawText fresh;
            TLaidOut expected = LayOut(fresh, text, width);
            TLaidOut got = LayOut(reused, text, width);
            std::string name(text.begin(), text.end());
            EXPECT_EQ(got.Lines, expected.Lines) << name;
            EXPECT_EQ(got.Records, expected.Records) << name;
            EXPECT_EQ(got.Width, expected.Width) << name;
            // Compared as a plain truth value, since printing two lists of 19200 colours would
            // bury the message.
            EXPECT_TRUE(got.Pixels == expected.Pixels) << name;
        }
}
