#include "report/core/text/unicode.h"

#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"

std::string Utf8Encode(std::u16string_view text) { return Utf16ToUtf8(text); }

std::u16string UTF8Decode(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t c = DecodeUtf8Char(bytes, i, TUtf8Surrogates::Keep);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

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
