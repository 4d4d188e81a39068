/*
 * Converts a bitmap's 32-bit image into packed rows at 1 to 32 bits per pixel, reads single
 * colours back out of them, and writes them as a BMP file. GetDibPixels sizes the rows, chooses a
 * palette for 8 bits or fewer, and stores each pixel as an index or as colour bytes; the rest work
 * on the TDibPixels it returns. ReduceToPixelFormat makes the round trip, encoding the image and
 * decoding it with DibColor, so the bitmap shows exactly what the packed form can hold. Row order
 * depends on the sign of Height and is settled in Row() alone.
 */
#include "platform/gdi/dib_pixels.h"

#include "platform/gdi/bitmap.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// The 16 colours of a 4-bit picture, in the order of their indexes.
constexpr std::array<uint32_t, 16> StandardColors { 0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
    0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF };

// A palette holds at most this many colours at 8 bits per pixel.
constexpr size_t MaxPaletteColors = 256;

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
// Channel 0 is red, 1 green and 2 blue, by shifts of 16, 8 and 0 bits.
int DibChannel(uint32_t c, int channel) { return static_cast<int>((c >> (16 - 8 * channel)) & 0xFF); }

int BitCountOf(TPixelFormat format)
{
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pfDevice:
    case pf32bit:
        break;
    }
    return 32;
}

// The weights add up to 1000, so the test is for a weighted grey of 128 or more. Pure red gives
// 76245 and counts as dark, pure green gives 149685 and counts as bright.
bool Bright(uint32_t c) { return Red(c) * 299 + Green(c) * 587 + Blue(c) * 114 >= 128 * 1000; }

// Compares squared distances in RGB. On a tie the lower index wins: 0x400000 is 4096 away from
// both black and 0x800000, and becomes black.
uint8_t NearestStandard(uint32_t c)
{
    uint8_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < StandardColors.size(); ++i) {
        const uint32_t s = StandardColors[i];
        const int dr = Red(c) - Red(s), dg = Green(c) - Green(s), db = Blue(c) - Blue(s);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<uint8_t>(i);
        }
    }
    return best;
}

// The colours of the picture, each once, as a palette and the index of
// every colour in it. At most 256 colours are kept as they are, in the
// order they first appear; more are cut by median cut: the box of colours
// with the widest spread in one channel is split at the median pixel of
// that channel until there are 256 boxes, and each box becomes the mean of
// its pixels.
struct TPaletteCut {
    std::vector<uint32_t> Palette;
    std::unordered_map<uint32_t, uint8_t> Index;
};

TPaletteCut CutPalette(const QImage& image)
{
    TPaletteCut cut;
    std::unordered_map<uint32_t, uint64_t> counts;
    // Keeps the order of first appearance, which the hash map does not, so the palette follows
    // from the picture alone.
    std::vector<uint32_t> order;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The top byte is dropped, so pixels that differ only there count as one colour.
            // GetDibPixels masks the same way before it looks a colour up.
            const uint32_t c = line[x] & 0xFFFFFF;
            if (counts[c]++ == 0)
                order.push_back(c);
        }
    }
    if (order.size() <= MaxPaletteColors) {
        for (uint32_t c : order) {
            cut.Index[c] = static_cast<uint8_t>(cut.Palette.size());
            cut.Palette.push_back(c);
        }
        return cut;
    }

    struct TColorCount {
        uint32_t Color;
        uint64_t Count;
    };
    std::vector<TColorCount> colors;
    colors.reserve(order.size());
    for (uint32_t c : order)
        colors.push_back({ c, counts[c] });
    struct TBox {
        size_t Begin;
        size_t End;
    };
    std::vector<TBox> boxes { { 0, colors.size() } };
    // Returns the widest range among the box's three channels and sets channel to the one that has
    // it; on a tie the earlier channel stays.
    auto spread = [&](const TBox& box, int& channel) {
        int best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (size_t i = box.Begin; i < box.End; ++i) {
                lo = std::min(lo, DibChannel(colors[i].Color, ch));
                hi = std::max(hi, DibChannel(colors[i].Color, ch));
            }
            if (hi - lo > best) {
                best = hi - lo;
                channel = ch;
            }
        }
        return best;
    };
    while (boxes.size() < MaxPaletteColors) {
        size_t widest = boxes.size();
        int widestSpread = 0, widestChannel = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].End - boxes[b].Begin < 2)
                continue;
            int channel = 0;
            const int s = spread(boxes[b], channel);
            if (s > widestSpread) {
                widestSpread = s;
                widestChannel = channel;
                widest = b;
            }
        }
        if (widest == boxes.size())
            break;
        TBox& box = boxes[widest];
        std::sort(colors.begin() + static_cast<ptrdiff_t>(box.Begin), colors.begin() + static_cast<ptrdiff_t>(box.End),
            [&](const TColorCount& a, const TColorCount& b) {
                return DibChannel(a.Color, widestChannel) < DibChannel(b.Color, widestChannel);
            });
        uint64_t total = 0;
        for (size_t i = box.Begin; i < box.End; ++i)
            total += colors[i].Count;
        // Walks up the sorted colours until the lower part holds at least half of the pixels.
        // Starting at Begin + 1 and stopping at End - 1 leaves at least one colour on each side.
        // With counts 1, 1, 1, 5 the split falls before the last colour; with 5, 1, 1, 1 it falls
        // right after the first.
        size_t split = box.Begin + 1;
        uint64_t below = colors[box.Begin].Count;
        while (split < box.End - 1 && below * 2 < total)
            below += colors[split++].Count;
        // box refers into boxes, and push_back may move the elements, so the upper half is copied
        // and End is set before the push.
        const TBox upper { split, box.End };
        box.End = split;
        boxes.push_back(upper);
    }
    for (const TBox& box : boxes) {
        // The mean is weighted by pixels and rounded down: three pixels of red 10 and one of red
        // 20 give 50 / 4 = 12. A box is never empty and each count is at least 1, so n is not 0.
        uint64_t n = 0, r = 0, g = 0, b = 0;
        for (size_t i = box.Begin; i < box.End; ++i) {
            n += colors[i].Count;
            r += colors[i].Count * static_cast<uint64_t>(Red(colors[i].Color));
            g += colors[i].Count * static_cast<uint64_t>(Green(colors[i].Color));
            b += colors[i].Count * static_cast<uint64_t>(Blue(colors[i].Color));
        }
        const auto index = static_cast<uint8_t>(cut.Palette.size());
        cut.Palette.push_back(static_cast<uint32_t>(((r / n) << 16) | ((g / n) << 8) | (b / n)));
        for (size_t i = box.Begin; i < box.End; ++i)
            cut.Index[colors[i].Color] = index;
    }
    return cut;
}

