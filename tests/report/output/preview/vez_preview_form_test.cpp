/*
 * Drives the report's preview window with key, mouse and wheel events and checks what the window,
 * the preview and its page area then show. Opening the window does not build the report: the build
 * starts from a timer, which here is a fake one, so it runs inside Timers.Advance. Tests that need
 * to act during a build, a print or an export do so from the report's OnProgress or from a
 * recording filter's callback. Export filters are found through a shared list and the dot-matrix
 * one through a global pointer, so filters have to exist before the window opens and the pointer
 * is cleared before its filter dies.
 */
#include "report/output/preview/vez_preview_form.h"

#include "platform/gdi/bitmap.h"
#include "platform/gui/bars.h"
#include "platform/gui/desktop.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/menus.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/tree_view.h"
#include "platform/gui/widget_access.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/registry/design_registries.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "report/output/preview/vez_combo_box.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_workspace.h"
#include "report/output/preview/vez_progress.h"
#include "report/script/system/sys_functions.h"
#include "tests/report/output/preview/rows_report.h"
#include "tests/report/output/print/print_support.h"
#include "platform/core/services.h"
#include "tests/support/fake_help.h"
#include "tests/support/fake_services.h"
#include "tests/support/fake_timer_service.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Stands in for the engine's dot-matrix text export, which the preview
// hands to the dot-matrix filter on a dot-matrix report.
class TvezTextExport final : public TvezCustomExportFilter {
public:
    explicit TvezTextExport(TComponent* AOwner)
        : TvezCustomExportFilter(AOwner)
    {
    }
    std::string GetDescription() const override { return "Text"; }
    // Writes nothing: in the test that uses this class the pages go to the dot-matrix filter,
    // which is the one that counts them.
    void ExportObject(TvezComponent*) override { }
};

namespace {

// An export filter that counts the pages it gets and lets a test act while
// it runs.
class TRecordingFilter final : public TvezCustomExportFilter {
public:
    // The description is passed in because the export menu's caption is made from it: "Records"
    // appears there as "Records...".
    TRecordingFilter(TComponent* AOwner, std::string description)
        : TvezCustomExportFilter(AOwner)
        , FDescription(std::move(description))
    {
        // With no settings dialog a click on the menu item exports at once, with no form for the
        // test to answer.
        SetShowDialog(false);
    }
    std::string GetDescription() const override { return FDescription; }
    void ExportObject(TvezComponent*) override { }
    void StartPage(TvezReportPage*, int) override
    {
        // Counted before the callback runs, so a callback that looks for Pages == 2 acts while the
        // second page is being exported.
        ++Pages;
        if (WhileRunning)
            WhileRunning();
    }
    int Pages { 0 };
    std::function<void()> WhileRunning;

private:
    // Const GetDescription returns a copy of this, so the menu text stays the same for the
    // filter's whole life.
    std::string FDescription;
};

// A report of rows shown in the preview window the report opens, not
// modally, its build started by the report's timer.
class TPreviewFormTest : public TPrintFixture {
protected:
    void SetUp() override
    {
        // The script functions and the export texts are registered before the report is made
        // again, so that they are there when it is built.
        vsRegisterSysFunctions();
        vezExportInitialize();
        // Made again now that the timers are the test's.
        Report = std::make_unique<TvezReport>(nullptr);
        // The print button then prints straight away, with no print dialog to answer.
        Report->GetPrintOptions().SetShowDialog(false);
        // Messages come as boxes, which the tests count and read in Dialogs.Boxes.
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simMessageBoxes);
        // Not modal, so ShowReport returns with the window open and the test can go on to use it.
        // The modal case sets this back for itself.
        Report->GetPreviewOptions().SetModal(false);
        Report->GetPreviewOptions().SetMaximized(false);
    }
    void TearDown() override
    {
        // The window goes first, as it shows the report's pages, then the rows, which were made on
        // the report, and the report last.
        if (TvezPreviewForm* form = Form())
            delete form;
        Rows.reset();
        Report.reset();
    }
    // Opens the window and builds the report in it.
    void Show(int rows = 40)
    {
        // Rows are made once: a test that prepared its own, or calls this a second time, keeps
        // them, and the argument is then ignored.
        if (!Rows)
            Rows = std::make_unique<TRowsReport>(*Report, rows);
        Report->ShowReport();
        ASSERT_NE(Form(), nullptr);
        // A fixed size, as the layout of pages and scroll bars depends on it.
        Form()->SetBounds(0, 0, 900, 700);
        WidgetOf(Form())->activateWindow();
        // The report's timer fires within these 50 and the whole build runs before Advance
        // returns. Before this call the preview has no finished report.
        Timers.Advance(50);
        ASSERT_GT(Preview().GetPageCount(), 1) << Report->GetErrors().GetText();
    }
    // Asks the report anew each time: after the window closes the report gives null, and a new
    // ShowReport brings another window.
    TvezPreviewForm* Form() { return dynamic_cast<TvezPreviewForm*>(Report->GetPreviewForm()); }
    // Needs an open window, as it goes through Form() with no check for null.
    TvezPreview& Preview() { return Form()->GetPreviewControl(); }
    TvezPreviewWorkspace& Workspace() { return Preview().GetWorkspace(); }
    void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(to, key, modifiers);
    }
    void Click(TControl* control) { QTest::mouseClick(WidgetOf(control), Qt::LeftButton); }
    void Wheel(int notches, Qt::KeyboardModifiers modifiers)
    {
        QWidget* w = WidgetOf(&Workspace());
        // Qt counts 120 units of angle for one notch of a usual wheel; positive turns away from
        // the user.
        QWheelEvent event(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * notches),
            Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }
    void TypeInto(TWinControl* control, const std::string& text)
    {
        control->SetFocus();
        // The widget that takes the keys may be an inner edit, as in a combo box, so the keys go
        // to whatever has the focus once the control was given it.
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        // Selects and deletes the old text, types the new and confirms with Return. With an empty
        // text the box is confirmed empty, which the zoom test uses.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, QString::fromStdString(text));
        QTest::keyClick(w, Qt::Key_Return);
    }

    // Declared in this fixture, so it is in place only after the base fixture has made its report;
    // that is why SetUp makes the report again.
    TFakeTimerService Timers;
    std::unique_ptr<TRowsReport> Rows;
};

