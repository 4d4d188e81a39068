// Loading the events report's template: one report page with every kind of
// band the report prints (title, page header and footer, column header and
// footer, a group around the master data of the events with a child band,
// summary and overlay) and 40 text objects and lines on them, read from its
// XML into a fresh report as the events viewer does before the first page.
#include "platform/core/stream.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "tests/support/report_tree.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 40;

const char16_t* const kFields[] = { u"[Events.\"DateTime\"]", u"[Events.\"EventString\"]",
    u"[Events.\"DeviceString\"]", u"[Events.\"Card\"]", u"[Events.\"User\"]" };

std::string EventsTemplate()
{
    TTestReport report;
    report.SetName("EventsReport");
    auto* page = new TvezReportPage(&report);
    page->SetName("Page1");
    page->SetDefaults();
    TvezBand* bands[] = { new TvezReportTitle(page), new TvezPageHeader(page), new TvezColumnHeader(page),
        new TvezGroupHeader(page), new TvezMasterData(page), new TvezChild(page), new TvezGroupFooter(page),
        new TvezColumnFooter(page), new TvezPageFooter(page), new TvezReportSummary(page), new TvezOverlay(page) };
    Extended top = 0;
    for (TvezBand* band : bands) {
        band->CreateUniqueName();
        band->SetBounds(0, top, 718, 22);
        top += 30;
    }
    dynamic_cast<TvezGroupHeader*>(bands[3])->SetCondition("[Events.\"Device\"]");
    dynamic_cast<TvezMasterData*>(bands[4])->SetDataSetName("Events");
    bands[4]->SetChild(dynamic_cast<TvezChild*>(bands[5]));
    for (int i = 0; i < kObjects; ++i) {
        TvezBand* band = bands[i % 11];
        if (i % 8 == 7) {
            auto* line = new TvezLineView(band);
            line->CreateUniqueName();
            line->SetBounds(0, 21, 718, 0);
            continue;
        }
        auto* memo = new TvezMemoView(band);
        memo->CreateUniqueName();
        memo->SetBounds((i / 11) * 140, 2, 136, 18);
        memo->SetText(kFields[i % 5]);
        memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        memo->GetFont().SetName("Tahoma");
    }
    TMemoryStream stream;
    report.SaveToStream(stream);
    return stream.Bytes();
}

void BM_LoadEventsReportTemplate(benchmark::State& state)
{
    RegisterTestReportClasses();
    vezRegisterPageClasses();
    vezRegisterMemoClasses();
    const std::string xml = EventsTemplate();
    size_t objects = 0;
    for (auto _ : state) {
        TMemoryStream stream;
        stream.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
        stream.SetPosition(0);
        TTestReport report;
        report.LoadFromStream(stream);
        objects = report.GetAllObjects().size();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_LoadEventsReportTemplate)->Unit(benchmark::kMicrosecond);

}

