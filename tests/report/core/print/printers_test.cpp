/*
 * Checks the shared printer list returned by vezPrinters() and the printers in it against a fake
 * print system. A test first fills the fake with names, paper and bin details and perhaps a
 * default, then asks for the list, which shows the fake as it was when the list was built.
 * vezFreePrinters() drops that list, so a later change to the fake needs it before the next
 * vezPrinters() call. Selecting a printer loads its papers, bins, resolution and margins, which
 * the checks read back through the current printer.
 */
#include "report/core/print/printers.h"
#include "report/core/print/system_printer.h"
#include "tests/support/fake_print_system.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

namespace {

// The papers are chosen for their numbers and margins: some carry 0, one repeats 9, and A5 alone
// has four different margins, in the order left, top, right, bottom, so that a mixed-up side
// shows.
TPrinterDetails OfficeDetails()
{
    TPrinterDetails d;
    d.Papers = {
        { "iso_a4_210x297mm", "A4", 9, 210, 297, 4.2, 4.2, 4.2, 4.2 },
        { "iso_a5_148x210mm", "A5", 11, 148, 210, 3, 5, 7, 9 },
        { "om_photo_100x150mm", "Photo", 0, 100, 150, 0, 0, 0, 0 },
        { "na_letter_8.5x11in", "Letter", 1, 215.9, 279.4, 6.35, 6.35, 6.35, 6.35 },
        { "iso_a4-borderless", "A4 borderless", 9, 210, 297, 0, 0, 0, 0 },
        { "om_label_50x30mm", "Label", 0, 50, 30, 1, 1, 1, 1 },
    };
    // The "auto" bin becomes the leading default entry with number 7, and the 0 of "tray-3" asks
    // for a number of the list's own.
    d.Bins = { { "auto", "Automatic", 7 }, { "manual", "Manual feed", 4 }, { "tray-3", "Tray 3", 0 } };
    d.DefaultPaper = "iso_a4_210x297mm";
    d.ResolutionX = 1200;
    d.ResolutionY = 600;
    return d;
}

class PrintersTest : public testing::Test {
protected:
    // Runs before System is destroyed and keeps one test's list from reaching the next.
    void TearDown() override { vezFreePrinters(); }
    TFakePrintSystem System;
};

TEST_F(PrintersTest, WithNoPrinterTheVirtualPrinterIsCurrent)
{
    TvezPrinters& printers = vezPrinters();
    EXPECT_FALSE(printers.GetHasPhysicalPrinters());
    ASSERT_EQ(printers.GetCount(), 1);
    TvezCustomPrinter* p = printers.GetCurrentPrinter();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<TvezVirtualPrinter*>(p), nullptr);
    EXPECT_EQ(p->GetName(), "Виртуальный");
    EXPECT_TRUE(p->GetInitialized());
    EXPECT_EQ(p->GetDPI(), (TPoint { 600, 600 }));
    EXPECT_EQ(p->GetPapers().size(), 67u);
}

TEST_F(PrintersTest, TheSystemDefaultPrinterIsCurrent)
{
    System.Add("Office", OfficeDetails());
    System.Add("Label", OfficeDetails());
    System.Default = "Label";
    TvezPrinters& printers = vezPrinters();
    EXPECT_TRUE(printers.GetHasPhysicalPrinters());
    EXPECT_EQ(printers.GetPrinterNames(), (std::vector<std::string> { "Office", "Label" }));
    EXPECT_EQ(printers.GetPrinterIndex(), 1);
    EXPECT_EQ(printers.GetCurrentPrinter()->GetName(), "Label");
    EXPECT_TRUE(printers.GetCurrentPrinter()->GetInitialized());
    EXPECT_FALSE(printers.GetItem(0)->GetInitialized()) << "a printer reads its settings when it becomes current";
    EXPECT_EQ(printers.IndexOf("office"), 0);
    EXPECT_EQ(printers.IndexOf("Nowhere"), -1);
    // Past the end GetItem answers null, whereas SetPrinterIndex throws.
    EXPECT_EQ(printers.GetItem(2), nullptr);
}

