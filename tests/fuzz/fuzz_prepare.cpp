// Arbitrary bytes as a report template, built over a source of 20 records
// into recording prepared pages that stop the build after a few dozen
// pages: whatever the reader accepts must build to an end (headers taller
// than the page, splits that fit nowhere, kept blocks, columns, groups,
// subreports showing their own page), reporting its faults as error lines,
// and free cleanly. The template's script runs too, its handlers reaching
// the report's objects, the engine and the outline; a script that runs on
// past a cap of statements is stopped as a user stops the build. Dialog
// pages and message boxes are answered at once, and files a script writes
// go to a folder of the fuzzer's own. One report reads every input, as a
// report reads template after template.
#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_dialog_page.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_startup.h"
#include "report/core/xml/xml_text.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/recording_pages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Builds stop after this many pages or bands, as a user stops a long build
// (an endless page never breaks).
constexpr int kPageCap = 40;
constexpr int kBandCap = 4000;
// A script stops after this many statements in one build (an endless loop
// never ends by itself).
constexpr int kStatementCap = 20000;

// "N" is the record number from 1, "G" changes every fifth record and "T"
// has one to three lines.
std::unique_ptr<TvezUserDataSet> MakeSource()
{
    auto source = std::make_unique<TvezUserDataSet>(nullptr);
    TvezUserDataSet* ds = source.get();
    ds->SetName("DS");
    ds->SetUserName("DS");
    ds->SetRangeEnd(reCount);
    ds->SetRangeEndCount(20);
    for (const char* field : { "N", "G", "T" })
        ds->GetFields().Add(field);
    ds->OnGetValue = [ds](const std::string& field, TVariant& value) {
        const int n = ds->GetRecNo() + 1;
        if (field == "N")
            value = int32_t { n };
        else if (field == "G")
            value = int32_t { n / 5 };
        else if (field == "T")
            value = std::string(n % 3 == 0 ? "one\r\ntwo\r\nthree" : n % 3 == 1 ? "one" : "one\r\ntwo");
    };
    return source;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static char folder[] = "/tmp/fuzz_prepare_XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0)
            abort();
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        InitApplication();
        vezInitialize();
        vsRegisterSysFunctions();
        vezSetPreviewPagesClass([](TvezReport& report) {
            auto pages = std::make_unique<TRecordingPages>(&report);
            pages->PageCap = kPageCap;
            pages->BandCap = kBandCap;
            return pages;
        });
        return true;
    }();
    (void)ready;
    static TScriptedDialogs dialogs;
    // One source and one report serve every input: a report is costly to
    // make (its script registers the whole class library), and reading a
    // template clears it first.
    static const std::unique_ptr<TvezUserDataSet> source = MakeSource();
    static TvezReport& report = *new TvezReport(nullptr);
    report.GetDataSets().Clear();
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    try {
        report.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    report.GetEngineOptionsObject().SetReloadAfterPrepare(false);
    static int statements = 0;
    statements = 0;
    report.GetScript().OnRunLine = [](TvsScript&, const std::string&, const std::string&) {
        if (++statements > kStatementCap)
            report.SetTerminated(true);
    };
    report.OnRunDialogs.clear();
    report.OnStartReport.clear();
    report.OnStopReport.clear();
    report.GetDataSets().Add(source.get());
    report.GetEngine().OnRunDialog = [](TvezDialogPage* page) { page->SetModalResult(mrOk); };
    try {
        report.PrepareReport();
    } catch (const Exception&) {
    }
    return 0;
}
