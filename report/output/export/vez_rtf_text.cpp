#include "report/output/export/vez_rtf_text.h"

#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "report/core/text/vez_utils.h"

#include <algorithm>

#include <cctype>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
// Bytes of the picture written on one line of hexadecimal text.
constexpr size_t PictureBytesPerLine = 64;
// The bitmap file header before the device-independent bitmap: the type,
// the file size, and eight bytes of no interest.
constexpr size_t BitmapFileHeaderSize = 14;
// Metafile units (0.01 mm) per pixel at 96 per inch, rounded as readers
// expect them.
constexpr Extended PictureUnitsPerPixel = 25.3;

// The value's bytes, least significant first, as upper-case hexadecimal.
std::string RtfHex(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i, value >>= 8) {
        out += HexDigits[(value >> 4) & 0xF];
        out += HexDigits[value & 0xF];
    }
    return out;
}

uint32_t LittleEndian(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// One control word of RTF source: "\\", letters, an optional signed
// number, and the blank that may end it.
struct TControlWord {
    std::string Word;
    bool HasNumber { false };
    long Number { 0 };
    size_t End { 0 };
};

bool IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

bool IsRtfDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The control word at text[at] (a backslash followed by a letter).
TControlWord ReadControlWord(const std::string& text, size_t at)
{
    TControlWord word;
    size_t i = at + 1;
    while (i < text.size() && IsLetter(text[i]))
        word.Word += text[i++];
    size_t digits = i;
    if (digits < text.size() && text[digits] == '-')
        ++digits;
    size_t end = digits;
    // A parameter longer than any RTF number is not one.
    constexpr size_t MaxDigits = 9;
    while (end < text.size() && IsRtfDigit(text[end]) && end - digits < MaxDigits)
        ++end;
    if (end > digits) {
        word.HasNumber = true;
        word.Number = std::stol(text.substr(i, end - i));
        i = end;
    }
    if (i < text.size() && text[i] == ' ')
        ++i;
    word.End = i;
    return word;
}

bool IsControlWordAt(const std::string& text, size_t at)
{
    return text[at] == '\\' && at + 1 < text.size() && IsLetter(text[at + 1]);
}

// The font numbers of an embedded font table ("{\f0\fswiss Arial;}{\f1
// ...}") against the document's.
std::map<long, int> ReadFonts(const std::string& table, const std::function<int(const std::string&)>& fontNumber)
{
    std::map<long, int> fonts;
    for (size_t open = table.find('{'); open != std::string::npos; open = table.find('{', open + 1)) {
        const size_t close = table.find('}', open);
        const std::string entry = table.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        long number = -1;
        std::string name;
        for (size_t i = 0; i < entry.size();) {
            if (IsControlWordAt(entry, i)) {
                const TControlWord word = ReadControlWord(entry, i);
                if (word.Word == "f" && word.HasNumber && number < 0)
                    number = word.Number;
                i = word.End;
            } else if (entry[i] == ';') {
                break;
            } else {
                name += entry[i++];
            }
        }
        if (number >= 0 && !name.empty())
            fonts[number] = fontNumber(name);
    }
    return fonts;
}

// The colours of an embedded colour table's entries in order; an entry
// without components (the reader's own colour) is -1.
std::vector<TColor> ReadColors(const std::string& table)
{
    std::vector<TColor> colors;
    size_t start = 0;
    for (size_t semicolon = table.find(';'); semicolon != std::string::npos;
         start = semicolon + 1, semicolon = table.find(';', start)) {
        const std::string entry = table.substr(start, semicolon - start);
        int rgb[3] = { -1, -1, -1 };
        for (size_t i = 0; i < entry.size();) {
            if (!IsControlWordAt(entry, i)) {
                ++i;
                continue;
            }
            const TControlWord word = ReadControlWord(entry, i);
            const int value = static_cast<int>(std::clamp(word.Number, 0L, 255L));
            if (word.Word == "red")
                rgb[0] = value;
            else if (word.Word == "green")
                rgb[1] = value;
            else if (word.Word == "blue")
                rgb[2] = value;
            i = word.End;
        }
        if (rgb[0] < 0 && rgb[1] < 0 && rgb[2] < 0)
            colors.push_back(-1);
        else
            colors.push_back(std::max(rgb[0], 0) | (std::max(rgb[1], 0) << 8) | (std::max(rgb[2], 0) << 16));
    }
    return colors;
}

// Removes text from the group that starts with head up to and including
// end; false when there is no such group.
bool RemoveGroup(std::string& text, const std::string& head, const std::string& end, std::string* inside = nullptr)
{
    const size_t at = text.find(head);
    if (at == std::string::npos)
        return false;
    const size_t close = text.find(end, at + head.size());
    const size_t stop = close == std::string::npos ? text.size() : close + end.size();
    if (inside)
        *inside = text.substr(at + head.size(), (close == std::string::npos ? text.size() : close) - at - head.size());
    text.erase(at, stop - at);
    return true;
}

}

