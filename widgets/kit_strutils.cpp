/*
 * Edits, splits, compares and converts text for the kit, working on bytes throughout and returning
 * new strings, except where a routine also cuts its argument or moves a position. Most routines
 * rest on a few small ones: padding goes through AddChar, AddCharR and MakeStr, word lookup
 * through WordPosition, and wildcard matching through FindPart and MatchesAt. Positions are
 * 1-based, so 0 is free to mean "not found". The one piece of shared state is the stored argument
 * list, which SetCmdLineArgs must fill before GetCmdLineArg can find anything.
 */
#include "widgets/kit_strutils.h"

#include "platform/core/hex.h"

#include "platform/core/exception.h"
#include "platform/core/integer_text.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"

#include <algorithm>

namespace {

// The cast matters where plain char is signed: a UTF-8 byte such as 0xD0 would turn into a huge
// index, and bitset::test would throw.
bool In(const TCharSet& set, char c) { return set.test(static_cast<unsigned char>(c)); }

// Signed, so that it can be compared with int positions and subtracted from a wanted width without
// wrapping.
int Len(std::string_view s) { return static_cast<int>(s.size()); }

// Byte at 1-based position i.
char At(std::string_view s, int i) { return s[static_cast<size_t>(i - 1)]; }

// Replaced as a whole by SetCmdLineArgs and empty until then.
std::vector<std::string> cmdLineArgs;

void CheckBase(int base)
{
    // Digits run 0-9 then A-Z: bases beyond 36 have no digits, and bases
    // below 2 would never end.
    if (base < 2 || base > 36)
        throw EConvertError("Number base " + std::to_string(base) + " is outside 2..36");
}

// The length of the UTF-8 sequence starting with lead, kept inside the text.
size_t SequenceLength(std::string_view s, size_t at)
{
    unsigned char lead = static_cast<unsigned char>(s[at]);
    // Anything below 0xC0 counts as one byte, which covers ASCII and also a stray continuation
    // byte, so a walk over broken text still moves on. The minimum below stops a sequence cut off
    // at the end from reaching past the text.
    size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - at);
}

// "?" in the pattern matches any one byte.
bool MatchesAt(std::string_view input, size_t at, std::string_view pattern)
{
    // There is no bounds check here: the caller must make sure that at + pattern.size() does not
    // exceed input.size(). FindPart does so with its loop condition, IsWild by comparing what is
    // left of the input first.
    for (size_t k = 0; k < pattern.size(); ++k)
        if (pattern[k] != '?' && pattern[k] != input[at + k])
            return false;
    return true;
}

}

TCharSet CharSet(std::string_view chars)
{
    TCharSet set;
    for (char c : chars)
        set.set(static_cast<unsigned char>(c));
    return set;
}

TCharSet WordDelimiters()
{
    // The length is given because the literal begins with a zero byte; without it the view would
    // end at once and the set would be empty. 32 control characters and 10 printable ones make 42,
    // so adding a delimiter means raising the number too.
    return CharSet(std::string_view("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"
                                    " ,.;/\\:\"'`",
        42));
}

std::string StrToOem(std::string_view s) { return Utf8ToOem866(s); }
std::string OemToAnsiStr(std::string_view s) { return Oem866ToUtf8(s); }

// An empty text counts as empty whatever the set holds.
bool IsEmptyStr(std::string_view s, const TCharSet& emptyChars)
{
    return std::all_of(s.begin(), s.end(), [&](char c) { return In(emptyChars, c); });
}

std::string ReplaceStr(std::string_view s, std::string_view srch, std::string_view replace)
{
    // An empty search text is found at every position without moving from forward, so the loop
    // below would never end.
    if (srch.empty())
        return std::string(s);
    std::string out;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(srch, from);
        if (at == std::string_view::npos)
            break;
        out.append(s.substr(from, at - from));
        out.append(replace);
        // The search resumes after the match in the source, so inserted text is never searched
        // again and matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
        from = at + srch.size();
    }
    out.append(s.substr(from));
    return out;
}

std::string DelChars(std::string_view s, char chr)
{
    std::string out;
    for (char c : s)
        if (c != chr)
            out += c;
    return out;
}

std::string DelSpace(std::string_view s) { return DelChars(s, ' '); }

std::string DelBSpace(std::string_view s)
{
    size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string DelESpace(std::string_view s)
{
    size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

std::string DelRSpace(std::string_view s) { return DelBSpace(DelESpace(s)); }

// Squeezes each run of blanks to one, by looking at the last byte already written. A single blank
// survives at either end, and tabs are left alone.
std::string DelSpace1(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' '))
            out += c;
    return out;
}

