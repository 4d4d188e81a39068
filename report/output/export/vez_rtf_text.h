#pragma once

#include "platform/core/extended.h"
#include "platform/gdi/graphics.h"

#include <functional>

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

// A rich-text object's own RTF source (narrow text) made fit to stand in a
// cell of the document: everything up to its font table and the tables
// themselves go, its fonts and colours are numbered anew by the document
// (fontNumber, colorNumber), its style sheet, paragraph resets and the
// spacing, language and pattern words go, and so do its last three
// characters (the group's end). Only whole control words are touched: the
// text after one stays.
std::string vezRTFRichCellText(std::string source, const std::function<int(const std::string&)>& fontNumber,
    const std::function<int(TColor)>& colorNumber);
