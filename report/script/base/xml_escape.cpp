/*
 * Converts between plain values and the text inside an attribute's quotes. Characters that could
 * break the markup become numeric references, and reading replaces those it recognises and copies
 * the rest unchanged. Typed values take a text form by their variant type, with only strings
 * passed through an escape function.
 */
#include "report/script/base/xml_escape.h"

#include "report/script/base/script_text.h"

#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"

namespace {

bool NeedsReference(unsigned char c)
{
    return (c < 32 && c != '\t') || c == '"' || c == '<' || c == '>' || c == '&';
}

} // namespace

std::string StrToXML(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    // Works byte by byte: bytes from 128 up pass unchanged, which keeps UTF-8 sequences whole. The
    // ampersand is escaped too, so a literal &#34; becomes &#38;#34; and is not mistaken for a
    // quote on reading.
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (NeedsReference(c))
            out += "&#" + std::to_string(c) + ";";
        else
            out += ch;
    }
    return out;
}

std::string XMLToStr(std::string_view s)
{
    // No character code has more digits than this; a longer number is no
    // reference and stays as text.
    constexpr size_t kMaxDigits = 7;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        if (s.substr(i, 6) == "&quot;") {
            out += '"';
            // Five here and one from the loop pass the six characters of the reference.
            i += 5;
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '#') {
            size_t j = i + 2;
            char32_t code = 0;
            // Takes up to eight digits, one more than allowed, so that a longer number is noticed
            // and refused below. Eight digits still fit in 32 bits.
            while (j < s.size() && j - (i + 2) <= kMaxDigits && s[j] >= '0' && s[j] <= '9')
                code = code * 10 + static_cast<char32_t>(s[j++] - '0');
            size_t digits = j - (i + 2);
            bool valid = digits > 0 && digits <= kMaxDigits && j < s.size() && s[j] == ';' && code <= 0x10FFFF
                && !(code >= 0xD800 && code <= 0xDFFF);
            if (valid) {
                out += EncodeScriptChar(code);
                // Leaves i on the semicolon, which the loop then steps over.
                i = j;
                continue;
            }
        }
        // Only the ampersand is copied; the characters behind it follow as ordinary text.
        out += '&';
    }
    return out;
}

std::string ValueToXML(const TVariant& v) { return ValueToXML(v, StrToXML); }

std::string ValueToXML(const TVariant& v, std::string (*escapeString)(std::string_view))
{
    switch (VarType(v)) {
    case varSmallint:
    case varInteger:
    case varByte:
    case varShortInt:
    case varWord:
    case varLongWord:
    case varInt64:
        return std::to_string(v.AsInt64());
    case varSingle:
    case varDouble:
    case varCurrency:
        return FloatToStr(v.AsDouble());
    case varDate:
        return DateToStr(v.AsDateTime());
    case varBoolean:
        return v.AsBoolean() ? "1" : "0";
    case varString:
    case varOleStr:
        return escapeString(v.AsString());
    default:
        return {};
    }
}
