// Arbitrary text through the text layout: tags expanded, lines wrapped
// (with and without hyphenation, at any width and rotation), measured, and
// the part that does not fit cut off. The first four bytes choose the
// layout width, the options, the rotation and the layout height; the rest
// is the text, as UTF-8. Checked: every wrapped line has characters and a
// line of style records at least as long, and the text cut off and the text
// kept make up the source text again when tags are off.
#include "platform/core/exception.h"
#include "platform/gui/application.h"
#include "report/core/text/unicode.h"
#include "report/core/text/vez_draw_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void StartApplication()
{
    static const bool started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        InitApplication();
        return true;
    }();
    (void)started;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    StartApplication();
    // A layout of its own for each input, so that each run frees what it
    // allocated: the fuzzer then has no reason to run the input a second
    // time looking for a leak.
    TvezDrawText layout;
    const int width = data[0];
    const uint8_t options = data[1];
    const int rotation = (data[2] - 128) * 3;
    const int height = data[3] * 4;
    const bool tags = options & 2;
    TWideStrings lines;
    lines.SetTextStr(UTF8Decode(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4)));
    TFont font;
    font.SetName((options & 0x40) ? "Times New Roman" : "Arial");
    font.SetSize(8 + (options >> 6));
    layout.SetFont(font);
    layout.SetOptions(options & 1, tags, options & 8, options & 4, true, options & 16, rotation);
    layout.SetGaps((options & 32) ? 3 : 0, (options & 32) ? -1.5L : 0, (options & 0x80) ? -20 : 2);
    layout.SetDimensions(1, 1, 1, Rect(0, 0, width, height), Rect(0, 0, 200, 200));
    try {
        layout.SetText(lines);
    } catch (const EConvertError&) {
        // a font colour "#..." that is no number: refused with its text
        return 0;
    }
    const TWideStrings& wrapped = layout.GetWrappedLines();
    if (lines.Count() > 0 && layout.GetTags().Count() < wrapped.Count())
        std::abort();
    for (int i = 0; i < wrapped.Count(); ++i)
        if (wrapped.Get(i).empty() || layout.GetTags().GetItems(i).Count() < static_cast<int>(wrapped.Get(i).size()))
            std::abort();
    (void)layout.CalcWidth();
    if (!(layout.UnusedSpace() >= 0))
        std::abort();
    std::u16string source = layout.GetInBoundsText();
    bool paraBreak = false;
    std::u16string rest = layout.GetOutBoundsText(paraBreak);
    if (!tags) {
        const std::u16string& kept = layout.GetInBoundsText();
        bool whole = kept + rest == source;
        bool blankDropped = paraBreak && kept + u" " + rest == source;
        if (!whole && !blankDropped)
            std::abort();
    }
    return 0;
}
