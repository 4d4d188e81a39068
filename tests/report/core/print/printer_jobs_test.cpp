/*
 * Runs a printer object against a fake print system that records the jobs it receives, so the
 * finished document and its options can be examined without a real device. A normal job goes from
 * BeginDoc through SetPrintParams and BeginPage for each sheet to EndDoc, and only then is there a
 * job to look at; raw documents have their own begin, write and end calls. Several tests use the
 * same printer for more than one job, because file name, chosen bin and printing state must not
 * leak from one document into the next. The last part covers the properties dialog, first scripted
 * and then as a real form.
 */
#include "platform/core/file_io.h"
#include "report/core/print/printer_dialogs.h"
#include "report/core/print/system_printer.h"
#include "tests/support/fake_print_system.h"
#include "tests/support/gui_support.h"
#include "tests/support/pdf_pages.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The third bin has no number of its own, only 0; the tests address it as 257 and expect the key
// "tray-3".
TPrinterDetails Details()
{
    TPrinterDetails d;
    d.Papers = {
        { "iso_a4_210x297mm", "A4", 9, 210, 297, 4, 4, 4, 4 },
        { "iso_a5_148x210mm", "A5", 11, 148, 210, 4, 4, 4, 4 },
    };
    d.Bins = { { "auto", "Automatic", 7 }, { "manual", "Manual feed", 4 }, { "tray-3", "Tray 3", 0 } };
    d.DefaultPaper = "iso_a4_210x297mm";
    d.ResolutionX = d.ResolutionY = 300;
    d.CanDuplex = true;
    return d;
}

// Answers the properties dialog with a fixed choice.
class TScriptedProperties final : public IvezPrinterPropertiesDialog {
public:
    // Takes the place of the current dialog and remembers that one, so the replacement lasts
    // exactly as long as this object.
    TScriptedProperties()
        : FPrevious(SetPrinterPropertiesDialog(this))
    {
    }
    // Without this, later tests would call a dialog that no longer exists.
    ~TScriptedProperties() override { SetPrinterPropertiesDialog(FPrevious); }
    // The bin offered is noted before the answer, so it can be checked for a cancelled dialog too.
    // Cancelling leaves bin and sides untouched.
    bool Execute(TvezCustomPrinter&, int& bin, TPrintSides& sides) override
    {
        ShownBin = bin;
        if (!Confirm)
            return false;
        bin = Bin;
        // Set on purpose to something the printer should not take over: the test expects the job's
        // sides to stay unchanged.
        sides = TPrintSides::LongEdge;
        return true;
    }
    bool Confirm { true };
    int Bin { 257 };
    int ShownBin { 0 };

private:
    IvezPrinterPropertiesDialog* FPrevious;
};

class PrinterJobsTest : public testing::Test {
protected:
    // Runs after the members are made, so the printer object exists before the fake system knows
    // "Office". The name has to be resolved later than in its constructor.
    PrinterJobsTest() { System.Add("Office", Details()); }
    // The parameters come before BeginPage because they describe the sheet about to start. The
    // sheets differ in paper and orientation, which shows whether a setting belongs to the page or
    // to the whole job.
    void PrintTwoSheets()
    {
        P.SetTitle("Events");
        P.BeginDoc();
        P.SetPrintParams(9, 0, 0, poPortrait, 7, 1, 1);
        P.BeginPage();
        P.GetCanvas().GetCanvas().Rectangle(0, 0, 100, 100);
        P.EndPage();
        P.SetPrintParams(11, 0, 0, poLandscape, 7, 1, 1);
        P.BeginPage();
        P.EndPage();
        P.EndDoc();
    }

    // Declared before the printer, so it is made first and destroyed last.
    TFakePrintSystem System;
    TvezPrinter P { "Office", "" };
};

