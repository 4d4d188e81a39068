#include "platform/core/utf16.h"

#include "platform/core/text_codec.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}

// Overlong forms, values above U+10FFFF and (unless kept) surrogates count as
// invalid.
char32_t DecodeUtf8Char(std::string_view text, size_t& i, TUtf8Surrogates surrogates)
{
    auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    size_t extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return Replacement;
    }
    for (size_t k = 0; k < extra; ++k) {
        if (i >= text.size() || !IsContinuation(static_cast<unsigned char>(text[i])))
            return Replacement;
        c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (c < least || c > 0x10FFFF)
        return Replacement;
    if (c >= 0xD800 && c <= 0xDFFF && surrogates == TUtf8Surrogates::Refuse)
        return Replacement;
    return c;
}

TUtf8Facts ExamineUtf8(std::string_view text)
{
    TUtf8Facts facts;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the usual case, go eight bytes at a step.
        constexpr uint64_t kHighBits = 0x8080808080808080u;
        for (uint64_t word = 0; n - i >= sizeof word; i += sizeof word) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if (word & kHighBits)
                break;
            facts.Characters += sizeof word;
        }
        if (i == n)
            break;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++facts.Characters;
            ++i;
            continue;
        }
        facts.Ascii = false;
        const size_t start = i;
        const char32_t c = DecodeUtf8Char(text, i);
        // The replacement character itself is well-formed; any other
        // sequence DecodeUtf8Char replaces is not.
        if (c == Replacement && text.substr(start, i - start) != "\xEF\xBF\xBD")
            facts.WellFormed = false;
        for (size_t k = start; k < i; ++k)
            facts.Characters += k == 0 || !IsContinuation(static_cast<unsigned char>(text[k]));
    }
    return facts;
}

namespace {

// Report texts are mostly ASCII, which both directions copy unit for unit:
// the leading run goes across in one tight loop before any decoding.
template<typename TIn>
size_t AsciiPrefix(TIn text)
{
    size_t i = 0;
    while (i < text.size() && static_cast<uint32_t>(text[i]) < 0x80)
        ++i;
    return i;
}

template<typename TOut, typename TIn>
void CopyUnits(TOut& out, TIn text, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        out[k] = static_cast<typename TOut::value_type>(text[k]);
}

}

std::u16string Utf8ToUtf16(std::string_view text, TUtf8Surrogates surrogates)
{
    // A byte gives at most one code unit, a pair takes four bytes: the text
    // is written in place and cut to what it took.
    std::u16string out(text.size(), u'\0');
    size_t i = AsciiPrefix(text);
    CopyUnits(out, text, i);
    size_t n = i;
    while (i < text.size()) {
        char32_t c = DecodeUtf8Char(text, i, surrogates);
        if (c < 0x10000) {
            out[n++] = static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    out.resize(n);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    const size_t ascii = AsciiPrefix(text);
    std::string out(ascii, '\0');
    CopyUnits(out, text, ascii);
    if (ascii == text.size())
        return out;
    // Cyrillic, the other common case, takes two bytes a unit.
    out.reserve(ascii + 2 * (text.size() - ascii));
    for (size_t i = ascii; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = Replacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}
