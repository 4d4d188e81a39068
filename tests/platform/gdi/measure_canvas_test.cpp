#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/font_service.h"
#include "platform/gdi/measure_canvas.h"

#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char* LiberationFolder = "/usr/share/fonts/truetype/liberation2/";

TFont ReportFont(const std::string& name, int size, TFontStyles style = 0)
{
    TFont font;
    font.SetName(name);
    font.SetSize(size);
    font.SetStyle(style);
    return font;
}

// The partial extents the face file itself gives at pixelSize: each
// character's unhinted width rounded to whole pixels, added up.
std::vector<int> FileExtents(const std::string& file, int pixelSize, const std::u16string& text)
{
    QRawFont raw(QString::fromStdString(LiberationFolder + file), pixelSize, QFont::PreferNoHinting);
    EXPECT_TRUE(raw.isValid()) << file;
    std::vector<int> extents;
    int total = 0;
    for (char16_t c : text) {
        QChar ch(c);
        quint32 glyph = 0;
        int count = 1;
        raw.glyphIndexesForChars(&ch, 1, &glyph, &count);
        QPointF advance;
        raw.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics);
        total += static_cast<int>(std::nearbyint(advance.x()));
        extents.push_back(total);
    }
    return extents;
}

// 200 characters, Latin, Cyrillic, digits and signs.
std::u16string LongLine()
{
    std::u16string base = u"The quick brown fox, 1234567890; Съешь же ещё этих мягких французских булок! ";
    std::u16string line;
    while (line.size() < 200)
        line += base;
    line.resize(200);
    return line;
}

}

TEST(MeasureCanvas, IsABitmapAt600DotsPerInch)
{
    TMeasureCanvas m;
    EXPECT_EQ(m.GetCanvas().GetPixelsPerInch(), (TSize { 600, 600 }));
}

TEST(MeasureCanvas, TheFontTakesItsPointSizeAt600DotsPerInch)
{
    const std::pair<int, int> cases[] = { { 7, 58 }, { 8, 67 }, { 9, 75 }, { 10, 83 }, { 11, 92 }, { 12, 100 }, { 72, 600 } };
    TMeasureCanvas m;
    for (auto [points, pixels] : cases) {
        EXPECT_EQ(TMeasureCanvas::PixelHeight(points), pixels) << points;
        m.SetFont(ReportFont("Arial", points, fsBold));
        EXPECT_EQ(m.GetCanvas().GetFont().GetHeight(), -pixels) << points;
        EXPECT_EQ(m.GetFontSize(), points);
        EXPECT_EQ(m.GetCanvas().GetFont().GetStyle(), fsBold);
    }
}

TEST(MeasureCanvas, CharacterWidthsAreTheFacesDesignWidths)
{
    // Widths in the face's 2048 units per em; at 83 pixels (10 points) and
    // 100 pixels (12 points) each is rounded to whole pixels.
    struct Case {
        char16_t Char;
        int Units;
    };
    const Case cases[] = { { u' ', 569 }, { u'a', 1139 }, { u'W', 1933 }, { u'i', 455 }, { u'm', 1706 },
        { u'1', 1139 }, { u'Ж', 1891 }, { u'я', 1109 }, { u'Я', 1479 }, { u'Ш', 1877 } };
    TMeasureCanvas m;
    for (int points : { 10, 12 }) {
        m.SetFont(ReportFont("Arial", points));
        int pixels = TMeasureCanvas::PixelHeight(points);
        for (const Case& c : cases) {
            std::vector<int> extents = m.PartialTextExtents(std::u16string(1, c.Char));
            ASSERT_EQ(extents.size(), 1u);
            EXPECT_EQ(extents[0], std::nearbyint(c.Units * pixels / 2048.0)) << int(c.Char) << " at " << points;
        }
    }
}

