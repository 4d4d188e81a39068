/*
 * Checks pages, bands and objects laid out for character printers, where positions and sizes fall
 * on cells of 9.6 by 17 pixels. The fixture supplies a report with one page and one master band,
 * and the tests hang their objects on that band. Values go in through the setters and are checked
 * as coordinates, paper sizes, printer bytes, drawn pixels or saved text. Page and objects share
 * the font style: an object follows the page until it is given a style of its own. The last test
 * saves a small page, loads it and saves it again.
 */
#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/print/printers.h"
#include "report/core/registry/design_registries.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Built anew for every test, so no move, style or paper size carries over to the next. Objects
// made with new get a parent and are not deleted by the tests; those made with a null parent are
// locals.
class DotMatrix : public testing::Test {
protected:
    DotMatrix()
    {
        // This constructor runs once per test, so both registrations are repeated when several
        // tests share a process and must tolerate that.
        RegisterTestReportClasses();
        vezRegisterDMPClasses();
        Page = new TvezDMPPage(&Report);
        // The template test looks for this name in the saved text and in the loaded copy.
        Page->SetName("Page1");
        Band = new TvezMasterData(Page);
        Band->SetName("MasterData1");
    }

    TTestReport Report;
    TvezDMPPage* Page { nullptr };
    TvezBand* Band { nullptr };
};

}

TEST_F(DotMatrix, ObjectsSnapToTheCharacterGrid)
{
    auto* line = new TvezDMPLineView(Band);
    auto* command = new TvezDMPCommand(Band);
    auto* text = new TvezDMPMemoView(Band);
    // The rows run in order on the same objects, so an alignment set by one row still holds in the
    // later ones; the unaligned cases have to come first. Bands and texts snap to cell edges (20 /
    // 17 = 1.18 gives one line, 17), while a line object sits in the middle of a cell: 10 becomes
    // 9.6 + 4.8 = 14.4.
    const struct {
        const char* Name;
        std::function<void()> Set;
        std::function<Extended()> Get;
        Extended Expected;
    } rows[] = {
        { "band top 20", [&] { Band->SetTop(20); }, [&] { return Band->GetTop(); }, 17 },
        { "band top 30", [&] { Band->SetTop(30); }, [&] { return Band->GetTop(); }, 34 },
        // 25.5 lines is a half: to the even neighbour.
        { "band height 25.5", [&] { Band->SetHeight(25.5L); }, [&] { return Band->GetHeight(); }, 34 },
        { "band left 10", [&] { Band->SetLeft(10); }, [&] { return Band->GetLeft(); }, 9.6L },
        { "line left 10", [&] { line->SetLeft(10); }, [&] { return line->GetLeft(); }, 14.4L },
        { "line left -10", [&] { line->SetLeft(-10); }, [&] { return line->GetLeft(); }, -14.4L },
        { "line top 20", [&] { line->SetTop(20); }, [&] { return line->GetTop(); }, 25.5L },
        { "line width 100", [&] { line->SetWidth(100); }, [&] { return line->GetWidth(); }, 96 },
        { "line width 100, baWidth",
          [&] {
              // 105 is 10.94 characters. The nearest whole number would give 105.6, but with this
              // alignment ten characters, 96, are expected.
              line->SetAlign(TvezAlign::baWidth);
              line->SetWidth(105);
          },
          [&] { return line->GetWidth(); }, 96 },
        { "line left 10, baRight",
          [&] {
              // One cell less than the same position without the alignment: 14.4 - 9.6 = 4.8.
              line->SetAlign(TvezAlign::baRight);
              line->SetLeft(10);
          },
          [&] { return line->GetLeft(); }, 4.8L },
        { "text left 10", [&] { text->SetLeft(10); }, [&] { return text->GetLeft(); }, 9.6L },
        { "text top 25", [&] { text->SetTop(25); }, [&] { return text->GetTop(); }, 17 },
        { "text top 30", [&] { text->SetTop(30); }, [&] { return text->GetTop(); }, 34 },
        { "text width 100", [&] { text->SetWidth(100); }, [&] { return text->GetWidth(); }, 96 },
        { "text height 40", [&] { text->SetHeight(40); }, [&] { return text->GetHeight(); }, 34 },
        { "text left 18, baRight",
          [&] {
              // 18 is 1.875 characters, so the nearest edge would be 19.2; aligned right, the text
              // is expected at the edge before it, 9.6.
              text->SetAlign(TvezAlign::baRight);
              text->SetLeft(18);
          },
          [&] { return text->GetLeft(); }, 9.6L },
        { "text off the grid",
          [&] { text->SetBoundsDirect(10, 25, 100, 40); },
          [&] { return text->GetLeft() + text->GetTop() + text->GetWidth() + text->GetHeight(); }, 175 },
        { "command left 10", [&] { command->SetLeft(10); }, [&] { return command->GetLeft(); }, 9.6L },
        { "command top 25", [&] { command->SetTop(25); }, [&] { return command->GetTop(); }, 17 },
    };
    for (const auto& row : rows) {
        row.Set();
        EXPECT_NEAR(static_cast<double>(row.Get()), static_cast<double>(row.Expected), 1e-9) << row.Name;
    }
    // The same band class as in the fixture, but on an ordinary page: the snapping depends on the
    // page, and 20 must not become 17.
    TvezReportPage plain(nullptr);
    auto* free = new TvezMasterData(&plain);
    free->SetTop(20);
    EXPECT_EQ(free->GetTop(), 20) << "a band of an ordinary page keeps its place";
}

