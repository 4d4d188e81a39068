#include "platform/gdi/picture_bytes.h"
#include "platform/gdi/picture_decoders.h"

#include <string>

namespace {

// Metafile sizes are given in their own units; pictures are measured in
// screen pixels at this resolution.
constexpr int64_t ScreenPixelsPerInch = 96;
constexpr int64_t HundredthsOfMmPerInch = 2540;

// value * ScreenPixelsPerInch / unitsPerInch, rounded.
int64_t ToPixels(int64_t value, int64_t unitsPerInch)
{
    int64_t scaled = value * ScreenPixelsPerInch;
    return (scaled + (scaled >= 0 ? unitsPerInch / 2 : -unitsPerInch / 2)) / unitsPerInch;
}

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
constexpr size_t MetaHeaderSize = 18;
constexpr uint16_t MetaEofFunction = 0x0000;
// The smallest record: size:u32 function:u16.
constexpr uint64_t MinMetaRecordBytes = 6;

constexpr uint32_t EmrHeader = 1;
constexpr uint32_t EmrEof = 14;
constexpr uint32_t EmfSignature = 0x464D4520; // " EMF"
constexpr uint32_t MinEmfHeaderSize = 88;
constexpr uint32_t MinEmfRecordBytes = 8;

}

// A placeable metafile:
//   key:u32 = 9AC6CDD7 handle:u16 left:i16 top:i16 right:i16 bottom:i16
//   unitsPerInch:u16 reserved:u32 checksum:u16 (XOR of the 10 words before)
// then the metafile itself:
//   type:u16 (1, 2) headerWords:u16 = 9 version:u16 sizeInWords:u32
//   objects:u16 largestRecord:u32 unused:u16
// and its records, size:u32 (in words) function:u16 parameters, the last
// with function 0.
TSize MeasurePlaceableMetafile(std::string_view bytes)
{
    TPictureBytes b(bytes, "metafile");
    if (b.U32(0) != PlaceableKey)
        b.Fail("not a placeable metafile");
    uint16_t sum = 0;
    for (size_t i = 0; i < 10; ++i)
        sum ^= b.U16(2 * i);
    if (sum != b.U16(20))
        b.Fail("metafile header is damaged (its checksum does not match)");
    int64_t inch = b.U16(14);
    if (inch == 0)
        b.Fail("metafile has no unit (0 units to the inch)");
    int64_t width = ToPixels(int64_t(b.I16(10)) - b.I16(6), inch);
    int64_t height = ToPixels(int64_t(b.I16(12)) - b.I16(8), inch);
    CheckPictureSize(width, height, "metafile");

    size_t at = PlaceableHeaderSize;
    uint16_t type = b.U16(at);
    if ((type != 1 && type != 2) || b.U16(at + 2) != MetaHeaderSize / 2)
        b.Fail("metafile has a bad header");
    uint64_t total = uint64_t(b.U32(at + 6)) * 2;
    if (total < MetaHeaderSize)
        b.Fail("metafile has a bad size");
    b.Need(at, total);
    uint64_t end = at + total;
    for (uint64_t p = at + MetaHeaderSize; p < end;) {
        uint64_t size = uint64_t(b.U32(p)) * 2;
        if (size < MinMetaRecordBytes || size > end - p)
            b.Fail("metafile has a bad record at offset " + std::to_string(p));
        if (b.U16(p + 4) == MetaEofFunction)
            return TSize { static_cast<int>(width), static_cast<int>(height) };
        p += size;
    }
    b.Fail("truncated metafile: it has no end record");
}

// An enhanced metafile: records of type:u32 size:u32 (bytes, a multiple of
// 4), the first the header
//   bounds:4 x i32 (device pixels) frame:4 x i32 (0.01 mm, inclusive)
//   signature:u32 " EMF" version:u32 bytes:u32 records:u32 ...
// and the last the end record (type 14).
TSize MeasureEnhancedMetafile(std::string_view bytes)
{
    TPictureBytes b(bytes, "enhanced metafile");
    if (b.U32(0) != EmrHeader || b.U32(40) != EmfSignature)
        b.Fail("not an enhanced metafile");
    uint32_t headerSize = b.U32(4);
    uint64_t total = b.U32(48);
    if (headerSize < MinEmfHeaderSize || headerSize > total || headerSize % 4 != 0)
        b.Fail("enhanced metafile has a bad header");
    b.Need(0, total);
    int64_t width = ToPixels(int64_t(b.I32(32)) - b.I32(24), HundredthsOfMmPerInch);
    int64_t height = ToPixels(int64_t(b.I32(36)) - b.I32(28), HundredthsOfMmPerInch);
    CheckPictureSize(width, height, "enhanced metafile");
    for (uint64_t p = headerSize; p < total;) {
        uint64_t size = b.Has(p, 8) ? b.U32(p + 4) : 0;
        if (size < MinEmfRecordBytes || size % 4 != 0 || size > total - p)
            b.Fail("enhanced metafile has a bad record at offset " + std::to_string(p));
        if (b.U32(p) == EmrEof)
            return TSize { static_cast<int>(width), static_cast<int>(height) };
        p += size;
    }
    b.Fail("truncated enhanced metafile: it has no end record");
}