TEST_F(TPreviewFormTest, ButtonsFollowThePreviewOptions)
{
    struct TCase {
        const char* Name;
        TvezPreviewButtons Buttons;
        std::vector<std::string> Shown;
    };
    // Listed in the tool bar's own order from the first control on, so the test checks the order
    // of the controls as well as which are shown.
    const std::vector<std::string> all { "PrintB", "OpenB", "SaveB", "FindB", "Sep1", "ZoomPlusB", "Sep3", "ZoomMinusB",
        "FullScreenBtn", "Sep5", "OutlineB", "ThumbB", "PageSettingsB", "Sep2", "FirstB", "PriorB", "Sep4", "NextB", "LastB",
        "vezTBPanel1" };
    // Groups go together with their separators: without pbZoom the two zoom buttons,
    // FullScreenBtn, Sep1 and Sep3 all disappear. pbNoFullScreen takes away the full-screen button
    // alone, and pbNoClose the vezTBPanel1 panel.
    const TCase cases[] = {
        { "default", vezDefaultPreviewButtons, all },
        { "no zoom", vezDefaultPreviewButtons & ~pbZoom,
            { "PrintB", "OpenB", "SaveB", "FindB", "Sep5", "OutlineB", "ThumbB", "PageSettingsB", "Sep2", "FirstB", "PriorB",
                "Sep4", "NextB", "LastB", "vezTBPanel1" } },
        { "no full screen, no close", vezDefaultPreviewButtons | pbNoFullScreen | pbNoClose,
            { "PrintB", "OpenB", "SaveB", "FindB", "Sep1", "ZoomPlusB", "Sep3", "ZoomMinusB", "Sep5", "OutlineB", "ThumbB",
                "PageSettingsB", "Sep2", "FirstB", "PriorB", "Sep4", "NextB", "LastB" } },
        { "print and navigator", pbPrint | pbNavigator, { "PrintB", "Sep5", "FirstB", "PriorB", "Sep4", "NextB", "LastB", "vezTBPanel1" } },
    };
    for (const TCase& c : cases) {
        // Set before Show, as the window arranges its buttons when it opens.
        Report->GetPreviewOptions().SetButtons(c.Buttons);
        Show();
        std::vector<std::string> shown;
        for (int i = 0; i < Form()->ToolBar->GetControlCount(); ++i)
            if (TControl* control = Form()->ToolBar->GetControl(i); control->GetVisible())
                shown.push_back(control->GetName());
        EXPECT_EQ(shown, c.Shown) << c.Name;
        // No designer: never shown, whatever the options say.
        EXPECT_FALSE(Form()->DesignerB->GetVisible()) << c.Name;
        // No filter registered: nothing to export to.
        EXPECT_FALSE(Form()->ExportB->GetVisible()) << c.Name;
        // An open window would be kept for the next case; deleting it makes the next Show open a
        // new one with the next options.
        delete Form();
    }
}

TEST_F(TPreviewFormTest, ExportMenuListsTheFiltersAlive)
{
    struct TCase {
        const char* Name;
        bool Pdf;
        bool DotMatrix;
        TvezPreviewButtons Buttons;
        int Items;
        bool ExportShown;
        bool PdfShown;
    };
    // The dot-matrix filter is not offered for an ordinary report, so with that filter alone the
    // menu is empty and the export button hidden. The PDF button needs the filter and
    // pbExportQuick both, as the second case shows, where only the option is off.
    const TCase cases[] = {
        { "only PDF, quick export", true, false, vezDefaultPreviewButtons | pbExportQuick, 1, true, true },
        { "only PDF", true, false, vezDefaultPreviewButtons & ~pbExportQuick, 1, true, false },
        { "only the dot-matrix filter", false, true, vezDefaultPreviewButtons | pbExportQuick, 0, false, false },
        { "none", false, false, vezDefaultPreviewButtons, 0, false, false },
    };
    for (const TCase& c : cases) {
        // Owns the filters of this case and frees them at the end of the pass, which takes them
        // out of the list the next window reads.
        TComponent owner(nullptr);
        if (c.Pdf)
            new TvezPDFExport(&owner);
        if (c.DotMatrix)
            vezDotMatrixExport = new TRecordingFilter(&owner, "Dot matrix");
        Report->GetPreviewOptions().SetButtons(c.Buttons);
        Show();
        EXPECT_EQ(Form()->ExportPopup->GetItems()->GetCount(), c.Items) << c.Name;
        EXPECT_EQ(Form()->ExportB->GetVisible(), c.ExportShown) << c.Name;
        EXPECT_EQ(Form()->PdfB->GetVisible(), c.PdfShown) << c.Name;
        // The window keeps the PDF filter it found even when its button is hidden.
        EXPECT_EQ(Form()->GetPdfFilter() != nullptr, c.Pdf) << c.Name;
        if (c.Items == 1) {
            EXPECT_EQ(Form()->ExportPopup->GetItems()->GetItem(0)->GetCaption(), "Документ PDF...") << c.Name;
        }
        delete Form();
        // The filter behind this global dies with the owner a moment later, so the pointer is
        // cleared while that is still ahead.
        vezDotMatrixExport = nullptr;
    }
}