TEST_F(PrintersTest, NoDefaultOrAnUnlistedDefaultMakesTheFirstPrinterCurrent)
{
    System.Add("Office", OfficeDetails());
    System.Add("Label", OfficeDetails());
    for (const char* standard : { "", "Removed" }) {
        System.Default = standard;
        // Without this the second pass would still see the list built for the first default.
        vezFreePrinters();
        TvezPrinters& printers = vezPrinters();
        EXPECT_EQ(printers.GetPrinterIndex(), 0) << standard;
        ASSERT_NE(printers.GetCurrentPrinter(), nullptr) << standard;
        EXPECT_EQ(printers.GetCurrentPrinter()->GetName(), "Office") << standard;
        printers.SetPrinterIndex(1);
        // -1 asks for the default choice: from index 1 it goes back to 0, because neither standard
        // name is in the list.
        printers.SetPrinterIndex(-1);
        EXPECT_EQ(printers.GetPrinterIndex(), 0) << standard;
    }
}

TEST_F(PrintersTest, AnIndexOutsideTheListIsRefused)
{
    System.Add("Office", OfficeDetails());
    TvezPrinters& printers = vezPrinters();
    // With one printer the accepted values are 0 and -1, so 1 and -2 are the nearest refused ones.
    // A refusal leaves the selection as it was.
    EXPECT_THROW(printers.SetPrinterIndex(1), EListError);
    EXPECT_THROW(printers.SetPrinterIndex(-2), EListError);
    EXPECT_EQ(printers.GetPrinterIndex(), 0);
}

TEST_F(PrintersTest, PapersAndBinsTakeWindowsNumbersOrOwnOnesFrom257)
{
    System.Add("Office", OfficeDetails());
    TvezCustomPrinter* p = vezPrinters().GetCurrentPrinter();
    std::vector<std::pair<std::string, int>> papers;
    for (const auto& e : p->GetPapers())
        papers.emplace_back(e.Name, e.Number);
    // Photo and Label come with 0 and get 257 and 259; the borderless sheet repeats A4's 9, so it
    // gets 258 and 9 stays unique. The custom size, 256, leads the list.
    EXPECT_EQ(papers, (std::vector<std::pair<std::string, int>> { { "Другой", 256 }, { "A4", 9 }, { "A5", 11 },
                          { "Photo", 257 }, { "Letter", 1 }, { "A4 borderless", 258 }, { "Label", 259 } }));
    std::vector<std::pair<std::string, int>> bins;
    for (const auto& e : p->GetBins())
        bins.emplace_back(e.Name, e.Number);
    // Bins count from 257 apart from the papers, so the same number stands for Photo and for Tray
    // 3.
    EXPECT_EQ(bins, (std::vector<std::pair<std::string, int>> { { "По умолчанию", 7 }, { "Manual feed", 4 },
                        { "Tray 3", 257 } }));
    EXPECT_EQ(p->PaperNameToNumber("Photo"), 257);
    // An unknown name falls back to the custom size 256 or to the default bin 7, while an unknown
    // number gives position -1.
    EXPECT_EQ(p->PaperNameToNumber("Poster"), 256);
    EXPECT_EQ(p->BinNameToNumber("Tray 3"), 257);
    EXPECT_EQ(p->BinNameToNumber("Drawer"), 7);
    EXPECT_EQ(p->PaperIndex(11), 2);
    EXPECT_EQ(p->PaperIndex(12), -1);
    EXPECT_EQ(p->BinIndex(4), 1);
    EXPECT_EQ(p->BinIndex(99), -1);
}

TEST_F(PrintersTest, TheDefaultSheetResolutionAndMargins)
{
    System.Add("Office", OfficeDetails());
    TvezCustomPrinter* p = vezPrinters().GetCurrentPrinter();
    EXPECT_EQ(p->GetDPI(), (TPoint { 1200, 600 }));
    EXPECT_EQ(p->GetDefPaper(), 9);
    EXPECT_EQ(p->GetDefOrientation(), poPortrait);
    EXPECT_EQ(p->GetDefPaperWidth(), 210);
    EXPECT_EQ(p->GetDefPaperHeight(), 297);
    // Margins count whole millimetres.
    EXPECT_EQ(p->GetLeftMargin(), 4);
    EXPECT_EQ(p->GetBottomMargin(), 4);
}

