// What Print tells around the pages it sends: the report's events and
// progress notifications, the preview held still, and the dot-matrix
// filter a dot-matrix report is printed through.
#include "report/output/print/vez_print.h"

#include "report/core/model/vez_plugins.h"
#include "tests/report/output/print/print_support.h"

namespace {

// What the preview is asked to do while printing.
class TPreviewDouble final : public TvezCustomPreview {
public:
    explicit TPreviewDouble(TComponent* AOwner)
        : TvezCustomPreview(AOwner)
    {
    }
    void Init() override { }
    void Paint() override { }
    // Lock and Unlock write to one list, so the test sees their order and that each comes once.
    void Lock() override { Calls.push_back("Lock"); }
    void Unlock() override { Calls.push_back("Unlock"); }
    void InternalOnProgressStart(TvezReportLink*, TvezProgressType, int) override { }
    void InternalOnProgress(TvezReportLink*, TvezProgressType, int) override { }
    void InternalOnProgressStop(TvezReportLink*, TvezProgressType, int) override { }

    std::vector<std::string> Calls;
};

// A dot-matrix filter that says what it was asked.
class TDotMatrixDouble final : public TvezCustomExportFilter {
public:
    // Registers itself as the global dot-matrix filter for as long as it lives, so a test only has
    // to declare one.
    TDotMatrixDouble()
        : FPrevious(vezDotMatrixExport)
    {
        vezDotMatrixExport = this;
    }
    // Puts the former filter back even when an assertion leaves the test early; otherwise the
    // global would point at a dead object.
    ~TDotMatrixDouble() override { vezDotMatrixExport = FPrevious; }
    int ShowModal() override
    {
        DialogShown = true;
        // Answers as a user who accepts the dialog, so the run goes on to Start.
        return mrOk;
    }
    bool Start() override
    {
        ++Started;
        // Set Starts to false to play a filter that cannot start.
        return Starts;
    }
    void ExportObject(TvezComponent*) override { }
    void Finish() override { }
    void StartPage(TvezReportPage*, int) override { }
    void FinishPage(TvezReportPage*, int) override { }

    bool DialogShown { false };
    int Started { 0 };
    bool Starts { true };

private:
    // Not owned, only kept to be put back.
    TvezCustomExportFilter* FPrevious;
};

class PrintTest : public TPrintFixture {
protected:
    // Log comes from the base fixture, which is built first, so it can be handed over here.
    TRecordedPrintPages Pages { Log, { { 9, 210, 297 }, { 9, 210, 297 }, { 9, 210, 297 } } };
};

TEST_F(PrintTest, TellsTheRunThroughTheReportsEventsAndHoldsThePreview)
{
    // All handlers write to one list, which checks the order between different events, not just
    // within each kind.
    std::vector<std::string> told;
    Report->OnPrintReport = [&](TObject*) { told.push_back("PrintReport"); };
    Report->OnAfterPrintReport = [&](TObject*) { told.push_back("AfterPrintReport"); };
    Report->OnPrintPage = [&](TvezReportPage* page, int copyNo) {
        // Leaves only this handler on failure, not the test; the missing entry then shows up in
        // the comparison below.
        ASSERT_NE(page, nullptr);
        told.push_back("PrintPage copy " + std::to_string(copyNo));
    };
    auto progress = [&](const char* what) {
        // Takes what by value, since that parameter is gone once progress returns, and told by
        // reference, since it lives as long as the test.
        return [&told, what](TvezReport*, TvezProgressType type, int n) {
            EXPECT_EQ(type, TvezProgressType::ptPrinting);
            told.push_back(std::string(what) + " " + std::to_string(n));
        };
    };
    Report->OnProgressStart = progress("Start");
    Report->OnProgress = progress("Page");
    Report->OnProgressStop = progress("Stop");
    TPreviewDouble preview(nullptr);
    Report->SetPreview(&preview);
    Options().SetCopies(2);

    EXPECT_TRUE(vezPrintPreparedPages(*Report, Pages));
    // Two copies of three pages: page numbers start again at 1 for the second copy, while Start
    // and Stop come once around the whole run.
    const std::vector<std::string> expected { "PrintReport", "Start 0", "PrintPage copy 1", "Page 1",
        "PrintPage copy 1", "Page 2", "PrintPage copy 1", "Page 3", "PrintPage copy 2", "Page 1", "PrintPage copy 2",
        "Page 2", "PrintPage copy 2", "Page 3", "Stop 0", "AfterPrintReport" };
    EXPECT_EQ(told, expected);
    EXPECT_EQ(preview.Calls, (std::vector<std::string> { "Lock", "Unlock" }));

    // A failed run unlocks the preview and ends with its event too.
    told.clear();
    preview.Calls.clear();
    // Makes the recording printer refuse, so the run fails after the preview was locked.
    Recorder->Refusal = "offline";
    EXPECT_FALSE(vezPrintPreparedPages(*Report, Pages));
    EXPECT_EQ(preview.Calls, (std::vector<std::string> { "Lock", "Unlock" }));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "AfterPrintReport");
    // The preview is a local and dies before the fixture's report, so it is detached first.
    Report->SetPreview(nullptr);
}

