// The preview's search and page-settings dialogs offscreen, as the preview
// opens them through what the start-up connects, and the help topics F1
// asks for.
#include "report/output/preview/vez_page_settings.h"
#include "report/output/preview/vez_search_dialog.h"

#include "platform/core/file_io.h"
#include "platform/core/format_settings.h"
#include "platform/gui/application.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_chm.h"
#include "report/output/pages/vez_preview_pages.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_workspace.h"
#include "tests/report/output/export/export_dialog_support.h"
#include "tests/report/output/print/print_support.h"
#include "tests/support/fake_help.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A window of the class the help file has a page for.
class TvezDesignerForm final : public TForm {
public:
    TvezDesignerForm()
        : TForm(nullptr)
    {
    }
};

namespace {

// Numbers are written with the decimal comma while it lives.
class TDecimalComma final {
public:
    TDecimalComma()
    {
        // A full copy is changed and set, so settings other than the decimal separator stay as
        // they were.
        TFormatSettings settings = FSaved;
        settings.DecimalSeparator = ",";
        SetFormatSettings(settings);
    }
    ~TDecimalComma() { SetFormatSettings(FSaved); }

private:
    // The initialiser runs before the constructor's body, so this holds the settings from before
    // the comma, which the destructor puts back.
    TFormatSettings FSaved { FormatSettings() };
};

// The help file is expected beside the running executable, so the path is worked out from there
// and does not depend on the current folder.
std::string HelpFile()
{
    return (std::filesystem::path(Application->GetExeName()).parent_path() / "DIDido.chm").string();
}

// Sends a real key press to the form's widget, so the test covers the way from the keyboard to the
// help service and not just the last call.
void PressF1(TForm& form) { QTest::keyClick(WidgetOf(form), Qt::Key_F1); }

TEST(SearchDialog, OffersTheLastTextAndKeepsWhatOkConfirms)
{
    TStartedEngine engine;
    TScriptedDialogs dialogs;
    // vezLastSearchText gives a reference to text kept between searches. It is set to something
    // other than the text passed in, to show which of the two the dialog offers.
    vezLastSearchText() = "Журнал";
    std::string text = "ignored";
    bool fromTop = false;
    bool caseSensitive = true;
    // The handler is given the dialog that vezSearchDialog opens, and the number it returns stands
    // for the button that closed it.
    dialogs.AnswerForm([](TForm& form) {
        auto& dialog = dynamic_cast<TvezSearchDialog&>(form);
        EXPECT_EQ(dialog.GetCaption(), "Поиск текста");
        EXPECT_EQ(dialog.TextL->GetCaption(), "Текст для поиска");
        EXPECT_EQ(dialog.SearchL->GetCaption(), "Параметры поиска");
        EXPECT_EQ(dialog.TopCB->GetCaption(), "Искать с начала");
        EXPECT_EQ(dialog.CaseCB->GetCaption(), "Учитывать регистр");
        EXPECT_EQ(dialog.ReplaceL->GetCaption(), "Заменить на");
        EXPECT_FALSE(dialog.ReplacePanel->GetVisible());
        EXPECT_EQ(dialog.TextE->GetText(), "Журнал");
        EXPECT_TRUE(dialog.CaseCB->GetChecked()) << "the case choice the preview had";
        dialog.Show();
        ExpectNothingClipped(dialog);
        GrabToPng(dialog, testing::TempDir() + "search_dialog.png");
        dialog.TextE->SetText("событий");
        dialog.TopCB->SetChecked(true);
        dialog.CaseCB->SetChecked(false);
        return int(mrOk);
    });
    ASSERT_TRUE(vezSearchDialog(text, fromTop, caseSensitive));
    // All three arguments carry results back: each was given a value before the call that differs
    // from the one expected here.
    EXPECT_EQ(text, "событий");
    EXPECT_TRUE(fromTop);
    EXPECT_FALSE(caseSensitive);
    EXPECT_EQ(vezLastSearchText(), "событий");

    // A second round starts from the text OK confirmed and cancels, so the kept text must survive
    // what was typed.
    dialogs.AnswerForm([](TForm& form) {
        auto& dialog = dynamic_cast<TvezSearchDialog&>(form);
        EXPECT_EQ(dialog.TextE->GetText(), "событий");
        dialog.TextE->SetText("dropped");
        return int(mrCancel);
    });
    EXPECT_FALSE(vezSearchDialog(text, fromTop, caseSensitive));
    EXPECT_EQ(vezLastSearchText(), "событий") << "a cancelled text is not kept";
}

TEST(SearchDialog, F1AsksTheHelpServiceForTheHelpFile)
{
    TStartedEngine engine;
    TRecordingHelp help;
    TvezSearchDialog dialog(nullptr);
    dialog.Show();
    PressF1(dialog);
    // The search dialog has no page of its own in the help file, so the topic is the bare file
    // name.
    EXPECT_EQ(help.Topics, (std::vector<std::string> { HelpFile() }));
}

TEST(HelpTopics, AWindowWithAPageOpensItAndTheTopicGoesToTheHelpService)
{
    TStartedEngine engine;
    TRecordingHelp help;
    TvezDesignerForm designer;
    // Three ways to a topic: a window whose class has a page adds "::/Designer.htm" to the file,
    // no window gives the file alone, and vezDisplayHHTopic passes its text on unchanged.
    vezResources().Help(&designer);
    vezResources().Help(nullptr);
    vezDisplayHHTopic(nullptr, "other.chm::/Page.htm");
    EXPECT_EQ(help.Topics,
        (std::vector<std::string> { HelpFile() + "::/Designer.htm", HelpFile(), "other.chm::/Page.htm" }));
}

// Page settings of one page of a report whose settings file names the unit;
// the recording printers offer the custom size, A3, A4 and A5.
class PageSettings : public TPrintFixture {
protected:
    PageSettings()
    {
        // The settings file does not exist yet; it appears when StoreUnits writes it, and until
        // then the dialog falls back to centimetres.
        Report->SetIniFileName(Folder.File("settings.ini"));
        Page = std::make_unique<TvezReportPage>(nullptr);
        Page->SetPaperSize(9);
        // The four margins are set to 10 through their setters, and then the top one to 15, so
        // that a mix-up of the top margin with another shows in the tests.
        for (auto margin : { &TvezReportPage::SetLeftMargin, &TvezReportPage::SetRightMargin,
                 &TvezReportPage::SetTopMargin, &TvezReportPage::SetBottomMargin })
            (Page.get()->*margin)(10);
        Page->SetTopMargin(15);
    }
    void StoreUnits(const std::string& value)
    {
        // The whole file is replaced, so a later call leaves nothing of the earlier unit. The
        // section is the designer window's: the dialog reads the unit from there.
        WriteFileAtomic(Folder.File("settings.ini"), "[Form.TvezDesignerForm]\nUnits=" + value + "\n");
    }
    void CustomPage(Extended width, Extended height, TPrinterOrientation orientation)
    {
        // Sets the three values one by one and names no paper; a caller that wants a named size
        // sets it afterwards, as the orientation test does.
        Page->SetOrientation(orientation);
        Page->SetPaperWidth(width);
        Page->SetPaperHeight(height);
    }
    static std::vector<std::string> Sizes(TvezPageSettingsForm& form)
    {
        return { form.WidthE->GetText(), form.HeightE->GetText() };
    }

