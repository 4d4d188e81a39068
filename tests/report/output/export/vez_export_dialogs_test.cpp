/*
 * Runs the six export dialogs against scripted answers and checks what reaches the filter and the
 * options. A test queues an answer for the form and, where one is asked for, a file for the save
 * dialog, then calls Execute. The answer's callback sees the form as Execute filled it, changes
 * controls and returns the modal result; after that the test reads the options, the filter and the
 * recorded file requests. Behaviour common to the dialogs is tested by looping over a table of
 * kinds, and the rest on the dialog concerned. The filter and the records live for a whole test,
 * so looping tests set up or clear what they depend on in each round.
 */
#include "report/output/export/vez_export_dialogs.h"

#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_startup.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/report/output/export/export_dialog_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QFontMetrics>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One of the six dialogs: how to make it, and its Execute run with options
// that ask to open the result, telling whether they still ask it after.
struct TKind {
    std::string Form;
    std::function<std::unique_ptr<TvezExportDialog>()> Make;
    // The flag goes both ways: its value on entry is put into the options, and on return it holds
    // what Execute left there.
    std::function<int(TvezCustomExportFilter& filter, bool& open)> Execute;
};

// The pointer to member lets one template serve option types that name their flag differently,
// OpenAfterExport or OpenExcelAfterExport. The options type is deduced from it, so a caller names
// only the dialog.
template<typename TDialog, typename TOptions>
TKind Kind(const std::string& form, bool TOptions::*open)
{
    return { form, [] { return std::make_unique<TDialog>(); },
        [open](TvezCustomExportFilter& filter, bool& opened) {
            // New options for each run, so everything except the open flag starts at its default.
            TOptions options;
            options.*open = opened;
            int result = TDialog::Execute(filter, options);
            opened = options.*open;
            return result;
        } };
}

// The form names also serve as trace text, and the stream test picks out Excel by comparing with
// "vezXLSExportDialog", so that string has to match there.
std::vector<TKind> Kinds()
{
    return {
        Kind<TvezCSVExportDialog>("vezCSVExportDialog", &TvezCSVExportOptions::OpenAfterExport),
        Kind<TvezSimpleTextExportDialog>("vezSimpleTextExportDialog", &TvezSimpleTextExportOptions::OpenAfterExport),
        Kind<TvezRTFExportDialog>("vezRTFExportDialog", &TvezRTFExportOptions::OpenAfterExport),
        Kind<TvezXLSExportDialog>("vezXLSExportDialog", &TvezXLSExportOptions::OpenExcelAfterExport),
        Kind<TvezHTMLExportDialog>("vezHTMLExportDialog", &TvezHTMLExportOptions::OpenAfterExport),
        Kind<TvezXMLExportDialog>("vezXMLExportDialog", &TvezXMLExportOptions::OpenExcelAfterExport),
    };
}

class ExportDialogs : public testing::Test {
protected:
    // googletest builds a new fixture for each test, so this runs before every test body, after
    // the members below have been constructed.
    ExportDialogs() { vezExportInitialize(); }

    template<typename TDialog>
    static TDialog& As(TForm& form)
    {
        // A cast to a reference throws std::bad_cast when another form is shown, so a wrong dialog
        // fails the test instead of being read through a null pointer.
        return dynamic_cast<TDialog&>(form);
    }

    // Types text into the box key by key, each key carrying its character.
    static void Type(TEdit* edit, const QString& text)
    {
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, WidgetOf(edit), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // Holds the queued answers and records the forms and file dialogs asked for. The records grow
    // over a test, which is why tests look at back(), compare sizes or clear them.
    TScriptedDialogs dialogs;
    // Shared by all rounds of a loop within one test: what an Execute writes into it is still
    // there for the next one.
    TvezCustomExportFilter filter;
};

// A missing component is reported with its name and yields an empty string, so the remaining
// captions are still checked.
std::string Caption(TForm& form, const std::string& name)
{
    auto* control = dynamic_cast<TControl*>(form.FindComponent(name));
    EXPECT_NE(control, nullptr) << name;
    return control ? control->GetCaption() : std::string();
}

}

