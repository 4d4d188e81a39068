#include "platform/core/text_codec.h"

#include "platform/core/exception.h"
#include "platform/core/utf16.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

const char* IconvName(TCodePage page)
{
    return page == TCodePage::cp1251 ? "CP1251" : "CP866";
}

// One conversion descriptor per call keeps the codec free of shared state;
// the texts converted are short.
class TIconv final {
public:
    TIconv(const char* to, const char* from)
        : FHandle(iconv_open(to, from))
    {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw Exception(std::string("Text conversion from ") + from + " to " + to + " is not available");
    }
    ~TIconv() { iconv_close(FHandle); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts as much as it can; returns false at an unconvertible or
    // invalid sequence, leaving in/inLeft at it.
    bool Convert(char*& in, size_t& inLeft, std::string& out)
    {
        char buffer[256];
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(FHandle, &in, &inLeft, &dst, &dstLeft);
            out.append(buffer, dst);
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            return false;
        }
        return true;
    }

private:
    iconv_t FHandle;
};

// Windows-1251's upper half (0x80 to 0xFF) as code points; 0 where the code
// page defines no character (0x98). Decoding through this table gives what
// the system's converter gives, without opening a converter for each of the
// thousands of short names a configuration file holds.
constexpr char32_t Cp1251Upper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Each upper-half byte's UTF-8 bytes, once: a configuration's names are
// decoded by the ten thousand when its file is opened.
struct TUtf8Char {
    uint8_t Size;
    char Bytes[3];
};

constexpr std::array<TUtf8Char, 128> Cp1251UpperUtf8 = [] {
    std::array<TUtf8Char, 128> table {};
    for (size_t i = 0; i < table.size(); ++i) {
        char32_t c = Cp1251Upper[i];
        TUtf8Char& u = table[i];
        if (c == 0) {
            u = { 1, { '?', 0, 0 } };
        } else if (c < 0x800) {
            u = { 2, { static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0 } };
        } else {
            u = { 3, { static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (c & 0x3F)) } };
        }
    }
    return table;
}();

std::string Cp1251Decode(std::string_view bytes)
{
    // Sized exactly first, then filled: one allocation at most, and none for
    // a short name.
    size_t size = 0;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        size += b < 0x80 ? 1 : Cp1251UpperUtf8[b - 0x80].Size;
    }
    std::string out(size, '\0');
    char* o = out.data();
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *o++ = c;
            continue;
        }
        const TUtf8Char& u = Cp1251UpperUtf8[b - 0x80];
        switch (u.Size) {
        case 3:
            o[2] = u.Bytes[2];
            [[fallthrough]];
        case 2:
            o[1] = u.Bytes[1];
            [[fallthrough]];
        default:
            o[0] = u.Bytes[0];
        }
        o += u.Size;
    }
    return out;
}

size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

std::string IconvDecode(std::string_view bytes, const char* iconvName)
{
    TIconv conv("UTF-8", iconvName);
    std::string input(bytes);
    std::string out;
    char* in = input.data();
    size_t left = input.size();
    while (!conv.Convert(in, left, out)) {
        // A byte the code page leaves undefined (0x98 in 1251).
        out += '?';
        ++in;
        --left;
    }
    return out;
}

// The system's names of the Windows code pages that fonts' character sets
// map to.
const char* WindowsCodePageName(unsigned codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 866: return "CP866";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    default: return nullptr;
    }
}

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

constexpr int DefaultCharset = 1;
constexpr unsigned SystemCodePage = 1251;

constexpr unsigned SymbolCodePage = 42;
// Symbol fonts draw byte b with the glyph at U+F000 + b.
constexpr char32_t SymbolBase = 0xF000;

}

std::string CodePageToUtf8(std::string_view bytes, TCodePage page)
{
    if (page == TCodePage::cp1251)
        return Cp1251Decode(bytes);
    return IconvDecode(bytes, IconvName(page));
}

std::string WindowsCodePageToUtf8(std::string_view bytes, unsigned codePage)
{
    if (codePage == 1251)
        return Cp1251Decode(bytes);
    if (codePage == SymbolCodePage) {
        std::string out;
        for (char c : bytes)
            out += CharToUtf8(SymbolBase + static_cast<unsigned char>(c));
        return out;
    }
    const char* name = WindowsCodePageName(codePage);
    if (!name)
        throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
    return IconvDecode(bytes, name);
}

unsigned CodePageOfCharset(int charset)
{
    if (charset == DefaultCharset)
        return SystemCodePage;
    for (const TCharsetPage& entry : CharsetPages)
        if (entry.Charset == charset)
            return entry.CodePage;
    throw EConvertError("Character set " + std::to_string(charset) + " has no code page");
}

namespace {

// The upper half turned round: the byte of each character it holds, by code
// point (0 where none), the lowest byte where two hold the same character.
// Every report text that goes to Windows-1251 is looked up here character
// by character.
const std::vector<unsigned char>& Cp1251Bytes()
{
    static const std::vector<unsigned char> bytes = [] {
        char32_t highest = 0;
        for (char32_t code : Cp1251Upper)
            highest = std::max(highest, code);
        std::vector<unsigned char> table(static_cast<size_t>(highest) + 1, 0);
        for (unsigned k = 0; k < 128; ++k)
            if (char32_t code = Cp1251Upper[k]; code != 0 && table[code] == 0)
                table[code] = static_cast<unsigned char>(0x80 + k);
        return table;
    }();
    return bytes;
}

}