// Replaces one index and keeps its neighbours in the same byte. The leftmost pixel takes the
// highest bits: at 1 bit, x = 10 is bit 5 of byte 1. At 4 bits the index must be below 16, as it
// is not masked; a bit count other than 8 or 4 is handled as 1.
void PutIndex(uint8_t* row, int x, int bitCount, uint8_t index)
{
    if (bitCount == 8) {
        row[x] = index;
    } else if (bitCount == 4) {
        const int shift = (x & 1) ? 0 : 4;
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | (index << shift));
    } else {
        const int shift = 7 - (x & 7);
        row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(1 << shift)) | ((index & 1) << shift));
    }
}

}

size_t TDibPixels::RowBytes() const
{
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words
    // or 12 bytes.
    return (static_cast<size_t>(Width) * static_cast<size_t>(BitCount) + 31) / 32 * 4;
}

const uint8_t* TDibPixels::Row(int y) const
{
    // With Height 4, y = 0 is stored row 3. y is not checked, so callers keep it within 0 to
    // AbsHeight() - 1.
    const size_t stored = Height > 0 ? static_cast<size_t>(AbsHeight() - 1 - y) : static_cast<size_t>(y);
    return Bits.data() + stored * RowBytes();
}

// The cast only takes off the const added here to reach the other overload; the object itself is
// not const.
uint8_t* TDibPixels::Row(int y) { return const_cast<uint8_t*>(std::as_const(*this).Row(y)); }