TEST_F(ExportDialogs, ShowTheirTextsFromTheTableAndFitThemOnScreen)
{
    struct TCase {
        std::function<std::unique_ptr<TvezExportDialog>()> Make;
        std::string Caption;
        std::string Options;
        // Component name and expected caption for the controls particular to one dialog; the
        // shared controls are checked in the loop for each.
        std::vector<std::pair<std::string, std::string>> Own;
        std::string Filter;
        std::string Extension;
        std::string Picture;
    };
    // The leading space belongs to the expected group caption, so it must not be trimmed.
    const std::string settings = " Настройки экспорта";
    const TCase cases[] = {
        { [] { return std::make_unique<TvezCSVExportDialog>(); }, "Экспорт в CSV", " Опции",
            { { "OEMCB", "OEM-кодировка" }, { "SeparatorLB", "Разделитель" }, { "OpenCB", "Открыть после экспорта" } },
            "CSV файл (*.csv)|*.csv", "csv", "export_dialog_csv.png" },
        { [] { return std::make_unique<TvezSimpleTextExportDialog>(); }, "Экспорт в текст", " Опции",
            { { "PageBreaksCB", "Разрывы страниц" }, { "FramesCB", " Рамки" }, { "EmptyLinesCB", "Пустые строки" },
                { "OEMCB", "OEM-кодировка" }, { "OpenCB", "Открыть после экспорта" } },
            "Текстовый файл (*.txt)|*.txt", "txt", "export_dialog_text.png" },
        { [] { return std::make_unique<TvezRTFExportDialog>(); }, "Экспорт в RTF (табличный)", settings,
            { { "ContinuousCB", "Неразрывный" }, { "PicturesCB", "Картинки" }, { "PageBreaksCB", "Разрывы страниц" },
                { "WCB", "WYSIWYG" }, { "HeadFootL", "Колонтитулы" }, { "OpenCB", "Открыть после экспорта" } },
            "Файл RTF (*.rtf)|*.rtf", "rtf", "export_dialog_rtf.png" },
        { [] { return std::make_unique<TvezXLSExportDialog>(); }, "Экспорт в Excel", settings,
            { { "ContinuousCB", "Неразрывный" }, { "PicturesCB", "Картинки" }, { "MergeCB", "Объединять ячейки" },
                { "PageBreaksCB", "Разрывы страниц" }, { "FastExpCB", "Быстрый экспорт" }, { "WCB", "WYSIWYG" },
                { "AsTextCB", "Как текст" }, { "BackgrCB", "Фон" },
                { "OpenExcelCB", "Открыть Excel после экспорта" } },
            "Файл Excel (*.xlsx)|*.xlsx", "xlsx", "export_dialog_xls.png" },
        { [] { return std::make_unique<TvezHTMLExportDialog>(); }, "Экспорт в HTML (табличный)", settings,
            { { "OpenAfterCB", "Открыть после экспорта" }, { "StylesCB", "Стили" }, { "PicturesL", "Картинки" },
                { "PicsSameCB", "Все в одной папке" }, { "FixWidthCB", "Фикс.ширина" }, { "NavigatorCB", "Навигатор" },
                { "MultipageCB", "Многостраничный" }, { "BackgrCB", "Фон" } },
            "Файл HTML (*.html)|*.html", "html", "export_dialog_html.png" },
        { [] { return std::make_unique<TvezXMLExportDialog>(); }, "Экспорт в Excel", settings,
            { { "WCB", "WYSIWYG" }, { "ContinuousCB", "Неразрывный" }, { "PageBreaksCB", "Разрывы страниц" },
                { "BackgrCB", "Фон" }, { "OpenExcelCB", "Открыть Excel после экспорта" } },
            "Файл Excel (*.xls)|*.xls", "xls", "export_dialog_xml.png" },
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TvezExportDialog> dialog = c.Make();
        SCOPED_TRACE(dialog->GetName());
        EXPECT_EQ(dialog->GetCaption(), c.Caption);
        EXPECT_EQ(dialog->GetBorderStyle(), bsDialog);
        EXPECT_EQ(dialog->GetPosition(), poScreenCenter);
        EXPECT_TRUE(dialog->GetKeyPreview());
        EXPECT_EQ(dialog->GetFont().GetName(), "Tahoma");
        EXPECT_EQ(dialog->GetFont().GetHeight(), -11);
        EXPECT_EQ(dialog->OkB->GetCaption(), "ОК");
        EXPECT_EQ(dialog->CancelB->GetCaption(), "Отмена");
        EXPECT_TRUE(dialog->OkB->GetDefault());
        EXPECT_TRUE(dialog->CancelB->GetCancel());
        EXPECT_EQ(dialog->GroupPageRange->GetCaption(), " Диапазон страниц");
        EXPECT_EQ(dialog->AllRB->GetCaption(), "Все");
        EXPECT_EQ(dialog->CurPageRB->GetCaption(), "Текущая");
        EXPECT_EQ(dialog->PageNumbersRB->GetCaption(), "Номера:");
        EXPECT_EQ(dialog->DescrL->GetCaption(),
            "Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12");
        EXPECT_TRUE(dialog->AllRB->GetChecked()) << "all pages at start";
        EXPECT_EQ(dialog->GroupQuality->GetCaption(), c.Options);
        for (const auto& [name, text] : c.Own)
            EXPECT_EQ(Caption(*dialog, name), text) << name;
        EXPECT_EQ(dialog->SaveDialog1->Filter, c.Filter);
        EXPECT_EQ(dialog->SaveDialog1->DefaultExt, c.Extension);
        // The layout is checked on the shown form, after its pending events have been handled,
        // because sizes may not be final before that.
        dialog->Show();
        ProcessMessages();
        ExpectNothingClipped(*dialog);
        // The picture is for looking at; the test compares it with nothing.
        GrabToPng(*dialog, testing::TempDir() + c.Picture);
        dialog->Hide();
    }
    // Drop-down items are not captions, so the table above does not cover them. Their order
    // matters: the RTF test uses the header and footer mode itself as the item index.
    TvezRTFExportDialog rtf;
    EXPECT_EQ(rtf.PColontitulCB->GetItems().GetCount(), 3);
    EXPECT_EQ(rtf.PColontitulCB->GetItems()[0], "Текст");
    EXPECT_EQ(rtf.PColontitulCB->GetItems()[1], "Колонтитулы");
    EXPECT_EQ(rtf.PColontitulCB->GetItems()[2], "Нет");
    EXPECT_EQ(rtf.PColontitulCB->GetStyle(), csDropDownList);
    TvezHTMLExportDialog html;
    // The positions are part of the contract: the HTML picture test expects 0 for no pictures, 1
    // for JPEG and 3 for GIF.
    EXPECT_EQ(html.PFormatCB->GetItems().GetCount(), 4);
    EXPECT_EQ(html.PFormatCB->GetItems()[0], "Нет");
    EXPECT_EQ(html.PFormatCB->GetItems()[1], "JPEG");
    EXPECT_EQ(html.PFormatCB->GetItems()[3], "GIF");
}

