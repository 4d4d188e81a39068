#include "report/script/base/script_text.h"

#include "platform/core/text_codec.h"

namespace {

constexpr char32_t kCp1251Gap = 0x98;

// Length of the UTF-8 sequence starting at i and its code point; 0 when the
// bytes there are no well-formed sequence.
size_t DecodeOne(std::string_view s, size_t i, char32_t& cp)
{
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - i < len)
        return 0;
    for (size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    char32_t cp;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = DecodeOne(bytes, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string ScriptCp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    size_t from = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) != kCp1251Gap)
            continue;
        out += Cp1251ToUtf8(bytes.substr(from, i - from));
        if (i < bytes.size())
            out += EncodeScriptChar(kCp1251Gap);
        from = i + 1;
    }
    return out;
}

std::u32string DecodeScriptText(std::string_view text)
{
    std::string converted;
    if (!IsValidUtf8(text)) {
        converted = ScriptCp1251ToUtf8(text);
        text = converted;
    }
    std::u32string out;
    out.reserve(text.size());
    char32_t cp;
    for (size_t i = 0; i < text.size();) {
        i += DecodeOne(text, i, cp);
        out += cp;
    }
    return out;
}

std::string EncodeScriptChar(char32_t c)
{
    return CharToUtf8(c);
}

std::string EncodeScriptText(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += EncodeScriptChar(c);
    }
    return out;
}

char32_t ScriptCodeToChar(unsigned code)
{
    code &= 0xFF;
    if (code < 0x80)
        return code;
    char byte = static_cast<char>(code);
    std::u32string one = DecodeScriptText(ScriptCp1251ToUtf8(std::string_view(&byte, 1)));
    return one.empty() ? U'?' : one[0];
}

std::string NormaliseLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}
