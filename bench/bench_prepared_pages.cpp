// The prepared pages of the events report: the 10,000 events of a long
// download written into pages the way the band engine writes them (a
// title, fifty rows of six text objects to a page, a page footer), with
// the file cache off and on (one megabyte), then the pages saved to a
// ".vp3" file and loaded from it. The plain-QPainter floor of printing the
// same table is measured in the same run.
//
// Counters: peak_rss_mib is the process's peak resident memory during the
// iterations (the peak is reset before them), peak_above_baseline_mib that
// peak beyond what the process held before its first prepare (run each
// setting in a process of its own), rss_mib the memory held
// afterwards, heap_added_mib the heap the prepared pages (or the cache of
// built pages) hold beyond what was in use before, page_xml_mib the page
// elements' estimated size, file_mib the saved file. An export of every
// page from the preview shows what it leaves built.
#include "bench/events_log.h"
#include "bench/process_memory.h"
#include "platform/core/file_stream.h"
#include "platform/gui/application.h"
#include "report/core/xml/xml_document.h"
#include "report/core/xml/xml_item.h"
#include "tests/report/output/pages/pages_support.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int RowsPerPage = 50;

double HeapInUseMiB() { return static_cast<double>(mallinfo2().uordblks) / 1048576.0; }

bool OffscreenFirst()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}

// The events report in small, built once per benchmark.
class TEventsPages final {
public:
    TEventsPages()
    {
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
        Title = new TvezReportTitle(Page);
        Title->SetName("ReportTitle1");
        Title->SetHeight(30);
        auto* title = new TvezMemoView(Title);
        title->SetName("TitleMemo");
        title->SetBounds(0, 0, 700, 24);
        SetMemo(title, "Журнал событий");
        Data = new TvezMasterData(Page);
        Data->SetName("MasterData1");
        Data->SetHeight(20);
        for (int i = 0; i < 6; ++i) {
            auto* memo = new TvezMemoView(Data);
            memo->SetName("Memo" + std::to_string(i + 1));
            memo->SetBounds(i * 120, 0, 118, 18);
            Cells[i] = memo;
        }
        Footer = new TvezPageFooter(Page);
        Footer->SetName("PageFooter1");
        Footer->SetHeight(20);
        auto* footer = new TvezMemoView(Footer);
        footer->SetName("FooterMemo");
        footer->SetBounds(0, 0, 300, 18);
        SetMemo(footer, "Страница [Page#] из [TotalPages#]");
    }

    TvezPreviewPages& Pages() { return dynamic_cast<TvezPreviewPages&>(*Report.GetPreviewPages()); }

    void Prepare(TDataSet& events)
    {
        TPagesRun run(Report);
        run.Start();
        run.NewPage(Page);
        run.Show(Title, 0);
        int row = 0;
        for (events.First(); !events.GetEof(); events.Next()) {
            if (row == RowsPerPage) {
                run.Show(Footer, 1060);
                run.NewPage(Page);
                row = 0;
            }
            for (int i = 0; i < 6; ++i)
                SetMemo(Cells[i], events.FieldByName(EventsReportFields[i])->GetDisplayText());
            run.Show(Data, 40 + row * 20);
            ++row;
        }
        run.Show(Footer, 1060);
        run.End();
    }

    // The page elements' size as AddObject estimates it.
    double PageXmlMiB()
    {
        int64_t bytes = 0;
        std::vector<TvezXMLItem*> stack { Pages().RootChild("previewpages") };
        while (!stack.empty()) {
            TvezXMLItem* item = stack.back();
            stack.pop_back();
            bytes += static_cast<int64_t>(item->GetName().size() + item->GetText().size())
                + TvezPreviewPages::ElementOverhead;
            for (int i = 0; i < item->GetCount(); ++i)
                stack.push_back(item->GetItems(i));
        }
        return static_cast<double>(bytes) / 1048576.0;
    }

    bool Offscreen { OffscreenFirst() };
    TStartedEngine Engine;
    TvezReport Report { nullptr };
    TvezReportPage* Page {};
    TvezReportTitle* Title {};
    TvezMasterData* Data {};
    TvezPageFooter* Footer {};
    TvezMemoView* Cells[6] {};
};

std::string TempFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".vp3"))
        .string();
}

void BM_PrepareEventsIntoPages(benchmark::State& state)
{
    TEventsPages events;
    const bool fileCache = state.range(0) != 0;
    events.Report.GetEngineOptionsObject().SetUseFileCache(fileCache);
    events.Report.GetEngineOptionsObject().SetMaxMemSize(1);
    TDataSet& table = *TenThousandEvents().cdsEvents;
    double xml = 0;
    double added = 0;
    // Taken once: the benchmark calls this again for its measured run,
    // when memory freed since is still held by the process.
    static const double baselineRss = MemoryMiB("VmRSS");
    ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        events.Pages().Clear();
        const double baseline = HeapInUseMiB();
        state.ResumeTiming();
        events.Prepare(table);
        state.PauseTiming();
        added = HeapInUseMiB() - baseline;
        xml = events.PageXmlMiB();
        state.ResumeTiming();
    }
    state.counters["heap_added_mib"] = added;
    state.counters["pages"] = events.Pages().GetCount();
    state.counters["page_xml_mib"] = xml;
    state.counters["peak_rss_mib"] = MemoryMiB("VmHWM");
    state.counters["peak_above_baseline_mib"] = MemoryMiB("VmHWM") - baselineRss;
    state.counters["rss_mib"] = MemoryMiB("VmRSS");
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrepareEventsIntoPages)->Arg(0)->Arg(1)->ArgName("file_cache")->Unit(benchmark::kMillisecond);

