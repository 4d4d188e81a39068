// Arbitrary bytes as a report template, read into a page without a report
// and into a report with the engine's pages, bands and subreports: the
// reader refuses a malformed document with its format error, and whatever
// it accepts builds a tree (bad values become error lines) that writes out
// and frees cleanly, the report's pages freed one by one from the first,
// so that a page goes before the subreports that show it.
#include "platform/core/stream.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_memo.h"
#include "report/core/xml/xml_text.h"
#include "tests/support/report_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Fill(TMemoryStream& stream, const uint8_t* data, size_t size)
{
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // Dialog pages host a window.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        InitApplication();
        RegisterTestReportClasses();
        vezRegisterDMPClasses();
        vezRegisterMemoClasses();
        return true;
    }();
    (void)ready;
    TMemoryStream stream;
    Fill(stream, data, size);
    TTestReportPage page(nullptr);
    TStringList errors;
    try {
        page.LoadFromStream(stream, &errors);
    } catch (const TvezInvalidXMLException&) {
        return 0;
    }
    TMemoryStream out;
    page.SaveToStream(out);

    TMemoryStream again;
    Fill(again, data, size);
    TTestReport report;
    try {
        report.LoadFromStream(again);
    } catch (const TvezInvalidXMLException&) {
        return 0;
    }
    report.SaveToStream(out);
    while (!report.GetObjects().empty())
        delete report.GetObjects().front();
    return 0;
}