TEST_F(PrintersTest, ViewParamsTurnTheSheetAndItsMargins)
{
    System.Add("Office", OfficeDetails());
    TvezCustomPrinter* p = vezPrinters().GetCurrentPrinter();
    struct Case {
        int Paper;
        double Width, Height;
        TPrinterOrientation Orientation;
        double W, H, L, T, R, B;
    } cases[] = {
        { 11, 0, 0, poPortrait, 148, 210, 3, 5, 7, 9 },
        // Turned for landscape, the sheet's top edge goes to the left.
        { 11, 0, 0, poLandscape, 210, 148, 5, 7, 9, 3 },
        // A custom size keeps its own measures on A4's margins.
        { 256, 100, 120, poPortrait, 100, 120, 4, 4, 4, 4 },
        // A standard paper the printer does not offer: its size, A4's margins.
        { 8, 0, 0, poLandscape, 420, 297, 4, 4, 4, 4 },
    };
    for (const Case& c : cases) {
        // All cases run on one printer, so each call must start from the paper's own data and not
        // from the sheet the last call left. A5 is 148 by 210 with margins 3, 5, 7, 9; landscape
        // swaps the measures and moves each margin one side round, to 5, 7, 9, 3.
        p->SetViewParams(c.Paper, c.Width, c.Height, c.Orientation);
        EXPECT_EQ(p->GetPaper(), c.Paper);
        EXPECT_EQ(p->GetOrientation(), c.Orientation);
        EXPECT_EQ(p->GetPaperWidth(), c.W) << c.Paper;
        EXPECT_EQ(p->GetPaperHeight(), c.H) << c.Paper;
        EXPECT_EQ(p->GetLeftMargin(), c.L) << c.Paper;
        EXPECT_EQ(p->GetTopMargin(), c.T) << c.Paper;
        EXPECT_EQ(p->GetRightMargin(), c.R) << c.Paper;
        EXPECT_EQ(p->GetBottomMargin(), c.B) << c.Paper;
    }
}

TEST_F(PrintersTest, APrinterThatVanishedStaysUninitialisedAndRefusesToPrint)
{
    System.Add("Office", OfficeDetails());
    // A name without details imitates a printer that is listed but can no longer be read.
    System.Names.push_back("Gone");
    TvezPrinters& printers = vezPrinters();
    // Selecting such a printer does not throw; the error waits until BeginDoc.
    printers.SetPrinterIndex(1);
    TvezCustomPrinter* p = printers.GetCurrentPrinter();
    EXPECT_FALSE(p->GetInitialized());
    EXPECT_EQ(p->GetPapers().size(), 1u);
    EXPECT_EQ(p->GetBins().size(), 1u);
    try {
        p->BeginDoc();
        FAIL() << "printing started on a printer that is gone";
    } catch (const EPrintError& e) {
        EXPECT_NE(e.Message().find("\"Gone\" больше не установлен"), std::string::npos) << e.Message();
    }
    // A refused BeginDoc must not leave the printer marked as printing.
    EXPECT_FALSE(p->GetPrinting());
}

