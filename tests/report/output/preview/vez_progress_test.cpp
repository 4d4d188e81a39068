// The progress window alone, and as the report shows it while it builds,
// prints and exports: its message follows the pages, the window the user
// worked in waits for it, and Cancel stops the run.
#include "report/output/preview/vez_progress.h"

#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/text/engine_resources.h"
#include "report/output/pages/vez_preview_pages.h"
#include "report/output/preview/vez_preview.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"
#include "tests/report/output/print/print_support.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Finds the first progress window among the screen's forms, hidden or not, and gives null when
// there is none. Callers that care whether it can be seen ask GetVisible themselves.
TvezProgress* ShownProgress()
{
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (auto* progress = dynamic_cast<TvezProgress*>(Screen->GetForm(i)))
            return progress;
    return nullptr;
}

// Clicks the button's own widget, so that the test takes the same way through the mouse events as
// a user.
void ClickCancel(TvezProgress& progress) { QTest::mouseClick(WidgetOf(*progress.CancelB), Qt::LeftButton); }

// A window the user works in, shown and active.
class TActiveWindow final {
public:
    TActiveWindow()
    {
        Form.SetName("UserWindow");
        Form.SetBounds(0, 0, 300, 200);
        Form.Show();
        BringWindowToFront(Form, false);
        // Activation reaches a window through the event queue. Without this the progress window
        // could be made before the form is active and would not take it as the one to hold back.
        QApplication::processEvents();
    }
    TForm Form { nullptr };
};

TEST(ProgressWindow, ShowsItsMessageAndBarAndCancelRaisesTheFlag)
{
    TStartedEngine engine;
    TActiveWindow user;
    ASSERT_EQ(ActiveForm(), &user.Form) << "the offscreen window system activates a shown window";
    {
        TvezProgress progress(nullptr);
        // The user's window is held back as soon as the progress object exists, before Execute
        // shows it.
        EXPECT_FALSE(user.Form.GetEnabled());
        EXPECT_EQ(progress.GetActiveForm(), &user.Form);
        EXPECT_EQ(progress.CancelB->GetCaption(), "Отмена");
        EXPECT_EQ(progress.Bar->GetMax(), TvezProgress::DefaultMax);

        progress.Execute(3, "Подождите, пожалуйста", true, true);
        EXPECT_TRUE(progress.GetVisible());
        EXPECT_TRUE(progress.Bar->GetVisible());
        EXPECT_EQ(progress.LMessage->GetTop(), TvezProgress::MessageTopWithBar);
        EXPECT_EQ(progress.LMessage->GetCaption(), "Подождите, пожалуйста");
        // Five steps against a maximum of 3: the position stops at 3 and does not start over.
        for (int i = 0; i < 5; ++i)
            progress.Tick();
        EXPECT_EQ(progress.GetPosition(), 3) << "the bar's end holds";
        EXPECT_EQ(progress.Bar->GetPosition(), 3);
        GrabToPng(progress, testing::TempDir() + "progress_bar.png");
        progress.Reset();
        EXPECT_EQ(progress.GetPosition(), 0);

        // The same object is used again without a bar, and the message moves to the height meant
        // for it standing alone.
        progress.Execute(0, "Готовится страница 1", false, false);
        EXPECT_FALSE(progress.Bar->GetVisible());
        EXPECT_FALSE(progress.CancelB->GetVisible());
        EXPECT_EQ(progress.LMessage->GetTop(), TvezProgress::MessageTopAlone);

        progress.Execute(0, "Экспорт страницы 2", false, true);
        GrabToPng(progress, testing::TempDir() + "progress_cancel.png");
        EXPECT_FALSE(progress.GetTerminated());
        // Cancel does three things at once: it raises the flag, hides the window and gives the
        // user's window its input back, all while the progress object still lives.
        ClickCancel(progress);
        EXPECT_TRUE(progress.GetTerminated());
        EXPECT_FALSE(progress.GetVisible());
        EXPECT_TRUE(user.Form.GetEnabled()) << "given back when the window closes";

        progress.Execute(0, "again", false, true);
        EXPECT_FALSE(progress.GetTerminated()) << "each run starts afresh";
    }
    EXPECT_TRUE(user.Form.GetEnabled());
}