bool CharToCp1251(char32_t c, unsigned char& byte)
{
    if (c < 0x80) {
        byte = static_cast<unsigned char>(c);
        return true;
    }
    const std::vector<unsigned char>& bytes = Cp1251Bytes();
    if (c >= bytes.size() || bytes[c] == 0)
        return false;
    byte = bytes[c];
    return true;
}

namespace {

std::string IconvEncode(std::string_view text, const char* iconvName)
{
    TIconv conv(iconvName, "UTF-8");
    std::string input(text);
    std::string out;
    char* in = input.data();
    size_t left = input.size();
    while (!conv.Convert(in, left, out)) {
        out += '?';
        size_t skip = Utf8SequenceLength(static_cast<unsigned char>(*in));
        if (skip > left)
            skip = left;
        // Skip continuation bytes only when they really are continuation bytes.
        size_t n = 1;
        while (n < skip && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
            ++n;
        in += n;
        left -= n;
    }
    return out;
}

// The byte of every character of two UTF-8 bytes (U+0080 to U+07FF, where
// Cyrillic lies), "?" for those the code page lacks: the names of a
// configuration are nearly all such characters.
constexpr std::array<unsigned char, 0x800> Cp1251TwoByteChars = [] {
    std::array<unsigned char, 0x800> table {};
    for (unsigned char& byte : table)
        byte = '?';
    for (unsigned k = 128; k-- > 0;)
        if (char32_t code = Cp1251Upper[k]; code != 0 && code < table.size())
            table[code] = static_cast<unsigned char>(0x80 + k);
    return table;
}();

// UTF-8 to Windows-1251 through the table, for text whose characters all
// lie in the basic plane, validly encoded: false at the first sequence that
// is not (cut short, overlong, a surrogate, a stray byte) or that lies past
// it, where the converter has rules of its own (it drops the language tags,
// for one); the converter then takes the whole text as it always did. Every
// character of the basic plane gives the converter's byte. A configuration's
// ten thousand names were each given a converter of their own, opened and
// closed: two thirds of the time of saving the file.
//
// The bytes are appended to out; on false out is as it was.
bool Cp1251Encode(std::string_view text, std::string& out)
{
    // One byte out for each character, never more than the bytes in.
    const size_t start = out.size();
    out.resize(start + text.size());
    char* o = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *o++ = static_cast<char>(lead);
            ++p;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && continuation(p[1])) {
            *o++ = static_cast<char>(Cp1251TwoByteChars[static_cast<size_t>((lead & 0x1F) << 6 | (p[1] & 0x3F))]);
            p += 2;
            continue;
        }
        if ((lead & 0xF0) != 0xE0 || end - p < 3 || !continuation(p[1]) || !continuation(p[2])) {
            out.resize(start);
            return false;
        }
        const auto c = static_cast<char32_t>((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {
            out.resize(start);
            return false;
        }
        p += 3;
        unsigned char byte = '?';
        CharToCp1251(c, byte);
        *o++ = static_cast<char>(byte);
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return true;
}

}

std::string Utf8ToCodePage(std::string_view text, TCodePage page)
{
    if (page == TCodePage::cp1251) {
        std::string out;
        if (Cp1251Encode(text, out))
            return out;
    }
    return IconvEncode(text, IconvName(page));
}

void AppendUtf8AsCp1251(std::string& out, std::string_view text)
{
    if (!Cp1251Encode(text, out))
        out += IconvEncode(text, IconvName(TCodePage::cp1251));
}

namespace {

// The byte of one character in one of the two code pages of our own
// tables, "?" for a character it lacks.
char TableByte(char32_t c, unsigned codePage)
{
    unsigned char byte = '?';
    if (codePage == SymbolCodePage) {
        if (c < 0x100)
            byte = static_cast<unsigned char>(c);
        else if (c >= SymbolBase && c < SymbolBase + 0x100)
            byte = static_cast<unsigned char>(c - SymbolBase);
    } else if (!CharToCp1251(c, byte)) {
        byte = '?';
    }
    return static_cast<char>(byte);
}

bool TablePage(unsigned codePage) { return codePage == 1251 || codePage == SymbolCodePage; }

}

std::string Utf8ToWindowsCodePage(std::string_view text, unsigned codePage)
{
    if (!TablePage(codePage)) {
        const char* name = WindowsCodePageName(codePage);
        if (!name)
            throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
        return IconvEncode(text, name);
    }
    // The two tables of our own: no converter is opened for each of the
    // many short texts of a report.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out += TableByte(DecodeUtf8Char(text, i), codePage);
    return out;
}

std::string Utf16ToWindowsCodePage(std::u16string_view text, unsigned codePage)
{
    // Text without surrogates goes through the table a unit at a time; the
    // rest as UTF-8, as it always went.
    const bool plain = TablePage(codePage)
        && std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
    if (!plain)
        return Utf8ToWindowsCodePage(Utf16ToUtf8(text), codePage);
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out += TableByte(c, codePage);
    return out;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string CharToUtf8(char32_t c)
{
    std::string out;
    AppendUtf8(out, c);
    return out;
}