TEST_F(TPreviewFormTest, ZoomFollowsTheButtonsTheBoxAndCtrlWheel)
{
    Show();
    TvezComboBox* box = Form()->ZoomCB;
    struct TCase {
        const char* Typed;
        Extended Zoom;
        const char* Shown;
    };
    // The order counts: the empty text and "abc" are refused and keep the 1.5 set by the case
    // before them. Out of range values go to the nearer end, so 10 % becomes 0.25 and 1000000
    // becomes 20, shown as 2000%. The per cent sign and the space may be left out.
    const TCase cases[] = {
        { "150 %", 1.5, "150%" },
        { "", 1.5, "150%" },
        { "abc", 1.5, "150%" },
        { "10 %", 0.25, "25%" },
        { "1000000", TvezPreview::MaxZoom, "2000%" },
        { "75", 0.75, "75%" },
    };
    for (const TCase& c : cases) {
        TypeInto(box, c.Typed);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(Preview().GetZoom(), c.Zoom) << c.Typed;
        EXPECT_EQ(box->GetText(), c.Shown) << c.Typed;
    }
    // The last case left the zoom at 0.75, and the button adds 0.25.
    Click(Form()->ZoomPlusB);
    EXPECT_DOUBLE_EQ(Preview().GetZoom(), 1.0);
    EXPECT_EQ(box->GetText(), "100%");
    // From 1.0 three clicks reach 0.25; the two after them must stay there.
    for (int i = 0; i < 5; ++i)
        Click(Form()->ZoomMinusB);
    EXPECT_DOUBLE_EQ(Preview().GetZoom(), TvezPreview::MinZoom);
    // The wheel goes in finer steps than the buttons: one notch takes 25% to 35%.
    Wheel(1, Qt::ControlModifier);
    EXPECT_EQ(box->GetText(), "35%");
    // At 0.25 a click, 100 clicks from 0.35 would go past 25, so the upper limit of 20 is reached
    // and held.
    for (int i = 0; i < 100; ++i)
        Click(Form()->ZoomPlusB);
    EXPECT_DOUBLE_EQ(Preview().GetZoom(), TvezPreview::MaxZoom);
    EXPECT_EQ(box->GetText(), "2000%");
    // The list's fitting entries: page width fills the page area's width.
    box->SetItemIndex(TvezPreviewForm::PageWidthEntry);
    // Setting the index from code does not act as a user's choice, so the box's handler is called
    // by hand.
    Form()->ZoomCBClick();
    QApplication::processEvents();
    EXPECT_EQ(Preview().GetZoomMode(), TvezZoomMode::zmPageWidth);
    // 794 is the width of the A4 page in pixels at 100 %. Scaled by the fitted zoom it has to fill
    // the page area less the scroll bar and the room at the sides, to within 2 pixels of rounding.
    const int fitted = static_cast<int>(794 * Preview().GetZoom());
    EXPECT_NEAR(fitted, Workspace().GetWidth() - TvezPreviewWorkspace::BarSize - TvezPreviewWorkspace::SideRoom, 2);
    // The entry's own text gives way to the zoom it led to, as a whole per cent.
    EXPECT_EQ(box->GetText(), std::to_string(std::lround(Preview().GetZoom() * 100)) + "%");
}

TEST_F(TPreviewFormTest, PageBoxNavigatorAndStatusLine)
{
    Show();
    const int count = Preview().GetPageCount();
    EXPECT_EQ(Form()->StatusBar->GetPanel(0).GetText(), "Страница 1 из " + std::to_string(count));
    // The number at the start counts and the rest is dropped; the box is then rewritten as "3".
    TypeInto(Form()->PageE, "3x");
    EXPECT_EQ(Preview().GetPageNo(), 3);
    EXPECT_EQ(Form()->PageE->GetText(), "3");
    EXPECT_EQ(Form()->StatusBar->GetPanel(0).GetText(), "Страница 3 из " + std::to_string(count));
    // Past the end means the last page: 999 is far more than 40 rows can fill.
    TypeInto(Form()->PageE, "999");
    EXPECT_EQ(Preview().GetPageNo(), count);
    Click(Form()->FirstB);
    EXPECT_EQ(Preview().GetPageNo(), 1);
    // From page 1 twice forward to 3 and once back gives 2.
    Click(Form()->NextB);
    Click(Form()->NextB);
    Click(Form()->PriorB);
    EXPECT_EQ(Preview().GetPageNo(), 2);
    Click(Form()->LastB);
    EXPECT_EQ(Preview().GetPageNo(), count);
    // The preview's keys reach it through the window.
    Key(WidgetOf(&Workspace()), Qt::Key_Home);
    EXPECT_EQ(Preview().GetPageNo(), 1);
    // Ctrl with Page Down goes to the next page, while Home above went to the first.
    Key(WidgetOf(&Workspace()), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Preview().GetPageNo(), 2);
}

TEST_F(TPreviewFormTest, FullScreenAndBackByKeyButtonAndDoubleClick)
{
    Show();
    // Kept to check that leaving full screen brings back the exact place and size, not just the
    // normal state.
    const TRect normal = Form()->GetBoundsRect();
    Key(WidgetOf(&Workspace()), Qt::Key_F11);
    EXPECT_TRUE(Form()->GetFullScreen());
    EXPECT_FALSE(Form()->ToolBar->GetVisible());
    EXPECT_FALSE(Form()->StatusBar->GetVisible());
    EXPECT_EQ(Form()->GetBorderStyle(), bsNone);
    EXPECT_EQ(Form()->GetWindowState(), wsMaximized);
    // The whole screen, and the pages over the whole window: no strip of
    // the screen is left uncovered.
    QApplication::processEvents();
    // Pending events are run before measuring, so that the new window size has reached the
    // preview's layout.
    const TRect screen = ScreenRect(Form());
    EXPECT_EQ(Form()->GetBoundsRect(), screen);
    EXPECT_EQ(Preview().GetBoundsRect(), Rect(0, 0, Form()->GetClientWidth(), Form()->GetClientHeight()));
    EXPECT_EQ(Form()->GetClientHeight(), screen.Bottom - screen.Top);
    // A double click on the pages is one way back, useful because the tool bar with its button is
    // hidden in full screen.
    QTest::mouseDClick(WidgetOf(&Workspace()), Qt::LeftButton);
    EXPECT_FALSE(Form()->GetFullScreen());
    EXPECT_TRUE(Form()->ToolBar->GetVisible());
    EXPECT_EQ(Form()->GetBorderStyle(), bsSizeable);
    EXPECT_EQ(Form()->GetWindowState(), wsNormal);
    EXPECT_EQ(Form()->GetBoundsRect(), normal);
    // Enters by the button this time and leaves by F11, so each way in is paired with another way
    // out.
    Click(Form()->FullScreenBtn);
    EXPECT_TRUE(Form()->GetFullScreen());
    Key(WidgetOf(&Workspace()), Qt::Key_F11);
    EXPECT_FALSE(Form()->GetFullScreen());
}