TEST_F(ExportDialogs, PageListTakesDigitsCommasAndDashesOnlyAndTypingChoosesIt)
{
    for (const TKind& kind : Kinds()) {
        std::unique_ptr<TvezExportDialog> dialog = kind.Make();
        SCOPED_TRACE(kind.Form);
        dialog->Show();
        ProcessMessages();
        // A rejected key must leave the radio buttons alone too, otherwise a stray letter would
        // switch the export from all pages to an empty list.
        Type(dialog->PageNumbersE, "x");
        EXPECT_EQ(dialog->PageNumbersE->GetText(), "");
        EXPECT_TRUE(dialog->AllRB->GetChecked()) << "a letter does nothing";
        // The letter a, the space and the Cyrillic letter are dropped one by one, and what remains
        // is 1,3-5.
        Type(dialog->PageNumbersE, "1a,3-5 й");
        EXPECT_EQ(dialog->PageNumbersE->GetText(), "1,3-5");
        EXPECT_TRUE(dialog->PageNumbersRB->GetChecked()) << "a digit chooses the page list";
        // Backspace is neither a digit, a comma nor a dash, yet it must pass the character filter
        // so the user can correct the list.
        QTest::keyClick(WidgetOf(dialog->PageNumbersE), Qt::Key_Backspace);
        EXPECT_EQ(dialog->PageNumbersE->GetText(), "1,3-");
        dialog->Hide();
    }
}

