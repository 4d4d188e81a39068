/*
 * Turns Windows bitmap data into 32-bit QImages, for whole .bmp files as well as for the
 * headerless form that icons embed. Control runs from the file signature through ReadDibHeader,
 * which gathers size, row order, channel masks and palette into a TDibHeader, to DecodeDibPixels,
 * which picks the uncompressed or the run-length decoder. The header has to be read first, since
 * the pixel decoders take their whole layout from it. The bytes present are checked against the
 * claimed size before an image is allocated, and malformed input is reported through
 * TPictureBytes::Fail.
 */
#include "platform/gdi/dib.h"
#include "platform/gdi/picture_decoders.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
// The largest header version (with colour space and profile fields).
constexpr uint32_t MaxHeaderSize = 124;

bool KnownBitCount(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Sets dib.End to the first byte after the table even when the table is skipped, because
// DecodeBitmapFile starts the pixels there when the file gives no offset.
void ReadPalette(const TPictureBytes& b, TDibHeader& dib, size_t at, uint32_t used, size_t entrySize)
{
    // Only 1-, 4- and 8-bit pixels index colours; deeper ones may still
    // carry a table (a hint for palette screens), which is skipped.
    uint64_t entries = used;
    if (dib.BitCount <= 8) {
        uint32_t full = 1u << dib.BitCount;
        // A count of 0 means a full table, and a larger count is cut to it: for 4-bit pixels 0 and
        // 300 both give 16 entries, while 5 stays 5.
        if (entries == 0 || entries > full)
            entries = full;
    }
    // For deep pixels the count comes unchecked from the header, so the product is formed in 64
    // bits: 0xFFFFFFFF entries of 4 bytes would wrap in 32.
    b.Need(at, entries * entrySize);
    if (dib.BitCount <= 8) {
        dib.Palette.resize(entries);
        for (uint64_t i = 0; i < entries; ++i) {
            size_t p = at + i * entrySize;
            // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
            dib.Palette[i] = qRgb(b.U8(p + 2), b.U8(p + 1), b.U8(p));
        }
    }
    dib.End = at + entries * entrySize;
}

// One channel of a 16- or 32-bit pixel scaled to 0..255.
int Channel(uint32_t pixel, uint32_t mask)
{
    // Without this test an absent mask would give a shift by 32 and a division by zero below.
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    uint64_t max = mask >> shift;
    uint64_t value = (pixel & mask) >> shift;
    // With mask 0x03E0 the shift is 5 and max is 31, so a value of 16 becomes 16 * 255 / 31 = 131.
    // The 64-bit product leaves room for masks up to the full 32 bits.
    return static_cast<int>(value * 255 / max);
}

QRgb PaletteColor(const TDibHeader& dib, unsigned index)
{
    // A file may declare fewer colours than its pixels can index; an index past the table shows as
    // black.
    return index < dib.Palette.size() ? dib.Palette[index] : qRgb(0, 0, 0);
}

QRgb* Row(QImage& image, const TDibHeader& dib, int64_t y)
{
    int64_t line = dib.TopDown ? y : dib.Height - 1 - y;
    return reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(line)));
}

void DecodeUncompressed(const TPictureBytes& b, const TDibHeader& dib, size_t at, QImage& image)
{
    uint64_t rowBytes = DibRowBytes(dib.Width, dib.BitCount);
    bool alpha = dib.Masks[3] != 0;
    bool anyAlpha = false;
    for (int64_t y = 0; y < dib.Height; ++y) {
        // Steps by the padded row size, not by the bytes the pixels fill, or each row would start
        // a little too early.
        size_t row = at + static_cast<size_t>(y) * rowBytes;
        QRgb* out = Row(image, dib, y);
        for (int64_t x = 0; x < dib.Width; ++x) {
            QRgb c = 0;
            switch (dib.BitCount) {
            // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right
            // by 7 - 2 = 5.
            case 1: c = PaletteColor(dib, (b.U8(row + x / 8) >> (7 - x % 8)) & 1); break;
            case 4: c = PaletteColor(dib, (b.U8(row + x / 2) >> (x % 2 ? 0 : 4)) & 0xF); break;
            case 8: c = PaletteColor(dib, b.U8(row + x)); break;
            case 24: c = qRgb(b.U8(row + x * 3 + 2), b.U8(row + x * 3 + 1), b.U8(row + x * 3)); break;
            case 16:
            case 32: {
                uint32_t p = dib.BitCount == 16 ? b.U16(row + x * 2) : b.U32(row + x * 4);
                int a = alpha ? Channel(p, dib.Masks[3]) : 255;
                anyAlpha = anyAlpha || a != 0;
                c = qRgba(Channel(p, dib.Masks[0]), Channel(p, dib.Masks[1]), Channel(p, dib.Masks[2]), a);
                break;
            }
            }
            out[x] = c;
        }
    }
    // Many writers leave the alpha bytes of 32-bit pixels at 0 while
    // declaring an alpha mask: such a picture is opaque, not invisible.
    if (alpha && !anyAlpha)
        image = image.convertToFormat(QImage::Format_RGB32);
}

