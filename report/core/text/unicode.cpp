/*
 * Thin adapters from the engine's text calls to the platform's converters; code page bytes reach
 * UTF-16 by way of UTF-8, with the code page chosen by charset.
 */
#include "report/core/text/unicode.h"

#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"

std::string Utf8Encode(std::u16string_view text) { return Utf16ToUtf8(text); }

std::u16string UTF8Decode(std::string_view bytes) { return Utf8ToUtf16(bytes, TUtf8Surrogates::Keep); }

std::u16string VarToWideStr(const TVariant& value)
{
    if (VarIsNull(value))
        return {};
    return value.AsWideString();
}

std::u16string AnsiToUnicode(std::string_view bytes, int charset)
{
    return Utf8ToUtf16(WindowsCodePageToUtf8(bytes, CodePageOfCharset(charset)));
}
