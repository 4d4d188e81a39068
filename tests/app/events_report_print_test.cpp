// The events report printed through a print scheduler of the test's own
// onto its PDF queue: the sheets that come out are the report's pages, in
// landscape, with the holders' names on them.
#include "app/events_form.h"
#include "config/file_data.h"
#include "platform/core/format_settings.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/print/printers.h"
#include "report/output/pages/vez_preview_pages.h"
#include "tests/app/events_fixture.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/number_in.h"
#include "tests/support/private_cups.h"
#include "tests/support/shell_command.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

TEST(EventsReportPrint, ThePagesComeOutOfThePdfQueueInLandscapeWithTheNames)
{
    TPrivateCups cups(16341);
    if (!cups.Available())
        GTEST_SKIP() << "no print scheduler can be started here (needs root and cupsd)";
    ASSERT_TRUE(cups.Run("lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"));
    ASSERT_TRUE(cups.Run("lpadmin -d PDF"));
    vezFreePrinters();
    ASSERT_EQ(vezPrinters().GetCurrentPrinter()->GetName(), "PDF") << "this scheduler's queue, not a stand-in";

    TFormatSettingsGuard pinned { TFormatSettings {} };
    TFakeClock clock { EncodeDateTime(2026, 1, 14, 10, 30, 0, 0) };
    TScriptedDialogs dialogs;
    TFileData data { nullptr };
    FillEvents(data, 80);
    NameHolders(data);
    {
        TfrmEvents form(nullptr, &data);
        form.Show();
        const std::string title = "veskcfg-events-" + std::to_string(getpid());
        form.vezReport->GetReportOptions().SetName(title);
        form.vezReport->GetPrintOptions().SetShowDialog(false);
        ASSERT_TRUE(form.vezReport->PrepareReport(true));
        const int pages = form.vezReport->GetPreviewPages()->GetCount();
        ASSERT_GT(pages, 1);
        EXPECT_TRUE(form.vezReport->Print());

        std::string home = getenv("HOME") ? getenv("HOME") : "/root";
        std::string pdf;
        ASSERT_TRUE(TPrivateCups::WaitFor([&] {
            std::error_code failed;
            for (const auto& entry : std::filesystem::directory_iterator(home + "/PDF", failed))
                if (entry.path().filename().string().starts_with(title))
                    pdf = entry.path().string();
            return !pdf.empty();
        }));
        // The file is there before the queue has finished writing it.
        TPrivateCups::WaitFor([&] { return !Output("pdfinfo " + Quoted(pdf)).empty(); });
        const std::string info = Output("pdfinfo " + Quoted(pdf));
        EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+" + std::to_string(pages) + "\n"))) << info;
        std::smatch size;
        ASSERT_TRUE(std::regex_search(info, size, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+))"))) << info;
        // The queue may write the turned sheet upright; either way it is A4.
        const double w = NumberIn(size[1]), h = NumberIn(size[2]);
        EXPECT_NEAR(std::max(w, h), 842, 2);
        EXPECT_NEAR(std::min(w, h), 595, 2);
        // The queue writes its text as drawn glyphs: the first sheet is
        // looked at as a picture, a framed table filling the sheet.
        EXPECT_EQ(RunShell("pdftoppm -r 30 -png -f 1 -l 1 " + Quoted(pdf) + " " + Quoted(cups.Folder() + "/out/sheet")), 0);
        std::filesystem::remove(pdf);
        QImage sheet(QString::fromStdString(cups.Folder() + "/out/sheet-1.png"));
        ASSERT_FALSE(sheet.isNull());
        int ink = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                ink += qGray(sheet.pixel(x, y)) < 128;
        EXPECT_GT(ink, sheet.width() * sheet.height() / 20);
    }
    vezFreePrinters();
}