// Every page built once, as the export of all pages reads them, with the
// default cache of 50 built pages.
void BM_BuildEveryPage(benchmark::State& state)
{
    TEventsPages events;
    events.Report.GetEngineOptionsObject().SetUseFileCache(state.range(0) != 0);
    events.Report.GetEngineOptionsObject().SetMaxMemSize(1);
    events.Prepare(*TenThousandEvents().cdsEvents);
    const double baseline = HeapInUseMiB();
    ResetPeakMemory();
    for (auto _ : state)
        for (int i = 0; i < events.Pages().GetCount(); ++i)
            benchmark::DoNotOptimize(events.Pages().GetPage(i));
    state.counters["heap_added_mib"] = HeapInUseMiB() - baseline;
    state.counters["peak_rss_mib"] = MemoryMiB("VmHWM");
    state.counters["cached"] = events.Pages().GetPagesInCache();
}
BENCHMARK(BM_BuildEveryPage)->Arg(0)->Arg(1)->ArgName("file_cache")->Unit(benchmark::kMillisecond);

// A preview that shows nothing, so that an export runs as from the preview
// window, keeping the preview's built pages.
class TQuietPreview final : public TvezCustomPreview {
public:
    explicit TQuietPreview(TComponent* AOwner)
        : TvezCustomPreview(AOwner)
    {
    }
    void Paint() override { }
    void Init() override { }
    void Lock() override { }
    void Unlock() override { }
    void RefreshReport() override { }
    void SetPageNo(int) override { }
    void SetPosition(int, int) override { }
    void HideMessage() override { }
    void InternalOnProgressStart(TvezReportLink*, TvezProgressType, int) override { }
    void InternalOnProgress(TvezReportLink*, TvezProgressType, int) override { }
    void InternalOnProgressStop(TvezReportLink*, TvezProgressType, int) override { }
};

// Counts the objects an export hands it.
class TCountingFilter final : public TvezCustomExportFilter {
public:
    TCountingFilter()
    {
        SetShowDialog(false);
        SetShowProgress(false);
    }
    void ExportObject(TvezComponent*) override { ++Objects; }

    int64_t Objects { 0 };
};

// Every page handed to an export filter from the preview, which shows the
// first page: heap_added_mib is what the export leaves held beyond the
// prepared pages, peak_rss_mib the process's peak during it.
void BM_ExportEveryPage(benchmark::State& state)
{
    TEventsPages events;
    events.Report.GetEngineOptionsObject().SetUseFileCache(state.range(0) != 0);
    events.Report.GetEngineOptionsObject().SetMaxMemSize(1);
    events.Prepare(*TenThousandEvents().cdsEvents);
    TQuietPreview preview(nullptr);
    events.Report.SetPreview(&preview);
    benchmark::DoNotOptimize(events.Pages().GetPage(0));
    TCountingFilter filter;
    const double baseline = HeapInUseMiB();
    ResetPeakMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(events.Pages().Export(&filter));
    state.counters["heap_added_mib"] = HeapInUseMiB() - baseline;
    state.counters["peak_rss_mib"] = MemoryMiB("VmHWM");
    state.counters["cached"] = events.Pages().GetPagesInCache();
    state.counters["objects"] = static_cast<double>(filter.Objects) / static_cast<double>(state.iterations());
    events.Report.SetPreview(nullptr);
}
BENCHMARK(BM_ExportEveryPage)->Arg(0)->Arg(1)->ArgName("file_cache")->Unit(benchmark::kMillisecond);

void BM_SaveVp3(benchmark::State& state)
{
    TEventsPages events;
    events.Prepare(*TenThousandEvents().cdsEvents);
    const std::string file = TempFile("vez-bench-save-");
    for (auto _ : state)
        events.Pages().SaveToFile(file);
    state.counters["file_mib"] = static_cast<double>(std::filesystem::file_size(file)) / 1048576.0;
    std::filesystem::remove(file);
}
BENCHMARK(BM_SaveVp3)->Unit(benchmark::kMillisecond);

void BM_LoadVp3(benchmark::State& state)
{
    TEventsPages events;
    events.Prepare(*TenThousandEvents().cdsEvents);
    const std::string file = TempFile("vez-bench-load-");
    events.Pages().SaveToFile(file);
    const bool partial = state.range(0) != 0;
    TvezReport other(nullptr);
    auto& pages = dynamic_cast<TvezPreviewPages&>(*other.GetPreviewPages());
    ResetPeakMemory();
    for (auto _ : state) {
        pages.LoadFromStream(std::make_unique<TFileStream>(file, fmOpenRead), partial);
        benchmark::DoNotOptimize(pages.GetPage(pages.GetCount() - 1));
    }
    state.counters["pages"] = pages.GetCount();
    state.counters["peak_rss_mib"] = MemoryMiB("VmHWM");
    pages.Clear();
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadVp3)->Arg(0)->Arg(1)->ArgName("partial")->Unit(benchmark::kMillisecond);

void BM_PlainPainterPdfFloor(benchmark::State& state)
{
    OffscreenFirst();
    InitApplication();
    MeasurePlainPdfFloor(state, *TenThousandEvents().cdsEvents);
}
BENCHMARK(BM_PlainPainterPdfFloor)->Unit(benchmark::kMillisecond);

}