TEST(ProgressWindow, TheUserWindowGetsItsInputBackWhenTheProgressIsFreed)
{
    TStartedEngine engine;
    TActiveWindow user;
    auto progress = std::make_unique<TvezProgress>(nullptr);
    progress->Execute(0, "", false, true);
    EXPECT_FALSE(user.Form.GetEnabled());
    // Freed while still shown and without a Cancel, so the destructor has to give the input back.
    progress.reset();
    EXPECT_TRUE(user.Form.GetEnabled());
}

TEST(ProgressWindow, AWindowGoneBeforeTheProgressIsForgotten)
{
    TStartedEngine engine;
    auto user = std::make_unique<TActiveWindow>();
    TvezProgress progress(nullptr);
    ASSERT_EQ(progress.GetActiveForm(), &user->Form);
    // The progress window outlives the user's window here, so it must drop its pointer; giving
    // input back at its own end would otherwise reach a freed form.
    user.reset();
    EXPECT_EQ(progress.GetActiveForm(), nullptr);
}

TEST(ProgressWindow, DraggingAnywhereMovesTheWindow)
{
    TStartedEngine engine;
    TvezProgress progress(nullptr);
    progress.Execute(0, "Готовится страница 1", false, true);
    // A known starting place makes the result plain: 100 + 30 is 130 across and 100 + 20 is 120
    // down.
    progress.SetBounds(100, 100, progress.GetWidth(), progress.GetHeight());
    QApplication::processEvents();
    // The label covers part of the window and gets the mouse events itself, so a drag begun on it
    // must still move the whole window.
    QWidget* label = WidgetOf(*progress.LMessage);
    const QPoint start(20, 5);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand so that it names the left button as held. The screen position is taken from
    // the label before the window moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)), label->mapToGlobal(QPointF(start + QPoint(30, 20))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 20));
    EXPECT_EQ(progress.GetLeft(), 130);
    EXPECT_EQ(progress.GetTop(), 120);
}

// A report of ten pages built by the band engine, three rows a page, shown
// to the recording printers and a filter that notes the pages it is given.
class ReportProgress : public TPrintFixture {
protected:
    static constexpr int Rows = 30;

    ReportProgress()
    {
        vsRegisterSysFunctions();
        Report->GetEngineOptionsObject().SetReloadAfterPrepare(false);
        auto* page = new TvezReportPage(Report.get());
        page->SetName("Page1");
        page->SetPaperWidth(100);
        page->SetPaperHeight(30);
        // The four margin setters are called through member pointers; with no margins the whole
        // height of the paper is left for rows.
        for (auto margin : { &TvezReportPage::SetLeftMargin, &TvezReportPage::SetRightMargin,
                 &TvezReportPage::SetTopMargin, &TvezReportPage::SetBottomMargin })
            (page->*margin)(0);
        Source.SetName("Rows");
        Source.SetUserName("Rows");
        // The data set ends after a fixed count of rows, so 30 rows come out with no data behind
        // them, three to a page.
        Source.SetRangeEnd(reCount);
        Source.SetRangeEndCount(Rows);
        Report->GetDataSets().Add(&Source);
        auto* master = new TvezMasterData(page);
        master->SetName("Master");
        master->SetBounds(0, 0, 300, 30);
        master->SetDataSet(&Source);
        auto* memo = new TvezMemoView(master);
        memo->SetName("Line");
        memo->SetBounds(0, 0, 200, 20);
        SetMemo(memo, "Row [Line]");
    }
    // A destructor's body runs before the class's own members go, so the report is freed while
    // Source, which its data sets refer to, still exists.
    ~ReportProgress() override { Report.reset(); }