uint32_t DibColor(const TDibPixels& dib, int x, int y)
{
    const uint8_t* row = dib.Row(y);
    auto entry = [&](unsigned index) { return index < dib.Palette.size() ? dib.Palette[index] : 0u; };
    switch (dib.BitCount) {
    case 1:
        return entry((row[x / 8] >> (7 - (x & 7))) & 1);
    case 4:
        return entry((x & 1) ? row[x / 2] & 0xF : row[x / 2] >> 4);
    case 8:
        return entry(row[x]);
    case 16: {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        // Repeats the top three bits in the low ones so that the full range is reached: 31 becomes
        // 255, 16 becomes 132 and 0 stays 0.
        auto expand = [](unsigned five) { return (five << 3) | (five >> 2); };
        return (expand((v >> 10) & 31) << 16) | (expand((v >> 5) & 31) << 8) | expand(v & 31);
    }
    default: {
        // 24 and 32 bits differ only in the step of 3 or 4 bytes; the fourth byte is not read.
        const uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(dib.BitCount / 8);
        return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    }
}

TDibPixels GetDibPixels(TBitmap& bitmap) { return GetDibPixels(bitmap, BitCountOf(bitmap.GetPixelFormat())); }

TDibPixels GetDibPixels(TBitmap& bitmap, int bitCount)
{
    const QImage& image = bitmap.Image();
    TDibPixels dib;
    dib.Width = image.width();
    dib.Height = image.height();
    dib.BitCount = bitCount;
    // Width, Height and BitCount must be set by now, as RowBytes() and AbsHeight() read them. The
    // zeros remain in the row padding and in the fourth byte of 32-bit pixels, which nothing below
    // writes.
    dib.Bits.assign(dib.RowBytes() * static_cast<size_t>(dib.AbsHeight()), 0);
    TPaletteCut cut;
    if (bitCount == 1)
        dib.Palette = { 0x000000, 0xFFFFFF };
    else if (bitCount == 4)
        dib.Palette.assign(StandardColors.begin(), StandardColors.end());
    else if (bitCount == 8) {
        cut = CutPalette(image);
        dib.Palette = cut.Palette;
        // Padding at the end leaves the indexes in cut valid and gives an 8-bit picture a palette
        // of 256 entries whatever it uses.
        dib.Palette.resize(MaxPaletteColors, 0);
    }
    for (int y = 0; y < dib.AbsHeight(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* row = dib.Row(y);
        for (int x = 0; x < dib.Width; ++x) {
            const uint32_t c = line[x] & 0xFFFFFF;
            switch (bitCount) {
            case 1:
                PutIndex(row, x, 1, Bright(c) ? 1 : 0);
                break;
            case 4:
                PutIndex(row, x, 4, NearestStandard(c));
                break;
            case 8:
                // CutPalette entered each colour of this same image, so the lookup finds one and
                // does not add a 0.
                PutIndex(row, x, 8, cut.Index[c]);
                break;
            case 16: {
                // Keeps the top five bits of each channel: 0xFF8040 gives 31, 16 and 8, packed as
                // 0x7E08 and stored as 08 7E. DibColor reads that back as 0xFF8442.
                const unsigned v = ((Red(c) >> 3) << 10) | ((Green(c) >> 3) << 5) | (Blue(c) >> 3);
                row[2 * x] = static_cast<uint8_t>(v);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            default: {
                uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bitCount / 8);
                p[0] = static_cast<uint8_t>(Blue(c));
                p[1] = static_cast<uint8_t>(Green(c));
                p[2] = static_cast<uint8_t>(Red(c));
                break;
            }
            }
        }
    }
    return dib;
}

void ReduceToPixelFormat(TBitmap& bitmap)
{
    const int bitCount = BitCountOf(bitmap.GetPixelFormat());
    // From 24 bits up each channel keeps its full byte, so there is nothing to reduce.
    if (bitCount >= 24 || bitmap.Empty())
        return;
    const TDibPixels dib = GetDibPixels(bitmap, bitCount);
    QImage reduced(dib.Width, dib.AbsHeight(), QImage::Format_RGB32);
    for (int y = 0; y < dib.AbsHeight(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        // DibColor leaves the top byte 0, so it is filled here to make the pixel opaque.
        for (int x = 0; x < dib.Width; ++x)
            line[x] = 0xFF000000 | DibColor(dib, x, y);
    }
    bitmap.Assign(reduced);
}

std::string EncodeBmp(const TDibPixels& dib)
{
    // "BM" size:u32 0:u32 bitsOffset:u32, then the 40-byte header: size:u32
    // width:i32 height:i32 planes:u16 bits:u16 compression:u32 imageSize:u32
    // xppm:i32 yppm:i32 used:u32 important:u32; the palette as blue, green,
    // red, 0.
    constexpr uint32_t FileHeaderSize = 14;
    constexpr uint32_t InfoHeaderSize = 40;
    const auto imageSize = static_cast<uint32_t>(dib.Bits.size());
    const auto paletteSize = static_cast<uint32_t>(dib.Palette.size() * 4);
    // The pixels start after both headers and the palette: with 256 colours, at 14 + 40 + 1024 =
    // 1078.
    const uint32_t offset = FileHeaderSize + InfoHeaderSize + paletteSize;
    std::string out;
    out.reserve(offset + imageSize);
    // Low byte first on any machine, since the bytes come from shifts and not from memory.
    auto u16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    u32(offset + imageSize);
    u32(0);
    u32(offset);
    u32(InfoHeaderSize);
    u32(static_cast<uint32_t>(dib.Width));
    // The sign goes through the cast unchanged, so a reader learns from it which way the rows
    // copied below are stored.
    u32(static_cast<uint32_t>(dib.Height));
    u16(1);
    u16(static_cast<uint32_t>(dib.BitCount));
    u32(0);
    u32(imageSize);
    u32(0);
    u32(0);
    u32(static_cast<uint32_t>(dib.Palette.size()));
    u32(0);
    // Written low byte first, 0x00RRGGBB comes out as blue, green, red, 0: 0xFF8040 becomes 40 80
    // FF 00.
    for (uint32_t c : dib.Palette)
        u32(c & 0xFFFFFF);
    out.append(reinterpret_cast<const char*>(dib.Bits.data()), dib.Bits.size());
    return out;
}