// Run-length pixels: pairs (count, index) repeat an index; (0, 0) ends a
// row, (0, 1) the picture, (0, 2, dx, dy) moves on; (0, n >= 3) is followed
// by n literal indexes padded to two bytes. Pixels never written keep
// colour 0.
void DecodeRunLength(const TPictureBytes& b, const TDibHeader& dib, size_t at, QImage& image)
{
    const bool four = dib.Compression == BI_RLE4;
    image.fill(PaletteColor(dib, 0));
    int64_t x = 0;
    int64_t y = 0;
    size_t p = at;
    // The position advances even when the pixel falls outside the picture, because a move code can
    // carry x past the right edge; only the write is guarded.
    auto put = [&](unsigned index) {
        if (x < dib.Width && y < dib.Height)
            Row(image, dib, y)[x] = PaletteColor(dib, index);
        ++x;
    };
    // Also ends once the last row is closed, so a picture without its final (0, 1) code still
    // decodes.
    while (y < dib.Height) {
        if (!b.Has(p, 2))
            b.Fail("truncated bitmap: its run-length pixels end at row " + std::to_string(y) + " of "
                + std::to_string(dib.Height));
        unsigned count = b.U8(p);
        unsigned value = b.U8(p + 1);
        p += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its byte: count 5 with value 0x12 writes 1,
            // 2, 1, 2, 1. A run stops at the right edge and does not wrap to the next row.
            for (unsigned i = 0; i < count && x < dib.Width; ++i)
                put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // The move is relative to the current position, and dy counts stored rows, which go up
            // the picture since run-length bitmaps are bottom-up.
            x += b.U8(p);
            y += b.U8(p + 1);
            p += 2;
        } else {
            // Two 4-bit indexes share a byte, rounded up: 5 indexes take 3 bytes, and the padding
            // below moves p on by 4.
            size_t bytes = four ? (value + 1) / 2 : value;
            b.Need(p, bytes);
            for (unsigned i = 0; i < value; ++i) {
                unsigned byte = b.U8(p + (four ? i / 2 : i));
                put(four ? (i % 2 ? byte & 0xF : byte >> 4) : byte);
            }
            p += bytes + bytes % 2;
        }
    }
}

}

uint64_t DibRowBytes(int64_t width, int bitCount)
{
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which round up to
    // 8 words or 32 bytes.
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
}

QImage AllocatePicture(int64_t width, int64_t height, QImage::Format format)
{
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    // QImage reports a failed allocation as a null image, which has no scan lines to write to.
    if (image.isNull())
        throw EInvalidGraphic("not enough memory for a picture of " + std::to_string(width) + " x "
            + std::to_string(height) + " pixels");
    return image;
}