    // Lives as long as the fixture, so the texts expected from the dialog, such as "29,70", and
    // those typed into it, such as "-0,5", both use the comma.
    TDecimalComma Comma;
    TTempFolder Folder;
    std::unique_ptr<TvezReportPage> Page;
};

TEST_F(PageSettings, ShowsThePageInTheStoredUnitAndABadUnitReadsAsCentimetres)
{
    struct TCase {
        std::string Stored;
        int Units;
        std::string Unit;
        std::vector<std::string> Sizes;
        std::string Top;
    };
    // A4 is 210 x 297 mm: 21 and 29,70 in centimetres, 210 / 25.4 = 8,27 and 297 / 25.4 = 11,69 in
    // inches; the top margin of 15 mm is 1,50 or 0,59. Whole numbers lose their decimals. Values 2
    // and 3 are kept as the unit though the page is shown in centimetres, while 4, -1, 255 and
    // words become 0.
    const TCase cases[] = {
        { "", 0, "см", { "21", "29,70" }, "1,50" },
        { "1", 1, "in", { "8,27", "11,69" }, "0,59" },
        { "2", 2, "см", { "21", "29,70" }, "1,50" },
        { "3", 3, "см", { "21", "29,70" }, "1,50" },
        { "4", 0, "см", { "21", "29,70" }, "1,50" },
        { "-1", 0, "см", { "21", "29,70" }, "1,50" },
        { "255", 0, "см", { "21", "29,70" }, "1,50" },
        { "inch", 0, "см", { "21", "29,70" }, "1,50" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("Units=" + c.Stored);
        // With nothing stored no file is written. That holds for the first case alone, since the
        // later ones leave their file behind, so the empty case has to stay first.
        if (!c.Stored.empty())
            StoreUnits(c.Stored);
        TvezPageSettingsForm form(*Page, *Report);
        form.FormShow();
        EXPECT_EQ(form.GetUnits(), c.Units);
        EXPECT_EQ(Sizes(form), c.Sizes);
        EXPECT_EQ(form.MarginTopE->GetText(), c.Top);
        for (TLabel* label : { form.UnitL1, form.UnitL2, form.UnitL3, form.UnitL4, form.UnitL5, form.UnitL6 })
            EXPECT_EQ(label->GetCaption(), c.Unit);
        EXPECT_EQ(form.SizeCB->GetItems()[form.SizeCB->GetItemIndex()], "A4");
        EXPECT_TRUE(form.PortraitRB->GetChecked());
        EXPECT_TRUE(form.ApplyToCurRB->GetChecked());
        EXPECT_FALSE(form.GetNeedRebuild());
    }
}

TEST_F(PageSettings, UnitsConvertBothWays)
{
    StoreUnits("1");
    TvezPageSettingsForm inches(*Page, *Report);
    inches.FormShow();
    // An inch is 25.4 mm, so 25.4 mm gives 1 and 2 inches give 50.8 mm.
    EXPECT_DOUBLE_EQ(inches.mmToUnits(25.4), 1);
    EXPECT_DOUBLE_EQ(inches.UnitsTomm(2), 50.8);
    StoreUnits("0");
    // The unit in the file has changed since the first form was shown; a new form is made so that
    // it reads the new one.
    TvezPageSettingsForm centimetres(*Page, *Report);
    centimetres.FormShow();
    EXPECT_DOUBLE_EQ(centimetres.mmToUnits(25), 2.5);
    EXPECT_DOUBLE_EQ(centimetres.UnitsTomm(2.5), 25);
}

TEST_F(PageSettings, ACustomSizeTurnsOnlyWhenTheOrientationChanges)
{
    struct TCase {
        std::string Name;
        Extended Width;
        Extended Height;
        int Paper;
        std::function<void(TvezPageSettingsForm&)> Act;
        std::vector<std::string> Shown;
    };
    // A mouse click on the button's widget, as a user would make it, which is why the form is
    // shown before the case acts.
    auto landscape = [](TvezPageSettingsForm& form) { QTest::mouseClick(WidgetOf(*form.LandscapeRB), Qt::LeftButton); };
    // Reports a choice of the first entry, the custom size, as the box's widget does when the user
    // picks it.
    auto chooseCustom = [](TvezPageSettingsForm& form) { form.SizeCB->WidgetIndexChanged(0); };
    // Sizes in millimetres, shown in centimetres. Turning 100 x 200 gives 200 x 100, shown as 20
    // and 10. Choosing the custom size for A4 leaves 21 x 29,70 alone, and the turn after it swaps
    // the sides once, not twice.
    const TCase cases[] = {
        { "custom 100 x 200 turned", 100, 200, vezCustomPaper, landscape, { "20", "10" } },
        { "custom chosen for A4", 210, 297, 9, chooseCustom, { "21", "29,70" } },
        { "A4 turned", 210, 297, 9, landscape, { "29,70", "21" } },
        { "custom chosen, then turned", 210, 297, 9,
            [&](TvezPageSettingsForm& form) {
                chooseCustom(form);
                landscape(form);
            },
            { "29,70", "21" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one page, so orientation and both sizes are set again for each.
        CustomPage(c.Width, c.Height, poPortrait);
        if (c.Paper != vezCustomPaper)
            Page->SetPaperSize(c.Paper);
        TvezPageSettingsForm form(*Page, *Report);
        form.FormShow();
        form.Show();
        c.Act(form);
        EXPECT_EQ(Sizes(form), c.Shown);
        // The two pictures exclude each other: the one shown matches the orientation chosen.
        EXPECT_EQ(form.LandscapeImg->GetVisible(), form.LandscapeRB->GetChecked());
        EXPECT_NE(form.PortraitImg->GetVisible(), form.LandscapeRB->GetChecked());
    }
}

TEST_F(PageSettings, TypingASizeChoosesTheCustomSize)
{
    TvezPageSettingsForm form(*Page, *Report);
    form.FormShow();
    // Entry 2 is A4, after the custom size and A3. A typed width of 20 no longer fits A4, so the
    // box has to fall back to entry 0.
    ASSERT_EQ(form.SizeCB->GetItemIndex(), 2);
    form.WidthE->SetText("20");
    EXPECT_EQ(form.SizeCB->GetItemIndex(), 0);
    EXPECT_EQ(form.SizeCB->GetItems()[0], vezResources().Get("prCustom"));
}

TEST_F(PageSettings, OkIsRefusedWithAMessageUntilTheValuesMakeAPage)
{
    struct TCase {
        std::string Field;
        std::string Text;
    };
    // No unit is stored, so the texts are centimetres. Zero and negative sizes, words, an empty
    // field, a number beyond what a double holds (1e400) and a page of 200 metres are refused.
    // "-0,5" is a well-formed number, refused for its sign.
    const TCase cases[] = {
        { "WidthE", "0" },
        { "WidthE", "-21" },
        { "WidthE", "abc" },
        { "HeightE", "" },
        { "HeightE", "1e400" },
        { "HeightE", "20000" },
        { "MarginLeftE", "-0,5" },
        { "MarginBottomE", "нет" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field + " = \"" + c.Text + "\"");
        TScriptedDialogs dialogs;
        dialogs.AnswerForm([&](TForm& form) {
            // The field is looked up by its component name, which is why the table holds the names
            // of the edits.
            dynamic_cast<TEdit*>(form.FindComponent(c.Field))->SetText(c.Text);
            auto& settings = dynamic_cast<TvezPageSettingsForm&>(form);
            settings.OkB->Click();
            // A refused OK leaves the modal result unset, so the handler cancels. Were a bad value
            // accepted, mrOk would go back and the dialog call would return true, failing the
            // test.
            return settings.GetModalResult() == mrOk ? int(mrOk) : int(mrCancel);
        });
        bool applyToAll = false;
        EXPECT_FALSE(vezPageSettingsDialog(*Page, *Report, applyToAll));
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Caption, vezResources().Get("mbError"));
        // The refusal must come before anything is written to the page: sizes and margins are
        // those of the fixture.
        EXPECT_EQ(Page->GetPaperWidth(), 210);
        EXPECT_EQ(Page->GetPaperHeight(), 297);
        EXPECT_EQ(Page->GetLeftMargin(), 10);
        EXPECT_EQ(Page->GetBottomMargin(), 10);
    }
}

TEST_F(PageSettings, OkGivesThePageTheValuesAndAValueLeftAsShownStaysExact)
{
    StoreUnits("1");
    CustomPage(100, 200, poPortrait);
    TScriptedDialogs dialogs;
    dialogs.AnswerForm([](TForm& form) {
        auto& settings = dynamic_cast<TvezPageSettingsForm&>(form);
        EXPECT_EQ(settings.WidthE->GetText(), "3,94");
        // Three kinds of input in one go: a margin of 0, which is allowed; 1 inch, which becomes
        // 25.4 mm; and fields left alone.
        settings.MarginLeftE->SetText("0");
        settings.MarginRightE->SetText("1");
        settings.ApplyToAllRB->SetChecked(true);
        settings.OkB->Click();
        return int(settings.GetModalResult());
    });
    bool applyToAll = false;
    ASSERT_TRUE(vezPageSettingsDialog(*Page, *Report, applyToAll));
    EXPECT_TRUE(applyToAll);
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_EQ(Page->GetPaperSize(), vezCustomPaper);
    // 100 mm is shown as 3,94 inches, and reading that back would give 3.94 x 25.4 = 100.076. A
    // field the user did not change must therefore keep the page's own value.
    EXPECT_EQ(Page->GetPaperWidth(), 100) << "not 3.94 inches read back";
    EXPECT_EQ(Page->GetPaperHeight(), 200);
    EXPECT_EQ(Page->GetLeftMargin(), 0);
    EXPECT_DOUBLE_EQ(Page->GetRightMargin(), 25.4);
    EXPECT_EQ(Page->GetTopMargin(), 15);
    EXPECT_EQ(Page->GetOrientation(), poPortrait);
}

TEST_F(PageSettings, TheDialogLooksRightAndF1AsksForHelp)
{
    StoreUnits("1");
    TvezPageSettingsForm form(*Page, *Report);
    form.FormShow();
    form.Show();
    EXPECT_EQ(form.GetCaption(), "Параметры страницы");
    EXPECT_EQ(form.PaperGB->GetCaption(), "Размер бумаги");
    EXPECT_EQ(form.ApplyToAllRB->GetCaption(), "Применить ко всем страницам");
    ExpectNothingClipped(form);
    GrabToPng(form, testing::TempDir() + "page_settings.png");
    TRecordingHelp help;
    PressF1(form);
    EXPECT_EQ(help.Topics, (std::vector<std::string> { HelpFile() }));
}

// The preview opens the dialogs the start-up connected: the page it edits
// is its own for the whole dialog, whatever the page cache drops meanwhile,
// and goes back into the prepared pages.
class PreviewDialogs : public PageSettings {
protected:
    PreviewDialogs()
    {
        // Keeps the report from putting up messages of its own while the pages are prepared.
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        auto* page = new TvezReportPage(Report.get());
        page->SetName("Page1");
        page->SetPaperSize(9);
        auto* band = new TvezMasterData(page);
        band->SetName("MasterData1");
        band->SetHeight(20);
        auto* memo = new TvezMemoView(band);
        memo->SetName("Memo1");
        memo->SetBounds(0, 0, 300, 18);
        // Prepares three pages by hand from one template page. The memo's text is set before the
        // band is shown, because showing the band is what puts the text on the prepared page.
        TPagesRun run(*Report);
        run.Start();
        for (int i = 1; i <= 3; ++i) {
            run.NewPage(page);
            SetMemo(memo, "Line of page " + std::to_string(i));
            run.Show(band, 40);
        }
        run.End();
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 800, 600);
        Preview = new TvezPreview(Form.get());
        Preview->SetParent(Form.get());
        Preview->SetAlign(alClient);
        Form->Show();
        // Joined last, when the pages are ready and the form is on screen.
        Report->SetPreview(Preview);
    }
    ~PreviewDialogs() override
    {
        // The report outlives this fixture's form, so it has to let go of the preview before the
        // form that owns the preview is freed.
        Report->SetPreview(nullptr);
        Form.reset();
    }
    // The cast is to a reference, so prepared pages of another class would throw here and not give
    // a null pointer.
    TvezPreviewPages& Pages() { return dynamic_cast<TvezPreviewPages&>(*Report->GetPreviewPages()); }

    std::unique_ptr<TForm> Form;
    TvezPreview* Preview { nullptr };
};

TEST_F(PreviewDialogs, PageSettingsChangeTheCurrentPageOnly)
{
    // The preview counts pages from 1 and the prepared pages from 0, so page 2 here is GetPage(1)
    // below.
    Preview->SetPageNo(2);
    Dialogs.AnswerForm([this](TForm& form) {
        auto& settings = dynamic_cast<TvezPageSettingsForm&>(form);
        // Drops the cached pages while the dialog still works on one of them, so a dialog that
        // edited the cache's own object would be left without it.
        Pages().ClearPageCache();
        QTest::mouseClick(WidgetOf(*settings.LandscapeRB), Qt::LeftButton);
        settings.MarginLeftE->SetText("2");
        settings.OkB->Click();
        return int(settings.GetModalResult());
    });
    Preview->PageSetupDlg();
    EXPECT_EQ(Dialogs.Forms, (std::vector<std::string> { "vezPageSettingsForm" }));
    ASSERT_EQ(Pages().GetCount(), 3);
    const auto edited = Pages().GetPage(1);
    EXPECT_EQ(edited->GetOrientation(), poLandscape);
    // The turn swaps 210 x 297, so the width is 297; the margin typed as 2 cm is 20 mm.
    EXPECT_EQ(edited->GetPaperWidth(), 297);
    EXPECT_EQ(edited->GetLeftMargin(), 20);
    EXPECT_EQ(Pages().GetPage(0)->GetOrientation(), poPortrait);
    EXPECT_EQ(Pages().GetPage(2)->GetOrientation(), poPortrait);
    EXPECT_FALSE(Preview->GetLocked());
}

TEST_F(PreviewDialogs, PageSettingsForEveryPageGoToTheTemplateAndTheReportIsBuiltAgain)
{
    Dialogs.AnswerForm([](TForm& form) {
        auto& settings = dynamic_cast<TvezPageSettingsForm&>(form);
        QTest::mouseClick(WidgetOf(*settings.LandscapeRB), Qt::LeftButton);
        settings.MarginLeftE->SetText("2");
        settings.ApplyToAllRB->SetChecked(true);
        settings.OkB->Click();
        return int(settings.GetModalResult());
    });
    Report->GetEngineOptionsObject().SetReloadAfterPrepare(false);
    // Taken before the dialog and read after the report is built again, so the edit and the
    // rebuild both have to leave this template page object in place.
    auto* source = dynamic_cast<TvezReportPage*>(Report->GetPages(0));
    ASSERT_NE(source, nullptr);
    Preview->PageSetupDlg();
    EXPECT_EQ(source->GetOrientation(), poLandscape);
    EXPECT_EQ(source->GetPaperWidth(), 297);
    EXPECT_EQ(source->GetLeftMargin(), 20);
    ASSERT_GT(Pages().GetCount(), 0);
    EXPECT_EQ(Pages().GetPage(0)->GetOrientation(), poLandscape) << "built again from the template";
}

TEST_F(PreviewDialogs, SearchFindsWhatTheDialogAsksFor)
{
    Dialogs.AnswerForm([](TForm& form) {
        auto& dialog = dynamic_cast<TvezSearchDialog&>(form);
        // The memo says "Line of page 3": the capitals match because the case box is not ticked,
        // and the text is on the third page, index 2.
        dialog.TextE->SetText("PAGE 3");
        dialog.TopCB->SetChecked(true);
        return int(mrOk);
    });
    Preview->Find();
    ASSERT_TRUE(Preview->FindTextFound());
    EXPECT_EQ(Preview->GetWorkspace().GetFindPageIndex(), 2);
}

} // namespace
