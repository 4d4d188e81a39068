#pragma once

#include "platform/core/exception.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Picture files as the report engine meets them: in templates, in files a
// report names, in blob fields. Their bytes come from outside, so every
// size a header claims is checked against the limits below and against the
// bytes that are really there before anything is allocated for it.

// A picture's bytes are malformed, cut short, too large or of no known
// kind; the message says what is wrong (the caller adds the file's name).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// 100 million pixels: an A4 page at 1200 dpi is 140 Mpx, at 600 dpi 35 Mpx;
// nothing a report shows needs more, and the decoded picture (4 bytes a
// pixel) stays below 400 MB.
constexpr uint64_t MaxPicturePixels = 100'000'000;
// The largest picture file read: an uncompressed bitmap of the largest
// picture (4 bytes a pixel) with room for its headers.
constexpr size_t MaxPictureFileSize = 420u * 1024 * 1024;
// Compressed pictures (JPEG, run-length bitmaps, PNG) whose header claims
// more pixels than this for each byte of the file are taken as forged: real
// encoders stay far below it even for a blank page (a baseline JPEG needs
// at least two bits for each 8 x 8 block, a run-length bitmap two bytes for
// 255 pixels), and the check keeps a few bytes from making us allocate
// hundreds of megabytes.
constexpr uint64_t MaxPixelsPerByte = 1024;

enum class TPictureKind {
    None,
    Bitmap, // a ".bmp" file: "BM" and a device-independent bitmap
    Jpeg,
    Metafile, // a placeable Windows metafile
    EnhMetafile, // an enhanced metafile
    Icon, // an icon (or cursor) file with one or more pictures
    Png, // only in resources and inside icons; the report engine has none
    PortableAnymap, // only the program's own glyphs ("P1" to "P6")
    Drawing, // a metafile this program recorded (metafile_format.cpp)
};

// What the report engine finds in a picture's bytes.
struct TPictureProbe {
    TPictureKind Kind { TPictureKind::None };
    // Where the picture starts: 8 when a blob field's header comes first.
    size_t Offset { 0 };
};

// The report engine's detection. A blob field may begin with an 8-byte
// header (u16 1, u16 0x0100, u32 length of what follows); it is skipped when
// its length is exactly the rest. Then, from there:
//   "BM" and at least 14 bytes              bitmap
//   FF D8                                   JPEG
//   u32 0x9AC6CDD7 and at least 22 bytes    placeable metafile
//   " EMF" at offset 40, at least 100 bytes enhanced metafile
//   "VZDRAW\r\n"                           a metafile this program recorded
//   u16 at offset 2 below 2, at least 6     icon
// Anything else holds no picture the engine knows (None). PNG is not among
// them: the engine's pictures never were.
TPictureProbe DetectPicture(std::string_view bytes);

// The kind of an image file a program carries as a resource or a window
// loads: PNG, portable pixel map, bitmap, JPEG, icon or cursor; None otherwise (metafiles
// included, as they have no pixels to show in a window).
TPictureKind DetectImageFile(std::string_view bytes);

// Checks a claimed picture size: both sides positive and the pixel count
// within MaxPicturePixels, else EInvalidGraphic naming what.
void CheckPictureSize(int64_t width, int64_t height, const char* what);
// The same, and for a compressed picture of dataSize bytes no more than
// MaxPixelsPerByte pixels for each byte.
void CheckCompressedSize(int64_t width, int64_t height, size_t dataSize, const char* what);