TDibHeader ReadDibHeader(const TPictureBytes& b, size_t at, TDibUse use)
{
    const char* what = b.What();
    TDibHeader dib;
    // The leading size field decides the layout: the 12-byte header has 16-bit unsigned dimensions
    // and no compression field, the later ones signed 32-bit dimensions.
    uint32_t size = b.U32(at);
    if (size == CoreHeaderSize) {
        dib.Width = b.U16(at + 4);
        dib.Height = b.U16(at + 6);
        dib.BitCount = b.U16(at + 10);
    } else if (size >= InfoHeaderSize && size <= MaxHeaderSize) {
        b.Need(at, size);
        dib.Width = b.I32(at + 4);
        dib.Height = b.I32(at + 8);
        dib.BitCount = b.U16(at + 14);
        dib.Compression = b.U32(at + 16);
    } else {
        b.Fail(std::string(what) + " has an unknown header of " + std::to_string(size) + " bytes");
    }
    // A negative height marks rows stored top first. It is made positive before the halving and
    // the size check, so later code works with the magnitude alone.
    if (dib.Height < 0) {
        dib.TopDown = true;
        dib.Height = -dib.Height;
    }
    // An icon's height counts its colour rows and its mask rows together: 64 stands for a 32-row
    // picture.
    if (use == TDibUse::Icon)
        dib.Height /= 2;
    if (!KnownBitCount(dib.BitCount))
        b.Fail(std::string(what) + " has " + std::to_string(dib.BitCount) + " bits a pixel");

    switch (dib.Compression) {
    case BI_RGB:
        if (dib.BitCount == 16) {
            dib.Masks[0] = 0x7C00;
            dib.Masks[1] = 0x03E0;
            dib.Masks[2] = 0x001F;
        } else if (dib.BitCount == 32) {
            dib.Masks[0] = 0xFF0000;
            dib.Masks[1] = 0xFF00;
            dib.Masks[2] = 0xFF;
            // An icon's 32-bit pixels carry their transparency.
            if (use == TDibUse::Icon)
                dib.Masks[3] = 0xFF000000;
        }
        break;
    case BI_RLE8:
    case BI_RLE4:
        if (dib.BitCount != (dib.Compression == BI_RLE8 ? 8 : 4) || dib.TopDown || use == TDibUse::Icon)
            b.Fail(std::string(what) + " has run-length pixels it cannot have");
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (dib.BitCount != 16 && dib.BitCount != 32)
            b.Fail(std::string(what) + " has colour masks for " + std::to_string(dib.BitCount) + "-bit pixels");
        break;
    default:
        b.Fail(std::string(what) + " has compression " + std::to_string(dib.Compression) + ", which is not read");
    }
    CheckPictureSize(dib.Width, dib.Height, what);

    size_t next = at + size;
    if (dib.Compression == BI_BITFIELDS || dib.Compression == BI_ALPHABITFIELDS) {
        // The masks lie inside a newer header, after the 40-byte one.
        int count = dib.Compression == BI_ALPHABITFIELDS ? 4 : 3;
        size_t masksAt = size == InfoHeaderSize ? next : at + InfoHeaderSize;
        // From 56 bytes on the header has room for a fourth mask, the alpha one: 40 + 4 * 4 = 56.
        if (size >= 56)
            count = 4;
        for (int i = 0; i < count; ++i)
            dib.Masks[i] = b.U32(masksAt + 4 * i);
        // Behind a 40-byte header the masks are extra bytes that push the palette back by 12 or
        // 16; with a larger header next already lies past them.
        if (size == InfoHeaderSize)
            next += 4 * count;
    }
    // The 12-byte header has no colour count; 0 makes ReadPalette take the full table, here of
    // 3-byte entries.
    uint32_t used = size == CoreHeaderSize ? 0 : b.U32(at + 32);
    ReadPalette(b, dib, next, used, size == CoreHeaderSize ? 3 : 4);
    return dib;
}

QImage DecodeDibPixels(const TPictureBytes& b, const TDibHeader& dib, size_t at)
{
    bool runLength = dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4;
    if (runLength) {
        // The length of run-length data does not follow from the dimensions, so the bytes left are
        // passed on for judging. The comparison keeps the unsigned subtraction from wrapping when
        // at lies past the end.
        CheckCompressedSize(dib.Width, dib.Height, b.Size() > at ? b.Size() - at : 0, b.What());
    } else {
        // Every row must be there, the last one perhaps without its padding.
        uint64_t rowBytes = DibRowBytes(dib.Width, dib.BitCount);
        uint64_t lastRow = (static_cast<uint64_t>(dib.Width) * dib.BitCount + 7) / 8;
        // Three rows of 10 pixels at 24 bits need 2 * 32 + 30 = 94 bytes, not 96.
        uint64_t need = rowBytes * static_cast<uint64_t>(dib.Height - 1) + lastRow;
        if (!b.Has(at, need))
            b.Fail("truncated " + std::string(b.What()) + ": " + std::to_string(dib.Width) + " x "
                + std::to_string(dib.Height) + " pixels need " + std::to_string(need) + " bytes, "
                + std::to_string(b.Size() > at ? b.Size() - at : 0) + " are there");
    }
    QImage image = AllocatePicture(dib.Width, dib.Height,
        dib.Masks[3] != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (runLength)
        DecodeRunLength(b, dib, at, image);
    else
        DecodeUncompressed(b, dib, at, image);
    return image;
}

// A ".bmp" file:
//   "BM" fileSize:u32 reserved:u32 pixelsAt:u32, then the bitmap's header
QImage DecodeBitmapFile(std::string_view bytes)
{
    TPictureBytes b(bytes, "bitmap");
    // 0x4D42 is "BM" read as a little-endian number. Only a short input that starts with these
    // letters is called truncated.
    if (b.Size() < FileHeaderSize + CoreHeaderSize || b.U16(0) != 0x4D42)
        b.Fail(b.Size() < FileHeaderSize + CoreHeaderSize && bytes.starts_with("BM") ? "truncated bitmap"
                                                                                     : "not a bitmap");
    TDibHeader dib = ReadDibHeader(b, FileHeaderSize, TDibUse::File);
    size_t pixelsAt = b.U32(10);
    // Some writers leave the offset 0: the pixels then follow the colours.
    if (pixelsAt == 0)
        pixelsAt = dib.End;
    // Runs after the fallback above, so an offset taken from dib.End is held to the same bounds.
    if (pixelsAt < FileHeaderSize || pixelsAt >= b.Size())
        b.Fail("truncated bitmap: its pixels would start at " + std::to_string(pixelsAt) + ", past its "
            + std::to_string(b.Size()) + " bytes");
    return DecodeDibPixels(b, dib, pixelsAt);
}