TEST_F(DotMatrix, PaperIsWholeCharactersAndLines)
{
    // 210 millimetres are 210 * 3.77953 / 9.6 = 82.68 characters. The defaults drop the fraction,
    // which leaves 82 characters or 208.28 millimetres.
    Page->SetDefaults();
    EXPECT_NEAR(static_cast<double>(Page->GetPaperWidth()), 82 * 9.6 / 3.77953, 1e-9) << "A4 as 82 characters";
    EXPECT_NEAR(static_cast<double>(Page->GetLeftMargin()), 9.6 / 3.77953, 1e-12);
    EXPECT_NEAR(static_cast<double>(Page->GetTopMargin()), 17 / 3.77953, 1e-12);
    // Multiplying by vez01cm turns millimetres into pixels, so no remainder means a whole number
    // of lines.
    EXPECT_NEAR(static_cast<double>(std::fmod(Page->GetPaperHeight() * vez01cm, 17.0L)), 0, 1e-9);
    // The same 210 millimetres set by hand go to the nearest character instead: 83, or 210.82
    // millimetres.
    Page->SetPaperWidth(210);
    EXPECT_NEAR(static_cast<double>(Page->GetPaperWidth()), 83 * 9.6 / 3.77953, 1e-9) << "rounded, not cut";
    // Has to be read before the next call, which selects another paper size.
    EXPECT_EQ(Page->GetPaperSize(), 256);
    Page->SetPaperSize(9);
    EXPECT_NEAR(static_cast<double>(Page->GetPaperWidth()), 83 * 9.6 / 3.77953, 1e-9);
    EXPECT_NEAR(static_cast<double>(Page->GetPaperHeight()), 66 * 17 / 3.77953, 1e-9);
    vezFreePrinters();
}

TEST_F(DotMatrix, CommandBytes)
{
    // Two notations: # before each decimal byte value, or bare pairs of hex digits in either case.
    // An odd last hex digit is dropped, so 1b4 gives the single byte 1B. The zero byte needs the
    // counted string constructor, since a literal would end at it and compare as empty.
    const struct {
        const char* Command;
        std::string Bytes;
    } rows[] = {
        { "#27#64", "\x1B\x40" },
        { "1B40", "\x1B\x40" },
        { "1b4", "\x1B" },
        { "#0", std::string(1, '\0') },
        { "", "" },
        { "#255#13#10", "\xFF\r\n" },
    };
    TvezDMPCommand command(nullptr);
    for (const auto& row : rows) {
        command.SetCommand(row.Command);
        EXPECT_EQ(command.ToChr(), row.Bytes) << row.Command;
    }
    // In turn: no digits after #, a value above 255, a sign, hex digits in decimal notation, a
    // letter that is no hex digit, and a stray character after a number. SetCommand stands outside
    // the expectation because it stores the text unparsed; the error comes from ToChr.
    for (const char* bad : { "#27#", "#256", "#-1", "#1B", "1G", "#27x" }) {
        command.SetCommand(bad);
        EXPECT_THROW(command.ToChr(), EConvertError) << bad;
    }
}