TEST_F(TPreviewFormTest, OutlineAndThumbnailButtonsShowOneAtATime)
{
    Show();
    Click(Form()->OutlineB);
    EXPECT_TRUE(Preview().GetOutlineVisible());
    EXPECT_TRUE(Form()->OutlineB->GetDown());
    // The report groups its rows by ten, so 40 rows give four entries in the outline.
    EXPECT_EQ(Preview().GetOutlineTree().GetCount(), 4);
    // Opening the thumbnails closes the outline, and the outline's button has to come up with it,
    // though nobody clicked that button.
    Click(Form()->ThumbB);
    EXPECT_TRUE(Preview().GetThumbnailVisible());
    EXPECT_FALSE(Preview().GetOutlineVisible());
    EXPECT_FALSE(Form()->OutlineB->GetDown());
    // The thumbnails list all pages of the report, not just those in view.
    EXPECT_EQ(Preview().GetThumbnail().GetPageList().Count(), Preview().GetPageCount());
    Click(Form()->ThumbB);
    EXPECT_FALSE(Preview().GetThumbnailVisible());
    EXPECT_FALSE(Form()->ThumbB->GetDown());
}

TEST_F(TPreviewFormTest, RightMenuRepeatsTheBarUpToItsSecondSeparator)
{
    // Both filters are made before Show, since the menu is filled from the filters alive when the
    // window opens; they keep the order they were made in.
    TComponent owner(nullptr);
    new TvezPDFExport(&owner);
    new TRecordingFilter(&owner, "Records");
    Show();
    TMenuItem* root = Form()->RightMenu->GetItems();
    std::vector<std::string> captions;
    // Hidden items stay in the menu and keep their index, so they are skipped here.
    for (int i = 0; i < root->GetCount(); ++i)
        if (root->GetItem(i)->GetVisible())
            captions.push_back(root->GetItem(i)->GetCaption());
    // No group folds here: the drill-down items stay hidden.
    EXPECT_EQ(captions, (std::vector<std::string> { "Печать отчета", "Открыть отчет", "Сохранить отчет",
                            "Экспорт отчета", "Экспорт в PDF", "Найти текст", "-", "Увеличить масштаб", "Уменьшить масштаб",
                            "Во весь экран" }));
    // Indexes count hidden items too: the export item is fourth among the visible ones but has
    // index 6, because three hidden items stand before it. The zoom item at 10 is shifted by the
    // same three.
    TMenuItem* exportItem = root->GetItem(6);
    ASSERT_EQ(exportItem->GetCount(), 2);
    EXPECT_EQ(exportItem->GetItem(1)->GetCaption(), "Records...");
    exportItem->GetItem(1)->Click();
    // The click reached the second filter, and that filter was given the whole report.
    EXPECT_EQ(dynamic_cast<TRecordingFilter*>(vezExportFilters().GetExportFilterItem(1)->Filter)->Pages,
        Preview().GetPageCount());
    root->GetItem(10)->Click();
    EXPECT_DOUBLE_EQ(Preview().GetZoom(), 1.25);
    // A right click on the pages opens it.
    QTest::mouseClick(WidgetOf(&Workspace()), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_TRUE(Form()->RightMenu->Handle()->isVisible());
    // Closed by hand, as an open popup menu would stay on screen over the end of the test.
    Form()->RightMenu->Handle()->hide();
}

TEST_F(TPreviewFormTest, PagesAppearWhileTheReportBuildsAndTheWindowStaysOpen)
{
    // At ten rows a page this makes about 70 pages, well past the early ones shown during a build.
    Rows = std::make_unique<TRowsReport>(*Report, 700);
    std::vector<int> shown;
    int atEleven = -1;
    bool drawnEarly = false;
    bool closeRefused = false;
    // Called from inside the build, so what it reads is the state of the window with the report
    // half made.
    Report->OnProgress = [&](TvezReport*, TvezProgressType type, int progress) {
        if (type != TvezProgressType::ptRunning)
            return;
        // Records how many pages the page area had laid out at each step; the highest of these
        // numbers is checked after the build.
        shown.push_back(Workspace().GetPageList().Count());
        // The preview has the pages before the one just built.
        if (progress == 11)
            atEleven = shown.back();
        if (progress == 5) {
            // The first page is on screen already: white where the grey
            // background would be.
            TBitmap bitmap;
            Workspace().PaintTo(bitmap);
            // Five pixels inside the page's corner must be white, and five pixels to the left of
            // the page must not be. The mask keeps the three colour bytes and drops the fourth.
            const TRect page = Workspace().GetPageBounds(0);
            drawnEarly = (bitmap.GetPixel(page.Left + 5, page.Top + 5) & 0xFFFFFF) == 0xFFFFFF
                && (bitmap.GetPixel(page.Left - 5, page.Top + 5) & 0xFFFFFF) != 0xFFFFFF;
            EXPECT_FALSE(Form()->PrintB->GetEnabled());
            EXPECT_EQ(Form()->CancelB->GetCaption(), "Отмена");
            // During a build the window has to refuse to close, as the build is still running
            // beneath this very call.
            Form()->Close();
            closeRefused = Form()->GetVisible();
        }
    };
    Report->ShowReport();
    ASSERT_NE(Form(), nullptr);
    Form()->SetBounds(0, 0, 900, 700);
    Timers.Advance(50);
    const int count = Preview().GetPageCount();
    ASSERT_GT(count, 60);
    EXPECT_TRUE(drawnEarly);
    EXPECT_TRUE(closeRefused);
    // When page 11 is reported the preview has ten, because the page just built is not handed over
    // yet.
    EXPECT_EQ(atEleven, 10);
    // During the build the page area stops at EarlyPages; the rest are laid out when the build
    // ends, so that the count just below is complete.
    EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), TvezPreview::EarlyPages);
    EXPECT_EQ(Workspace().GetPageList().Count(), count);
    EXPECT_TRUE(Form()->PrintB->GetEnabled());
    EXPECT_EQ(Form()->CancelB->GetCaption(), "Закрыть");
    // Idle, the close button closes (and frees) the window.
    Click(Form()->CancelB);
    // The window is not freed within the click but when the pending events run; until then the
    // report would still give it.
    QApplication::processEvents();
    EXPECT_EQ(Report->GetPreviewForm(), nullptr);
}