// The driver's resolution where it tells one; 600 dots per inch where it
// does not but a drawing device can be opened on the printer; and a printer
// with neither is refused when it is selected or used.
TEST_F(PrintersTest, AResolutionComesFromTheDriverOrTheDeviceOrThePrinterIsNotValid)
{
    struct TCase {
        const char* Name;
        // Device is 0 when no drawing device can be opened. Its value is not used, only its
        // presence: a device of 300 still gives 600 by 600, and with 360 from the driver only the
        // untold axis becomes 600.
        int DriverX, DriverY, Device;
        bool Valid;
        TPoint DPI;
    };
    const std::vector<TCase> cases = {
        { "the driver tells both axes", 1200, 300, 0, true, { 1200, 300 } },
        { "the driver tells nothing, the device does", 0, 0, 300, true, { 600, 600 } },
        { "the driver tells one axis, the device does", 360, 0, 720, true, { 360, 600 } },
        { "neither tells", 0, 0, 0, false, {} },
        { "the driver tells one axis, no device", 360, 0, 0, false, {} },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakePrintSystem system;
        TPrinterDetails details = OfficeDetails();
        details.ResolutionX = c.DriverX;
        details.ResolutionY = c.DriverY;
        details.DeviceResolution = c.Device;
        // A sound printer comes first, so the list is built without trouble and the case is met
        // when index 1 is selected.
        system.Add("Office", OfficeDetails());
        system.Add("Plotter", details);
        vezFreePrinters();
        TvezPrinters& printers = vezPrinters();
        TvezCustomPrinter* p = printers.GetItem(1);
        if (c.Valid) {
            printers.SetPrinterIndex(1);
            EXPECT_TRUE(p->GetInitialized());
            EXPECT_EQ(p->GetDPI(), c.DPI);
            continue;
        }
        try {
            printers.SetPrinterIndex(1);
            FAIL() << "a printer without a resolution was selected silently";
        } catch (const EPrintError& e) {
            EXPECT_EQ(e.Message(), "Printer selected is not valid");
        }
        // The selection has moved to the printer even though selecting it threw.
        EXPECT_EQ(printers.GetPrinterIndex(), 1);
        EXPECT_FALSE(p->GetInitialized());
        EXPECT_THROW(p->SetViewParams(9, 0, 0, poPortrait), EPrintError);
        try {
            p->BeginDoc();
            FAIL() << "printing started on a printer without a resolution";
        } catch (const EPrintError& e) {
            EXPECT_EQ(e.Message(), "Printer selected is not valid");
        }
        EXPECT_FALSE(p->GetPrinting());
        // Another printer can still be chosen.
        printers.SetPrinterIndex(0);
        EXPECT_TRUE(printers.GetCurrentPrinter()->GetInitialized());
    }
}

// The system's default printer without a resolution leaves the list whole:
// it is current, and choosing another works.
TEST_F(PrintersTest, ADefaultPrinterWithoutAResolutionStillListsThePrinters)
{
    TPrinterDetails details = OfficeDetails();
    details.ResolutionX = details.ResolutionY = 0;
    System.Add("Broken", details);
    System.Add("Office", OfficeDetails());
    System.Default = "Broken";
    TvezPrinters& printers = vezPrinters();
    EXPECT_EQ(printers.GetCount(), 2);
    // Building the list does not pass on the error that SetPrinterIndex throws for such a printer;
    // it shows on first use instead.
    EXPECT_EQ(printers.GetPrinterIndex(), 0);
    EXPECT_FALSE(printers.GetCurrentPrinter()->GetInitialized());
    EXPECT_THROW(printers.GetCurrentPrinter()->SetViewParams(9, 0, 0, poPortrait), EPrintError);
    printers.SetPrinterIndex(1);
    EXPECT_EQ(printers.GetCurrentPrinter()->GetDPI(), (TPoint { 1200, 600 }));
}

TEST_F(PrintersTest, TheCanvasMeasuresFontsAtThePrinterResolution)
{
    System.Add("Office", OfficeDetails());
    TvezPrinterCanvas& canvas = vezPrinters().GetCurrentPrinter()->GetCanvas();
    TFont font;
    // The height follows the vertical resolution: 10 * 600 / 72 is 83.3, kept as -83, where the
    // horizontal 1200 would give about -167.
    font.SetSize(10);
    canvas.SetFont(font);
    // 10 points at 600 dots per inch.
    EXPECT_EQ(canvas.GetFont().GetHeight(), -83);
    // Updating again must not scale the font a second time.
    canvas.UpdateFont();
    EXPECT_EQ(canvas.GetFont().GetHeight(), -83);
}

} // namespace
