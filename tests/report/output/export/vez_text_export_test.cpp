#include "report/output/export/vez_text_export.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/gui/edit_controls.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The texts below are laid out with one "ruler" text of 18 characters in a
// block 180 pixels wide and 20 high, in the 10-point font every text has:
// it asks for the narrowest character cell, 180 * 6 / (10 * 18) = 6 pixels
// wide and 20 * 5 / (1 * 10) = 10 high, so a block's position in pixels
// divided by 6 and 10 gives its column and row.
constexpr char16_t Ruler[] = u"0123456789abcdefgh";

struct TBlock {
    std::u16string Text;
    Extended Left, Top, Width, Height;
    TvezHAlign Align { haLeft };
    TvezFrameTypes Frame { 0 };
    int FontSize { 10 };
};

struct TTextPage {
    Extended Width, Height;
    std::vector<TBlock> Blocks;
};

struct TOptions {
    bool Frames { false };
    bool EmptyLines { false };
    bool PageBreaks { true };
    bool OEM { false };
};

class TextExport : public testing::Test {
protected:
    TextExport()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~TextExport() override { vezFinalize(); }

    // Runs the filter over the pages as the export driver does; the objects
    // live on a page of the given size in pixels.
    static bool Drive(TvezSimpleTextExport& filter, const std::vector<TTextPage>& pages,
        const std::function<void(std::vector<std::unique_ptr<TvezView>>&)>& more = nullptr)
    {
        if (!filter.Start())
            return false;
        for (size_t i = 0; i < pages.size(); ++i) {
            TvezReportPage page(nullptr);
            page.SetWidth(pages[i].Width);
            page.SetHeight(pages[i].Height);
            filter.StartPage(&page, static_cast<int>(i));
            std::vector<std::unique_ptr<TvezView>> views;
            for (const TBlock& block : pages[i].Blocks) {
                auto* view = new TvezMemoView(nullptr);
                views.emplace_back(view);
                view->SetBounds(block.Left, block.Top, block.Width, block.Height);
                view->SetText(block.Text);
                view->SetHAlign(block.Align);
                view->GetFrame().SetTyp(block.Frame);
                view->GetFont().SetSize(block.FontSize);
            }
            if (more)
                more(views);
            for (const auto& view : views)
                filter.ExportObject(view.get());
            filter.FinishPage(&page, static_cast<int>(i));
        }
        filter.Finish();
        return true;
    }

    static std::string Bytes(const std::vector<TTextPage>& pages, const TOptions& options = {},
        const std::function<void(std::vector<std::unique_ptr<TvezView>>&)>& more = nullptr)
    {
        TMemoryStream stream;
        TvezSimpleTextExport filter;
        filter.SetStream(&stream);
        filter.SetFrames(options.Frames);
        filter.SetEmptyLines(options.EmptyLines);
        filter.SetPageBreaks(options.PageBreaks);
        filter.SetOEMCodepage(options.OEM);
        EXPECT_TRUE(Drive(filter, pages, more));
        return stream.Bytes();
    }

    TScriptedDialogs Dialogs;
};

}

TEST_F(TextExport, TextsStandOnTheCharacterGridAsTheirBlocksAndOptionsSay)
{
    const TBlock ruler { Ruler, 0, 0, 180, 20 };
    struct TCase {
        std::string Name;
        TTextPage Page;
        TOptions Options;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        { "right, centred and left in blocks ten characters wide: padded to eight",
            { 180, 40,
                { ruler, { u"XY", 0, 20, 60, 20, haRight }, { u"ABC", 60, 20, 60, 20, haCenter },
                    { u"Q", 120, 20, 60, 20 } } },
            {}, "0123456789abcdefgh\r\n      XY     ABC    Q\r\n\f" },
        { "rows of blanks kept", { 180, 40, { ruler, { u"XY", 0, 20, 60, 20, haRight } } }, { .EmptyLines = true },
            "0123456789abcdefgh\r\n\r\n      XY\r\n\r\n\f" },
        { "no form feed", { 180, 20, { ruler } }, { .PageBreaks = false }, "0123456789abcdefgh\r\n" },
        { "a frame of four sides: the corners are dashes",
            { 180, 70, { ruler, { u"AB", 60, 30, 60, 30, haLeft, ftLeft | ftRight | ftTop | ftBottom } } },
            { .Frames = true },
            "0123456789abcdefgh\r\n"
            "         ----------\r\n"
            "         |AB      |\r\n"
            "         |        |\r\n"
            "         ----------\r\n\f" },
        { "frames only when asked",
            { 180, 70, { ruler, { u"AB", 60, 30, 60, 30, haLeft, ftLeft | ftRight | ftTop | ftBottom } } }, {},
            "0123456789abcdefgh\r\n          AB\r\n\f" },
        { "two lines of one text on two rows", { 180, 40, { ruler, { u"A\r\nB", 0, 20, 60, 40 } } }, {},
            "0123456789abcdefgh\r\nA\r\nB\r\n\f" },
        // In a 1-point font the text asks for a cell far wider than the
        // ruler's, and so is longer than its block of 5 characters.
        { "a text longer than its block runs on to its right",
            { 180, 40, { ruler, { u"wxyz", 0, 20, 30, 20, haLeft, 0, 1 }, { u"Q", 30, 20, 60, 20 } } }, {},
            "0123456789abcdefgh\r\nwxyz Q\r\n\f" },
        { "a page without any text writes only the form feed", { 180, 40, {} }, {}, "\f" },
        { "an empty text has no line to set the rows", { 180, 40, { { u"", 0, 0, 60, 20 } } }, { .EmptyLines = true },
            "\f" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Bytes({ c.Page }, c.Options), c.Expected);
    }
}