// Each tab becomes exactly numb blanks, whatever its column; with numb at 0 or below the tabs
// simply vanish.
std::string Tab2Space(std::string_view s, int numb)
{
    return ReplaceStr(s, "\t", MakeStr(' ', numb));
}

// A count of 0 or less gives an empty string; callers rely on this, and the test keeps a negative
// count from becoming a huge size.
std::string MakeStr(char c, int n)
{
    return n > 0 ? std::string(static_cast<size_t>(n), c) : std::string();
}

int NPos(std::string_view c, std::string_view s, int n)
{
    if (c.empty() || n < 1)
        return 0;
    size_t from = 0;
    for (int found = 0;;) {
        size_t at = s.find(c, from);
        if (at == std::string_view::npos)
            return 0;
        if (++found == n)
            return static_cast<int>(at) + 1;
        // Moving on by one byte rather than by the length of c is what allows the overlap: the
        // second "aa" in "aaa" is at position 2.
        from = at + 1; // occurrences may overlap
    }
}

// Pads on the left up to n bytes. A text already that long comes back whole, never cut, and the
// same holds for AddCharR and the routines built on the two.
std::string AddChar(char c, std::string_view s, int n)
{
    return Len(s) < n ? MakeStr(c, n - Len(s)) + std::string(s) : std::string(s);
}

std::string AddCharR(char c, std::string_view s, int n)
{
    return Len(s) < n ? std::string(s) + MakeStr(c, n - Len(s)) : std::string(s);
}

std::string LeftStr(std::string_view s, int n) { return AddCharR(' ', s, n); }
std::string RightStr(std::string_view s, int n) { return AddChar(' ', s, n); }

std::string CenterStr(std::string_view s, int len)
{
    if (Len(s) >= len)
        return std::string(s);
    // Both halves are rounded down before subtracting, and the right side takes whatever remains:
    // 3 bytes in a width of 10 get 5 - 1 = 4 blanks before and 3 after.
    std::string out = MakeStr(' ', len / 2 - Len(s) / 2) + std::string(s);
    return AddCharR(' ', out, len);
}

// Sorting as a person expects: letters compare without case first, and only
// words that differ in case alone put the lower-case one first.
int CompStr(std::string_view s1, std::string_view s2)
{
    int c = AnsiCompareText(s1, s2);
    if (c != 0)
        return c;
    // In byte order "A" (65) comes before "a" (97), so the sign is turned round to put the
    // lower-case word first. Zero is left for texts equal byte for byte.
    int raw = s1.compare(s2);
    return raw < 0 ? 1 : raw > 0 ? -1 : 0;
}

int CompText(std::string_view s1, std::string_view s2) { return AnsiCompareText(s1, s2); }

std::string Copy2Symb(std::string_view s, char symb)
{
    size_t at = s.find(symb);
    return std::string(at == std::string_view::npos ? s : s.substr(0, at));
}

// Cuts the part before symb off the front of s and returns it. Only blanks are stripped from the
// remainder, so any other symbol stays at its front: "a,b" split at a comma returns "a" and leaves
// ",b". Without the symbol the whole text is returned and s becomes empty.
std::string Copy2SymbDel(std::string& s, char symb)
{
    std::string result = Copy2Symb(s, symb);
    s = DelBSpace(std::string_view(s).substr(result.size()));
    return result;
}

std::string Copy2Space(std::string_view s) { return Copy2Symb(s, ' '); }
std::string Copy2SpaceDel(std::string& s) { return Copy2SymbDel(s, ' '); }

std::string AnsiProperCase(std::string_view s, const TCharSet& wordDelims)
{
    std::string lower = AnsiLowerCase(s);
    std::string out;
    bool wordStart = true;
    for (size_t i = 0; i < lower.size();) {
        size_t n = SequenceLength(lower, i);
        std::string_view ch = std::string_view(lower).substr(i, n);
        // Only single bytes are tested against the set, so a byte inside a longer UTF-8 character
        // cannot end a word. Whole characters are also what AnsiUpperCase needs to map a non-ASCII
        // letter.
        if (n == 1 && In(wordDelims, ch[0])) {
            out += ch;
            wordStart = true;
        } else {
            out += wordStart ? AnsiUpperCase(ch) : std::string(ch);
            wordStart = false;
        }
        i += n;
    }
    return out;
}

// Doubles each quote inside the text, the form ExtractQuotedString undoes.
std::string QuotedString(std::string_view s, char quote)
{
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote)
            out += c;
    }
    out += quote;
    return out;
}

