// A report script's cost per record: the events report over 10,000 events
// whose master band's OnBeforePrint reads a field of the data source
// through Value and puts it into a text object's Text, against the same
// report without the handler, both built into recording prepared pages
// (the engine's own share), in the same run.
//
// Counters: per_record the time a record; script_calls how many times the
// handler ran in the last build (10,000 with the script, 0 without).
#include "bench/events_report.h"
#include "platform/core/string_list.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_startup.h"
#include "report/core/text/unicode.h"
#include "report/script/runtime/script.h"
#include "tests/support/recording_pages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kRecords = 10000;

void StartEngine()
{
    static const bool started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        InitApplication();
        vezInitialize();
        return true;
    }();
    (void)started;
}

using events_bench::TEventsReport;

void MeasureBuild(benchmark::State& state, bool withScript)
{
    StartEngine();
    vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TRecordingPages>(&report); });
    {
        TEventsReport events;
        TvezReport& report = events.Report;
        auto* master = dynamic_cast<TvezMasterData*>(report.FindObject("MasterData1"));
        auto* note = new TvezMemoView(master);
        note->SetName("Note");
        note->SetBounds(680, 0, 20, 18);
        TStringList script;
        script.SetText("var Calls: Integer;\r\n"
                       "procedure MasterData1OnBeforePrint(Sender: TvezComponent);\r\n"
                       "begin\r\n"
                       "  Note.Text := Report.GetDataset('Events').Value['EventString'];\r\n"
                       "  Calls := Calls + 1;\r\n"
                       "end;\r\n"
                       "begin\r\n  Calls := 0;\r\nend.");
        report.SetScriptText(script);
        if (withScript)
            master->OnBeforePrint = "MasterData1OnBeforePrint";
        int64_t records = 0;
        for (auto _ : state) {
            if (!report.PrepareReport()) {
                state.SkipWithError(report.GetErrors().GetText().c_str());
                break;
            }
            records += kRecords;
        }
        state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["script_calls"] = static_cast<double>(report.GetScript().GetVariables("Calls").AsInt64());
        if (withScript && Utf8Encode(note->GetText()).empty())
            state.SkipWithError("the handler left the text object empty");
    }
    vezSetPreviewPagesClass(nullptr);
}

void BM_EventsWithoutScript(benchmark::State& state) { MeasureBuild(state, false); }
BENCHMARK(BM_EventsWithoutScript)->Unit(benchmark::kMillisecond);

void BM_EventsWithValueToTextHandler(benchmark::State& state) { MeasureBuild(state, true); }
BENCHMARK(BM_EventsWithValueToTextHandler)->Unit(benchmark::kMillisecond);

}