// Uses pages prepared by the report itself, so the log has no DrawPage lines and the texts are
// caught on the canvas instead.
TEST_F(PrintTest, TheReportsPreparedPagesAreDrawnOnThePrintersCanvas)
{
    auto* page = new TvezReportPage(Report.get());
    page->SetName("Page1");
    auto* band = new TvezMasterData(page);
    band->SetName("MasterData1");
    band->SetHeight(40);
    auto* memo = new TvezMemoView(band);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 300, 30);
    TPagesRun run(*Report);
    run.Start();
    for (int p = 1; p <= 3; ++p) {
        run.NewPage(page);
        // Set before each Show, while the number of pages is still unknown; the drawn text has the
        // total filled in as 3.
        SetMemo(memo, "Page " + std::to_string(p) + " of [TotalPages#]");
        run.Show(band, 0);
    }
    run.End();
    // An open range runs to the last page, here pages 2 and 3. The total in the text still counts
    // the whole report, not the selection.
    Options().SetPageNumbers("2-");
    std::vector<std::string> drawn;
    Recorder->GetCanvas().GetCanvas().OnTextRun = [&](std::u16string_view text, const TRect&) {
        drawn.push_back(Utf8Encode(std::u16string(text)));
    };
    EXPECT_TRUE(Report->Print());
    EXPECT_EQ(drawn, (std::vector<std::string> { "Page 2 of 3", "Page 3 of 3" }));
    const TPrintLog expected { "SetPrintParams 9 210x297 portrait bin 7 duplex 1 copies 1", "BeginDoc", "BeginPage",
        "EndPage", "BeginPage", "EndPage", "EndDoc" };
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(Recorder->Delivered, 1);
    // A cast to a reference throws when the type is wrong, so the checks below never work on a
    // null pointer.
    auto& pages = dynamic_cast<TvezPreviewPages&>(*Report->GetPreviewPages());
    EXPECT_EQ(pages.GetCopyNo(), 0);
    EXPECT_EQ(pages.GetPagesInCache(), 0) << "printing keeps no page built";
}

TEST_F(PrintTest, ADotMatrixReportGoesToTheDotMatrixFilter)
{
    TDotMatrixDouble filter;
    Report->SetDotMatrixReport(true);
    // Differs from the printer chosen by default, so the check on the current printer shows that
    // the run switched it.
    Options().SetPrinter("Second");
    Options().SetShowDialog(true);
    // The filter exports the report's own pages, none here.
    EXPECT_TRUE(vezPrintPreparedPages(*Report, Pages));
    EXPECT_TRUE(filter.GetShowDialog()) << "the print options' ShowDialog is the filter's";
    EXPECT_TRUE(filter.DialogShown);
    EXPECT_GE(filter.Started, 1);
    EXPECT_EQ(vezPrinters().GetCurrentPrinter(), Second) << "the report's printer is chosen";
    EXPECT_TRUE(Log.empty()) << "nothing goes through the page printer";

    // The filter's answer is Print's.
    filter.Starts = false;
    // The same filter is used again, so this also shows that ShowDialog is handed over anew on
    // each run and not left at true.
    Options().SetShowDialog(false);
    EXPECT_FALSE(vezPrintPreparedPages(*Report, Pages));
    EXPECT_FALSE(filter.GetShowDialog());

    // Without a registered filter a dot-matrix report prints its pages.
    vezDotMatrixExport = nullptr;
    // The dot-matrix flag is still set here; only the missing filter sends the pages to the page
    // printer.
    EXPECT_TRUE(vezPrintPreparedPages(*Report, Pages));
    EXPECT_FALSE(Log.empty());
    vezDotMatrixExport = &filter;
}

} // namespace