    // Runs the work; the report's progress of kind is watched: at its
    // second step the window is looked at and its Cancel pressed.
    void RunAndCancel(TvezProgressType kind, const std::function<void()>& work)
    {
        // Steps of another kind are passed over, and so are steps at which no progress window
        // exists, so a run without a window leaves Shown false.
        Report->OnProgress = [this, kind](TvezReport*, TvezProgressType type, int n) {
            if (type != kind)
                return;
            TvezProgress* progress = ShownProgress();
            if (!progress)
                return;
            // Once true, both flags stay true: later steps find the window hidden by Cancel and
            // the user's window enabled again.
            Shown = Shown || progress->GetVisible();
            UserWaited = UserWaited || !User.Form.GetEnabled();
            if (n == 2) {
                // The message is copied before Cancel closes the window. At step 2 it still names
                // page 1, which is what the tests expect.
                Message = progress->GetMessage();
                GrabToPng(*progress, testing::TempDir() + "progress_report_" + std::to_string(int(kind)) + ".png");
                ClickCancel(*progress);
            }
        };
        work();
        // Taken off so that later runs of the same report are neither watched nor cancelled.
        Report->OnProgress = nullptr;
    }
    TvezUserDataSet Source { nullptr };
    TActiveWindow User;
    bool Shown { false };
    bool UserWaited { false };
    std::string Message;
};

TEST_F(ReportProgress, CancelStopsTheBuild)
{
    Report->SetOldStyleProgress(true);
    ASSERT_TRUE(Report->PrepareReport());
    // The count of an uncancelled build is what the stopped one is measured against; it has to be
    // above 3 so that a stop at the second step can fall short of it.
    const int whole = Report->GetPreviewPages()->GetCount();
    ASSERT_GT(whole, 3);
    EXPECT_EQ(ShownProgress(), nullptr);

    RunAndCancel(TvezProgressType::ptRunning, [&] { Report->PrepareReport(); });
    EXPECT_TRUE(Shown);
    EXPECT_TRUE(UserWaited);
    EXPECT_EQ(Message, "Готовится страница 1");
    EXPECT_TRUE(Report->GetTerminated());
    EXPECT_LT(Report->GetPreviewPages()->GetCount(), whole);
    EXPECT_EQ(ShownProgress(), nullptr) << "the window lives for one run";
    EXPECT_TRUE(User.Form.GetEnabled());
}

TEST_F(ReportProgress, CancelStopsAScriptThatLoopsForEverAndTheBuild)
{
    Report->SetOldStyleProgress(true);
    ASSERT_TRUE(Report->PrepareReport());
    const int whole = Report->GetPreviewPages()->GetCount();
    // The pages show in a preview of the report.
    TForm host(nullptr);
    host.SetBounds(0, 0, 600, 400);
    auto* preview = new TvezPreview(&host);
    preview->SetParent(&host);
    preview->SetAlign(alClient);
    host.Show();
    Report->SetPreview(preview);

    // Each text's OnBeforePrint loops while Looping says so; its first call
    // has the progress window's Cancel pressed as soon as messages are let
    // in, which only the loop itself can do then.
    bool looping = true;
    int calls = 0;
    Report->AddFunction("function Looping: Boolean");
    Report->OnUserFunction = [&](const std::string&, TVariant&) {
        // Only the first call plans the click. The timer cannot fire inside this handler; it waits
        // until the running script lets events through.
        if (calls++ == 0)
            QTimer::singleShot(0, [] {
                if (TvezProgress* progress = ShownProgress())
                    ClickCancel(*progress);
            });
        return TVariant(looping);
    };
    Report->GetScriptText().SetText("procedure LineBeforePrint(Sender: Variant);\r\n"
                                    "begin\r\n  while Looping do ;\r\nend;\r\n\r\nbegin\r\nend.");
    // The handler is tied by its name in the script, so this text has to match the procedure
    // declared above.
    static_cast<TvezReportComponent*>(Report->FindObject("Line"))->OnBeforePrint = "LineBeforePrint";

    EXPECT_FALSE(Report->PrepareReport()) << "a stopped build has not succeeded";
    EXPECT_TRUE(Report->GetTerminated());
    EXPECT_GT(calls, 1) << "the loop ran until Cancel";
    // A stop left pending would end the next script as soon as it began.
    EXPECT_FALSE(vsStopPending()) << "the stop ends with the build";
    // One error line, shown once.
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Были обнаружены следующие ошибки:\r\nВыполнение скрипта прервано");
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(User.Form.GetEnabled());
    const int stopped = Report->GetPreviewPages()->GetCount();
    EXPECT_GE(stopped, 1);
    // At least one page but fewer than a whole build: what was finished before the stop is kept.
    EXPECT_LT(stopped, whole);
    // The preview shows what was built and can be moved through.
    EXPECT_FALSE(preview->GetLocked());
    preview->SetPageNo(stopped);
    EXPECT_EQ(preview->GetPageNo(), stopped);

    // The next build runs whole, and the preview shows it.
    looping = false;
    Dialogs.Boxes.clear();
    EXPECT_TRUE(Report->PrepareReport());
    EXPECT_FALSE(Report->GetTerminated());
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(Report->GetPreviewPages()->GetCount(), whole);
    preview->SetPageNo(whole);
    EXPECT_EQ(preview->GetPageNo(), whole);
    // The host form and its preview end with this test, while the report lives on in the fixture,
    // so the report lets go of the preview first.
    Report->SetPreview(nullptr);
}