TEST_F(ExportDialogs, AHugeRangeIsTakenWholeAndExportsThePagesThatExist)
{
    dialogs.AnswerForm([](TForm& form) {
        auto& dialog = As<TvezCSVExportDialog>(form);
        // The box is typed into with real key events, so the form is shown first.
        form.Show();
        Type(dialog.PageNumbersE, "1-999999999");
        return mrOk;
    });
    dialogs.ChooseFile("/tmp/events.csv");
    TvezCSVExportOptions options;
    EXPECT_EQ(TvezCSVExportDialog::Execute(filter, options), mrOk);
    EXPECT_EQ(filter.GetPageNumbers(), "1-999999999");
    TStringList pages;
    // The last argument is the number of pages. It bounds the range, so 1-999999999 becomes the
    // three entries 1, 2 and 3 rather than a list of nearly a billion.
    vezParsePageNumbers(filter.GetPageNumbers(), pages, 3);
    ASSERT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.Get(0), "1");
    EXPECT_EQ(pages.Get(2), "3");
}

TEST_F(ExportDialogs, OkTakesThePageRangeAndTheFileChosen)
{
    struct TCase {
        const char* Choice;
        std::string PageNumbers;
        bool CurPage;
    };
    const TCase cases[] = { { "AllRB", "", false }, { "CurPageRB", "", true }, { "PageNumbersRB", "2,4-6", false } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Choice);
        // The filter starts with values that differ from the expected ones, the current-page flag
        // being the exact opposite, so a field Execute fails to write shows up.
        filter.SetPageNumbers("7");
        filter.SetCurPage(!c.CurPage);
        filter.SetFileName("/old/report.csv");
        filter.SetDefaultPath("/home/user/exports");
        std::string choice = c.Choice;
        dialogs.AnswerForm([choice](TForm& form) {
            auto& dialog = As<TvezCSVExportDialog>(form);
            EXPECT_EQ(dialog.PageNumbersE->GetText(), "7") << "the filter's range is shown";
            EXPECT_TRUE(dialog.PageNumbersRB->GetChecked());
            // The radio button is set after the text, so the choice under test is the last one
            // made whatever the text change does to the buttons. With AllRB or CurPageRB the text
            // 2,4-6 stays in the box but must not reach the filter.
            dialog.PageNumbersE->SetText("2,4-6");
            dynamic_cast<TRadioButton&>(*form.FindComponent(choice)).SetChecked(true);
            return mrOk;
        });
        dialogs.ChooseFile("/home/user/exports/events.csv");
        TvezCSVExportOptions options;
        EXPECT_EQ(TvezCSVExportDialog::Execute(filter, options), mrOk);
        EXPECT_EQ(filter.GetPageNumbers(), c.PageNumbers);
        EXPECT_EQ(filter.GetCurPage(), c.CurPage);
        EXPECT_EQ(filter.GetFileName(), "/home/user/exports/events.csv");
        ASSERT_FALSE(dialogs.FileDialogs.empty());
        // The request shows what the save dialog was opened with: the old file name and default
        // path of the filter, taken before the chosen file replaced the name.
        const TFileDialogRequest& asked = dialogs.FileDialogs.back();
        EXPECT_EQ(asked.Kind, fdSave);
        EXPECT_EQ(asked.FileName, "/old/report.csv");
        EXPECT_EQ(asked.InitialDir, "/home/user/exports");
        EXPECT_EQ(asked.Filter, "CSV файл (*.csv)|*.csv");
        EXPECT_EQ(asked.DefaultExt, "csv");
    }
}

