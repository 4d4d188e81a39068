#pragma once

#include <string>
#include <string_view>

class QImage;

// Decodes an image file's bytes (PNG, bitmap, JPEG, icon or cursor) through
// the checked decoders; false, image untouched, when they hold no picture
// or a malformed, cut short or oversized one.
bool ImageFromBytes(const std::string& bytes, QImage& image);

// The pixels of an image file, for windows' pictures: the file must be a
// regular file of at most MaxPictureFileSize bytes (a FIFO or a device is
// refused without reading from it). Throws EInvalidOperation naming the
// file and saying what is wrong; kindName says what the caller loads
// ("picture", "icon").
QImage ImageFromFile(const std::string& fileName, std::string_view kindName);