TEST_F(TextExport, TheCharacterCellIsTheNarrowestAndLowestAnyTextAsksFor)
{
    struct TCase {
        std::string Name;
        std::vector<TBlock> Blocks;
        Extended Width, Height;
    };
    const std::vector<TCase> cases = {
        { "the ruler alone", { { Ruler, 0, 0, 180, 20 } }, 6, 10 },
        { "two lines ask for half the height", { { u"ab\r\ncd", 0, 0, 60, 20 } }, 18, 5 },
        { "an empty text asks for one pixel's width and no height", { { u"", 0, 0, 60, 20 } }, 1, 65535 },
        { "no objects", {}, 65535, 65535 },
        { "a tiny text asks for no less than one pixel either way", { { u"abc", 0, 0, 0.001, 0.001 } }, 1, 1 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream;
        TvezSimpleTextExport filter;
        filter.SetStream(&stream);
        ASSERT_TRUE(Drive(filter, { { 180, 40, c.Blocks } }));
        EXPECT_EQ(filter.GetCharWidth(), c.Width);
        EXPECT_EQ(filter.GetCharHeight(), c.Height);
    }
}

// A line has no text, so the cell is one pixel wide and every empty run of
// columns between the texts is squeezed to two.
TEST_F(TextExport, EmptyColumnsAreSqueezedToTwo)
{
    const std::string bytes = Bytes({ { 150, 40, { { u"A", 0, 0, 50, 20 }, { u"B", 100, 0, 50, 20 } } } }, {},
        [](std::vector<std::unique_ptr<TvezView>>& views) {
            auto* line = new TvezLineView(nullptr);
            views.emplace_back(line);
            line->SetBounds(0, 30, 150, 0);
        });
    EXPECT_EQ(bytes, "A  B\r\n\f");
}

TEST_F(TextExport, PagesFollowEachOtherAndOEMTextIsInCodePage866)
{
    const TTextPage page { 60, 20, { { u"Журнал", 0, 0, 60, 20 } } };
    EXPECT_EQ(Bytes({ page, page }), "\xC6\xF3\xF0\xED\xE0\xEB\r\n\f\xC6\xF3\xF0\xED\xE0\xEB\r\n\f");
    EXPECT_EQ(Bytes({ page }, { .OEM = true }), "\x86\xe3\xe0\xad\xa0\xab\r\n\f");
}

// Characters are clipped per row: what falls past a row's end or before its
// start is dropped instead of landing at the other end of the next or the
// previous row.
TEST_F(TextExport, ALineRunningPastTheRowsEndIsCutThere)
{
    // 30 characters in a block 300 wide ask for 6 pixels, and the page has
    // room for 20 of them.
    const TTextPage page { 120, 40, { { u"0123456789abcdefghijklmnopqrst", 0, 0, 300, 20 } } };
    EXPECT_EQ(Bytes({ page }, { .EmptyLines = true }), "0123456789abcdefghij\r\n\r\n\r\n\r\n\f");
}

TEST_F(TextExport, AFrameLeftOfTheFirstColumnIsDropped)
{
    const TTextPage page { 180, 40, { { Ruler, 0, 0, 180, 20 }, { u"XY", 0, 20, 60, 20, haLeft, ftLeft } } };
    EXPECT_EQ(Bytes({ page }, { .Frames = true, .EmptyLines = true }),
        "0123456789abcdefgh\r\n\r\nXY\r\n\r\n\f");
}

TEST_F(TextExport, DescriptionAndSaveDialogTextsComeFromTheTextTable)
{
    TvezSimpleTextExport filter;
    EXPECT_EQ(filter.GetDescription(), "Текстовый файл");
    EXPECT_EQ(filter.GetFilterDesc(), "Текстовый файл (*.txt)|*.txt");
    EXPECT_EQ(filter.GetDefaultExt(), ".txt");
    EXPECT_TRUE(filter.GetPageBreaks());
    EXPECT_FALSE(filter.GetFrames());
    EXPECT_FALSE(filter.GetEmptyLines());
    EXPECT_FALSE(filter.GetOEMCodepage());
    EXPECT_FALSE(filter.GetOpenAfterExport());
}

TEST_F(TextExport, TheOptionsDialogSetsTheFiltersOptions)
{
    TvezSimpleTextExport filter;
    Dialogs.AnswerForm([](TForm& form) {
        auto& dialog = dynamic_cast<TvezSimpleTextExportDialog&>(form);
        EXPECT_TRUE(dialog.PageBreaksCB->GetChecked());
        dialog.PageBreaksCB->SetChecked(false);
        dialog.FramesCB->SetChecked(true);
        dialog.EmptyLinesCB->SetChecked(true);
        dialog.OEMCB->SetChecked(true);
        dialog.OpenCB->SetChecked(true);
        return mrOk;
    });
    Dialogs.ChooseFile("/tmp/report.txt");
    EXPECT_EQ(filter.ShowModal(), mrOk);
    EXPECT_FALSE(filter.GetPageBreaks());
    EXPECT_TRUE(filter.GetFrames());
    EXPECT_TRUE(filter.GetEmptyLines());
    EXPECT_TRUE(filter.GetOEMCodepage());
    EXPECT_TRUE(filter.GetOpenAfterExport());
    EXPECT_EQ(filter.GetFileName(), "/tmp/report.txt");
}

TEST_F(TextExport, AFileThatCannotBeCreatedIsReportedAndTheExportIsRefused)
{
    TTempFolder folder;
    // A name under a regular file fails with ENOTDIR, even for root.
    WriteFileAtomic(folder.File("blocker"), "not a folder");
    const TTextPage page { 60, 20, { { u"A", 0, 0, 60, 20 } } };
    {
        TvezSimpleTextExport filter;
        filter.SetFileName(folder.File("blocker") + "/out.txt");
        EXPECT_FALSE(Drive(filter, { page }));
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_NE(Dialogs.Boxes[0].Text.find("blocker/out.txt"), std::string::npos);
    }
    {
        TvezReport report(nullptr);
        report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        TvezSimpleTextExport filter;
        filter.SetReport(&report);
        filter.SetFileName(folder.File("blocker") + "/out.txt");
        EXPECT_FALSE(Drive(filter, { page }));
        EXPECT_EQ(report.GetErrors().Count(), 1);
        EXPECT_EQ(Dialogs.Boxes.size(), 1u);
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("blocker"), bytes));
    EXPECT_EQ(bytes, "not a folder");
}

