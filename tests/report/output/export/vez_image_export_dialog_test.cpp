/*
 * Drives the options dialog of the image export filters, by itself and through each filter's
 * ShowModal, with scripted answers in place of a user. A test queues an answer for the form and,
 * where a save dialog is to follow, one for the file, and only then calls ShowModal. The queued
 * callback runs while the dialog is open, reads its starting state and edits its controls. The
 * checks after the call then show which of those edits reached the filter. The fixture's dialogs
 * object also records the forms, boxes and file dialogs that were opened, so a test can prove that
 * none was.
 */
#include "report/output/export/vez_image_export_dialog.h"

#include "platform/core/stream.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_image.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/report/output/export/export_dialog_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

namespace {

class ImageExportDialog : public testing::Test {
protected:
    ImageExportDialog() { vezExportInitialize(); }

    // The reference cast throws when the form is of another class, so a wrong dialog fails the
    // test at once.
    static TvezIMGExportDialog& As(TForm& form) { return dynamic_cast<TvezIMGExportDialog&>(form); }

    TScriptedDialogs dialogs;
};

}

TEST_F(ImageExportDialog, ShowsItsTextsAndFitsThemOnScreen)
{
    TvezIMGExportDialog dialog;
    TvezTIFFExport filter;
    dialog.SetFilter(filter);
    EXPECT_EQ(dialog.GetName(), "vezIMGExportDialog");
    EXPECT_EQ(dialog.GetCaption(), "Экспорт в рисунок");
    EXPECT_EQ(dialog.GroupBox1->GetCaption(), " Опции");
    EXPECT_EQ(dialog.Label2->GetCaption(), "Качество JPEG");
    EXPECT_EQ(dialog.Label1->GetCaption(), "Разрешение (dpi)");
    EXPECT_EQ(dialog.SeparateCB->GetCaption(), "Раздельные файлы");
    EXPECT_EQ(dialog.CropPage->GetCaption(), "Обрезать страницу");
    EXPECT_EQ(dialog.Mono->GetCaption(), "Монохромный");
    EXPECT_EQ(dialog.OK->GetCaption(), "ОК");
    EXPECT_EQ(dialog.Cancel->GetCaption(), "Отмена");
    EXPECT_EQ(dialog.SeparateCB->GetParent(), dialog.GroupPageRange);
    // These look the controls up by their string names, which the compiler does not check as it
    // does the members used above.
    for (const char* name : { "OK", "Cancel", "GroupBox1", "Label1", "Label2", "Quality", "Resolution", "CropPage",
             "Mono", "SeparateCB", "AllRB", "PageNumbersE" })
        EXPECT_NE(dialog.FindComponent(name), nullptr) << name;
    EXPECT_EQ(dialog.GetOpenBox(), nullptr);
    EXPECT_EQ(dialog.SaveDialog1->Filter, "Рисунок TIFF (*.tif)|*.tif");
    EXPECT_EQ(dialog.SaveDialog1->DefaultExt, "tif");
    dialog.Show();
    ProcessMessages();
    ExpectNothingClipped(dialog);
    GrabToPng(dialog, testing::TempDir() + "export_dialog_picture.png");
    dialog.Hide();
}