TEST_F(PrinterJobsTest, ATwoSheetJobReachesThePrinterAsOnePdf)
{
    PrintTwoSheets();
    EXPECT_FALSE(P.GetPrinting());
    ASSERT_EQ(System.Jobs.size(), 1u);
    const auto& job = System.Jobs[0];
    EXPECT_EQ(job.Printer, "Office");
    EXPECT_EQ(job.Title, "Events");
    EXPECT_EQ(job.Format, PrintFormatPdf);
    auto pages = PdfPageSizes(job.Document);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].Width, 210, 0.5);
    EXPECT_NEAR(pages[0].Height, 297, 0.5);
    // A5 is 148 by 210; landscape swaps the sides to 210 by 148. The tolerance of half a
    // millimetre allows for rounding in the PDF.
    EXPECT_NEAR(pages[1].Width, 210, 0.5);
    EXPECT_NEAR(pages[1].Height, 148, 0.5);
    // The job as a whole takes the first sheet's settings.
    EXPECT_EQ(job.Options.PaperKey, "iso_a4_210x297mm");
    EXPECT_FALSE(job.Options.Landscape);
}

// Duplex 1 leaves the sides alone, 2 binds on the long edge, 3 on the short edge, and 4 forces one
// side. A copy count of 0 is raised to 1.
TEST_F(PrinterJobsTest, PrintParamsOfTheFirstSheetSetDuplexCopiesAndBin)
{
    struct Case {
        int Duplex;
        int Bin;
        int Copies;
        TPrintSides Sides;
        std::string BinKey;
        int ExpectCopies;
    } cases[] = {
        { 1, 7, 1, TPrintSides::Unchanged, "", 1 },     // the driver's duplex left alone
        { 4, 4, 2, TPrintSides::OneSided, "manual", 2 }, // one-sided forced
        { 2, 257, 3, TPrintSides::LongEdge, "tray-3", 3 },
        { 3, 99, 0, TPrintSides::ShortEdge, "", 1 },     // an unknown bin: the printer chooses
    };
    for (const Case& c : cases) {
        P.BeginDoc();
        P.SetPrintParams(9, 0, 0, poPortrait, c.Bin, c.Duplex, c.Copies);
        P.BeginPage();
        // Later sheets do not change the job's settings.
        P.SetPrintParams(11, 0, 0, poLandscape, 4, 4, 9);
        P.BeginPage();
        P.EndDoc();
        // Jobs pile up over the loop, so the newest one is the last.
        const auto& o = System.Jobs.back().Options;
        EXPECT_EQ(o.Sides, c.Sides) << c.Duplex;
        EXPECT_EQ(o.BinKey, c.BinKey) << c.Bin;
        EXPECT_EQ(o.Copies, c.ExpectCopies) << c.Copies;
    }
}

TEST_F(PrinterJobsTest, ACustomSheetTravelsWithItsSize)
{
    P.BeginDoc();
    // With number 256 the size comes from the next two arguments. There is no paper key to send
    // then, so the width and height have to travel in the options.
    P.SetPrintParams(256, 100, 150, poPortrait, 7, 1, 1);
    P.BeginPage();
    P.EndDoc();
    const auto& job = System.Jobs.back();
    EXPECT_EQ(job.Options.PaperKey, "");
    EXPECT_EQ(job.Options.PaperWidth, 100);
    EXPECT_EQ(job.Options.PaperHeight, 150);
    auto pages = PdfPageSizes(job.Document);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].Width, 100, 0.5);
    EXPECT_NEAR(pages[0].Height, 150, 0.5);
}

TEST_F(PrinterJobsTest, ARefusedJobIsReportedAndThePrinterIsFreeAgain)
{
    System.Refusal = "Printer \"Office\" is not accepting jobs.";
    // The refusal has to surface as an exception that carries the print system's own words, not as
    // a quiet failure.
    try {
        PrintTwoSheets();
        FAIL() << "a refused job was taken as printed";
    } catch (const EPrintError& e) {
        EXPECT_NE(e.Message().find("not accepting jobs"), std::string::npos) << e.Message();
    }
    // After the failure the same object must be able to start again without a call to Abort.
    EXPECT_FALSE(P.GetPrinting());
    EXPECT_TRUE(System.Jobs.empty());
    System.Refusal.clear();
    PrintTwoSheets();
    EXPECT_EQ(System.Jobs.size(), 1u);
}

