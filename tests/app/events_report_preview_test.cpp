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

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace {

class EventsReportPreviewTest : public testing::Test {
protected:
    TFormatSettingsGuard pinned { TFormatSettings {} };
    TFakeClock clock { EncodeDateTime(2026, 1, 14, 10, 30, 0, 0) };
    TScriptedDialogs dialogs;
    TFileData data { nullptr };
};

}

// The Report button opens the preview window the way the viewer defines
// it: its own buttons, and the pages fitted to the width of the window the
// build ends in.
TEST_F(EventsReportPreviewTest, TheReportButtonOpensThePreviewAtPageWidth)
{
    FillEvents(data, 120);
    TfrmEvents form(nullptr, &data);
    form.Show();
    bool answered = false;
    dialogs.AnswerForm([&](TForm& shown) {
        answered = true;
        auto& window = dynamic_cast<TvezPreviewForm&>(shown);
        window.Show();
        TvezPreview& preview = window.GetPreviewControl();
        EXPECT_TRUE(PumpUntil([&] { return !preview.GetRunning() && preview.GetPageCount() > 1; }));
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
        return mrOk;
    });
    form.bPrintClick(nullptr);
    EXPECT_TRUE(answered);
}
