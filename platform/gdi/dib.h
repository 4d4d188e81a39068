#pragma once

#include "platform/gdi/picture_bytes.h"

#include <QImage>

#include <cstdint>
#include <vector>

// A device-independent bitmap: the header and colour table that follow a
// ".bmp" file's 14-byte file header, and that each picture of an icon file
// starts with.
//
//   size:u32 = 12       w:u16 h:u16 planes:u16 bits:u16, colours 3 bytes each
//   size:u32 = 40..124  w:i32 h:i32 planes:u16 bits:u16 compression:u32
//                       imageSize:u32 xppm:i32 yppm:i32 used:u32 important:u32
//                       [red green blue masks:u32 x3 from 52] [alpha from 56]
//                       then, with 40 bytes and bit fields, the 3 (or 4) masks;
//                       colours 4 bytes each (blue, green, red, 0)
// A positive height counts rows bottom-up, a negative one top-down.
struct TDibHeader {
    int64_t Width { 0 };
    int64_t Height { 0 };
    bool TopDown { false };
    int BitCount { 0 };
    uint32_t Compression { 0 };
    // Red, green, blue and alpha masks of 16- and 32-bit pixels; alpha 0
    // when the pixels carry none.
    uint32_t Masks[4] {};
    std::vector<QRgb> Palette;
    // The offset just past the colour table, where an icon's pixels start.
    size_t End { 0 };
};

enum class TDibUse { File, Icon };

// Reads the header at `at`. In an icon the height counts the pixel rows and
// the transparency mask's rows together and is halved here.
TDibHeader ReadDibHeader(const TPictureBytes& bytes, size_t at, TDibUse use);

// Bytes of one uncompressed row, padded to four bytes.
uint64_t DibRowBytes(int64_t width, int bitCount);

// The pixels stored at `at`, checked against the bytes there; RGB32, or
// ARGB32 when the header has an alpha mask.
QImage DecodeDibPixels(const TPictureBytes& bytes, const TDibHeader& dib, size_t at);

// An empty picture of the size, or EInvalidGraphic when memory is short.
QImage AllocatePicture(int64_t width, int64_t height, QImage::Format format);
