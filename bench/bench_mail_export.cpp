// The events report's 10,000 rows mailed as PDF: the prepared pages written
// by the PDF filter into the scratch file the e-mail export would give it,
// and that file mailed by the e-mail export to a mail server on loopback,
// measured separately. The pages are built once, before either.
//
// Counters: pages the pages exported; attachment_mib the PDF's size.
#include "bench/events_log.h"
#include "config/file_data.h"
#include "platform/core/swap_file.h"
#include "platform/data/data_source.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_mail_export.h"
#include "report/output/pages/output_startup.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "report/script/system/sys_functions.h"
#include "tests/report/output/export/smtp_server_double.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The events report over the 10,000 events: one master band of four
// fields and a page footer with the page number, on A4 pages.
class TEventsReport final {
public:
    TEventsReport()
    {
        FTable.SetDataSet(TenThousandEvents().cdsEvents);
        FSource.SetName("EventsDS");
        FSource.SetUserName("Events");
        FSource.SetDataSource(&FTable);
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Report.GetDataSets().Add(&FSource);
        auto* page = new TvezReportPage(&Report);
        page->SetName("Page1");
        page->SetDefaults();
        TFont font;
        font.SetName("Arial");
        font.SetSize(8);
        auto* master = new TvezMasterData(page);
        master->SetName("MasterData1");
        master->SetBounds(0, 40, 700, 18);
        master->SetDataSet(&FSource);
        const char* fields[] = { "DateTime", "EventString", "DeviceString", "User" };
        Extended left = 0;
        int n = 0;
        for (const char* field : fields) {
            auto* memo = new TvezMemoView(master);
            memo->SetName("Memo" + std::to_string(++n));
            memo->SetBounds(left, 0, 170, 18);
            left += 170;
            memo->SetFont(font);
            memo->SetDataSet(&FSource);
            memo->SetDataField(field);
        }
        auto* footer = new TvezPageFooter(page);
        footer->SetName("PageFooter1");
        footer->SetBounds(0, 100, 700, 20);
        auto* number = new TvezMemoView(footer);
        number->SetName("PageNumber");
        number->SetBounds(600, 0, 100, 18);
        number->SetFont(font);
        number->SetText(u"[Page#]");
    }

    TDataSource FTable { nullptr };
    TvezDBDataset FSource { nullptr };
    TvezReport Report { nullptr };
};

// The report built once for the process, with the engine started.
TEventsReport& Built()
{
    static TEventsReport* events = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        InitApplication();
        vezInitialize();
        vsRegisterSysFunctions();
        vezOutputInitialize();
        vezExportInitialize();
        auto* made = new TEventsReport;
        made->Report.PrepareReport();
        return made;
    }();
    return *events;
}

// What the export driver does with the filter the e-mail export runs: every
// prepared page with its objects into the file it was given.
bool ExportPdf(TvezReport& report, const std::string& fileName)
{
    TvezPDFExport pdf;
    pdf.SetReport(&report);
    pdf.SetSlaveExport(true);
    pdf.SetShowDialog(false);
    pdf.SetShowProgress(false);
    pdf.SetFileName(fileName);
    if (!pdf.Start())
        return false;
    TvezCustomPreviewPages& pages = *report.GetPreviewPages();
    for (int i = 0; i < pages.GetCount(); ++i) {
        std::shared_ptr<TvezReportPage> page = pages.GetPage(i);
        pdf.StartPage(page.get(), i);
        for (TvezComponent* object : page->GetAllObjects())
            pdf.ExportObject(object);
        pdf.FinishPage(page.get(), i);
    }
    pdf.Finish();
    return pdf.GetWritten();
}

void BM_MailExportPdfOfTheEventsReport(benchmark::State& state)
{
    TEventsReport& events = Built();
    std::string scratch = CreateSwapFile("", "vez", ".pdf");
    for (auto _ : state)
        if (!ExportPdf(events.Report, scratch))
            state.SkipWithError("the PDF was not written");
    state.counters["pages"] = events.Report.GetPreviewPages()->GetCount();
    std::error_code failed;
    state.counters["attachment_mib"] = static_cast<double>(std::filesystem::file_size(scratch, failed)) / (1 << 20);
    RemoveSwapFile(scratch);
}
BENCHMARK(BM_MailExportPdfOfTheEventsReport)->Unit(benchmark::kMillisecond);

void BM_MailExportSendOfTheEventsReport(benchmark::State& state)
{
    TEventsReport& events = Built();
    std::string scratch = CreateSwapFile("", "vez", ".pdf");
    if (!ExportPdf(events.Report, scratch)) {
        state.SkipWithError("the PDF was not written");
        RemoveSwapFile(scratch);
        return;
    }
    TvezMailExport mail(nullptr);
    mail.SetReport(&events.Report);
    mail.SetShowProgress(false);
    for (auto _ : state) {
        TSmtpServerDouble server({});
        std::string errors = mail.Mail("127.0.0.1", server.Port(), "", "", "events@example.org",
            "chief@example.org", "Отчет Журнал событий", "Отчет во вложении.", scratch, "Отчет Журнал событий.pdf");
        server.Join();
        if (!errors.empty())
            state.SkipWithError(errors.c_str());
    }
    std::error_code failed;
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(scratch, failed)));
    RemoveSwapFile(scratch);
}
BENCHMARK(BM_MailExportSendOfTheEventsReport)->Unit(benchmark::kMillisecond);

}