TEST_F(ExportDialogs, CancellingTheSaveDialogCancelsTheExportWithTheOptionsTaken)
{
    dialogs.AnswerForm([](TForm& form) {
        auto& dialog = As<TvezCSVExportDialog>(form);
        dialog.OEMCB->SetChecked(true);
        dialog.SeparatorE->SetText(",");
        dialog.OpenCB->SetChecked(true);
        dialog.CurPageRB->SetChecked(true);
        return mrOk;
    });
    // The options form was accepted, so its values are already written when the save dialog is
    // cancelled. Execute returns mrCancel, but the options and the page choice keep the new
    // values, and only the file name is unchanged.
    dialogs.CancelFileDialog();
    filter.SetFileName("/home/user/events.csv");
    TvezCSVExportOptions options;
    EXPECT_EQ(TvezCSVExportDialog::Execute(filter, options), mrCancel);
    EXPECT_TRUE(options.OEMCodepage);
    EXPECT_EQ(options.Separator, ",");
    EXPECT_TRUE(options.OpenAfterExport);
    EXPECT_TRUE(filter.GetCurPage());
    EXPECT_EQ(filter.GetFileName(), "/home/user/events.csv") << "the file stays as it was";
    EXPECT_EQ(dialogs.FileDialogs.size(), 1u);

    // Cancelling the options dialog itself takes nothing and asks no file.
    dialogs.AnswerForm([](TForm& form) {
        As<TvezCSVExportDialog>(form).SeparatorE->SetText("|");
        return mrCancel;
    });
    EXPECT_EQ(TvezCSVExportDialog::Execute(filter, options), mrCancel);
    // The comma from the first run survives although the form had the bar typed in, and the count
    // below stays at 1 because no second save dialog came up.
    EXPECT_EQ(options.Separator, ",");
    EXPECT_EQ(dialogs.FileDialogs.size(), 1u);
}

TEST_F(ExportDialogs, WorkingForAnotherFilterHidesTheOpenBoxAndKeepsTheFileItWasGiven)
{
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Form);
        // A filter of its own for each kind, so no setting from one dialog reaches the next.
        TvezCustomExportFilter slave;
        slave.SetSlaveExport(true);
        slave.SetFileName("/tmp/mail/vezA1B2.tmp");
        // Starts as true so that the check after Execute also fails if the form is not shown at
        // all.
        bool seenVisible = true;
        dialogs.AnswerForm([&seenVisible](TForm& form) {
            auto& dialog = dynamic_cast<TvezExportDialog&>(form);
            seenVisible = dialog.GetOpenBox()->GetVisible();
            EXPECT_FALSE(dialog.GetOpenBox()->GetChecked());
            // Ticking the hidden box on purpose, with the flag also set on entry, proves that
            // Execute clears it for such a filter instead of just copying the control.
            dialog.GetOpenBox()->SetChecked(true);
            return mrOk;
        });
        bool open = true;
        // Earlier rounds may have left records, so the size is compared with the one before this
        // run and not with zero.
        size_t asked = dialogs.FileDialogs.size();
        EXPECT_EQ(kind.Execute(slave, open), mrOk);
        EXPECT_FALSE(seenVisible);
        EXPECT_FALSE(open) << "the other filter has the result, not the user";
        EXPECT_EQ(slave.GetFileName(), "/tmp/mail/vezA1B2.tmp") << "no scratch name of its own";
        EXPECT_EQ(dialogs.FileDialogs.size(), asked) << "no save dialog";
    }
}

TEST_F(ExportDialogs, AFilterWritingIntoAStreamShowsNoDialogExceptExcel)
{
    TMemoryStream stream;
    filter.SetStream(&stream);
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Form);
        // The records of the previous kind are dropped, so the size below counts this run alone.
        dialogs.Forms.clear();
        bool open = false;
        int result = kind.Execute(filter, open);
        // With a stream set, the other kinds return mrOk without a form. Excel still shows its
        // form, and as no answer is queued that form closes with mrCancel.
        bool excel = kind.Form == "vezXLSExportDialog";
        EXPECT_EQ(result, excel ? mrCancel : mrOk);
        EXPECT_EQ(dialogs.Forms.size(), excel ? 1u : 0u) << "a form with no answer is closed";
    }
}