TEST_F(DotMatrix, TextInThePrintersFont)
{
    auto* text = new TvezDMPMemoView(Band);
    EXPECT_EQ(text->GetFont().GetName(), "Courier New");
    EXPECT_EQ(text->GetFont().GetSize(), 12);
    EXPECT_EQ(text->GetCharSpacing(), 0);
    EXPECT_EQ(text->GetLineSpacing(), 1);
    EXPECT_EQ(text->GetGapX(), 0);
    EXPECT_EQ(text->GetGapY(), 0);
    EXPECT_TRUE(text->GetParentFont());
    text->GetFont().SetName("Arial");
    EXPECT_TRUE(text->GetParentFont()) << "a change of the font itself does not stop it following the page";
    text->SetFontStyle(vezDMPStyle(fsxItalic) | vezDMPStyle(fsxUnderline) | vezDMPStyle(fsxWide));
    EXPECT_FALSE(text->GetParentFont());
    // Wide has no counterpart among the font's own styles, so only italic and underline arrive
    // there.
    EXPECT_EQ(text->GetFont().GetStyle(), fsItalic | fsUnderline);
    // Following the page again replaces both the object's own style and the Arial set above.
    text->SetParentFont(true);
    EXPECT_EQ(text->GetFontStyle(), Page->GetFontStyle());
    EXPECT_EQ(text->GetFont().GetName(), "Courier New");
    text->SetWidth(200);
    // The line break at the end must not add a third line: 2 * 17 = 34. The longer word has eight
    // letters, hence the lower limit on the width below.
    text->SetText(u"Проход\r\nразрешён\r\n");
    EXPECT_EQ(text->CalcHeight(), 34) << "two lines";
    const Extended characters = text->CalcWidth() / vez1CharX;
    EXPECT_NEAR(static_cast<double>(characters), std::nearbyint(static_cast<double>(characters)), 1e-9);
    EXPECT_GE(characters, 8);
}

TEST_F(DotMatrix, FrameRunsBetweenCharacterCells)
{
    auto* text = new TvezDMPMemoView(Band);
    // Already on the grid (10 characters, 6 lines), so snapping cannot shift the pixels checked
    // below.
    text->SetBounds(96, 102, 96, 17);
    text->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    TBitmap bitmap;
    bitmap.SetSize(300, 200);
    bitmap.GetCanvas().GetBrush().SetColor(clWhite);
    bitmap.GetCanvas().FillRect(Rect(0, 0, 300, 200));
    text->Draw(bitmap.GetCanvas(), 1, 1, 0, 0);
    // Half a cell out: 96 - 4.8 and 102 - 8.5 (a half, to the even 94).
    EXPECT_EQ(bitmap.GetPixel(91, 110), clBlack);
    EXPECT_EQ(bitmap.GetPixel(150, 94), clBlack);
    // The right side lies half a cell out as well: 96 + 96 + 4.8 = 196.8, drawn at 197.
    EXPECT_EQ(bitmap.GetPixel(197, 110), clBlack);
    // 102 + 17 + 8.5 = 127.5, again a half that goes to the even neighbour, 128.
    EXPECT_EQ(bitmap.GetPixel(150, 128), clBlack);
    EXPECT_EQ(bitmap.GetPixel(96, 110), clWhite) << "not on the object's own edge";
}

