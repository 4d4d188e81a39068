// Arbitrary bytes as the UTF-8 of a report text: decoding never fails and
// what it gives encodes to valid UTF-8 that decodes to the same text (a
// lone surrogate, which UTF-8 cannot carry, coming back as U+FFFD). The
// bytes also go through a memo's line splitting and its stream reader.
#include "platform/core/stream.h"
#include "report/core/text/unicode.h"
#include "report/core/text/wide_strings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::u16string WithoutLoneSurrogates(const std::u16string& text)
{
    std::u16string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF;
        bool low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
        if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            out[i] = 0xFFFD;
    }
    return out;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::u16string wide = UTF8Decode(bytes);
    if (wide.size() > bytes.size())
        std::abort();
    std::string encoded = Utf8Encode(wide);
    if (UTF8Decode(encoded) != WithoutLoneSurrogates(wide) || Utf8Encode(UTF8Decode(encoded)) != encoded)
        std::abort();
    TWideStrings lines;
    lines.SetTextStr(wide);
    TWideStrings again;
    again.SetTextStr(lines.GetTextStr());
    if (again.GetTextStr() != lines.GetTextStr())
        std::abort();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    lines.LoadFromStream(stream);
    return 0;
}