TEST_F(ExportDialogs, OfferTheReportsNameWithTheOutputsExtension)
{
    // The destructor shuts the engine down even when an ASSERT leaves the test early. Being
    // declared first, it is destroyed after the folder and after the reports made in the loop.
    struct TEngine {
        TEngine() { vezInitialize(); }
        ~TEngine() { vezFinalize(); }
    } engine;
    TTempFolder folder;
    struct TCase {
        std::string Template;
        std::string FilterFile;
        std::string Offered;
    };
    // The extension of the template is replaced, or added when there is none, and a name already
    // in the filter wins over the report's. Without either, nothing is offered.
    const TCase cases[] = {
        { "events.fr3", "", "events.csv" },
        { "events", "", "events.csv" },
        { "Отчет.fr3", "", "Отчет.csv" },
        { "events.fr3", "/data/out.csv", "/data/out.csv" },
        { "", "", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Template);
        TvezReport report(nullptr);
        if (!c.Template.empty()) {
            const std::string file = folder.Path() + "/" + c.Template;
            // The report is saved first just so that there is a file to load; loading it is what
            // ties the report to the template's name. With an empty template this is skipped and
            // the report stays unnamed.
            report.SaveToFile(file);
            ASSERT_TRUE(report.LoadFromFile(file));
        }
        filter.SetReport(&report);
        filter.SetFileName(c.FilterFile);
        // The form is accepted but no file is queued, so Execute ends with mrCancel. That is
        // enough here, since the offered name is already recorded.
        dialogs.AnswerForm([](TForm&) { return mrOk; });
        TvezCSVExportOptions options;
        EXPECT_EQ(TvezCSVExportDialog::Execute(filter, options), mrCancel) << "no file chosen";
        ASSERT_FALSE(dialogs.FileDialogs.empty());
        EXPECT_EQ(dialogs.FileDialogs.back().FileName, c.Offered);
        // The filter belongs to the fixture and outlives the report, so the pointer is taken back
        // before the report is destroyed at the end of the round.
        filter.SetReport(nullptr);
    }
}

TEST_F(ExportDialogs, RtfHeaderFooterModeAndContinuousGoToTheFilter)
{
    struct TCase {
        TvezHeaderFooterMode Mode;
        bool Continuous;
        bool Suppressed;
    };
    // In these rows headers and footers are suppressed when the export is continuous or the mode
    // is hfPrint: hfPrint gives true without continuous, while hfText and hfNone follow the box.
    const TCase cases[] = {
        { hfText, false, false },
        { hfText, true, true },
        { hfPrint, false, true },
        { hfNone, false, false },
        { hfNone, true, true },
    };
    for (const TCase& c : cases) {
        // Puts both fields into one number for the trace: the last digit is the continuous flag
        // and the digits before it are the mode.
        SCOPED_TRACE(static_cast<int>(c.Mode) * 10 + c.Continuous);
        // Starts opposite to the continuous flag, so where the result should follow the box,
        // Execute has to change the property.
        filter.SetSuppressPageHeadersFooters(!c.Continuous);
        dialogs.AnswerForm([c](TForm& form) {
            auto& dialog = As<TvezRTFExportDialog>(form);
            EXPECT_EQ(dialog.PColontitulCB->GetItemIndex(), hfNone) << "the filter's mode is shown";
            dialog.PColontitulCB->SetItemIndex(c.Mode);
            dialog.ContinuousCB->SetChecked(c.Continuous);
            dialog.PicturesCB->SetChecked(false);
            return mrOk;
        });
        dialogs.ChooseFile("/tmp/report.rtf");
        TvezRTFExportOptions options;
        options.HeaderFooterMode = hfNone;
        EXPECT_EQ(TvezRTFExportDialog::Execute(filter, options), mrOk);
        EXPECT_EQ(options.HeaderFooterMode, c.Mode);
        EXPECT_EQ(filter.GetSuppressPageHeadersFooters(), c.Suppressed);
        EXPECT_FALSE(options.ExportPictures);
        // The page break box was not touched, so its default of true must come back unchanged.
        EXPECT_TRUE(options.ExportPageBreaks);
    }
}

