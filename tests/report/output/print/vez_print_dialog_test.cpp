// The print dialog offscreen, and the print options and printer Print
// leaves behind: after a run, a cancelled dialog and a printer's failure.
#include "report/output/print/vez_print_dialog.h"

#include "platform/gdi/bitmap.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/image_list.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "report/core/text/engine_resources.h"
#include "report/output/print/vez_print.h"
#include "tests/report/output/export/export_dialog_support.h"
#include "tests/report/output/print/print_support.h"
#include "tests/support/gui_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <QWidget>

namespace {

// Adds to the print fixture a set of distinctive options, a saved copy to compare them with, and
// three prepared pages. A test queues the dialog's answer, calls Print, then looks at the log, the
// boxes, the options and the current printer.
class PrintDialogTest : public TPrintFixture {
protected:
    PrintDialogTest()
    {
        Options().SetShowDialog(true);
        Options().SetCopies(2);
        Options().SetPageNumbers("2-3");
        Options().SetPrintPages(TvezPrintPages::ppOdd);
        Options().SetReverse(true);
        Options().SetPrintMode(TvezPrintMode::pmJoin);
        Options().SetPrintOnSheet(11);
        // Must come after the setters above, since ExpectOptionsAsBefore compares with these
        // values and not with the defaults.
        Saved.Assign(&Options());
    }

    // The dialog shown by Print, worked by the test as a user would.
    void AnswerDialog(std::function<int(TvezPrintDialog& dialog)> answer)
    {
        // The answer is copied into the handler because it runs later, inside Print. The cast is
        // to a reference, so a form of another type throws std::bad_cast instead of being worked
        // as a print dialog.
        Dialogs.AnswerForm([answer](TForm& form) { return answer(dynamic_cast<TvezPrintDialog&>(form)); });
    }
    bool Print() { return vezPrintPreparedPages(*Report, Pages); }
    // The current printer is not among the values compared; tests that care about it ask
    // vezPrinters() themselves.
    void ExpectOptionsAsBefore()
    {
        const TvezPrintOptions& o = Options();
        EXPECT_EQ(o.GetCopies(), Saved.GetCopies());
        EXPECT_EQ(o.GetCollate(), Saved.GetCollate());
        EXPECT_EQ(o.GetPageNumbers(), Saved.GetPageNumbers());
        EXPECT_EQ(o.GetPrintPages(), Saved.GetPrintPages());
        EXPECT_EQ(o.GetReverse(), Saved.GetReverse());
        EXPECT_EQ(o.GetPrintMode(), Saved.GetPrintMode());
        EXPECT_EQ(o.GetPrintOnSheet(), Saved.GetPrintOnSheet());
        EXPECT_EQ(o.GetShowDialog(), Saved.GetShowDialog());
    }
    // The user's choice in a list.
    static void Choose(TComboBox* list, int index) { list->WidgetIndexChanged(index); }

