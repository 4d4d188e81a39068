// The events viewer over the largest event log (65,536 events): applying a
// filter of a date range, a card holder and three event kinds left out, then
// painting the first screen of the grid.
//
// The viewer's Report button over 10,000 and 65,536 events, as the user
// clicks it: counters first_page_ms (click until the preview has painted the
// first page) and end_ms (click until the build has ended and the window
// shows every page).
#include "app/events_form.h"
#include "bench/events_log.h"
#include "bench/shown_report.h"

#include "config/file_data.h"
#include "forms/form_translate.h"
#include "platform/core/format_settings.h"
#include "platform/data/data_set.h"
#include "platform/gui/application.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "widgets/kit_check_list_box.h"
#include "widgets/kit_combo_edit.h"
#include "widgets/kit_db_grid.h"
#include "widgets/kit_list_box.h"
#include "widgets/kit_speed_button.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int LogSize = 65536;

void BM_FilterAndShowFirstScreen(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    TFileData data(nullptr);
    TDataSet* t = data.cdsEvents;
    FillEventsLog(*t, LogSize);
    auto form = std::make_unique<TfrmEvents>(nullptr, &data);
    form->frmTranslate->Translate();
    form->cbDateSearchType->SetItemIndex(edtGiven);
    form->cbDateSearchTypeChange(nullptr);
    form->cbDateFrom->SetChecked(true);
    form->cbDateTo->SetChecked(true);
    form->dtpDateFrom->SetDateTime(EncodeDate(2025, 3, 1));
    form->dtpDateTo->SetDateTime(EncodeDate(2025, 9, 30));
    form->ceUser->SetText(EventsLogHolders[1]);
    for (int i : { 0, 3, 11 })
        form->cbEvents->SetChecked(i, false);
    TBitmap picture;
    for (auto _ : state) {
        form->bExecuteClick(nullptr);
        form->KitDBGrid->PaintTo(picture);
        benchmark::DoNotOptimize(t->GetRecordCount());
    }
    state.counters["shown"] = t->GetRecordCount();
}
BENCHMARK(BM_FilterAndShowFirstScreen)->Unit(benchmark::kMillisecond);

// The viewer starts the report engine itself, as in the program.
void BM_ReportButton(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    TFileData data(nullptr);
    FillEventsLog(*data.cdsEvents, static_cast<int>(state.range(0)));
    auto form = std::make_unique<TfrmEvents>(nullptr, &data);
    form->frmTranslate->Translate();
    form->Show();
    TimeShownReport(state, *form->vezReport, [&] { form->bPrint->Click(); });
}
BENCHMARK(BM_ReportButton)->ArgName("events")->Arg(10000)->Arg(65536)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}