TEST_F(ExportDialogs, ExcelContinuousMeansNoEmptyRowsAndOneHeaderAndFooter)
{
    struct TCase {
        bool EmptyLines;
        bool Suppressed;
        bool PageBreaks;
        bool ShownContinuous;
        bool ShownPageBreaks;
    };
    // Continuous is shown when empty lines are off or headers are suppressed. The XML dialog shows
    // page breaks only if they are set and continuous is not: the second row has them set but
    // shows them off.
    const TCase cases[] = {
        { true, false, true, false, true },
        { false, false, true, true, false },
        { true, true, true, true, false },
        { true, false, false, false, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.EmptyLines << c.Suppressed << c.PageBreaks);
        filter.SetSuppressPageHeadersFooters(c.Suppressed);
        bool xlsContinuous = false;
        dialogs.AnswerForm([&](TForm& form) {
            auto& dialog = As<TvezXLSExportDialog>(form);
            xlsContinuous = dialog.ContinuousCB->GetChecked();
            EXPECT_EQ(dialog.PageBreaksCB->GetChecked(), c.PageBreaks) << "the Excel box is the property";
            // Turning the box over forces a change in every row. In the first one it opens
            // unticked and is ticked, so EmptyLines goes from true to false and suppression from
            // false to true.
            dialog.ContinuousCB->SetChecked(!xlsContinuous);
            return mrOk;
        });
        dialogs.ChooseFile("/tmp/report.xls");
        TvezXLSExportOptions xls;
        xls.EmptyLines = c.EmptyLines;
        xls.PageBreaks = c.PageBreaks;
        EXPECT_EQ(TvezXLSExportDialog::Execute(filter, xls), mrOk);
        EXPECT_EQ(xlsContinuous, c.ShownContinuous);
        EXPECT_EQ(xls.EmptyLines, xlsContinuous) << "the box was turned over";
        EXPECT_EQ(filter.GetSuppressPageHeadersFooters(), !xlsContinuous);

        // The Excel run has just written this property, so it is set again to give the XML dialog
        // the same start.
        filter.SetSuppressPageHeadersFooters(c.Suppressed);
        bool xmlPageBreaks = false;
        dialogs.AnswerForm([&](TForm& form) {
            auto& dialog = As<TvezXMLExportDialog>(form);
            EXPECT_EQ(dialog.ContinuousCB->GetChecked(), c.ShownContinuous);
            xmlPageBreaks = dialog.PageBreaksCB->GetChecked();
            return mrOk;
        });
        dialogs.ChooseFile("/tmp/report.xml.xls");
        TvezXMLExportOptions xml;
        xml.EmptyLines = c.EmptyLines;
        xml.ExportPageBreaks = c.PageBreaks;
        EXPECT_EQ(TvezXMLExportDialog::Execute(filter, xml), mrOk);
        EXPECT_EQ(xmlPageBreaks, c.ShownPageBreaks);
        // The XML form is accepted as it opened, yet the two properties are brought into line with
        // the one box. In the third row EmptyLines goes in as true with suppression on and comes
        // out as false.
        EXPECT_EQ(xml.EmptyLines, !c.ShownContinuous);
        EXPECT_EQ(xml.ExportPageBreaks, c.ShownPageBreaks);
        EXPECT_EQ(filter.GetSuppressPageHeadersFooters(), c.ShownContinuous);
    }
}

TEST_F(ExportDialogs, HtmlPictureFormatListStandsForThreeProperties)
{
    struct TCase {
        bool ExportPictures;
        bool UseJpeg;
        bool UseGif;
        int Index;
    };
    // The first row has UseJpeg set while pictures are off, and the list must still show item 0:
    // ExportPictures is looked at before the format flags.
    const TCase cases[] = {
        { false, true, false, 0 },
        { true, true, false, 1 },
        { true, false, false, 2 },
        { true, false, true, 3 },
    };
    // All sixteen pairs are run, so each format is reached from every other one and also kept when
    // it is chosen again.
    for (const TCase& shown : cases) {
        for (const TCase& chosen : cases) {
            SCOPED_TRACE(testing::Message() << shown.Index << " to " << chosen.Index);
            dialogs.AnswerForm([&](TForm& form) {
                auto& dialog = As<TvezHTMLExportDialog>(form);
                EXPECT_EQ(dialog.PFormatCB->GetItemIndex(), shown.Index);
                dialog.PFormatCB->SetItemIndex(chosen.Index);
                return mrOk;
            });
            dialogs.ChooseFile("/tmp/report.html");
            TvezHTMLExportOptions options;
            options.ExportPictures = shown.ExportPictures;
            options.UseJpeg = shown.UseJpeg;
            options.UseGif = shown.UseGif;
            EXPECT_EQ(TvezHTMLExportDialog::Execute(filter, options), mrOk);
            EXPECT_EQ(options.ExportPictures, chosen.ExportPictures);
            // Compared with the index and not with chosen.UseJpeg, because the first row has that
            // flag set, while choosing no pictures must write false.
            EXPECT_EQ(options.UseJpeg, chosen.Index == 1);
            EXPECT_EQ(options.UseGif, chosen.UseGif);
        }
    }
}