TEST_F(PrinterJobsTest, AbortDropsOnlyAStartedDocument)
{
    // Neither Abort nor EndDoc needs an open document; both do nothing then.
    P.Abort();
    EXPECT_FALSE(P.GetPrinting());
    P.EndDoc();
    EXPECT_TRUE(System.Jobs.empty()) << "EndDoc without BeginDoc printed something";

    P.BeginDoc();
    P.BeginPage();
    P.Abort();
    EXPECT_FALSE(P.GetPrinting());
    // The document was dropped by Abort, so this late EndDoc has nothing to send.
    P.EndDoc();
    P.Abort();
    EXPECT_TRUE(System.Jobs.empty());

    PrintTwoSheets();
    P.EndDoc();
    EXPECT_EQ(System.Jobs.size(), 1u) << "a second EndDoc printed again";
}

TEST_F(PrinterJobsTest, ASecondBeginDocIsRefused)
{
    P.BeginDoc();
    EXPECT_THROW(P.BeginDoc(), EInvalidOperation);
    EXPECT_THROW(P.BeginRAWDoc(), EInvalidOperation);
    // The first document is still open after both refusals and is closed here.
    P.Abort();
}

TEST_F(PrinterJobsTest, OutputFileServesOneJobOnly)
{
    TTempFolder folder;
    std::string prn = folder.Path() + "/events.prn";
    P.SetFileName(prn);
    PrintTwoSheets();
    // The name is used up by the job, which is what sends the next print back to the printer.
    EXPECT_EQ(P.GetFileName(), "");
    std::string first;
    ASSERT_TRUE(ReadWholeFile(prn, first));
    EXPECT_EQ(PdfPageSizes(first).size(), 2u);
    // A print to a file does not reach the print system as well.
    EXPECT_TRUE(System.Jobs.empty());

    // The next print goes to the printer and leaves the file as it was.
    PrintTwoSheets();
    EXPECT_EQ(System.Jobs.size(), 1u);
    std::string after;
    ASSERT_TRUE(ReadWholeFile(prn, after));
    EXPECT_EQ(after, first);

    // An aborted print to a file forgets the file too and writes nothing.
    std::string other = folder.Path() + "/other.prn";
    P.SetFileName(other);
    P.BeginDoc();
    P.BeginPage();
    P.Abort();
    EXPECT_EQ(P.GetFileName(), "");
    EXPECT_FALSE(FileExists(other));
}

// The error comes before any page is drawn, and the printer does not count as printing afterwards.
TEST_F(PrinterJobsTest, AFileInAMissingFolderIsRefusedAtBeginDoc)
{
    P.SetFileName("/nonexistent-folder/x.prn");
    EXPECT_THROW(P.BeginDoc(), EPrintError);
    EXPECT_FALSE(P.GetPrinting());
}

TEST_F(PrinterJobsTest, RawDocumentsHoldTheBytesAsGiven)
{
    // The length is given because the text contains a zero byte: without it the string would end
    // there, at 12 bytes instead of 14.
    std::string bytes("\x1b@line 1\r\n\xc0\xc1\0\x0c", 14);
    P.SetTitle("Dot matrix");
    P.BeginRAWDoc();
    // Two pieces of 5 and 9 bytes must arrive joined, with nothing put between them.
    P.WriteRAWDoc(bytes.substr(0, 5));
    P.WriteRAWDoc(bytes.substr(5));
    P.EndRAWDoc();
    ASSERT_EQ(System.Jobs.size(), 1u);
    EXPECT_EQ(System.Jobs[0].Format, PrintFormatRaw);
    EXPECT_EQ(System.Jobs[0].Document, bytes);

    TTempFolder folder;
    P.SetFileName(folder.Path() + "/raw.prn");
    P.BeginRAWDoc();
    P.WriteRAWDoc(bytes);
    P.EndRAWDoc();
    std::string written;
    ASSERT_TRUE(ReadWholeFile(folder.Path() + "/raw.prn", written));
    EXPECT_EQ(written, bytes);
    // Still the job from the first half, since the second document went to the file.
    EXPECT_EQ(System.Jobs.size(), 1u);
    EXPECT_EQ(P.GetFileName(), "");
}

