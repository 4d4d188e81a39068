// Arbitrary bytes through the kit's text parsers: the command-line
// splitter, wildcard matching (first half the text, second the pattern),
// quoted strings, word and field extraction, Roman numerals and number bases.
#include "platform/core/exception.h"
#include "widgets/kit_strutils.h"
#include "widgets/kit_sys_utils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string executable, parameters;
    SplitCommandLine(text, executable, parameters);
    std::string input = text.substr(0, size / 2);
    std::string pattern = text.substr(size / 2);
    (void)IsWild(input, pattern, false);
    (void)IsWild(input, pattern, true);
    (void)ExtractQuotedString(text, '"');
    (void)ExtractWord(2, text, WordDelimiters());
    (void)ExtractDelimited(3, text, CharSet(",;"));
    int pos = size > 0 ? data[0] % 8 : 1;
    (void)ExtractSubstr(text, pos, CharSet(" ,"));
    (void)RomanToInt(text);
    for (int base : { 2, 16, 36 })
        (void)Numb2Dec(text, base);
    (void)XorDecode("key", text);
    return 0;
}