TEST_F(TPreviewFormTest, EscapeCancelsTheBuildThenClosesTheWindow)
{
    Rows = std::make_unique<TRowsReport>(*Report, 700);
    int last = 0;
    Report->OnProgress = [&](TvezReport*, TvezProgressType type, int progress) {
        if (type != TvezProgressType::ptRunning)
            return;
        last = progress;
        // The key is sent from inside the build, as a user would press it between two pages.
        if (progress == 3)
            Key(WidgetOf(&Workspace()), Qt::Key_Escape);
    };
    Report->ShowReport();
    Timers.Advance(50);
    // The build stopped there; the pages built so far stay shown.
    EXPECT_LT(last, 10);
    ASSERT_NE(Form(), nullptr);
    EXPECT_FALSE(Preview().GetRunning());
    // Whatever was the last page reported is kept, and the preview and its page area agree on the
    // count.
    EXPECT_EQ(Preview().GetPageCount(), last);
    EXPECT_EQ(Workspace().GetPageList().Count(), last);
    // Now Escape closes the window.
    Key(WidgetOf(&Workspace()), Qt::Key_Escape);
    // As with the close button, the window is freed when the pending events run.
    QApplication::processEvents();
    EXPECT_EQ(Report->GetPreviewForm(), nullptr);
}

// ShowReport with a modal window returns when it closes; the build runs
// inside the window's modal loop.
TEST_F(TPreviewFormTest, AModalWindowBuildsInsideItsLoop)
{
    Report->GetPreviewOptions().SetModal(true);
    Rows = std::make_unique<TRowsReport>(*Report, 40);
    int pagesSeen = 0;
    // The handler stands in for the modal loop: the window is up and ShowReport has not returned,
    // so the timer advanced here starts the build inside that loop.
    Dialogs.AnswerForm([&](TForm& form) {
        EXPECT_EQ(form.GetName(), "vezPreviewForm");
        Timers.Advance(50);
        pagesSeen = Preview().GetPageCount();
        EXPECT_EQ(Form()->StatusBar->GetPanel(0).GetText(), "Страница 1 из " + std::to_string(pagesSeen));
        return mrOk;
    });
    Report->ShowReport();
    EXPECT_GT(pagesSeen, 1);
    // A modal window is gone by the time ShowReport returns, so there is nothing left for TearDown
    // to delete.
    EXPECT_EQ(Report->GetPreviewForm(), nullptr);
}

TEST_F(TPreviewFormTest, NothingElseRunsWhileAPrintOrAnExportHoldsThePages)
{
    TComponent owner(nullptr);
    auto* filter = new TRecordingFilter(&owner, "Records");
    Show();
    const int count = Preview().GetPageCount();
    TTempFolder folder;
    int tries = 0;
    // Tries closing, Escape, buttons and direct calls to the handlers. Handlers are called as well
    // because a disabled button would swallow the click and prove nothing about the handler behind
    // it.
    auto tryEverything = [&] {
        ++tries;
        EXPECT_TRUE(Form()->GetHeld());
        EXPECT_FALSE(Form()->PrintB->GetEnabled());
        Form()->Close();
        EXPECT_TRUE(Form()->GetVisible());
        Key(WidgetOf(&Workspace()), Qt::Key_Escape);
        EXPECT_TRUE(Form()->GetVisible());
        Click(Form()->NextB);
        Click(Form()->ZoomPlusB);
        Form()->ExportMIClick(0);
        Form()->DelPageBClick();
        Form()->OpenBClick();
        Form()->FindBClick();
        // Had a command got through, the page number, the zoom or the page count would differ.
        // Opening a file would leave a file dialog behind, which is checked after both runs.
        EXPECT_EQ(Preview().GetPageNo(), 1);
        EXPECT_DOUBLE_EQ(Preview().GetZoom(), 1.0);
        EXPECT_EQ(Preview().GetPageCount(), count);
    };
    Report->OnProgress = [&](TvezReport*, TvezProgressType type, int) {
        // Printing reports progress many times; the check on tries lets the attempts run once, at
        // the first report.
        if (type == TvezProgressType::ptPrinting && tries == 0)
            tryEverything();
    };
    Click(Form()->PrintB);
    EXPECT_EQ(tries, 1);
    EXPECT_FALSE(Log.empty());
    filter->WhileRunning = [&] {
        // Page 2 of several, so the attempts fall in the middle of the export.
        if (filter->Pages == 2)
            tryEverything();
    };
    Form()->ExportPopup->GetItems()->GetItem(0)->Click();
    EXPECT_EQ(tries, 2);
    // The export went on to its last page in spite of the attempts.
    EXPECT_EQ(filter->Pages, count);
    EXPECT_TRUE(Dialogs.FileDialogs.empty());
    // The hold ends with the export, and the buttons it disabled come back.
    EXPECT_FALSE(Form()->GetHeld());
    EXPECT_TRUE(Form()->PrintB->GetEnabled());
    // A file that is not there leaves the pages as they are.
    Dialogs.ChooseFile(folder.File("missing.vp3"));
    Click(Form()->OpenB);
    EXPECT_EQ(Preview().GetPageCount(), count);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_NE(Dialogs.Boxes[0].Text.find("missing.vp3"), std::string::npos);
}

TEST_F(TPreviewFormTest, DotMatrixReportExportsTextThroughTheDotMatrixFilter)
{
    TComponent owner(nullptr);
    auto* dotMatrix = new TRecordingFilter(&owner, "Dot matrix");
    // A dot-matrix report finds its filter through this global, not through the menu.
    vezDotMatrixExport = dotMatrix;
    new TvezTextExport(&owner);
    Report->SetDotMatrixReport(true);
    Show();
    // The menu offers the text export alone, since the dot-matrix filter is not listed. The click
    // on it must still reach the dot-matrix filter, which counts the pages.
    ASSERT_EQ(Form()->ExportPopup->GetItems()->GetCount(), 1);
    Form()->ExportPopup->GetItems()->GetItem(0)->Click();
    EXPECT_EQ(dotMatrix->Pages, Preview().GetPageCount());
    // Cleared before the owner goes out of scope and frees the filter.
    vezDotMatrixExport = nullptr;
}

TEST_F(TPreviewFormTest, EditAndEditTemplateChangeNothing)
{
    Show();
    const int count = Preview().GetPageCount();
    // Both commands need a designer, and there is none here: they must do nothing, without a
    // dialog or a message.
    Form()->DesignerBClick();
    Form()->Showtemplate1->Click();
    EXPECT_EQ(Preview().GetPageCount(), count);
    EXPECT_TRUE(Dialogs.Forms.empty());
    EXPECT_TRUE(Dialogs.Boxes.empty());
    // A blank page is added and removed again, which shows that the edit commands of the preview
    // do work without a designer.
    Form()->NewPageBClick();
    EXPECT_EQ(Preview().GetPageCount(), count + 1);
    Form()->DelPageBClick();
    EXPECT_EQ(Preview().GetPageCount(), count);
}