// Text that does not begin with the quote is returned as it is. Otherwise a doubled quote yields
// one, and the first single quote ends the result, so whatever follows it is dropped.
std::string ExtractQuotedString(std::string_view s, char quote)
{
    if (s.empty() || s[0] != quote)
        return std::string(s);
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += quote;
                ++i;
                continue;
            }
            return out;
        }
        out += s[i];
    }
    return out; // no closing quote: the rest is the text
}

// Counts the steps from delimiter to non-delimiter, so a run of delimiters separates just once and
// leading or trailing ones add nothing.
int WordCount(std::string_view s, const TCharSet& wordDelims)
{
    int count = 0;
    bool inWord = false;
    for (char c : s) {
        bool delim = In(wordDelims, c);
        if (!delim && !inWord)
            ++count;
        inWord = !delim;
    }
    return count;
}

int WordPosition(int n, std::string_view s, const TCharSet& wordDelims)
{
    int count = 0;
    bool inWord = false;
    for (int i = 1; i <= Len(s); ++i) {
        bool delim = In(wordDelims, At(s, i));
        // The count goes up only at the first byte of a word, because && stops before it
        // elsewhere. It is at least 1 when compared, so n below 1 finds nothing and the result is
        // 0.
        if (!delim && !inWord && ++count == n)
            return i;
        inWord = !delim;
    }
    return 0;
}

std::string ExtractWordPos(int n, std::string_view s, const TCharSet& wordDelims, int& pos)
{
    pos = WordPosition(n, s, wordDelims);
    if (pos == 0)
        return std::string();
    int end = pos;
    while (end <= Len(s) && !In(wordDelims, At(s, end)))
        ++end;
    return std::string(s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(end - pos)));
}

std::string ExtractWord(int n, std::string_view s, const TCharSet& wordDelims)
{
    int pos;
    return ExtractWordPos(n, s, wordDelims, pos);
}

int WordAsInteger(const std::string& text, int n, int deflt)
{
    int value = deflt;
    // Empty fields are not words here: in "3,,7" the second word is "7". deflt is returned
    // explicitly on failure, so nothing depends on what the failed read left in value.
    return TryReadInteger(ExtractWord(n, text, CharSet(" ,")), value) ? value : deflt;
}

// Unlike ExtractWord, every delimiter closes a field, so empty fields count: in "a,,c" field 2 is
// empty and field 3 is "c". A field past the last also gives an empty string.
std::string ExtractDelimited(int n, std::string_view s, const TCharSet& delims)
{
    int field = 1;
    std::string out;
    for (char c : s) {
        if (In(delims, c)) {
            if (field == n)
                return out;
            ++field;
            continue;
        }
        if (field == n)
            out += c;
    }
    return field == n ? out : std::string();
}

// Reads one field from pos and moves pos past the delimiter after it, for use in a loop. With
// "ab,cd" and pos 1 it returns "ab" and sets pos to 4, then "cd" and 6. A loop should end when pos
// exceeds the length, since two adjacent delimiters also give an empty result.
std::string ExtractSubstr(std::string_view s, int& pos, const TCharSet& delims)
{
    if (pos < 1 || pos > Len(s))
        return std::string();
    int i = pos;
    while (i <= Len(s) && !In(delims, At(s, i)))
        ++i;
    std::string result(s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(i - pos)));
    if (i <= Len(s))
        ++i;
    pos = i;
    return result;
}

bool IsWordPresent(std::string_view w, std::string_view s, const TCharSet& wordDelims)
{
    int count = WordCount(s, wordDelims);
    for (int i = 1; i <= count; ++i)
        if (ExtractWord(i, s, wordDelims) == w)
            return true;
    return false;
}

std::string Numb2USA(std::string_view s)
{
    std::string out;
    int n = Len(s);
    for (int i = 0; i < n; ++i) {
        // The comma goes where the bytes still to come are a multiple of three: "1234567" gets one
        // before the 2 and one before the 5, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += s[static_cast<size_t>(i)];
    }
    return out;
}

std::string Dec2Hex(int64_t n, int a)
{
    // Negative 32-bit values show as their two's complement, as on the wire.
    uint64_t v = n < 0 && n >= INT32_MIN ? static_cast<uint32_t>(n) : static_cast<uint64_t>(n);
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Testing after the first pass makes zero come out as "0" rather than as nothing; Dec2Numb
    // does the same.
    do {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v);
    return AddChar('0', out, a);
}