TEST(MeasureCanvas, ALongLineMeasuresAsTheFaceFileGivesIt)
{
    struct Case {
        std::string Name;
        TFontStyles Style;
        std::string File;
    };
    const Case cases[] = {
        { "Arial", 0, "LiberationSans-Regular.ttf" },
        { "Tahoma", 0, "LiberationSans-Regular.ttf" },
        { "Arial", fsBold, "LiberationSans-Bold.ttf" },
        { "Arial", fsItalic | fsUnderline, "LiberationSans-Italic.ttf" },
        { "Times New Roman", 0, "LiberationSerif-Regular.ttf" },
        { "Courier New", 0, "LiberationMono-Regular.ttf" },
    };
    std::u16string line = LongLine();
    TMeasureCanvas m;
    for (const Case& c : cases) {
        m.SetFont(ReportFont(c.Name, 10, c.Style));
        EXPECT_EQ(m.PartialTextExtents(line), FileExtents(c.File, 83, line)) << c.Name << " " << c.Style;
    }
}

TEST(MeasureCanvas, EveryRussianCodeMeasuresAsTheFontServiceWidth)
{
    // The font service gives each byte code's width at a 1000-unit em (what
    // a document lists); at 83 pixels the measured width is that scaled,
    // give or take the rounding of each of the two.
    TFontFile file(MatchFont("Liberation Sans", 0));
    TCharWidths widths = file.CharWidths(204);
    TMeasureCanvas m;
    m.SetFont(ReportFont("Arial", 10));
    int checked = 0;
    for (int code = std::max(32, widths.FirstChar); code <= widths.LastChar; ++code) {
        std::u16string text = Utf8ToUtf16(Cp1251ToUtf8(std::string(1, static_cast<char>(code))));
        ASSERT_EQ(text.size(), 1u);
        if (text == u"?" && code != '?')
            continue; // a code the code page leaves undefined
        double expected = widths.Widths[static_cast<size_t>(code)] * 83 / 1000.0;
        EXPECT_NEAR(m.PartialTextExtents(text)[0], expected, 0.5 + 83 / 2000.0) << "code " << code;
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

TEST(MeasureCanvas, HeightsOfLinesAtReportScale)
{
    // One line is the font's 600-dpi pixel height over 6.25; n lines with a
    // spacing of s report pixels are n × (that + s).
    struct Case {
        int Points;
        int Lines;
        double Spacing;
        double Height;
    };
    const Case cases[] = {
        { 10, 0, 0, 0 },
        { 10, 1, 0, 13.28 },
        { 10, 2, 0, 26.56 },
        { 10, 3, 0, 39.84 },
        { 8, 1, 0, 10.72 },
        { 8, 2, 0, 21.44 },
        { 8, 3, 0, 32.16 },
        { 12, 1, 0, 16 },
        { 12, 2, 0, 32 },
        { 12, 3, 0, 48 },
        { 10, 3, 2, 45.84 },
    };
    for (int run = 0; run < 2; ++run) {
        // A fresh canvas each run: nothing depends on what was measured before.
        TMeasureCanvas m;
        for (const Case& c : cases) {
            m.SetFont(ReportFont("Arial", c.Points));
            EXPECT_NEAR(m.LinesHeight(c.Lines, c.Spacing), c.Height, 1e-9)
                << c.Points << " pt, " << c.Lines << " lines, run " << run;
        }
    }
}

TEST(MeasureCanvas, MeasuresTheSameOnEveryCanvasMadeAnew)
{
    std::u16string line = LongLine();
    std::vector<int> first;
    {
        TMeasureCanvas m;
        m.SetFont(ReportFont("Arial", 10));
        first = m.PartialTextExtents(line);
    }
    TMeasureCanvas m;
    m.SetFont(ReportFont("Arial", 12));
    m.PartialTextExtents(line);
    m.SetFont(ReportFont("Arial", 10));
    EXPECT_EQ(m.PartialTextExtents(line), first);
}

TEST(MeasureCanvas, ScreenAndPrinterCanvasesMeasureAtTheirOwnPixelHeight)
{
    // The report sets a device's font height in that device's pixels: 13 on
    // a 96-dpi screen, 42 on a 300-dpi printer page for 10 points.
    std::u16string line = LongLine();
    for (int pixels : { 13, 42, 82 }) {
        TBitmap screen(10, 10);
        screen.GetCanvas().GetFont().SetName("Arial");
        screen.GetCanvas().GetFont().SetHeight(-pixels);
        EXPECT_EQ(screen.GetCanvas().GetFont().GetHeight(), -pixels);
        EXPECT_EQ(screen.GetCanvas().PartialTextExtents(line), FileExtents("LiberationSans-Regular.ttf", pixels, line))
            << pixels;
    }
}

TEST(MeasureCanvas, ASurrogatePairIsMeasuredAtItsFirstHalf)
{
    TMeasureCanvas m;
    m.SetFont(ReportFont("Arial", 10));
    std::u16string text = u"a\U0001D400b";
    std::vector<int> extents = m.PartialTextExtents(text);
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_EQ(extents[0], 46);
    EXPECT_GT(extents[1], extents[0]);
    EXPECT_EQ(extents[2], extents[1]);
    EXPECT_EQ(extents[3], extents[2] + 46);
    EXPECT_TRUE(m.PartialTextExtents(u"").empty());
}

TEST(MeasureCanvas, ACanvasMeasuresLikeTheFaceWhateverItMeasuredBefore)
{
    // The canvas remembers the glyphs of characters it has met; texts with
    // characters it keeps no memory of, or with surrogate pairs, measured
    // in between must leave every later measure as the face gives it.
    const std::u16string texts[] = {
        LongLine(),
        u"zyx ЯЮЭ 987 ёЁ№«»–—…€",
        u"中文 ∑ Ω",
        u"a\U0001D400b",
        LongLine().substr(37, 90),
        u"\xFEFF\x2028\u3000x",
        u"Журнал событий",
    };
    TMeasureCanvas m;
    m.SetFont(ReportFont("Arial", 10));
    for (int round = 0; round < 2; ++round)
        for (const std::u16string& text : texts) {
            std::vector<int> got = m.PartialTextExtents(text);
            if (text.find(u'\xD835') == std::u16string::npos) {
                EXPECT_EQ(got, FileExtents("LiberationSans-Regular.ttf", 83, text)) << round;
            } else {
                TMeasureCanvas fresh;
                fresh.SetFont(ReportFont("Arial", 10));
                EXPECT_EQ(got, fresh.PartialTextExtents(text)) << round;
            }
        }
}

TEST(MeasureCanvas, ACanvasGoingBetweenFontsMeasuresEachAsItsFace)
{
    // A report's text goes back and forth between fonts; more fonts than the
    // canvas keeps the glyphs of, taken in turns and out of turn, each
    // measure as its own face file gives it, into a fresh list or into one
    // that held a longer text before.
    const struct {
        TFont Font;
        const char* File;
        int Pixels;
    } fonts[] = {
        { ReportFont("Arial", 10), "LiberationSans-Regular.ttf", 83 },
        { ReportFont("Arial", 10, fsBold), "LiberationSans-Bold.ttf", 83 },
        { ReportFont("Arial", 12), "LiberationSans-Regular.ttf", 100 },
        { ReportFont("Times New Roman", 10), "LiberationSerif-Regular.ttf", 83 },
        { ReportFont("Courier New", 10, fsBold), "LiberationMono-Bold.ttf", 83 },
        { ReportFont("Arial", 10, fsItalic), "LiberationSans-Italic.ttf", 83 },
    };
    const std::u16string line = LongLine().substr(0, 120);
    const size_t order[] = { 0, 1, 0, 1, 2, 3, 4, 5, 0, 5, 3, 1, 1, 4, 2, 0 };
    TBitmap bitmap(10, 10);
    TCanvas& canvas = bitmap.GetCanvas();
    std::vector<int> kept(500, -1);
    for (size_t i : order) {
        SCOPED_TRACE(fonts[i].File);
        canvas.GetFont().Assign(fonts[i].Font);
        canvas.GetFont().SetHeight(-fonts[i].Pixels);
        const std::vector<int> expected = FileExtents(fonts[i].File, fonts[i].Pixels, line);
        EXPECT_EQ(canvas.PartialTextExtents(line), expected);
        canvas.PartialTextExtents(line, kept);
        EXPECT_EQ(kept, expected);
    }
}