std::string vezRTFRichCellText(std::string source, const std::function<int(const std::string&)>& fontNumber,
    const std::function<int(TColor)>& colorNumber)
{
    std::map<long, int> fonts;
    const std::string fontTable = "{\\fonttbl";
    if (const size_t at = source.find(fontTable); at != std::string::npos) {
        source.erase(0, at + fontTable.size());
        const size_t close = source.find("}}");
        const size_t stop = close == std::string::npos ? source.size() : close + 2;
        fonts = ReadFonts(source.substr(0, stop), fontNumber);
        source.erase(0, stop);
    }
    std::vector<TColor> colors;
    std::string colorTable;
    if (RemoveGroup(source, "{\\colortbl", "}", &colorTable))
        colors = ReadColors(colorTable);
    RemoveGroup(source, "{\\stylesheet", "}}");

    std::string out;
    out.reserve(source.size());
    // The output ends with a control word that nothing has ended yet: a
    // word dropped after it leaves its blank, so that the text after it
    // does not run into it.
    bool open = false;
    for (size_t i = 0; i < source.size();) {
        if (source[i] == '\\' && i + 1 < source.size() && !IsLetter(source[i + 1])) {
            // An escaped character or a symbol: both characters as they are.
            out.append(source, i, 2);
            i += 2;
            open = false;
            continue;
        }
        if (!IsControlWordAt(source, i)) {
            out += source[i++];
            open = false;
            continue;
        }
        const TControlWord word = ReadControlWord(source, i);
        const bool blank = source[word.End - 1] == ' ';
        const std::string delimiter = blank ? " " : "";
        if (word.Word == "pard" || word.Word == "lang" || word.Word == "sa" || word.Word == "sb"
            || word.Word == "cbpat" || word.Word == "cfpat") {
            if (open && blank) {
                out += ' ';
                open = false;
            }
        } else {
            if (word.Word == "f" && word.HasNumber && fonts.count(word.Number)) {
                out += "\\f" + std::to_string(fonts[word.Number]) + delimiter;
            } else if (word.Word == "cf" && word.HasNumber && word.Number >= 0
                && word.Number < static_cast<long>(colors.size()) && colors[static_cast<size_t>(word.Number)] >= 0) {
                out += "\\cf" + std::to_string(colorNumber(colors[static_cast<size_t>(word.Number)])) + delimiter;
            } else {
                out.append(source, i, word.End - i);
            }
            open = !blank;
        }
        i = word.End;
    }
    out.resize(out.size() >= 3 ? out.size() - 3 : 0);
    return out;
}

std::u16string vezRTFEscape(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch == u'\\' || ch == u'{' || ch == u'}') {
            out += u'\\';
        } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' && i + 2 < text.size()) {
            // A CR among the last two characters ends the text and needs
            // no line of its own.
            out += u"\\line";
        }
        out += ch;
    }
    return out;
}

std::string vezRTFEncode(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char16_t ch : text) {
        if (ch < 128) {
            out += static_cast<char>(ch);
            continue;
        }
        const int value = ch > 32767 ? static_cast<int>(ch) - 65536 : static_cast<int>(ch);
        out += "\\u" + std::to_string(value) + "\\'3f";
    }
    return out;
}

std::string vezRTFText(std::u16string_view text) { return vezRTFEncode(vezRTFEscape(text)); }

// The metafile around the bitmap, 16-bit words least significant first:
//   header            "0100" "0900" "0003", file size in words (4), no
//                     objects "0000", largest record in words (4), "0000"
//   SetWindowOrg      "05000000" "0b02" y 0, x 0
//   SetWindowExt      "05000000" "0c02" height, width
//   SetTextColor      "05000000" "0902" black
//   SetBkColor        "05000000" "0102" white "ffffff00"
//   SetStretchBltMode "04000000" "0701" "0300"
//   StretchDIB        record size in words (4), "430f", SRCCOPY "2000cc00",
//                     colours as RGB "0000", source height, width, y 0,
//                     x 0, destination height, width, y 0, x 0, then the
//                     bitmap without its 14-byte file header
//   end of file       "03000000" "0000"
std::string vezRTFPicture(TBitmap& bitmap, Extended width, Extended height)
{
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    const std::string bmp = stream.Bytes();
    std::string out = "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\wmetafile8\\picw"
        + std::to_string(vezRound(vezRound(width) * PictureUnitsPerPixel)) + "\\pich"
        + std::to_string(vezRound(vezRound(height) * PictureUnitsPerPixel)) + "\\picbmp\\picbpp4\r\n";
    const uint32_t fileSize = bmp.size() >= 6 ? LittleEndian(bmp, 2, 4) : 0;
    const uint32_t words = fileSize / 2 + 7;
    const auto pixelsHigh = static_cast<uint32_t>(bitmap.GetHeight());
    const auto pixelsWide = static_cast<uint32_t>(bitmap.GetWidth());
    out += "010009000003" + RtfHex(words + 36, 4) + "0000" + RtfHex(words, 4) + "0000050000000b0200000000050000000c02"
        + RtfHex(pixelsHigh, 2) + RtfHex(pixelsWide, 2) + "05000000090200000000050000000102ffffff000400000007010300"
        + RtfHex(words, 4) + "430f2000cc000000" + RtfHex(pixelsHigh, 2) + RtfHex(pixelsWide, 2) + "00000000"
        + RtfHex(pixelsHigh, 2) + RtfHex(pixelsWide, 2) + "00000000\r\n";
    for (size_t at = BitmapFileHeaderSize; at < bmp.size(); at += PictureBytesPerLine) {
        const size_t end = std::min(bmp.size(), at + PictureBytesPerLine);
        for (size_t i = at; i < end; ++i)
            out += RtfHex(static_cast<unsigned char>(bmp[i]), 1);
        out += "\r\n";
    }
    out += "030000000000}\\cell}\r\n";
    return out;
}
