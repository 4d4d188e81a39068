#include "platform/gdi/dib.h"
#include "platform/gdi/picture_decoders.h"

#include <cstdlib>
#include <string>

namespace {

constexpr size_t DirectorySize = 6;
constexpr size_t EntrySize = 16;
// The size windows show an icon at, whose picture is chosen from the file.
constexpr int StandardIconSize = 32;

struct TIconEntry {
    int Width { 0 };
    int Height { 0 };
    int BitCount { 0 };
    uint32_t Size { 0 };
    uint32_t Offset { 0 };
};

// The directory: reserved:u16 = 0, type:u16 (1 icon, 2 cursor), count:u16,
// then count entries of 16 bytes:
//   width:u8 height:u8 (0 for 256) colours:u8 reserved:u8
//   planes:u16 bits:u16 (a cursor's hot spot instead) size:u32 offset:u32
TIconEntry ChooseEntry(const TPictureBytes& b)
{
    uint16_t type = b.U16(2);
    uint16_t count = b.U16(4);
    if (b.U16(0) != 0 || (type != 1 && type != 2))
        b.Fail("not an icon");
    if (count == 0)
        b.Fail("icon holds no picture");
    b.Need(DirectorySize, size_t(count) * EntrySize);
    TIconEntry best;
    int bestDistance = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t e = DirectorySize + i * EntrySize;
        TIconEntry entry;
        entry.Width = b.U8(e) == 0 ? 256 : b.U8(e);
        entry.Height = b.U8(e + 1) == 0 ? 256 : b.U8(e + 1);
        entry.BitCount = type == 1 ? b.U16(e + 6) : 0;
        entry.Size = b.U32(e + 8);
        entry.Offset = b.U32(e + 12);
        int distance = std::abs(entry.Width - StandardIconSize) + std::abs(entry.Height - StandardIconSize);
        if (i == 0 || distance < bestDistance || (distance == bestDistance && entry.BitCount > best.BitCount)) {
            best = entry;
            bestDistance = distance;
        }
    }
    return best;
}

// The transparency mask after the pixels: one bit a pixel, rows padded to
// four bytes, 1 for see-through.
void ApplyMask(const TPictureBytes& b, const TDibHeader& dib, size_t at, QImage& image)
{
    uint64_t rowBytes = DibRowBytes(dib.Width, 1);
    b.Need(at, rowBytes * static_cast<uint64_t>(dib.Height));
    for (int64_t y = 0; y < dib.Height; ++y) {
        size_t row = at + static_cast<size_t>(y) * rowBytes;
        int64_t line = dib.TopDown ? y : dib.Height - 1 - y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(line)));
        for (int64_t x = 0; x < dib.Width; ++x)
            if ((b.U8(row + x / 8) >> (7 - x % 8)) & 1)
                out[x] = 0;
    }
}

QImage DecodeIconBitmap(std::string_view data)
{
    TPictureBytes b(data, "icon");
    TDibHeader dib = ReadDibHeader(b, 0, TDibUse::Icon);
    QImage image = DecodeDibPixels(b, dib, dib.End);
    if (image.format() == QImage::Format_ARGB32)
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    ApplyMask(b, dib, dib.End + DibRowBytes(dib.Width, dib.BitCount) * static_cast<uint64_t>(dib.Height), image);
    return image;
}

}

QImage DecodeIconFile(std::string_view bytes)
{
    TPictureBytes b(bytes, "icon");
    TIconEntry entry = ChooseEntry(b);
    std::string_view data = b.Slice(entry.Offset, entry.Size);
    if (DetectImageFile(data) == TPictureKind::Png)
        return DecodePng(data);
    return DecodeIconBitmap(data);
}
