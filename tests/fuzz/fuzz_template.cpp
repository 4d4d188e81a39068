// Arbitrary bytes as a report template read into a page without a report:
// the reader refuses a malformed document with its format error, and
// whatever it accepts builds a tree (bad values become error lines) that
// writes out and frees cleanly.
#include "platform/core/stream.h"
#include "report/core/xml/xml_text.h"
#include "tests/support/report_tree.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterTestReportClasses();
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    TTestReportPage page(nullptr);
    TStringList errors;
    try {
        page.LoadFromStream(stream, &errors);
    } catch (const TvezInvalidXMLException&) {
        return 0;
    }
    TMemoryStream out;
    page.SaveToStream(out);
    return 0;
}