TEST_F(ReportProgress, WithoutOldStyleProgressTheBuildShowsNoWindow)
{
    bool any = false;
    // Looks at every progress step, because a window that came and went during the build would be
    // missed afterwards.
    Report->OnProgress = [&](TvezReport*, TvezProgressType, int) { any = any || ShownProgress(); };
    ASSERT_TRUE(Report->PrepareReport());
    EXPECT_FALSE(any);
}

TEST_F(ReportProgress, CancelStopsPrinting)
{
    ASSERT_TRUE(Report->PrepareReport());
    RunAndCancel(TvezProgressType::ptPrinting, [&] { Report->Print(); });
    EXPECT_TRUE(Shown);
    EXPECT_TRUE(UserWaited);
    EXPECT_EQ(Message, "Печатается страница 1");
    EXPECT_TRUE(Report->GetTerminated());
    // The cancelled print job is thrown away and not closed as a finished one, so the printer log
    // has an Abort and no EndDoc.
    EXPECT_NE(std::find(Log.begin(), Log.end(), "Abort"), Log.end());
    EXPECT_EQ(std::find(Log.begin(), Log.end(), "EndDoc"), Log.end());
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(User.Form.GetEnabled());
}

// Notes the pages an export hands it.
class TPageNotingFilter final : public TvezCustomExportFilter {
public:
    // Without its dialog the filter goes straight to exporting and waits for no answer.
    TPageNotingFilter() { SetShowDialog(false); }
    int ShowModal() override { return mrOk; }
    bool Start() override { return true; }
    // Takes down page indexes, which count from 0, in the order in which the export begins them.
    void StartPage(TvezReportPage*, int index) override { Pages.push_back(index); }
    void FinishPage(TvezReportPage*, int) override { }
    void ExportObject(TvezComponent*) override { }
    void Finish() override { }

    std::vector<int> Pages;
};

TEST_F(ReportProgress, CancelStopsTheExportAfterThePageUnderWay)
{
    ASSERT_TRUE(Report->PrepareReport());
    TPageNotingFilter filter;
    RunAndCancel(TvezProgressType::ptExporting, [&] { Report->Export(&filter); });
    EXPECT_TRUE(Shown);
    EXPECT_TRUE(UserWaited);
    EXPECT_EQ(Message, "Экспорт страницы 1");
    EXPECT_TRUE(Report->GetTerminated());
    // Cancel comes at step 2, so the pages with indexes 0 and 1 are handed over and index 2 is
    // never begun.
    EXPECT_EQ(filter.Pages, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(User.Form.GetEnabled());
}

} // namespace
