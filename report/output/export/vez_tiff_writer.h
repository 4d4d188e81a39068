#pragma once

#include <string>

class TBitmap;
class TStream;
struct TDibPixels;

// The TIFF writer of the picture export: one uncompressed strip, little-
// endian, resolution in dots per inch. Layout in writing order:
//
//   0  "II" 42:u16 ifdOffset:u32
//   8  colour map (4 and 8 bits only): all reds, all greens, all blues,
//      one u16 (component x 256) per palette entry
//      x resolution (resolution x 10, low 16 bits):u32 10:u32
//      y resolution, the same 8 bytes
//      8 8 8 as u16 (16, 24 and 32 bits only): bits per sample
//      "ZazoZavodo" (10 bytes, no zero)
//      the strip, top row first: 1 bit as stored, ceil(W / 8) bytes a row,
//      followed by four zero bytes; 4 bits cut to a multiple of 4 pixels
//      wide, W / 2 bytes a row; 8 bits W bytes a row; 16, 24 and 32 bits
//      as red, green, blue, W x 3 bytes a row
//      the IFD: count:u16 (14 for 1 bit, else 15), 12-byte entries, 0:u32
//
// Heights count rows whichever way the pixels were stored.
std::string EncodeTiff(const TDibPixels& dib, int resolution);

// The bitmap's pixels at the depth of its pixel format as a TIFF picture;
// nothing for an empty bitmap.
void SaveTiffToStream(TStream& stream, TBitmap& bitmap, int resolution);
