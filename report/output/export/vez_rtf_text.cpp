#include "report/output/export/vez_rtf_text.h"

#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "report/core/text/vez_utils.h"

#include <cstdint>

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
std::string Hex(uint32_t value, int bytes)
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
    out += "010009000003" + Hex(words + 36, 4) + "0000" + Hex(words, 4) + "0000050000000b0200000000050000000c02"
        + Hex(pixelsHigh, 2) + Hex(pixelsWide, 2) + "05000000090200000000050000000102ffffff000400000007010300"
        + Hex(words, 4) + "430f2000cc000000" + Hex(pixelsHigh, 2) + Hex(pixelsWide, 2) + "00000000"
        + Hex(pixelsHigh, 2) + Hex(pixelsWide, 2) + "00000000\r\n";
    for (size_t at = BitmapFileHeaderSize; at < bmp.size(); at += PictureBytesPerLine) {
        const size_t end = std::min(bmp.size(), at + PictureBytesPerLine);
        for (size_t i = at; i < end; ++i)
            out += Hex(static_cast<unsigned char>(bmp[i]), 1);
        out += "\r\n";
    }
    out += "030000000000}\\cell}\r\n";
    return out;
}
