// Arbitrary bytes as a prepared-report file, loaded whole and partially:
// a file that is no prepared report raises and leaves no pages; whatever
// loads has every page rebuilt (missing templates and objects become error
// lines), is saved, and what was saved loads again with the same pages.
// A partial load that builds the same pages and saves the same bytes as the
// whole one would only load again what the whole load's check loaded: that
// second load is skipped (half of a target's time went to such repeats).
#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/model/vez_startup.h"
#include "report/output/pages/output_startup.h"
#include "report/output/pages/vez_preview_pages.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TMemoryStream> StreamOf(const uint8_t* data, size_t size)
{
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(data, static_cast<int64_t>(size));
    stream->SetPosition(0);
    return stream;
}

std::string PageText(TvezReportPage* page)
{
    if (!page)
        return "(none)";
    TMemoryStream stream;
    TvezXMLSerializer serializer(&stream);
    serializer.WriteRootComponent(page, true);
    return stream.Bytes();
}

std::vector<std::string> AllPages(TvezPreviewPages& pages)
{
    std::vector<std::string> texts;
    for (int i = 0; i < pages.GetCount(); ++i) {
        texts.push_back(PageText(pages.GetPage(i).get()));
        pages.GetPageSize(i);
    }
    return texts;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_vp3: %s\n", what);
    std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TvezReport* report = [] {
        // Dialog controls a forged page might name host a window.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        InitApplication();
        vezInitialize();
        vezOutputInitialize();
        vezRegisterDMPClasses();
        auto* made = new TvezReport(nullptr);
        made->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        return made;
    }();
    auto& pages = dynamic_cast<TvezPreviewPages&>(*report->GetPreviewPages());
    // What the whole load built and saved, once its saved file has loaded
    // again with the same pages.
    std::vector<std::string> checkedPages;
    std::string checkedFile;
    bool checked = false;
    for (bool partial : { false, true }) {
        try {
            pages.LoadFromStream(StreamOf(data, size), partial);
        } catch (const Exception&) {
            if (pages.GetCount() != 0 || pages.GetSourcePageCount() != 0)
                Fail("a failed load left pages behind");
            continue;
        }
        const std::vector<std::string> before = AllPages(pages);
        TMemoryStream saved;
        pages.SaveToStream(saved);
        if (checked && before == checkedPages && saved.Bytes() == checkedFile) {
            report->GetErrors().Clear();
            continue;
        }
        saved.SetPosition(0);
        try {
            pages.LoadFromStream(saved);
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s\n", e.Message().c_str());
            Fail("a saved prepared report does not load again");
        }
        const std::vector<std::string> after = AllPages(pages);
        if (after != before) {
            // Which page and how, so that a finding can be read without a debugger.
            for (size_t i = 0; i < before.size() || i < after.size(); ++i) {
                const std::string was = i < before.size() ? before[i] : "(no page)";
                const std::string is = i < after.size() ? after[i] : "(no page)";
                if (was != is) {
                    std::fprintf(stderr, "page %zu (%s load) before:\n%s\nafter:\n%s\n", i,
                                 partial ? "partial" : "whole", was.c_str(), is.c_str());
                    break;
                }
            }
            Fail("a page changed through saving and loading");
        }
        if (!partial) {
            checkedPages = before;
            checkedFile = saved.Bytes();
            checked = true;
        }
        report->GetErrors().Clear();
    }
    pages.Clear();
    return 0;
}