TEST_F(TPreviewFormTest, FoldingGroupsBringTheExpandAndCollapseItems)
{
    Rows = std::make_unique<TRowsReport>(*Report, 40);
    // Set before the report is built, as the window looks for folding groups in the finished
    // report.
    Rows->Header->SetDrillDown(true);
    // Opened by hand, because Show insists on more than one page, which a folded report need not
    // have.
    Report->ShowReport();
    Timers.Advance(50);
    EXPECT_TRUE(Form()->ExpandMI->GetVisible());
    EXPECT_TRUE(Form()->CollapseMI->GetVisible());
    const int folded = Preview().GetPageCount();
    // Expanding builds the report again with the rows of all groups, so the page count grows;
    // collapsing has to come back to the same count as before.
    Form()->ExpandMI->Click();
    EXPECT_TRUE(Rows->Header->GetExpandDrillDown());
    EXPECT_GT(Preview().GetPageCount(), folded);
    Form()->CollapseMI->Click();
    EXPECT_FALSE(Rows->Header->GetExpandDrillDown());
    EXPECT_EQ(Preview().GetPageCount(), folded);
}

TEST_F(TPreviewFormTest, F1AsksForTheEngineHelpFile)
{
    Show();
    TRecordingHelp help;
    Key(WidgetOf(&Workspace()), Qt::Key_F1);
    ASSERT_EQ(help.Topics.size(), 1u);
    // Only the end is compared, as the folder in front depends on where the executable stands.
    EXPECT_TRUE(help.Topics[0].ends_with("DIDido.chm")) << help.Topics[0];
}

TEST_F(TPreviewFormTest, MinimisingTheWindowMinimisesTheApplication)
{
    // A second window of the same application, to show that the state spreads beyond the preview.
    TForm other(nullptr);
    other.SetBounds(0, 0, 200, 100);
    other.Show();
    Show();
    // Set on the Qt widget, as the desktop does when the user minimises the window, and not
    // through the form's own property.
    WidgetOf(Form())->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_EQ(Form()->GetWindowState(), wsMinimized);
    EXPECT_EQ(other.GetWindowState(), wsMinimized);
    // The return to the application is signalled by hand, as there is no desktop here to do it. It
    // must bring back both windows and put the preview in front.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(Form()->GetWindowState(), wsNormal);
    EXPECT_EQ(other.GetWindowState(), wsNormal);
    EXPECT_EQ(QApplication::activeWindow(), WidgetOf(Form()));
    // An MDI child has no host here: it minimises only itself.
    delete Form();
    other.SetWindowState(wsNormal);
    // Takes effect in the next window, so the old one was deleted before Show.
    Report->GetPreviewOptions().SetMDIChild(true);
    Show();
    WidgetOf(Form())->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_EQ(Form()->GetWindowState(), wsMinimized);
    EXPECT_EQ(other.GetWindowState(), wsNormal);
}

// The window grabbed as a person sees it: at page width, then two pages a
// row with the thumbnails, then with the outline.
TEST_F(TPreviewFormTest, WindowPictures)
{
    Report->GetReportOptions().SetName("Журнал событий");
    TComponent owner(nullptr);
    new TvezPDFExport(&owner);
    Show(40);
    Form()->ZoomCB->SetItemIndex(TvezPreviewForm::PageWidthEntry);
    Form()->ZoomCBClick();
    QApplication::processEvents();
    WidgetOf(Form())->grab().save(QStringLiteral("preview_window_page_width.png"));
    Click(Form()->ThumbB);
    // Clears the chosen list entry, so that the typed 40% counts and not the page-width entry
    // chosen before.
    Form()->ZoomCB->SetItemIndex(-1);
    TypeInto(Form()->ZoomCB, "40%");
    QApplication::processEvents();
    const TvezPageList& list = Workspace().GetPageList();
    ASSERT_GE(list.Count(), 2);
    // At 40 % a page is about 794 x 0.4 = 317 pixels wide, so two fit beside the thumbnails: they
    // share their top, and the third page starts a new row.
    EXPECT_EQ(list.GetItems(0).Y, list.GetItems(1).Y) << "two pages a row";
    EXPECT_NE(list.GetItems(1).Y, list.GetItems(2).Y);
    WidgetOf(Form())->grab().save(QStringLiteral("preview_window_thumbnails.png"));
    Click(Form()->OutlineB);
    QApplication::processEvents();
    WidgetOf(Form())->grab().save(QStringLiteral("preview_window_outline.png"));
    EXPECT_EQ(Form()->GetCaption(), "Журнал событий");
}

}

