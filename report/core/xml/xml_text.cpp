/*
 * Turns program text in UTF-8 into the bytes an element keeps for an attribute, and back. Writing
 * escapes first and converts the code page second; reading converts first and unescapes second, so
 * the entity code works on UTF-8 in both directions. A character that Windows-1251 lacks travels
 * as a decimal entity and comes back from it. A number that is no valid character raises the
 * format error instead of being replaced.
 */
#include "report/core/xml/xml_text.h"

#include "report/script/base/xml_escape.h"

#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"

#include <algorithm>

namespace {

constexpr char32_t MaxCodePoint = 0x10FFFF;

bool NeedsEntity(char c) { return c == '\n' || c == '\r' || c == '"' || c == '&' || c == '<' || c == '>'; }

void AppendEntity(std::string& out, char32_t code)
{
    out += "&#";
    out += std::to_string(static_cast<uint32_t>(code));
    out += ';';
}

// The code point of the digits of "&#digits;"; raises the format error
// unless they are a decimal number naming a character UTF-8 can hold.
char32_t EntityCode(std::string_view digits)
{
    if (digits.empty())
        throw TvezInvalidXMLException();
    char32_t code = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            throw TvezInvalidXMLException();
        code = code * 10 + static_cast<char32_t>(c - '0');
        // Checked after each digit, so code is at most 1,114,111 before the next multiplication
        // and cannot overflow 32 bits, however many digits follow.
        if (code > MaxCodePoint)
            throw TvezInvalidXMLException();
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        throw TvezInvalidXMLException();
    return code;
}

}

std::string vezStrToXML(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Testing single bytes is enough: every byte of a multi-byte UTF-8 character is 0x80 or
        // above and cannot match one of these ASCII characters.
        if (NeedsEntity(c))
            AppendEntity(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

std::string vezXMLToStr(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        // The shortest entity, such as "&#9;", takes four characters, so index i + 3 has to exist.
        if (i + 3 < text.size() && text[i + 1] == '#') {
            size_t end = text.find(';', i + 2);
            if (end == std::string_view::npos) {
                // No ";" anywhere behind: the text stays as it stands.
                out.append(text.substr(i));
                break;
            }
            // For "&#38;" at i = 0, end is 4, the digits are "38" and i moves to 5. The "&"
            // produced is not scanned again, so "&#38;#60;" gives "&#60;" and not "<".
            out += CharToUtf8(EntityCode(text.substr(i + 2, end - i - 2)));
            i = end + 1;
        } else if (text.substr(i + 1, 5) == "quot;") {
            out += '"';
            i += 6;
        } else {
            // Also reached by an "&" at the very end: substr accepts a start equal to the size and
            // yields an empty slice.
            out += c;
            ++i;
        }
    }
    return out;
}

std::string vezValueToXML(const TVariant& value) { return ValueToXML(value, vezStrToXML); }

std::string vezAttrToText(std::string_view raw, TvezXMLCodePage page)
{
    // A value without an entity is its own text in UTF-8, and in
    // Windows-1251 too when it is plain ASCII (numbers, names, flags).
    if (raw.find('&') == std::string_view::npos
        && (page == TvezXMLCodePage::Utf8
            || std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })))
        return std::string(raw);
    if (page == TvezXMLCodePage::Cp1251)
        return vezXMLToStr(Cp1251ToUtf8(raw));
    return vezXMLToStr(raw);
}

std::string vezTextToAttr(std::string_view text, TvezXMLCodePage page)
{
    // Escaping has to come first. The entities added below contain "&", which a later pass would
    // escape again: U+4E2D is written as "&#20013;" and would become "&#38;#20013;".
    std::string escaped = vezStrToXML(text);
    if (page == TvezXMLCodePage::Utf8)
        return escaped;
    std::string out;
    out.reserve(escaped.size());
    size_t i = 0;
    while (i < escaped.size()) {
        // The loop has no step of its own; this call moves i past the character it read.
        char32_t c = DecodeUtf8Char(escaped, i);
        unsigned char byte = 0;
        if (CharToCp1251(c, byte))
            out += static_cast<char>(byte);
        else
            AppendEntity(out, c);
    }
    return out;
}
