#pragma once

#include "platform/core/extended.h"

#include <string>
#include <string_view>

class TBitmap;

// The pieces of RTF that the RTF export writes for text and pictures.

// RTF's special characters behind a backslash ("\" "{" "}"), and "\line"
// before every CR LF but one ending the text, so that a line break inside a
// cell stays one.
std::u16string vezRTFEscape(std::u16string_view text);

// Characters below 128 as they are; every other UTF-16 unit as "\u", its
// value as a signed 16-bit number (what RTF readers take), and "\'3f" for
// readers that know no Unicode. A character beyond U+FFFF is two units.
std::string vezRTFEncode(std::u16string_view text);

// Text escaped and then encoded.
std::string vezRTFText(std::u16string_view text);

// A picture cell's content: the bitmap as a device-independent bitmap in a
// Windows metafile of one stretch-blit record, written as hexadecimal text
// 64 bytes a line, sized as the block (width and height in pixels), and
// "\cell}" closing the cell. Every line ends with CR LF.
std::string vezRTFPicture(TBitmap& bitmap, Extended width, Extended height);
