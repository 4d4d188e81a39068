// Arbitrary bytes as a rich-text object's RTF source, made fit for a cell
// of the RTF export's document: its tables read and removed, its fonts and
// colours numbered anew. Checked: the document's numbers asked for are the
// only new digits, so the result never grows by more than they add.
#include "report/output/export/vez_rtf_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);
    size_t asked = 0;
    const std::string cell = vezRTFRichCellText(
        source, [&](const std::string&) { return static_cast<int>(++asked % 1000); },
        [&](TColor) { return static_cast<int>(++asked % 1000); });
    // A renumbered word is at most three digits longer than it was ("\f0"
    // becoming "\f999").
    size_t backslashes = 0;
    for (char ch : source)
        backslashes += ch == '\\';
    if (cell.size() > source.size() + 3 * backslashes)
        std::abort();
    return 0;
}
