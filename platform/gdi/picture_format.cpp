/*
 * Tells a picture's kind from its leading bytes and refuses claimed sizes that have no pixels or
 * too many. DetectPicture and DetectImageFile both rely on Probe: the first after stepping over a
 * blob field's header, the second after tests of its own, keeping only two of Probe's answers.
 * Detection gives None for what it does not know, while the size checks throw EInvalidGraphic.
 */
#include "platform/gdi/picture_format.h"

#include "platform/gdi/metafile_drawing.h"
#include "platform/gdi/picture_bytes.h"

#include <string>

namespace {

constexpr size_t BlobHeaderSize = 8;
constexpr uint32_t PlaceableMetafileKey = 0x9AC6CDD7;
constexpr uint32_t EnhMetafileSignature = 0x464D4520; // " EMF"
constexpr size_t EnhMetafileSignatureOffset = 40;

// The engine's probes, in its order, each needing its minimum of bytes.
TPictureKind Probe(const TPictureBytes& b, size_t at)
{
    // Callers must keep at within the bytes, or this would wrap to a huge count and pass the
    // length tests below.
    size_t left = b.Size() - at;
    if (left >= 14 && b.U16(at) == 0x4D42)
        return TPictureKind::Bitmap;
    if (left >= 2 && b.U8(at) == 0xFF && b.U8(at + 1) == 0xD8)
        return TPictureKind::Jpeg;
    if (left >= 22 && b.U32(at) == PlaceableMetafileKey)
        return TPictureKind::Metafile;
    if (left >= 100 && b.U32(at + EnhMetafileSignatureOffset) == EnhMetafileSignature)
        return TPictureKind::EnhMetafile;
    if (IsDrawing(b.All().substr(at)))
        return TPictureKind::Drawing;
    // The weakest test has to come last: a bitmap file of 65536 bytes also has 0 here, in the low
    // half of its size field. A cursor's type 2 fails it.
    if (left >= 6 && b.U16(at + 2) < 2)
        return TPictureKind::Icon;
    return TPictureKind::None;
}

}

TPictureProbe DetectPicture(std::string_view bytes)
{
    TPictureBytes b(bytes, "picture");
    if (bytes.empty())
        return {};
    size_t at = 0;
    // With 108 bytes in all, a length field of 100 moves the start to 8; with 99 the probes begin
    // at byte 0. Has comes first, so the subtraction cannot wrap.
    if (b.Has(0, BlobHeaderSize) && b.U16(0) == 1 && b.U16(2) == 0x0100
        && b.U32(4) == bytes.size() - BlobHeaderSize)
        at = BlobHeaderSize;
    return TPictureProbe { Probe(b, at), at };
}

TPictureKind DetectImageFile(std::string_view bytes)
{
    static constexpr std::string_view PngSignature { "\x89PNG\r\n\x1a\n", 8 };
    if (bytes.starts_with(PngSignature))
        return TPictureKind::Png;
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6'
        && (bytes[2] == ' ' || bytes[2] == '\n' || bytes[2] == '\r' || bytes[2] == '\t' || bytes[2] == '#'))
        return TPictureKind::PortableAnymap;
    TPictureBytes b(bytes, "picture");
    // An icon (type 1) or a cursor (type 2) file: u16 0, u16 type, u16 count.
    if (b.Has(0, 6) && b.U16(0) == 0 && (b.U16(2) == 1 || b.U16(2) == 2))
        return TPictureKind::Icon;
    // An Icon answer from Probe becomes None here, since Probe does not look at the first u16,
    // which the test above requires to be 0.
    switch (TPictureKind kind = Probe(b, 0)) {
    case TPictureKind::Bitmap:
    case TPictureKind::Jpeg:
        return kind;
    default:
        return TPictureKind::None;
    }
}

void CheckPictureSize(int64_t width, int64_t height, const char* what)
{
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic(std::string(what) + " has no pixels (" + std::to_string(width) + " x "
            + std::to_string(height) + ")");
    // Each side is checked first, so the product cannot overflow.
    auto w = static_cast<uint64_t>(width);
    auto h = static_cast<uint64_t>(height);
    if (w > MaxPicturePixels || h > MaxPicturePixels || w * h > MaxPicturePixels)
        throw EInvalidGraphic(std::string(what) + " is too large (" + std::to_string(width) + " x "
            + std::to_string(height) + " pixels, at most " + std::to_string(MaxPicturePixels) + ")");
}

void CheckCompressedSize(int64_t width, int64_t height, size_t dataSize, const char* what)
{
    CheckPictureSize(width, height, what);
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Whole-number division rounds down: 1024 x 1024 pixels need at least 1024 bytes, and a
    // picture of fewer than 1024 pixels passes with any dataSize.
    if (pixels / MaxPixelsPerByte > dataSize)
        throw EInvalidGraphic(std::string(what) + " claims " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels in only " + std::to_string(dataSize) + " bytes: cut short or forged");
}