// A build stopped with Escape kept its pages and looked complete: nothing
// said the report had been stopped, and print and export used the part as
// if it were the whole.
TEST_F(TPreviewFormTest, AStoppedBuildSaysSoAndPrintAndExportAskFirst)
{
    TComponent owner(nullptr);
    auto* filter = new TRecordingFilter(&owner, "Records");
    Rows = std::make_unique<TRowsReport>(*Report, 700);
    Report->GetPreviewOptions().SetButtons(vezDefaultPreviewButtons | pbExportQuick);
    int last = 0;
    Report->OnProgress = [&](TvezReport*, TvezProgressType type, int progress) {
        if (type != TvezProgressType::ptRunning)
            return;
        last = progress;
        if (progress == 4)
            Key(WidgetOf(&Workspace()), Qt::Key_Escape);
    };
    Report->ShowReport();
    Form()->SetBounds(0, 0, 900, 700);
    Timers.Advance(50);
    // Taken off before the report is built a second time; left on, it would press Escape at page 4
    // again.
    Report->OnProgress = nullptr;
    ASSERT_NE(Form(), nullptr);
    EXPECT_TRUE(Preview().GetStoppedEarly());
    EXPECT_EQ(Preview().GetPageCount(), last);
    TStatusBar* status = Form()->StatusBar;
    const std::string note = "Построение отчета остановлено: показаны не все страницы";
    EXPECT_EQ(status->GetPanel(1).GetText(), note);
    EXPECT_EQ(status->GetPanel(0).GetText(), "Страница 1 из " + std::to_string(last));
    // A message of the moment (a link under the mouse) goes, the note stays.
    Form()->SetMessageText("http://example.org");
    // A message takes the note's place while it lasts. Clearing it has to bring back the note, not
    // an empty panel.
    EXPECT_EQ(status->GetPanel(1).GetText(), "http://example.org");
    Form()->SetMessageText("");
    EXPECT_EQ(status->GetPanel(1).GetText(), note);
    EXPECT_TRUE(Form()->PrintB->GetEnabled());
    GrabToPng(*Form(), "preview_stopped_build.png");

    // Each command asks once; the default answer (No) leaves it undone.
    const std::string question = "Отчет построен не полностью. Продолжить?";
    struct TCommand {
        const char* Name;
        std::function<void()> Run;
        std::function<bool()> Done;
    };
    // Done looks at the outcome itself: printing leaves entries in Log, exporting adds to the
    // filter's page count.
    const TCommand commands[] = {
        { "print", [&] { Click(Form()->PrintB); }, [&] { return !Log.empty(); } },
        { "export menu", [&] { Form()->ExportPopup->GetItems()->GetItem(0)->Click(); },
            [&] { return filter->Pages > 0; } },
    };
    for (const TCommand& c : commands) {
        Dialogs.Boxes.clear();
        // No answer is scripted for the first run, so the box gives its default, which has to be
        // No.
        c.Run();
        ASSERT_EQ(Dialogs.Boxes.size(), 1u) << c.Name;
        EXPECT_EQ(Dialogs.Boxes[0].Text, question) << c.Name;
        // The mask keeps the bits for the set of buttons and for the default button and drops
        // those for the icon, which the test leaves open.
        EXPECT_EQ(Dialogs.Boxes[0].Flags & 0xF0Fu, unsigned { MB_YESNO | MB_DEFBUTTON2 }) << c.Name;
        EXPECT_FALSE(c.Done()) << c.Name;
        Dialogs.Boxes.clear();
        Dialogs.Answer(IDYES);
        c.Run();
        // Still one box: saying yes must not bring up the question a second time for the same
        // command.
        EXPECT_EQ(Dialogs.Boxes.size(), 1u) << c.Name;
        EXPECT_TRUE(c.Done()) << c.Name;
    }
    // The export holds the pages that were built, and agreeing to it does not remove the note.
    EXPECT_EQ(filter->Pages, last);
    EXPECT_EQ(status->GetPanel(1).GetText(), note);

    // Built again to its end: no note and no question.
    Form()->Close();
    // The closed window is freed here, so ShowReport opens a new one and builds from the start.
    QApplication::processEvents();
    Report->ShowReport();
    Form()->SetBounds(0, 0, 900, 700);
    Timers.Advance(50);
    EXPECT_FALSE(Preview().GetStoppedEarly());
    EXPECT_EQ(Form()->StatusBar->GetPanel(1).GetText(), "");
    Dialogs.Boxes.clear();
    filter->Pages = 0;
    Form()->ExportPopup->GetItems()->GetItem(0)->Click();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(filter->Pages, Preview().GetPageCount());
    // The full report is longer than the stopped one, so the export just checked was not the old
    // part again.
    EXPECT_GT(Preview().GetPageCount(), last);
}

// At 200 % with the page's left edge in view the thumb seemed to stand at
// the right end, and Right to move it left: the trough, drawn darker than
// the thumb in the preview's grey, read as the thumb. The thumb stands where
// the view is, is drawn as the thumb, and follows the arrow keys.
TEST_F(TPreviewFormTest, AtTwoHundredPerCentTheThumbStandsWhereTheViewIsAndFollowsTheKeys)
{
    Show();
    TypeInto(Form()->ZoomCB, "200");
    QApplication::processEvents();
    ASSERT_DOUBLE_EQ(Preview().GetZoom(), 2.0);
    // The form's scroll bar wraps a Qt one; position and thumb are checked on the Qt bar, since
    // that is what is drawn.
    TScrollBar& bar = Workspace().GetHorzScrollBar();
    ASSERT_TRUE(bar.GetVisible());
    QScrollBar* qt = bar.Bar();
    QWidget* keys = WidgetOf(&Workspace());
    // The thumb's rectangle as the bar draws it.
    auto thumb = [&] {
        // The option is filled in by hand from the bar's present state, as Qt keeps its own
        // function for this protected. The slider position and value are what make the rectangle
        // follow the view.
        QStyleOptionSlider option;
        option.initFrom(qt);
        option.orientation = Qt::Horizontal;
        option.minimum = qt->minimum();
        option.maximum = qt->maximum();
        option.sliderPosition = qt->sliderPosition();
        option.sliderValue = qt->value();
        option.pageStep = qt->pageStep();
        option.singleStep = qt->singleStep();
        option.subControls = QStyle::SC_All;
        return qt->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, qt);
    };
    // Worked out once: the trough does not move with the position, so it needs neither value nor
    // slider position.
    const QRect trough = [&] {
        QStyleOptionSlider option;
        option.initFrom(qt);
        option.orientation = Qt::Horizontal;
        option.minimum = qt->minimum();
        option.maximum = qt->maximum();
        option.pageStep = qt->pageStep();
        return qt->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, qt);
    }();

    // The page's left edge in view: the thumb at the trough's left end.
    Workspace().SetHorzPosition(0);
    EXPECT_GE(Workspace().GetPageBounds(0).Left - Workspace().GetHorzPosition(), 0);
    EXPECT_EQ(qt->value(), 0);
    EXPECT_EQ(thumb().left(), trough.left());
    // The thumb must be shorter than the trough, or its place would say nothing.
    EXPECT_LT(thumb().right(), trough.right());
    int lastLeft = thumb().left();
    for (int i = 1; i <= 10; ++i) {
        Key(keys, Qt::Key_Right);
        EXPECT_EQ(Workspace().GetHorzPosition(), i * TvezPreviewWorkspace::LineStep);
        EXPECT_EQ(qt->value(), Workspace().GetHorzPosition());
        // One step may be less than a pixel of thumb movement, so the thumb may stand still but
        // never go back; after ten steps it must have moved.
        EXPECT_GE(thumb().left(), lastLeft) << i;
        lastLeft = thumb().left();
    }
    EXPECT_GT(thumb().left(), trough.left());
    for (int i = 1; i <= 10; ++i) {
        Key(keys, Qt::Key_Left);
        EXPECT_LE(thumb().left(), lastLeft) << i;
        lastLeft = thumb().left();
    }
    // Ten steps left undo ten steps right exactly, in position and in the picture.
    EXPECT_EQ(Workspace().GetHorzPosition(), 0);
    EXPECT_EQ(thumb().left(), trough.left());
    // The right edge in view: the thumb at the trough's right end (to a
    // pixel of the style's rounding).
    Workspace().SetHorzPosition(Workspace().GetHorzRange());
    EXPECT_NEAR(thumb().right(), trough.right(), 1);

    // Drawn as a thumb: a raised face over a hatched trough, which holds
    // light pixels the face has none of.
    Workspace().SetHorzPosition(0);
    const QImage picture = qt->grab().toImage();
    // Three pixels are cut off on each side to leave out the raised edge, so what remains should
    // be one plain colour.
    const QRect face = thumb().adjusted(3, 3, -3, -3);
    const QColor faceColour = picture.pixelColor(face.center());
    int lighterInTrough = 0;
    // Counts pixels at least 25 grey levels lighter than the face along the trough's middle line.
    // With the position at 0 the free trough lies to the right of the thumb.
    for (int x = thumb().right() + 2; x < trough.right() - 1; ++x)
        lighterInTrough += qGray(picture.pixel(x, trough.center().y())) > qGray(faceColour.rgb()) + 24;
    // More than a quarter of the free trough has to be lighter, which tells its hatching from a
    // plain dark strip that could pass for the thumb.
    EXPECT_GT(lighterInTrough, (trough.right() - thumb().right()) / 4);
    for (int x = face.left(); x <= face.right(); ++x)
        EXPECT_EQ(picture.pixelColor(x, face.center().y()), faceColour) << x;
}

