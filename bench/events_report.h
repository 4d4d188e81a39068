#pragma once

// The events report's shape for the benchmarks: one master band of six
// fields over the in-memory events table of a long download and a page
// footer with the page number, on A4 pages.
#include "bench/events_log.h"
#include "config/file_data.h"
#include "platform/data/data_source.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"

#include <string>

namespace events_bench {

// One cell of the band: its field, width and display format.
struct TCell {
    const char* Field;
    int Width;
    TvezFormatKind Kind;
    const char* Pattern;
};

const TCell EventCells[] = {
    { "DateTime", 110, TvezFormatKind::fkDateTime, "dd.mm.yyyy hh:nn:ss" },
    { "EventString", 170, TvezFormatKind::fkText, "" },
    { "DeviceString", 120, TvezFormatKind::fkText, "" },
    { "Card", 70, TvezFormatKind::fkNumeric, "#,##0" },
    { "User", 150, TvezFormatKind::fkText, "" },
    { "Event", 60, TvezFormatKind::fkNumeric, "%d" },
};

// The events report over the events table, made after the prepared pages'
// class is chosen.
class TEventsReport final {
public:
    TEventsReport()
    {
        FTable.SetDataSet(TenThousandEvents().cdsEvents);
        FSource.SetName("EventsDS");
        FSource.SetUserName("Events");
        FSource.SetDataSource(&FTable);
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Report.GetEngineOptionsObject().SetReloadAfterPrepare(false);
        Report.GetDataSets().Add(&FSource);
        auto* page = new TvezReportPage(&Report);
        page->SetName("Page1");
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        page->SetLeftMargin(10);
        page->SetRightMargin(10);
        page->SetTopMargin(10);
        page->SetBottomMargin(10);
        TFont font;
        font.SetName("Arial");
        font.SetSize(8);
        auto* master = new TvezMasterData(page);
        master->SetName("MasterData1");
        master->SetBounds(0, 40, 700, 18);
        master->SetDataSet(&FSource);
        Extended left = 0;
        int n = 0;
        for (const TCell& cell : EventCells) {
            auto* memo = new TvezMemoView(master);
            memo->SetName("Memo" + std::to_string(++n));
            memo->SetBounds(left, 0, cell.Width, 18);
            left += cell.Width;
            memo->SetFont(font);
            memo->SetDataSet(&FSource);
            memo->SetDataField(cell.Field);
            memo->GetDisplayFormat().SetKind(cell.Kind);
            memo->GetDisplayFormat().SetFormatStr(cell.Pattern);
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

    // Declared first, so that the report (which lists it) goes first.
    TDataSource FTable { nullptr };
    TvezDBDataset FSource { nullptr };
    TvezReport Report { nullptr };
};

}
