#pragma once

// Times a report shown in its preview window, as the user opens it: from
// show() (ShowReport or the button that calls it) until the first page is
// painted in the window, and until the build has ended and the window shows
// every page. Sets the counters first_page_ms, end_ms and pages (means over
// the iterations) and first_page_ms_N, the first page of the Nth show
// alone: a later show also frees what the earlier build left. The
// iteration's own time also counts closing the window. The preview opens
// without its modal loop, which changes nothing of the build.
#include "platform/gui/application.h"
#include "report/core/model/vez_report.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_form.h"
#include "report/output/preview/vez_preview_workspace.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

inline void TimeShownReport(benchmark::State& state, TvezReport& report, const std::function<void()>& show)
{
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    report.GetPreviewOptions().SetModal(false);
    report.GetPreviewOptions().SetMaximized(false);
    Clock::time_point start;
    std::vector<double> firstPages;
    double end = 0;
    bool finished = false;
    bool firstSeen = false;
    int pages = 0;
    report.OnProgress = [&](TvezReport*, TvezProgressType type, int progress) {
        // At the second page's progress the window has taken the first one
        // and had it painted; paint once more to be sure it is on screen.
        if (type != TvezProgressType::ptRunning || progress != 2 || firstSeen)
            return;
        if (auto* form = dynamic_cast<TvezPreviewForm*>(report.GetPreviewForm()))
            form->GetPreviewControl().GetWorkspace().Repaint();
        firstPages.push_back(msSince(start));
        firstSeen = true;
    };
    report.OnEndDoc = [&](TObject*) { finished = true; };
    for (auto _ : state) {
        finished = false;
        firstSeen = false;
        start = Clock::now();
        show();
        while (!finished)
            Application->HandleMessage();
        auto* form = dynamic_cast<TvezPreviewForm*>(report.GetPreviewForm());
        if (!form) {
            state.SkipWithError("the preview window did not stay open");
            return;
        }
        form->GetPreviewControl().GetWorkspace().Repaint();
        end += msSince(start);
        pages = form->GetPreviewControl().GetPageCount();
        form->Close();
        Application->ProcessMessages();
    }
    const auto iterations = static_cast<double>(state.iterations());
    double firstPage = 0;
    for (size_t i = 0; i < firstPages.size(); ++i) {
        firstPage += firstPages[i];
        state.counters["first_page_ms_" + std::to_string(i + 1)] = firstPages[i];
    }
    state.counters["first_page_ms"] = firstPage / iterations;
    state.counters["end_ms"] = end / iterations;
    state.counters["pages"] = pages;
}
