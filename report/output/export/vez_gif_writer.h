#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TBitmap;
class TStream;

// The GIF writer of the picture exports and the HTML export: the picture
// is cut to a 256-colour palette and written as one LZW-coded image.
//
//   "GIF89a" width:u16 height:u16 0xE7 (global table of 256 entries,
//   7-bit colour resolution) background:0 aspect:0
//   256 x red green blue
//   "!" 0xF9 4 0 0 0 0 0            graphic control, nothing transparent
//   "!" 0xFE 10 "ZazoZavodo" 0      comment
//   "," 0:u16 0:u16 width:u16 height:u16 0   image, no local table
//   8 (minimum code size), sub-blocks of at most 254 bytes, 0, ";"

// The LZW data of palette indexes (codes of 9 to 12 bits, 256 clears,
// 257 ends) in their sub-blocks, each its length byte and its bytes,
// without the minimum code size before or the zero block after.
std::string GIFEncodeLZW(const uint8_t* pixels, size_t count);

// Raises EInvalidGraphic for an empty bitmap: a GIF has at least one pixel.
void GIFSaveToStream(TStream& stream, TBitmap& bitmap);
// Writes the file in place at once: a failed write keeps the old file.
void GIFSaveToFile(const std::string& fileName, TBitmap& bitmap);