namespace {

// The engine's own window, recording what it says and pressing its Cancel
// when it says the text.
class TSearchWindows {
public:
    explicit TSearchWindows(std::string cancelAt)
        : FCancelAt(std::move(cancelAt))
    {
        // The factory makes the engine's real window and wraps it, so the tests see the true
        // window's behaviour. It holds a pointer to this object, so it must not stay installed
        // after the object is gone.
        vezSetProgressFactory([this](TvezReport& report) {
            ++Made;
            std::unique_ptr<TvezCustomProgress> made = vezMakeReportProgress(report);
            return std::unique_ptr<TvezCustomProgress>(new TPressing(std::move(made), *this));
        });
    }
    // Puts the engine's own factory back, so later searches do not call into a destroyed object.
    ~TSearchWindows() { vezSetProgressFactory(vezMakeReportProgress); }

    // Counts windows made, which is how a test tells that a short search opened none.
    int Made { 0 };
    std::vector<std::string> Messages;

private:
    class TPressing final : public TvezCustomProgress {
    public:
        TPressing(std::unique_ptr<TvezCustomProgress> window, TSearchWindows& owner)
            : FWindow(std::move(window))
            , FOwner(owner)
        {
        }
        void SetMessage(const std::string& text) override
        {
            // The real window gets the message first, so it is up to date, and may have come on
            // screen, before Cancel is looked for.
            FWindow->SetMessage(text);
            FOwner.Messages.push_back(text);
            auto* shown = dynamic_cast<TvezProgress*>(FWindow.get());
            // Cancel is pressed with a real click, and only when the window can be seen, as a user
            // could not press it otherwise.
            if (text == FOwner.FCancelAt && shown && shown->GetVisible())
                QTest::mouseClick(WidgetOf(*shown->CancelB), Qt::LeftButton);
        }
        // The search learns of the cancel from the real window, so the click has to work all the
        // way through for the search to end.
        bool GetTerminated() const override { return FWindow->GetTerminated(); }

    private:
        std::unique_ptr<TvezCustomProgress> FWindow;
        TSearchWindows& FOwner;
    };
    std::string FCancelAt;
};

}

// Find with its match on the last page ran for seconds with neither
// progress nor Cancel: a search that runs past a second shows the engine's
// window, says where it is, and its Cancel ends the search with nothing
// found and the view where it was.
TEST_F(TPreviewFormTest, ALongSearchShowsItsProgressAndCancelEndsIt)
{
    // Ten rows a page make about 150 pages, enough for the cancel at page 40 to fall well before
    // the match.
    Show(1500);
    const int count = Preview().GetPageCount();
    ASSERT_GE(count, 100);
    // Ten rows a page, each page a group of its own: the last page's
    // group line is on it alone.
    const std::string last = "Group " + std::to_string(count);
    {
        // A short search of a quick report shows nothing.
        TSearchWindows windows("");
        // The row is near the start, and the clock is still the ordinary one, so the search ends
        // before a window is due.
        EXPECT_TRUE(Preview().FindText("Row 2", true, false));
        EXPECT_EQ(windows.Made, 0);
    }
    // A clock that moves on by itself makes the search look slow, so the window comes up without
    // the test waiting real seconds.
    TTickingMonotonicClock clock(60);
    {
        const std::string at = "Поиск текста: страница 40 из " + std::to_string(count);
        TSearchWindows windows(at);
        const int pageBefore = Preview().GetPageNo();
        EXPECT_FALSE(Preview().FindText(last, true, false));
        // One window serves the whole search; the messages change in it.
        EXPECT_EQ(windows.Made, 1);
        ASSERT_FALSE(windows.Messages.empty());
        EXPECT_EQ(windows.Messages.back(), at) << "the search ended where Cancel was pressed";
        EXPECT_FALSE(Preview().FindTextFound());
        // A cancelled search must not leave the view at the page it had reached.
        EXPECT_EQ(Preview().GetPageNo(), pageBefore);
        // Cancel also has to release the preview, or print and the other commands would stay
        // disabled.
        EXPECT_FALSE(Preview().GetBusy());
        EXPECT_TRUE(Form()->PrintB->GetEnabled());
    }
    {
        // Let run, the same search finds the line on the last page.
        TSearchWindows windows("");
        EXPECT_TRUE(Preview().FindText(last, true, false));
        // The index counts from 0, so the last of count pages is count - 1.
        EXPECT_EQ(Preview().GetWorkspace().GetFindPageIndex(), count - 1);
        EXPECT_EQ(windows.Made, 1);
        ASSERT_FALSE(windows.Messages.empty());
        // rfind with position 0 matches at the start alone, so this asks that the message begins
        // with the text; the page number after it is left open.
        EXPECT_EQ(windows.Messages.back().rfind("Поиск текста: страница ", 0), 0u) << windows.Messages.back();
    }
}