TEST_F(DotMatrix, PageStyleReachesObjectsThatFollowIt)
{
    auto* text = new TvezDMPMemoView(Band);
    auto* following = new TvezDMPLineView(Band);
    auto* own = new TvezDMPLineView(Band);
    // Set before the page's style changes, so that change has to pass this line by.
    own->SetFontStyle(vezDMPStyle(fsxItalic));
    EXPECT_FALSE(own->GetParentFont());
    Page->SetFontStyle(vezDMPStyle(fsxBold) | vezDMPStyle(fsxCondensed));
    EXPECT_EQ(following->GetFontStyle(), vezDMPStyle(fsxBold) | vezDMPStyle(fsxCondensed));
    EXPECT_EQ(own->GetFontStyle(), vezDMPStyle(fsxItalic));
    EXPECT_EQ(Page->GetFont().GetName(), "Courier New");
    EXPECT_EQ(Page->GetFont().GetSize(), 12);
    // Condensed exists only in the printer style; the font shows just the bold.
    EXPECT_EQ(Page->GetFont().GetStyle(), fsBold);
    EXPECT_EQ(following->GetFont().GetStyle(), fsBold);
    EXPECT_EQ(text->GetFontStyle(), vezDMPStyle(fsxBold) | vezDMPStyle(fsxCondensed));
    EXPECT_EQ(text->GetFont().GetStyle(), fsBold);
    EXPECT_TRUE(text->GetParentFont());

    // Diff writes what differs from a fresh object. 33 is 32 + 1, the two style flags joined, and
    // the font derived from them is not written.
    TvezDMPLineView twin(nullptr);
    EXPECT_EQ(following->Diff(&twin), " FontStyle=\"33\"");
    TvezDMPCommand command(nullptr);
    TvezDMPCommand other(nullptr);
    // Not a valid command, but it is never converted here; the < is there to show that Diff
    // escapes it.
    command.SetCommand("#27<");
    EXPECT_EQ(command.Diff(&other), " Command=\"#27&#60;\"");
}

TEST_F(DotMatrix, ObjectsAreOfferedUnderTheirCategory)
{
    vezRegisterDMPObjects();
    int found = 0;
    for (int i = 0; i < vezObjects().GetCount(); ++i) {
        TvezObjectItem* item = vezObjects().GetObjectItem(i);
        const std::pair<TClassRef, int> expected[] = { { TClassRef::Of<TvezDMPMemoView>(), 2 },
            { TClassRef::Of<TvezDMPLineView>(), 5 }, { TClassRef::Of<TvezDMPCommand>(), 21 } };
        // The search goes on after a match, so a class registered twice would be counted twice.
        for (const auto& [objectClass, imageIndex] : expected)
            if (item->ObjectClass == objectClass) {
                EXPECT_TRUE(item->Categories.Contains(ctDMP));
                EXPECT_EQ(item->ImageIndex, imageIndex);
                ++found;
            }
    }
    EXPECT_EQ(found, 3);
    EXPECT_FALSE(FindElementClass("TvezDMPPage").IsNull());
}

TEST_F(DotMatrix, TemplateKeepsACharacterPage)
{
    Page->SetFontStyle(vezDMPStyle(fsxWide));
    Band->SetBounds(0, 17, 700, 34);
    auto* line = new TvezDMPLineView(Band);
    line->SetName("Line1");
    line->SetFontStyle(vezDMPStyle(fsx15cpi));
    line->SetBounds(10, 20, 100, 0);
    auto* text = new TvezDMPMemoView(Band);
    text->SetName("Memo1");
    text->SetBounds(9.6L, 17, 96, 17);
    text->SetText(u"[Events.\"Card\"]");
    text->SetFontStyle(vezDMPStyle(fsxBold));
    auto* command = new TvezDMPCommand(Band);
    command->SetName("Command1");
    command->SetCommand("#27#64");
    TMemoryStream stream;
    Report.SaveToStream(stream);
    const std::string saved = stream.Bytes();
    EXPECT_NE(saved.find("<TvezDMPPage Name=\"Page1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("FontStyle=\"64\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("FontStyle=\"256\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Command=\"#27#64\""), std::string::npos) << saved;

    TTestReport copy;
    // Writing left the stream at its end; loading has to start from the beginning.
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    EXPECT_EQ(copy.GetErrors().Count(), 0) << copy.GetErrors().GetText();
    auto* page = dynamic_cast<TvezDMPPage*>(copy.FindObject("Page1"));
    auto* copied = dynamic_cast<TvezDMPCommand*>(copy.FindObject("Command1"));
    // A missing object or one of another class gives null, and both pointers are used below.
    ASSERT_TRUE(page && copied);
    EXPECT_EQ(page->GetFontStyle(), vezDMPStyle(fsxWide));
    EXPECT_EQ(copied->ToChr(), "\x1B\x40");
    TMemoryStream again;
    copy.SaveToStream(again);
    // Comparing the whole text also catches properties lost or altered in loading that the single
    // checks above do not name.
    EXPECT_EQ(again.Bytes(), saved);
}
