#pragma once

#include "platform/gdi/graphics.h"
#include "platform/gdi/picture_format.h"

#include <QImage>

#include <string>
#include <string_view>

// The checked decoders, one for each kind of picture. Each takes the bytes
// from the picture's first byte on, refuses what is malformed, cut short
// or too large with EInvalidGraphic saying why, and gives 32-bit pixels
// (ARGB32 where the picture has see-through pixels, RGB32 otherwise).

QImage DecodeBitmapFile(std::string_view bytes);
QImage DecodeJpeg(std::string_view bytes);
// An icon or cursor file: the picture meant for the standard 32 x 32 size
// (the nearest in size, then the richest in colours).
QImage DecodeIconFile(std::string_view bytes);
QImage DecodePng(std::string_view bytes);
// The portable pixel maps ("P1" to "P6") the program draws its own small
// glyphs in.
QImage DecodePortableAnymap(std::string_view bytes);

// Metafiles are only checked and measured: the size in screen pixels
// (96 to the inch) their header gives.
TSize MeasurePlaceableMetafile(std::string_view bytes);
TSize MeasureEnhancedMetafile(std::string_view bytes);

// The bytes of a picture file: only a regular file (a FIFO or a device is
// refused without being opened) of at most MaxPictureFileSize bytes.
// EInvalidGraphic says why not, without the name.
std::string ReadPictureFile(const std::string& fileName);

// Any image file DetectImageFile knows; EInvalidGraphic for the rest.
QImage DecodeImageFile(std::string_view bytes);