TEST_F(PrinterJobsTest, PropertiesDialogReadsBackOnlyTheBin)
{
    TScriptedProperties dialog;
    EXPECT_TRUE(P.PropertiesDlg());
    // With nothing chosen yet, the dialog is offered the automatic bin, number 7.
    EXPECT_EQ(dialog.ShownBin, 7);
    EXPECT_EQ(P.GetSelectedBin(), 257);
    // The chosen bin wins over the page's.
    P.BeginDoc();
    P.SetPrintParams(9, 0, 0, poPortrait, 4, 1, 1);
    P.BeginPage();
    P.EndDoc();
    EXPECT_EQ(System.Jobs.back().Options.BinKey, "tray-3");
    EXPECT_EQ(System.Jobs.back().Options.Sides, TPrintSides::Unchanged);
    // A document's end forgets it.
    EXPECT_EQ(P.GetSelectedBin(), -1);

    dialog.Confirm = false;
    EXPECT_FALSE(P.PropertiesDlg());
    EXPECT_EQ(P.GetSelectedBin(), -1);
}

// The real properties form: the printer's bins and the duplex modes, the
// current bin selected, and the chosen bin read back on OK only (a
// cancelled choice keeps the one before).
TEST_F(PrinterJobsTest, PropertiesFormListsTheBinsAndReturnsTheChosenBin)
{
    struct Case {
        bool confirm;
        int expectedBin;
    };
    for (const Case& c : { Case { true, 257 }, Case { false, 257 } }) {
        SCOPED_TRACE(c.confirm);
        QStringList shownBins;
        QString shownBin;
        int sidesCount = 0;
        // Has to be queued first, because PropertiesDlg does not return until the form is closed;
        // the queued code then runs while the form is open and presses its buttons.
        PostDeferred([&] {
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            auto* bins = form->findChild<QComboBox*>("BinCB");
            auto* duplex = form->findChild<QComboBox*>("DuplexCB");
            ASSERT_NE(bins, nullptr);
            ASSERT_NE(duplex, nullptr);
            for (int i = 0; i < bins->count(); ++i)
                shownBins << bins->itemText(i);
            shownBin = bins->currentText();
            sidesCount = duplex->count();
            if (!c.confirm) {
                // Picks "Manual feed" before cancelling, so a form that stored the choice at once
                // would be caught.
                bins->setCurrentIndex(1);
                form->findChild<QPushButton*>("CancelB")->click();
                return;
            }
            form->grab().save(QStringLiteral("printer_properties.png"));
            // Index 2 is "Tray 3", which comes back as bin 257.
            bins->setCurrentIndex(2);
            form->findChild<QPushButton*>("OkB")->click();
        });
        EXPECT_EQ(P.PropertiesDlg(), c.confirm);
        // The automatic bin shows under the engine's own name.
        EXPECT_EQ(shownBins, (QStringList { "По умолчанию", "Manual feed", "Tray 3" }));
        // First the automatic bin, then the one chosen before.
        EXPECT_EQ(shownBin, c.confirm ? "По умолчанию" : "Tray 3");
        EXPECT_EQ(sidesCount, 4);
        // Both passes expect 257: the first chooses it, and the second cancels and must keep it.
        // No document ends in between, which would have reset it to -1.
        EXPECT_EQ(P.GetSelectedBin(), c.expectedBin);
    }
    // The picture was taken in the confirming pass, and its size pins the form at 300 by 120
    // pixels.
    QImage shot(QStringLiteral("printer_properties.png"));
    EXPECT_EQ(shot.size(), QSize(300, 120));
}

} // namespace
