/*
 * Converts script text between bytes and characters and gives scripts their string operations by
 * character. Text counts as UTF-8 when all of it is well formed; otherwise the decoding, length,
 * copy and search functions take it as code page 1251, one character to a byte. The functions on
 * values first get a string through ScriptTextOf, then use the facts and offsets of that string to
 * turn character positions into byte positions.
 */
#include "report/script/base/script_text.h"

#include "platform/core/exception.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"

#include <algorithm>

namespace {

// The one byte code page 1251 leaves undefined. It is carried over as the code point of the same
// number, so that no byte of a text is lost.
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
    // The lead byte gives the length, its own bits of the code point and the smallest value that
    // needs this length. D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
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
    // Refuses overlong forms (C0 80 yields 0, below 0x80), surrogates and values past the end of
    // Unicode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    return ExamineUtf8(bytes).WellFormed;
}

std::string ScriptCp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    size_t from = 0;
    // Runs one step past the end so that the last stretch is flushed too. C0 98 C1 is converted as
    // C0, the gap, then C1.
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
    // A single malformed sequence makes the whole text code page 1251; the two are not mixed. The
    // view then points into converted, which must live as long as it does.
    if (!IsValidUtf8(text)) {
        converted = ScriptCp1251ToUtf8(text);
        text = converted;
    }
    std::u32string out;
    out.reserve(text.size());
    char32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        // Moves on only because the text is well formed by now: a length of 0 would repeat this
        // step forever.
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
    // Only the low byte counts: 0x1C0 is taken as 0xC0 and gives U+0410.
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
        // CR, LF and CR LF each become one CR LF, so running it again changes nothing. LF followed
        // by CR counts as two line ends.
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

// ---------------------------------------------------------------- characters of values

const TVariant& ScriptTextOf(const TVariant& value, TVariant& holder)
{
    // The result refers either to value or to holder, so both must outlive its use.
    if (value.GetVarType() == varString)
        return value;
    holder = TVariant(VarToStr(value));
    return holder;
}

int64_t ScriptTextLength(const TVariant& text)
{
    TVariant holder;
    const TVariant& value = ScriptTextOf(text, holder);
    const TUtf8Facts facts = VarTextFacts(value);
    return static_cast<int64_t>(facts.WellFormed ? facts.Characters : value.GetStringView().size());
}

// The start counts from 0, in characters. Parts outside the text are cut off without an error.
std::string ScriptTextCopy(const TVariant& text, int64_t start, int64_t count)
{
    TVariant holder;
    const TVariant& value = ScriptTextOf(text, holder);
    const std::string_view bytes = value.GetStringView();
    const TUtf8Facts facts = VarTextFacts(value);
    const auto length = static_cast<int64_t>(facts.WellFormed ? facts.Characters : bytes.size());
    // Characters before the text use up the count: start -2 with count 5 becomes start 0 with
    // count 3.
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (count <= 0 || start >= length)
        return {};
    // Compares with what is left rather than adding first, as start + count could overflow for a
    // huge count.
    const int64_t end = count > length - start ? length : start + count;
    if (!facts.WellFormed)
        return ScriptCp1251ToUtf8(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    const size_t from = VarTextOffset(value, static_cast<size_t>(start));
    const size_t to = end == length ? bytes.size() : VarTextOffset(value, static_cast<size_t>(end));
    return std::string(bytes.substr(from, to - from));
}

// Gives the position in characters from 1, or 0 when sub is empty or not found.
int64_t ScriptTextPos(const TVariant& sub, const TVariant& text)
{
    // Both are compared as UTF-8: a match of well-formed texts always starts
    // at a character, as a needle begins with a lead byte.
    TVariant holders[2];
    const TVariant& needle = ScriptTextOf(sub, holders[0]);
    const TVariant& haystack = ScriptTextOf(text, holders[1]);
    std::string convertedNeedle;
    std::string convertedHaystack;
    std::string_view what = needle.GetStringView();
    std::string_view where = haystack.GetStringView();
    if (what.empty())
        return 0;
    if (!VarTextFacts(needle).WellFormed)
        what = convertedNeedle = ScriptCp1251ToUtf8(what);
    const TUtf8Facts facts = VarTextFacts(haystack);
    if (!facts.WellFormed)
        where = convertedHaystack = ScriptCp1251ToUtf8(where);
    const size_t at = where.find(what);
    if (at == std::string_view::npos)
        return 0;
    // The match is found in bytes and must be counted in characters: a match at byte 2 after one
    // two-byte letter gives position 2. In ASCII text both counts agree.
    const size_t before = facts.Ascii ? at : ExamineUtf8(where.substr(0, at)).Characters;
    return static_cast<int64_t>(before) + 1;
}

// Takes a character index from 1 and gives the character's place in bytes: in a text of two-byte
// letters, index 2 gives start 2 and length 2. When it throws, start and length are left as they
// were.
void ScriptCharRange(const TVariant& text, int64_t index, size_t& start, size_t& length)
{
    TVariant holder;
    const TVariant& value = ScriptTextOf(text, holder);
    const std::string_view bytes = value.GetStringView();
    const auto count = static_cast<int64_t>(VarTextFacts(value).Characters);
    if (index < 1 || index > count)
        throw ERangeError("String index " + std::to_string(index) + " out of range 1.." + std::to_string(count));
    start = VarTextOffset(value, static_cast<size_t>(index - 1));
    size_t next = start + 1;
    while (next < bytes.size() && (static_cast<unsigned char>(bytes[next]) & 0xC0) == 0x80)
        ++next;
    length = next - start;
}
