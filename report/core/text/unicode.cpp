#include "report/core/text/unicode.h"

#include "platform/core/exception.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"

namespace {

constexpr unsigned SystemCodePage = 1251;

// Font character sets and the code pages their bytes are in.
struct TCharsetPage {
    int Charset;
    unsigned CodePage;
};

constexpr TCharsetPage CharsetPages[] = {
    { 0, 1252 },     // ANSI
    { 2, 42 },       // symbol
    { 77, 10000 },   // Macintosh
    { 128, 932 },    // Shift-JIS
    { 129, 949 },    // Hangul
    { 130, 1361 },   // Johab
    { 134, 936 },    // GB 2312
    { 136, 950 },    // Big5
    { 161, 1253 },   // Greek
    { 162, 1254 },   // Turkish
    { 163, 1258 },   // Vietnamese
    { 177, 1255 },   // Hebrew
    { 178, 1256 },   // Arabic
    { 186, 1257 },   // Baltic
    { 204, 1251 },   // Russian
    { 222, 874 },    // Thai
    { 238, 1250 },   // Eastern Europe
    { 255, 866 },    // OEM: the system's DOS code page
};

unsigned CodePageOfCharset(int charset)
{
    if (charset == DEFAULT_CHARSET)
        return SystemCodePage;
    for (const TCharsetPage& entry : CharsetPages)
        if (entry.Charset == charset)
            return entry.CodePage;
    throw EConvertError("Character set " + std::to_string(charset) + " has no code page");
}

}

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
