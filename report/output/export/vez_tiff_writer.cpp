/*
 * Builds a whole TIFF picture in memory and hands it to the stream in a single write. EncodeTiff
 * appends front to back: header, colour map, resolutions and pixels first, noting in a local where
 * each block begins, then the directory whose entries carry those positions. A block that an entry
 * points at must therefore be written before the directory. The directory's own offset goes into
 * the header last of all.
 */
#include "report/output/export/vez_tiff_writer.h"

#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_pixels.h"

#include <cstdint>
#include <vector>

namespace {

constexpr char Software[] = "ZazoZavodo";
constexpr uint32_t SoftwareLength = sizeof Software - 1;
// Rational resolutions are stored in tenths of a dot per inch.
constexpr uint32_t ResolutionDenominator = 10;
// Zero bytes a monochrome strip is followed by.
constexpr int MonochromeTail = 4;

// These are the TIFF standard's field type codes and go into the file as they are, so they can't
// be renumbered.
enum TTiffType : uint16_t { ttAscii = 2, ttShort = 3, ttLong = 4, ttRational = 5 };

class TTiffBytes {
public:
    void U8(uint32_t v) { FBytes += static_cast<char>(v & 0xFF); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Raw(const void* data, size_t size) { FBytes.append(static_cast<const char*>(data), size); }
    // Takes 12 bytes in every case. A single short fills the first two of the four value bytes and
    // zeros fill the rest; otherwise the four bytes hold a long or the offset of data written
    // earlier.
    void Entry(uint16_t tag, TTiffType type, uint32_t count, uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        if (type == ttShort && count == 1) {
            U16(value);
            U16(0);
        } else {
            U32(value);
        }
    }
    // Overwrites bytes already appended and never grows the buffer, so at + 4 must not exceed
    // Position().
    void PutU32At(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            FBytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    uint32_t Position() const { return static_cast<uint32_t>(FBytes.size()); }
    std::string& Bytes() { return FBytes; }

private:
    std::string FBytes;
};

}

std::string EncodeTiff(const TDibPixels& dib, int resolution)
{
    const int b = dib.BitCount;
    const auto height = static_cast<uint32_t>(dib.AbsHeight());
    // A 4-bit row is written in whole pairs of bytes.
    const int width = b == 4 ? dib.Width - dib.Width % 4 : dib.Width;
    const bool paletted = b == 4 || b == 8;
    const bool rgb = b >= 16;

    TTiffBytes out;
    out.Raw("II", 2);
    out.U16(42);
    // Holds the place of the directory's offset, which PutU32At fills in at the end.
    out.U32(8);
    const uint32_t colorMap = out.Position();
    if (paletted) {
        const size_t colors = size_t(1) << b;
        for (int channel = 0; channel < 3; ++channel)
            for (size_t i = 0; i < colors; ++i) {
                // The map must have 2^b entries per channel, as entry 320 counts them, so a
                // shorter palette is filled up with black.
                const uint32_t c = i < dib.Palette.size() ? dib.Palette[i] : 0;
                out.U16(((c >> (16 - 8 * channel)) & 0xFF) * 256);
            }
    }
    const uint32_t xResolution = out.Position();
    // 300 dots per inch is stored as 3000 over 10.
    const uint32_t numerator = (static_cast<uint32_t>(resolution) * ResolutionDenominator) & 0xFFFF;
    out.U32(numerator);
    out.U32(ResolutionDenominator);
    const uint32_t yResolution = out.Position();
    out.U32(numerator);
    out.U32(ResolutionDenominator);
    const uint32_t bitsPerSample = out.Position();
    // Three shorts take six bytes, too many for an entry's value field, so entry 258 points here.
    if (rgb) {
        out.U16(8);
        out.U16(8);
        out.U16(8);
    }
    const uint32_t software = out.Position();
    out.Raw(Software, SoftwareLength);

    const uint32_t strip = out.Position();
    // A width of 10 gives 2 bytes at 1 bit, 4 at 4 bits (8 pixels are kept), 10 at 8 bits and 30
    // as RGB.
    uint32_t rowBytes = 0;
    if (b == 1)
        rowBytes = static_cast<uint32_t>((dib.Width + 7) / 8);
    else if (b == 4)
        rowBytes = static_cast<uint32_t>(width / 2);
    else if (b == 8)
        rowBytes = static_cast<uint32_t>(width);
    else
        rowBytes = static_cast<uint32_t>(width) * 3;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* stored = dib.Row(static_cast<int>(y));
        if (!rgb) {
            out.Raw(stored, rowBytes);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &row[static_cast<size_t>(x) * 3];
            if (b == 16) {
                // Five bits per component, red highest: 31 becomes 255 and 0 becomes 7.
                const unsigned v = stored[2 * x] | (stored[2 * x + 1] << 8);
                p[0] = static_cast<uint8_t>(((v >> 10) & 31) * 8 + 7);
                p[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8 + 7);
                p[2] = static_cast<uint8_t>((v & 31) * 8 + 7);
            } else {
                // Pixels are stored blue first, so the order is turned round; at 32 bits the
                // fourth byte is skipped.
                const uint8_t* s = stored + static_cast<size_t>(x) * static_cast<size_t>(b / 8);
                p[0] = s[2];
                p[1] = s[1];
                p[2] = s[0];
            }
        }
        out.Raw(row.data(), rowBytes);
    }
    if (b == 1)
        for (int i = 0; i < MonochromeTail; ++i)
            out.U8(0);

    const uint32_t ifd = out.Position();
    // The count must match the entries below: 14 are common, RGB adds 284 and a palette adds 320.
    // TIFF wants them in ascending tag order.
    out.U16(b == 1 ? 14 : 15);
    out.Entry(254, ttLong, 1, 0);
    out.Entry(256, ttShort, 1, static_cast<uint32_t>(width));
    out.Entry(257, ttShort, 1, height);
    if (rgb)
        out.Entry(258, ttShort, 3, bitsPerSample);
    else
        out.Entry(258, ttShort, 1, static_cast<uint32_t>(b));
    out.Entry(259, ttShort, 1, 1);
    out.Entry(262, ttShort, 1, b == 1 ? 1 : paletted ? 3 : 2);
    out.Entry(273, ttLong, 1, strip);
    out.Entry(277, ttShort, 1, rgb ? 3 : 1);
    out.Entry(278, ttLong, 1, height);
    // The zero bytes after a monochrome strip are not counted.
    out.Entry(279, ttLong, 1, rowBytes * height);
    out.Entry(282, ttRational, 1, xResolution);
    out.Entry(283, ttRational, 1, yResolution);
    if (rgb)
        out.Entry(284, ttShort, 1, 1);
    out.Entry(296, ttShort, 1, 2);
    out.Entry(305, ttAscii, SoftwareLength, software);
    if (paletted)
        out.Entry(320, ttShort, 3u << b, colorMap);
    // No further directory follows: the file holds one picture.
    out.U32(0);
    out.PutU32At(4, ifd);
    // Bytes() returns a reference, so without the move the whole picture would be copied.
    return std::move(out.Bytes());
}

void SaveTiffToStream(TStream& stream, TBitmap& bitmap, int resolution)
{
    if (bitmap.Empty())
        return;
    const std::string bytes = EncodeTiff(GetDibPixels(bitmap), resolution);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}
