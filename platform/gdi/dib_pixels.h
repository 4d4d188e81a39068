#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TBitmap;

// A picture's pixels as a device-independent bitmap holds them, what the
// picture writers (BMP, TIFF, GIF) read:
//
//   rows of RowBytes() bytes each, padded to four bytes, stored bottom row
//   first when Height is positive and top row first when it is negative;
//   BitCount 1, 4 or 8: palette indexes, the high bits of a byte first;
//   BitCount 16: 5-5-5 values (x rrrrr ggggg bbbbb), little-endian;
//   BitCount 24: blue, green, red; BitCount 32: blue, green, red, 0.
struct TDibPixels {
    int Width { 0 };
    int Height { 0 };
    int BitCount { 0 };
    // 0x00RRGGBB entries, for BitCount 1, 4 and 8.
    std::vector<uint32_t> Palette;
    std::vector<uint8_t> Bits;

    int AbsHeight() const { return Height < 0 ? -Height : Height; }
    size_t RowBytes() const;
    // The row shown at y (0 the top), whichever way the rows are stored.
    const uint8_t* Row(int y) const;
    uint8_t* Row(int y);
};

// The bitmap's pixels, bottom-up, at the colour depth of its pixel format
// (pfDevice and pf32bit 32 bits, pf15bit and pf16bit 16), or at bitCount
// (1, 4, 8, 16, 24 or 32). Reduced to fewer colours a pixel becomes: with 1
// bit black (index 0) or white (index 1) by its brightness; with 4 bits the
// nearest of the 16 standard colours; with 8 bits its own colour when the
// picture has at most 256, else a colour of a palette cut from the
// picture's colours by median cut (entries beyond the colours used are 0).
TDibPixels GetDibPixels(TBitmap& bitmap);
TDibPixels GetDibPixels(TBitmap& bitmap, int bitCount);

// The colour (0x00RRGGBB) of the pixel at x, y (0, 0 the top left); a
// palette index beyond the palette is black.
uint32_t DibColor(const TDibPixels& dib, int x, int y);

// The bitmap's pixels become the colours its pixel format can hold, so that
// what is shown, saved or encoded is what a picture of that depth holds.
void ReduceToPixelFormat(TBitmap& bitmap);

// A ".bmp" file of the pixels: the 14-byte file header, a 40-byte header,
// the palette and the rows as stored.
std::string EncodeBmp(const TDibPixels& dib);