int64_t Hex2Dec(std::string_view s)
{
    std::string_view digits = s;
    if (s.find('$') != std::string_view::npos) {
        if (s[0] != '$')
            return 0;
        digits = s.substr(1);
    }
    // Eight digits are all that 32 bits hold, so the sum below cannot overflow. The result is then
    // read as signed: "FFFFFFFF" gives -1. Refused input gives 0, the same as a real zero.
    if (digits.empty() || digits.size() > 8)
        return 0;
    uint32_t v = 0;
    for (char c : digits) {
        int d = HexDigitValue(c);
        if (d < 0)
            return 0;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(v);
}

std::string Dec2Numb(int64_t n, int len, int base)
{
    CheckBase(base);
    // Only the low 32 bits are converted, so -1 in base 16 gives "FFFFFFFF".
    uint32_t v = static_cast<uint32_t>(n);
    std::string out;
    do {
        uint32_t d = v % static_cast<uint32_t>(base);
        out.insert(out.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
        v /= static_cast<uint32_t>(base);
    } while (v);
    return AddChar('0', out, len);
}

int32_t Numb2Dec(std::string_view s, int base)
{
    CheckBase(base);
    std::string up = AnsiUpperCase(s);
    // 32-bit arithmetic that wraps, done on unsigned values.
    uint32_t result = 0, weight = 1;
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
        unsigned code = static_cast<unsigned char>(*it);
        // "0" is 48 and "A" is 65, so 65 - 55 gives 10; upper-casing first makes "a" read the
        // same. Going from the right, "FF" in base 16 adds 15 * 1 and 15 * 16, which is 255.
        uint32_t digit = code <= 64 ? code - 48 : code - 55;
        result += digit * weight;
        weight *= static_cast<uint32_t>(base);
    }
    return static_cast<int32_t>(result);
}

int32_t RomanToInt(std::string_view s)
{
    bool negative = !s.empty() && s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    auto value = [](char c) -> int {
        switch (c) {
        case 'I': case 'i': return 1;
        case 'V': case 'v': return 5;
        case 'X': case 'x': return 10;
        case 'L': case 'l': return 50;
        case 'C': case 'c': return 100;
        case 'D': case 'd': return 500;
        case 'M': case 'm': return 1000;
        default: return 0;
        }
    };
    uint32_t result = 0;
    for (size_t i = 0; i < s.size();) {
        int cur = value(s[i]);
        if (cur == 0)
            return 0;
        int next = i + 1 < s.size() ? value(s[i + 1]) : 0;
        if (i + 1 < s.size() && next == 0)
            return 0;
        // A smaller numeral before a larger one is taken as a pair and subtracted: "XIV" adds 10,
        // then 5 - 1, giving 14. The order is not checked further, so "IC" reads as 99. An unknown
        // letter anywhere makes the whole result 0.
        if (next > cur) {
            result += static_cast<uint32_t>(next - cur);
            i += 2;
        } else {
            result += static_cast<uint32_t>(cur);
            ++i;
        }
    }
    return static_cast<int32_t>(negative ? 0u - result : result);
}

std::string IntToRoman(int32_t value)
{
    if (value < 1)
        return std::string();
    // Thousands have no upper form, so M is simply repeated: 4000 gives "MMMM". The other digits
    // go through the lambda one by one: 1994 becomes M, CM, XC, IV.
    std::string out(static_cast<size_t>(value / 1000), 'M');
    auto digit = [&](int d, char one, char five, char ten) {
        if (d == 9) {
            out += one;
            out += ten;
        } else if (d >= 5) {
            out += five;
            out += std::string(static_cast<size_t>(d - 5), one);
        } else if (d == 4) {
            out += one;
            out += five;
        } else {
            out += std::string(static_cast<size_t>(d), one);
        }
    };
    digit(value / 100 % 10, 'C', 'D', 'M');
    digit(value / 10 % 10, 'X', 'L', 'C');
    digit(value % 10, 'I', 'V', 'X');
    return out;
}

std::string IntToBin(int64_t value, int digits, int spaces)
{
    if (spaces < 1)
        throw EConvertError("IntToBin needs a spacing of at least 1");
    // At most 32 digits, because v has 32 bits and a shift by more than 31 would be undefined.
    int d = std::clamp(digits, 0, 32);
    uint32_t v = static_cast<uint32_t>(value);
    std::string out;
    for (int n = d; n >= 1; --n) {
        // Groups are counted from the right, and a full first group also gets its blank: 5 with 8
        // digits and a spacing of 4 gives " 0000 0101".
        if (n % spaces == 0)
            out += ' ';
        out += (v >> (n - 1)) & 1 ? '1' : '0';
    }
    return out;
}

// Returns the 1-based place of the leftmost match, or 0. "*" has no special meaning here; IsWild
// splits the pattern at the stars before calling.
int FindPart(std::string_view helpWilds, std::string_view inputStr)
{
    if (helpWilds.empty() || inputStr.size() < helpWilds.size())
        return 0;
    for (size_t at = 0; at + helpWilds.size() <= inputStr.size(); ++at)
        if (MatchesAt(inputStr, at, helpWilds))
            return static_cast<int>(at) + 1;
    return 0;
}

bool IsWild(std::string_view inputStr, std::string_view wildsIn, bool ignoreCase)
{
    if (inputStr == wildsIn)
        return true;
    std::string wilds(wildsIn);
    // Joining neighbouring stars keeps the segment between two stars from being empty; FindPart
    // returns 0 for an empty one and the match would fail.
    for (size_t at; (at = wilds.find("**")) != std::string::npos;)
        wilds.erase(at, 1);
    if (wilds == "*")
        return true;
    std::string input(inputStr);
    if (ignoreCase) {
        input = AnsiUpperCase(input);
        wilds = AnsiUpperCase(wilds);
    }
    if (input.empty() || wilds.empty())
        return false;

    size_t i = 0, j = 0;
    while (i < input.size() && j < wilds.size()) {
        char w = wilds[j];
        if (w == '?' || w == input[i]) {
            ++i;
            ++j;
            continue;
        }
        if (w != '*')
            return false;
        size_t nextStar = wilds.find('*', j + 1);
        std::string_view segment = std::string_view(wilds).substr(j + 1,
            nextStar == std::string::npos ? std::string::npos : nextStar - j - 1);
        if (nextStar == std::string::npos) {
            if (segment.empty())
                return true;
            // The last segment must end the input, within what is left of it.
            size_t rest = input.size() - i;
            return rest >= segment.size() && MatchesAt(input, input.size() - segment.size(), segment);
        }
        // Taking the leftmost place leaves the most input for the rest of the pattern. For
        // "report.txt" and "r*o*t", i is 1 at the first star, "o" is found at p = 3, and i becomes
        // 1 + 2 + 1 = 4, just past it; the final "t" is then checked at the end.
        int p = FindPart(segment, std::string_view(input).substr(i));
        if (p == 0)
            return false;
        i += static_cast<size_t>(p - 1) + segment.size();
        j = nextStar;
    }
    if (i < input.size())
        return false;
    // Pattern left over matches only when it is all "*": "ab" is not "abc*".
    return wilds.find_first_not_of('*', j) == std::string::npos;
}

// Repeats the key along the text. Applying the same key again restores the text, and an empty key
// changes nothing.
std::string XorString(std::string_view key, std::string_view src)
{
    std::string out(src);
    if (key.empty())
        return out;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

// Writes two hex digits per byte, high half first, so the result is twice as long as the source:
// "A" (0x41) with the key " " (0x20) gives "61".
std::string XorEncode(std::string_view key, std::string_view source)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < source.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(source[i]);
        if (!key.empty())
            b ^= static_cast<unsigned char>(key[i % key.size()]);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::string XorDecode(std::string_view key, std::string_view source)
{
    std::string out;
    for (size_t i = 0; i + 1 < source.size(); i += 2) {
        int hi = HexDigitValue(source[i]), lo = HexDigitValue(source[i + 1]);
        // A pair that is not hex stands for a blank (32), before the key is applied, so the bytes
        // after it keep their places in the key. An odd digit at the end is ignored.
        unsigned char b = hi < 0 || lo < 0 ? 32 : static_cast<unsigned char>(hi * 16 + lo);
        // i counts hex digits, so i / 2 is the byte's index, matching the key position XorEncode
        // used.
        if (!key.empty())
            b ^= static_cast<unsigned char>(key[(i / 2) % key.size()]);
        out += static_cast<char>(b);
    }
    return out;
}

void SetCmdLineArgs(std::vector<std::string> args) { cmdLineArgs = std::move(args); }

// Returns the argument after the first matching switch: with "-" in the set, the arguments "-o"
// "out.txt" and sw "o" give "out.txt". A switch in last place has no value and gives an empty
// string, just as a missing one does.
std::string GetCmdLineArg(std::string_view sw, const TCharSet& switchChars)
{
    for (size_t i = 0; i < cmdLineArgs.size(); ++i) {
        const std::string& arg = cmdLineArgs[i];
        if (arg.empty())
            continue;
        if (switchChars.none() || (In(switchChars, arg[0]) && arg.size() > 1)) {
            if (SameText(std::string_view(arg).substr(1), sw) && i + 1 < cmdLineArgs.size())
                return cmdLineArgs[i + 1];
        }
    }
    return std::string();
}