    TvezPrintOptions Saved;
    // Three pages of paper 9, 210 by 297, given the same log as the printers, so an empty log
    // means that neither was reached.
    TRecordedPrintPages Pages { Log, { { 9, 210, 297 }, { 9, 210, 297 }, { 9, 210, 297 } } };
};

// The fixture's options show up as list positions: ppOdd as 1, reverse order as 1, pmJoin as 2,
// while sheet 11 is looked up by its name, A5. The fixture leaves collate alone, so its tick comes
// from the default.
TEST_F(PrintDialogTest, ShowsThePrintersAndTheOptions)
{
    TvezPrintDialog dialog(*Report, 1);
    dialog.FormShow();
    ASSERT_EQ(dialog.PrintersCB->GetItems().GetCount(), 2);
    EXPECT_EQ(dialog.PrintersCB->GetItems()[0], "Recorder");
    EXPECT_EQ(dialog.PrintersCB->GetItems()[1], "Second");
    EXPECT_EQ(dialog.PrintersCB->GetItemIndex(), 0);
    EXPECT_EQ(dialog.WhereL1->GetCaption(), "port of Recorder");
    EXPECT_EQ(dialog.SheetCB->GetItems().GetCount(), 4) << "default, A3, A4, A5: no custom size";
    EXPECT_EQ(dialog.SheetCB->GetItems()[0], vezResources().Get("pgDefault"));
    EXPECT_EQ(dialog.CopiesE->GetText(), "2");
    EXPECT_TRUE(dialog.CollateCB->GetChecked());
    EXPECT_TRUE(dialog.PageNumbersRB->GetChecked());
    EXPECT_EQ(dialog.PageNumbersE->GetText(), "2-3");
    EXPECT_EQ(dialog.PagesCB->GetItemIndex(), 1);
    EXPECT_EQ(dialog.OrderCB->GetItemIndex(), 1);
    EXPECT_EQ(dialog.PrintModeCB->GetItemIndex(), 2);
    EXPECT_EQ(dialog.SheetCB->GetItems()[dialog.SheetCB->GetItemIndex()], "A5");
    EXPECT_TRUE(dialog.SheetCB->GetEnabled());
    EXPECT_EQ(dialog.GetModeImages().GetCount(), 4);
    EXPECT_EQ(dialog.GetModeImages().GetWidth(), 64);
    EXPECT_EQ(dialog.GetModeImages().GetHeight(), 32);
    EXPECT_EQ(dialog.GetCaption(), vezResources().Get("200"));
    ExpectNothingClipped(dialog);

    // The default mode prints on each page's own paper: no sheet to choose.
    Choose(dialog.PrintModeCB, 0);
    EXPECT_EQ(dialog.SheetCB->GetItemIndex(), 0);
    EXPECT_FALSE(dialog.SheetCB->GetEnabled());
    Choose(dialog.PrintModeCB, 1);
    EXPECT_TRUE(dialog.SheetCB->GetEnabled());
    EXPECT_EQ(dialog.SheetCB->GetItems()[dialog.SheetCB->GetItemIndex()], "A4") << "a mode needing a sheet starts on A4";

    dialog.PropButton->Click();
    EXPECT_EQ(Log, (TPrintLog { "PropertiesDlg" })) << "the current printer's own dialog";

    // Another printer keeps the sheet chosen when it has it.
    Choose(dialog.SheetCB, 3);
    // The sheet was moved to A5 first because A4 is where a mode change starts the list, so
    // finding A5 afterwards shows the choice was carried over. Picking a printer makes it current
    // at once, before OK, which is why a cancelled or failed print has to put the old one back.
    Choose(dialog.PrintersCB, 1);
    EXPECT_EQ(vezPrinters().GetCurrentPrinter(), Second);
    EXPECT_EQ(dialog.WhereL1->GetCaption(), "port of Second");
    EXPECT_EQ(dialog.SheetCB->GetItems()[dialog.SheetCB->GetItemIndex()], "A5");
}

TEST_F(PrintDialogTest, TheCollateLabelTogglesTheBoxAndThePicture)
{
    TvezPrintDialog dialog(*Report, 1);
    dialog.FormShow();
    dialog.Show();
    // A deep copy, so the picture drawn after the toggle can't alter the one it is compared with.
    const QImage collated = dialog.CopiesPB->GetPicture().Image().copy();
    QTest::mouseClick(WidgetOf(dialog.CollateL), Qt::LeftButton);
    EXPECT_FALSE(dialog.CollateCB->GetChecked());
    EXPECT_NE(dialog.CopiesPB->GetPicture().Image(), collated);
    // The pictures are drawn see-through on the dialog's face.
    EXPECT_NE(dialog.CopiesPB->GetPicture().GetPixel(1, 1), clFuchsia);
    WidgetOf(&dialog)->grab().save(QStringLiteral("print_dialog.png"));
    // The second toggle calls the handler directly; box and picture must return to their first
    // state together.
    dialog.CollateLClick(nullptr);
    EXPECT_TRUE(dialog.CollateCB->GetChecked());
    EXPECT_EQ(dialog.CopiesPB->GetPicture().Image(), collated);
}

TEST_F(PrintDialogTest, TheModeListDrawsItsPictures)
{
    TvezPrintDialog dialog(*Report, 1);
    dialog.FormShow();
    dialog.Show();
    QComboBox* modes = dialog.PrintModeCB->Box();
    modes->showPopup();
    // Pumps events until the popup's view is visible, since both the grab and the row rectangles
    // below are taken from it.
    ASSERT_TRUE(PumpUntil([&] { return modes->view()->isVisible(); }));
    const QImage list = modes->view()->grab().toImage();
    list.save(QStringLiteral("print_modes.png"));
    modes->hidePopup();
    // Each row shows its picture: the print lines are drawn in blue.
    for (int row = 0; row < 4; ++row) {
        const QRect item = modes->view()->visualRect(modes->model()->index(row, 0));
        int blue = 0;
        // Stops 66 columns in, the picture's 64 and 2 to spare, to keep the count on the picture.
        for (int x = item.left(); x < item.left() + 66; ++x)
            for (int y = item.top(); y <= item.bottom(); ++y)
                blue += list.pixelColor(x, y) == QColor(0, 90, 200);
        EXPECT_GT(blue, 10) << "row " << row;
    }
}

TEST_F(PrintDialogTest, TheCopiesTakeDigitsOnly)
{
    TvezPrintDialog dialog(*Report, 1);
    dialog.Show();
    // Clears the fixture's 2, which would otherwise mix with the typed digits. Of the keys sent,
    // the letter, the minus and the space are dropped, leaving 125.
    dialog.CopiesE->SetText("");
    QTest::keyClicks(WidgetOf(dialog.CopiesE), "1x-2 5");
    EXPECT_EQ(dialog.CopiesE->GetText(), "125");
}

TEST_F(PrintDialogTest, OkWritesTheChoiceForThisRunOnly)
{
    // Apart from duplex, each choice differs from what the fixture set, so a value that was not
    // written, or not put back afterwards, shows up.
    AnswerDialog([](TvezPrintDialog& d) {
        Choose(d.PrintersCB, 1);
        d.CopiesE->SetText("1");
        d.AllRB->SetChecked(true);
        Choose(d.PagesCB, 0);
        Choose(d.OrderCB, 0);
        Choose(d.PrintModeCB, 0);
        Choose(d.DuplexCB, 3);
        return mrOk;
    });
    // Called inside the run, while the options hold the dialog's choice; once Print returns they
    // have their old values again.
    Report->OnPrintReport = [this](TObject*) {
        // What the run prints with: the dialog's choice.
        EXPECT_EQ(Options().GetCopies(), 1);
        EXPECT_EQ(Options().GetPageNumbers(), "");
        EXPECT_EQ(Options().GetPrintMode(), TvezPrintMode::pmDefault);
    };
    EXPECT_TRUE(Print());
    ASSERT_EQ(Dialogs.Forms.size(), 1u);
    EXPECT_EQ(Dialogs.Forms[0], "vezPrintDialog");
    ASSERT_FALSE(Log.empty());
    // The parameters come first in the log, ahead of the page output. Paper is the page's own 9
    // and not the fixture's sheet 11, because the default mode was chosen; entry 3 of the duplex
    // list arrives as duplex 4.
    EXPECT_EQ(Log.front(), "SetPrintParams 9 210x297 portrait bin 7 duplex 4 copies 1") << "simplex chosen";
    EXPECT_EQ(Second->Delivered, 1);
    EXPECT_EQ(Recorder->Delivered, 0);
    ExpectOptionsAsBefore();
    EXPECT_EQ(vezPrinters().GetCurrentPrinter(), Second) << "the printer printed on stays current";
}

TEST_F(PrintDialogTest, ThePagePathsOfTheDialog)
{
    struct {
        const char* Name;
        std::function<void(TvezPrintDialog&)> Choose;
        const char* PageNumbers;
    } cases[] = {
        { "current page", [](TvezPrintDialog& d) { d.CurPageRB->SetChecked(true); }, "2" },
        { "page numbers",
            [](TvezPrintDialog& d) {
                // The dialog can open with the page numbers button already on. Switching it off
                // first means that entering the field has to turn it back on for the check at the
                // end.
                d.AllRB->SetChecked(true);
                d.PageNumbersEEnter(nullptr);
                d.PageNumbersE->SetText("1,3");
            },
            "1,3" },
        { "all pages", [](TvezPrintDialog& d) { d.AllRB->SetChecked(true); }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Worked by hand, without Print: FormShow fills the controls and FormHide with mrOk writes
        // the choice to the options. The second argument is the current page, hence the 2 expected
        // in the first case.
        TvezPrintDialog dialog(*Report, 2);
        dialog.FormShow();
        c.Choose(dialog);
        ASSERT_EQ(dialog.FormHide(mrOk), mrOk);
        EXPECT_EQ(Options().GetPageNumbers(), c.PageNumbers);
        EXPECT_TRUE(dialog.PageNumbersRB->GetChecked() == (std::string(c.Name) == "page numbers"));
    }
}

TEST_F(PrintDialogTest, ACancelledDialogChangesNothing)
{
    AnswerDialog([](TvezPrintDialog& d) {
        Choose(d.PrintersCB, 1);
        d.CopiesE->SetText("7");
        return mrCancel;
    });
    // Any number but 0 would do: it makes visible that Print sets the copy number back to 0 even
    // when the dialog is cancelled.
    Pages.SetCopyNo(5);
    EXPECT_FALSE(Print());
    EXPECT_TRUE(Log.empty());
    ExpectOptionsAsBefore();
    EXPECT_EQ(vezPrinters().GetCurrentPrinter(), Recorder);
    EXPECT_EQ(Pages.CopyNo, 0);
}

TEST_F(PrintDialogTest, PrintToFileAsksForTheFile)
{
    AnswerDialog([](TvezPrintDialog& d) {
        d.FileCB->SetChecked(true);
        return mrOk;
    });
    // The name ends in .pdf while the filter offers *.prn, and the printer gets report.prn: the
    // ending is replaced, not added to.
    Dialogs.ChooseFile("/tmp/report.pdf");
    std::string fileDuringRun;
    // Read during the run, because the printer's file name is empty again once Print returns.
    Report->OnPrintReport = [&](TObject*) { fileDuringRun = Recorder->GetFileName(); };
    EXPECT_TRUE(Print());
    ASSERT_EQ(Dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(Dialogs.FileDialogs[0].Filter, "Файл печати (*.prn)|*.prn");
    EXPECT_EQ(Dialogs.FileDialogs[0].Title, "Печать в файл");
    EXPECT_EQ(fileDuringRun, "/tmp/report.prn");
    EXPECT_EQ(Recorder->GetFileName(), "") << "the file serves one document";

    // Cancelling the file is cancelling the print.
    AnswerDialog([](TvezPrintDialog& d) {
        Choose(d.PrintersCB, 1);
        d.FileCB->SetChecked(true);
        return mrOk;
    });
    Dialogs.CancelFileDialog();
    Log.clear();
    // The print dialog was accepted this time, so backing out at the file question must still undo
    // the choice of Second.
    EXPECT_FALSE(Print());
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(vezPrinters().GetCurrentPrinter(), Recorder);
    EXPECT_EQ(Second->GetFileName(), "");
    ExpectOptionsAsBefore();
}

// Unlike a successful run, which leaves the chosen printer current, a failed one goes back to
// Recorder. The options return in both cases.
TEST_F(PrintDialogTest, APrinterFailureIsReportedAndLeavesOptionsAndPrinter)
{
    AnswerDialog([](TvezPrintDialog& d) {
        Choose(d.PrintersCB, 1);
        d.CopiesE->SetText("4");
        return mrOk;
    });
    // Stays set for the second Print below, which is refused as well. The base fixture's silent
    // mode turns this first refusal into a message box.
    Second->Refusal = "out of paper";
    EXPECT_FALSE(Print()) << "a refused job is no success";
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_NE(Dialogs.Boxes[0].Text.find("out of paper"), std::string::npos) << Dialogs.Boxes[0].Text;
    ExpectOptionsAsBefore();
    EXPECT_EQ(vezPrinters().GetCurrentPrinter(), Recorder);

    // With the silent mode set to raise, the error leaves Print.
    Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simReThrow);
    AnswerDialog([](TvezPrintDialog& d) {
        Choose(d.PrintersCB, 1);
        return mrOk;
    });
    // The exception passes through Print, so options and printer have to be restored on that way
    // out too, as the next two checks confirm.
    EXPECT_THROW(Print(), Exception);
    ExpectOptionsAsBefore();
    EXPECT_EQ(vezPrinters().GetCurrentPrinter(), Recorder);
}

TEST_F(PrintDialogTest, TheReportsPrinterIsUsedAndNoPrinterIsTold)
{
    Options().SetShowDialog(false);
    // Differs from the installed "Second" in case and still finds it. Recorder is the default and
    // no dialog is shown, so only this name can have led to Second.
    Options().SetPrinter("second");
    EXPECT_TRUE(Print());
    EXPECT_EQ(Second->Delivered, 1);

    // With no printer installed only the virtual one is listed.
    vezSetPrinterClass(nullptr);
    System.Names.clear();
    // The printer list is kept between uses, so the emptied names count only once it is freed and
    // the next Print lists the printers anew.
    vezFreePrinters();
    EXPECT_FALSE(Print());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, vezResources().Get("clNoPrinters"));
}

} // namespace
