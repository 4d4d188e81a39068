#include "app/events_form.h"

#include "config/file_data.h"
#include "platform/core/format_settings.h"
#include "platform/gui/bars.h"
#include "platform/gui/widget_access.h"
#include "report/core/model/vez_report.h"
#include "report/output/preview/vez_combo_box.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_form.h"
#include "report/output/preview/vez_preview_workspace.h"
#include "tests/app/events_fixture.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/pump_loop.h"

#include "platform/gui/edit_controls.h"
#include "platform/gui/widget_access.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

class EventsReportPreviewTest : public testing::Test {
protected:
    TFormatSettingsGuard pinned { TFormatSettings {} };
    TFakeClock clock { EncodeDateTime(2026, 1, 14, 10, 30, 0, 0) };
    TScriptedDialogs dialogs;
    TFileData data { nullptr };

    // The viewer over that many events, its Report button pressed: look is
    // handed the preview window once the build has ended.
    void ShowReport(int events, int waitMs, const std::function<void(TvezPreviewForm&, TvezPreview&)>& look)
    {
        FillEvents(data, events);
        TfrmEvents form(nullptr, &data);
        form.Show();
        bool answered = false;
        dialogs.AnswerForm([&](TForm& shown) {
            answered = true;
            auto& window = dynamic_cast<TvezPreviewForm&>(shown);
            window.Show();
            TvezPreview& preview = window.GetPreviewControl();
            EXPECT_TRUE(PumpUntil([&] { return !preview.GetRunning() && preview.GetPageCount() > 1; }, waitMs));
            look(window, preview);
            return mrOk;
        });
        form.bPrintClick(nullptr);
        EXPECT_TRUE(answered);
    }
};

}

// The Report button opens the preview window the way the viewer defines
// it: its own buttons, and the pages fitted to the width of the window the
// build ends in.
TEST_F(EventsReportPreviewTest, TheReportButtonOpensThePreviewAtPageWidth)
{
    ShowReport(120, 5000, [&](TvezPreviewForm& window, TvezPreview& preview) {
        EXPECT_EQ(preview.GetZoomMode(), TvezZoomMode::zmPageWidth);
        const TPoint page = preview.GetPreviewPages()->GetPageSize(0);
        const int room
            = preview.GetWorkspace().GetWidth() - TvezPreviewWorkspace::BarSize - TvezPreviewWorkspace::SideRoom;
        EXPECT_GT(room, 300);
        EXPECT_NEAR(static_cast<double>(preview.GetZoom()), static_cast<double>(room) / page.X, 1e-9);
        EXPECT_EQ(window.ZoomCB->GetText(), std::to_string(std::lround(preview.GetZoom() * 100)) + "%");
        EXPECT_EQ(window.StatusBar->GetPanel(0).GetText(), "Страница 1 из " + std::to_string(preview.GetPageCount()));
        // Print, export, zoom, find, the navigator and the quick exports.
        for (TControl* button : std::initializer_list<TControl*> { window.PrintB, window.ExportB, window.PdfB,
                 window.EmailB, window.FindB, window.ZoomPlusB, window.Sep3, window.ZoomMinusB, window.FirstB,
                 window.Sep4, window.LastB })
            EXPECT_TRUE(button->GetVisible()) << button->GetName();
        for (TControl* button : std::initializer_list<TControl*> { window.OpenB, window.SaveB, window.OutlineB,
                 window.ThumbB, window.PageSettingsB })
            EXPECT_FALSE(button->GetVisible()) << button->GetName();
        GrabToPng(window, "events_preview_page1.png");
        preview.Last();
        GrabToPng(window, "events_preview_last.png");
    });
}

// Page 150 typed into the page box, then "+": the view showed rows of about
// page 125 while the page box and the status line said 150. Zooming keeps
// the current page in view, at the same place.
TEST_F(EventsReportPreviewTest, ZoomingAtPage150KeepsPage150InView)
{
    ShowReport(6000, 60000, [&](TvezPreviewForm& window, TvezPreview& preview) {
        EXPECT_GE(preview.GetPageCount(), 150);
        TvezPreviewWorkspace& workspace = preview.GetWorkspace();
        // The page a user sees: the one at the top of the view.
        auto shownPage = [&] { return workspace.GetPageList().FindPage(workspace.GetVertPosition(), 0) + 1; };
        auto offset = [&] {
            return (workspace.GetVertPosition() - workspace.GetPageBounds(149).Top) / static_cast<double>(preview.GetZoom());
        };
        window.PageE->SetFocus();
        QTest::keyClick(WidgetOf(window.PageE), Qt::Key_End);
        QTest::keyClick(WidgetOf(window.PageE), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(WidgetOf(window.PageE), "150");
        QTest::keyClick(WidgetOf(window.PageE), Qt::Key_Return);
        EXPECT_EQ(preview.GetPageNo(), 150);
        EXPECT_EQ(shownPage(), 150);
        // A little way down the page, then zoom in and out.
        workspace.SetVertPosition(workspace.GetVertPosition() + 100);
        const double before = offset();
        for (TControl* button : { static_cast<TControl*>(window.ZoomPlusB), static_cast<TControl*>(window.ZoomPlusB),
                 static_cast<TControl*>(window.ZoomMinusB) }) {
            const Extended zoom = preview.GetZoom();
            QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
            EXPECT_NE(preview.GetZoom(), zoom) << button->GetName();
            EXPECT_EQ(preview.GetPageNo(), 150) << button->GetName();
            EXPECT_EQ(shownPage(), 150) << button->GetName();
            EXPECT_EQ(window.PageE->GetText(), "150");
            EXPECT_EQ(window.StatusBar->GetPanel(0).GetText(), "Страница 150 из " + std::to_string(preview.GetPageCount()));
            // The same place on the page, to a pixel of rounding.
            EXPECT_NEAR(offset(), before, 2 / static_cast<double>(preview.GetZoom())) << button->GetName();
        }
        GrabToPng(window, "events_preview_page150_zoomed.png");
    });
}