TEST_F(TextExport, ABareNameGoesIntoTheDefaultPathReplacingTheOldFileAndIsOpenedOnRequest)
{
    TTempFolder folder;
    WriteFileAtomic(folder.File("list.txt"), "old");
    // A second name of the old file keeps what it held: the new file is
    // put in its place, not written over it.
    ASSERT_EQ(link(folder.File("list.txt").c_str(), folder.File("kept.txt").c_str()), 0);
    TRecordingShell shell;
    TvezSimpleTextExport filter;
    EXPECT_FALSE(filter.Start());
    filter.SetDefaultPath(folder.Path());
    filter.SetFileName("list.txt");
    filter.SetOpenAfterExport(true);
    ASSERT_TRUE(Drive(filter, { { 60, 20, { { u"A", 0, 0, 60, 20 } } } }));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.txt"), bytes));
    EXPECT_EQ(bytes, "A\r\n\f");
    ASSERT_TRUE(ReadWholeFile(folder.File("kept.txt"), bytes));
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(shell.Opened, std::vector<std::string> { folder.File("list.txt") });
}

// A page far larger than paper (a loaded prepared report may say anything)
// with a text asking for one-pixel cells would need ten billion characters:
// the grid stops at its limit and the error list says where.
TEST_F(TextExport, APageTooLargeForTheGridIsCutWithAnErrorLine)
{
    TvezReport report(nullptr);
    TMemoryStream stream;
    TvezSimpleTextExport filter;
    filter.SetReport(&report);
    filter.SetStream(&stream);
    ASSERT_TRUE(Drive(filter, { { 100000, 100000, { { u"A", 0, 0, 10, 20 }, { u"", 20, 0, 10, 20 },
                                                     { u"b", 40, 0, 10, 0.001 }, { u"Z", 0, 99000, 10, 20 } } } }));
    EXPECT_EQ(filter.GetCharWidth(), 1.0);
    EXPECT_EQ(filter.GetCharHeight(), 1.0);
    EXPECT_EQ(stream.Bytes(), "A\r\n\f");
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_EQ(report.GetErrors().Get(0),
        "Страница 1 слишком велика для текстового экспорта: записаны только ее первые 671 строк по 100000 символов");
}