TEST_F(ImageExportDialog, OkTakesTheOptionsAndTheFileChosen)
{
    struct TCase {
        std::string Name;
        std::function<std::unique_ptr<TvezCustomImageExport>()> Make;
        bool QualityEnabled;
        bool MonoEnabled;
    };
    // Only JPEG lets the quality be edited, and only GIF locks the monochrome box.
    const TCase cases[] = {
        { "BMP", [] { return std::make_unique<TvezBMPExport>(); }, false, true },
        { "TIFF", [] { return std::make_unique<TvezTIFFExport>(); }, false, true },
        { "JPEG", [] { return std::make_unique<TvezJPEGExport>(); }, true, true },
        { "GIF", [] { return std::make_unique<TvezGIFExport>(); }, false, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto filter = c.Make();
        filter->SetFileName("/old/report" + filter->GetDefaultExt());
        dialogs.AnswerForm([&c](TForm& form) {
            auto& dialog = As(form);
            EXPECT_EQ(dialog.Quality->GetText(), "90");
            EXPECT_EQ(dialog.Resolution->GetText(), "96");
            EXPECT_EQ(dialog.Quality->GetEnabled(), c.QualityEnabled);
            EXPECT_EQ(dialog.Mono->GetEnabled(), c.MonoEnabled);
            EXPECT_TRUE(dialog.SeparateCB->GetVisible());
            EXPECT_TRUE(dialog.SeparateCB->GetChecked());
            dialog.Quality->SetText("75");
            dialog.Resolution->SetText("300");
            dialog.CropPage->SetChecked(true);
            // For GIF this ticks a disabled box, and the filter is still expected to end up
            // monochrome. A disabled quality field is treated differently: its text is not taken
            // over.
            dialog.Mono->SetChecked(true);
            dialog.SeparateCB->SetChecked(false);
            dialog.CurPageRB->SetChecked(true);
            // The result has to be set before CloseQuery, which judges the fields by it: a
            // cancelled dialog may close whatever they hold.
            dialog.SetModalResult(mrOk);
            EXPECT_TRUE(dialog.CloseQuery());
            return mrOk;
        });
        dialogs.ChooseFile("/home/user/page" + filter->GetDefaultExt());
        EXPECT_EQ(filter->ShowModal(), mrOk);
        // 75 was typed in every round, but only JPEG takes it; BMP, TIFF and GIF keep their 90.
        EXPECT_EQ(filter->GetJPEGQuality(), c.QualityEnabled ? 75 : 90);
        EXPECT_EQ(filter->GetResolution(), 300);
        EXPECT_TRUE(filter->GetCropImages());
        EXPECT_TRUE(filter->GetMonochrome());
        EXPECT_FALSE(filter->GetSeparateFiles());
        EXPECT_TRUE(filter->GetCurPage());
        EXPECT_EQ(filter->GetFileName(), "/home/user/page" + filter->GetDefaultExt());
        EXPECT_EQ(dialogs.FileDialogs.back().Filter, filter->GetFilterDesc());
        // The record holds the name the save dialog opened with, the filter's old one, while the
        // filter itself has already moved on to the chosen file.
        EXPECT_EQ(dialogs.FileDialogs.back().FileName, "/old/report" + filter->GetDefaultExt());
    }
}

TEST_F(ImageExportDialog, OkIsRefusedWithAMessageForAbsurdNumbers)
{
    struct TCase {
        std::string Quality;
        std::string Resolution;
        bool Accepted;
        std::string Message;
    };
    // The rows take both ends of each range and the values just outside: 1 and 100 pass for the
    // quality where 0 and 101 do not. "9x" shows that leading digits are not enough.
    const TCase cases[] = {
        { "90", "96", true, "" },
        { "1", "1", true, "" },
        { "100", "1200", true, "" },
        { "90", "0", false, "Разрешение (dpi): нужно целое число от 1 до 1200, а не \"0\"" },
        { "90", "1201", false, "Разрешение (dpi): нужно целое число от 1 до 1200, а не \"1201\"" },
        { "90", "-96", false, "Разрешение (dpi): нужно целое число от 1 до 1200, а не \"-96\"" },
        { "90", "9x", false, "Разрешение (dpi): нужно целое число от 1 до 1200, а не \"9x\"" },
        { "90", "", false, "Разрешение (dpi): нужно целое число от 1 до 1200, а не \"\"" },
        { "abc", "96", false, "Качество JPEG: нужно целое число от 1 до 100, а не \"abc\"" },
        { "0", "96", false, "Качество JPEG: нужно целое число от 1 до 100, а не \"0\"" },
        { "101", "96", false, "Качество JPEG: нужно целое число от 1 до 100, а не \"101\"" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Quality + " / " + c.Resolution);
        TvezJPEGExport filter;
        filter.SetFileName("/home/user/a.jpg");
        // The boxes pile up over the rounds, so they are cleared to let the count of one belong to
        // this row alone.
        dialogs.Boxes.clear();
        dialogs.AnswerForm([&c, this](TForm& form) {
            auto& dialog = As(form);
            dialog.Quality->SetText(c.Quality);
            dialog.Resolution->SetText(c.Resolution);
            dialog.SetModalResult(mrOk);
            EXPECT_EQ(dialog.CloseQuery(), c.Accepted);
            if (c.Accepted) {
                EXPECT_TRUE(dialogs.Boxes.empty());
            } else {
                EXPECT_EQ(dialogs.Boxes.size(), 1u);
                // A failed EXPECT does not stop the callback, so the empty list is caught here
                // before element 0 is read.
                EXPECT_EQ(dialogs.Boxes.empty() ? std::string() : dialogs.Boxes[0].Text, c.Message);
            }
            // Cancel always closes.
            dialog.SetModalResult(mrCancel);
            EXPECT_TRUE(dialog.CloseQuery());
            // Answering mrOk even after a refusal makes ShowModal carry on as if accepted, which
            // puts the filter's own guard to the test.
            return mrOk;
        });
        dialogs.ChooseFile("/home/user/a.jpg");
        EXPECT_EQ(filter.ShowModal(), mrOk);
        // A value the dialog would not let through leaves the filter's own.
        EXPECT_EQ(filter.GetResolution(), c.Accepted ? std::stoi(c.Resolution) : 96);
    }
}

TEST_F(ImageExportDialog, WorkingForTheMailExportKeepsItsFileAndMakesOnePicture)
{
    TvezGIFExport filter;
    filter.SetSlaveExport(true);
    filter.SetFileName("/tmp/mail/events.gif");
    // No file answer is queued, because a filter working for the mail must not open a save dialog.
    dialogs.AnswerForm([](TForm& form) {
        auto& dialog = As(form);
        EXPECT_FALSE(dialog.SeparateCB->GetVisible());
        EXPECT_FALSE(dialog.SeparateCB->GetChecked());
        GrabToPng(form, testing::TempDir() + "export_dialog_picture_mail.png");
        dialog.SeparateCB->SetChecked(true);
        return mrOk;
    });
    EXPECT_EQ(filter.ShowModal(), mrOk);
    EXPECT_EQ(filter.GetFileName(), "/tmp/mail/events.gif");
    EXPECT_TRUE(dialogs.FileDialogs.empty());
    EXPECT_TRUE(filter.GetSeparateFiles()) << "the filter's own choice stays for when it works alone";

    // Cancelling the save dialog of a filter working alone cancels.
    TvezBMPExport alone;
    // The options are accepted here, so the mrCancel below can come only from the save dialog.
    dialogs.AnswerForm([](TForm&) { return mrOk; });
    dialogs.CancelFileDialog();
    EXPECT_EQ(alone.ShowModal(), mrCancel);

    TMemoryStream stream;
    alone.SetStream(&stream);
    EXPECT_EQ(alone.ShowModal(), mrOk);
    // The two forms are those of the GIF and BMP filters; with a stream set, the last ShowModal
    // opened none.
    EXPECT_EQ(dialogs.Forms.size(), 2u);
}