TEST_F(ExportDialogs, HtmlForAnotherFilterIsOneFileWithoutPicturesAndItsChoicesDisabled)
{
    filter.SetSlaveExport(true);
    filter.SetFileName("/tmp/mail/vezC3D4.tmp");
    dialogs.AnswerForm([](TForm& form) {
        auto& dialog = As<TvezHTMLExportDialog>(form);
        // The list type is spelled out because the controls are pointers to different classes,
        // from which no common element type could be deduced.
        for (TWinControl* control : std::initializer_list<TWinControl*> { dialog.PFormatCB, dialog.MultipageCB,
                 dialog.BackgrCB, dialog.NavigatorCB, dialog.PicsSameCB })
            EXPECT_FALSE(control->GetEnabled()) << control->GetName();
        EXPECT_TRUE(dialog.StylesCB->GetEnabled());
        EXPECT_EQ(dialog.PFormatCB->GetItemIndex(), 0);
        EXPECT_TRUE(dialog.PicsSameCB->GetChecked());
        GrabToPng(form, testing::TempDir() + "export_dialog_html_mail.png");
        return mrOk;
    });
    TvezHTMLExportOptions options;
    // These go in as true so that the false values afterwards show Execute overriding them; the
    // form's answer changes nothing.
    options.Navigator = true;
    options.Multipage = true;
    options.Background = true;
    options.OpenAfterExport = true;
    EXPECT_EQ(TvezHTMLExportDialog::Execute(filter, options), mrOk);
    EXPECT_FALSE(options.ExportPictures);
    EXPECT_FALSE(options.Navigator);
    EXPECT_FALSE(options.Multipage);
    EXPECT_FALSE(options.Background);
    EXPECT_FALSE(options.OpenAfterExport);
    EXPECT_TRUE(options.PicsInSameFolder);
    EXPECT_EQ(filter.GetFileName(), "/tmp/mail/vezC3D4.tmp");
}

TEST_F(ExportDialogs, PlainTextOptionsTravelBothWays)
{
    dialogs.AnswerForm([](TForm& form) {
        auto& dialog = As<TvezSimpleTextExportDialog>(form);
        // Page breaks and frames open at the defaults of the options, while the OEM box reflects
        // the value set before Execute. All three are then turned over, so a box that is not
        // written back is noticed.
        EXPECT_TRUE(dialog.PageBreaksCB->GetChecked());
        EXPECT_FALSE(dialog.FramesCB->GetChecked());
        EXPECT_TRUE(dialog.OEMCB->GetChecked());
        dialog.PageBreaksCB->SetChecked(false);
        dialog.FramesCB->SetChecked(true);
        dialog.EmptyLinesCB->SetChecked(true);
        dialog.OEMCB->SetChecked(false);
        return mrOk;
    });
    dialogs.ChooseFile("/tmp/report.txt");
    TvezSimpleTextExportOptions options;
    options.OEMCodepage = true;
    EXPECT_EQ(TvezSimpleTextExportDialog::Execute(filter, options), mrOk);
    EXPECT_FALSE(options.PageBreaks);
    EXPECT_TRUE(options.Frames);
    EXPECT_TRUE(options.EmptyLines);
    EXPECT_FALSE(options.OEMCodepage);
    EXPECT_EQ(filter.GetFileName(), "/tmp/report.txt");
}
