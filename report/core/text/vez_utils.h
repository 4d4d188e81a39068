#pragma once

#include "platform/core/extended.h"

#include <cstdint>
#include <string>
#include <string_view>

class TStream;
class TStrings;

// Small helpers of the report engine that serve the model, the preview and
// the exports alike.

// A rectangle in report pixels: left, top, right, bottom.
struct TvezRect {
    Extended Left { 0 };
    Extended Top { 0 };
    Extended Right { 0 };
    Extended Bottom { 0 };
};

struct TvezPoint {
    Extended X { 0 };
    Extended Y { 0 };
};

inline TvezRect vezRect(Extended left, Extended top, Extended right, Extended bottom)
{
    return { left, top, right, bottom };
}
inline TvezPoint vezPoint(Extended x, Extended y) { return { x, y }; }

// The larger (a when equal) and the smaller (a when equal).
inline Extended Max(Extended a, Extended b) { return b > a ? b : a; }
inline Extended Min(Extended a, Extended b) { return b < a ? b : a; }

// The nearest integer, halves to even, as report positions become device
// pixels. The value may come from a template, so it is clamped to the range
// of int and NaN gives 0.
int vezRound(Extended value);

// The CRC-32 of IEEE 802.3 over the whole stream; its position is restored.
uint32_t vezStreamCRC32(TStream& stream);
uint32_t vezCRC32(std::string_view bytes);

// Clears list and adds the pieces of text between separators, without
// quoting; a final separator adds no empty piece.
void vezSetCommaText(std::string_view text, TStrings& list, char separator);
// Text without its enclosing double quotes when it is longer than two
// characters and begins and ends with one.
std::string vezRemoveQuotes(const std::string& text);
// Text without the control characters and blanks at either end.
std::string vezTrim(std::string_view text);

// The whole stream as hexadecimal text, two upper-case digits per byte.
std::string vezStreamToString(TStream& stream);
// Hexadecimal text (either case) to bytes written at position 0 of stream.
// Text of odd length or with a character that is no hexadecimal digit
// raises EConvertError, and stream is left untouched.
void vezStringToStream(std::string_view text, TStream& stream);

// A number of decimal syntax: "," and "." both taken for the decimal
// separator, blanks ignored. Anything else (two separators, "nan", "inf",
// hexadecimal, a value beyond the range of a double) raises EConvertError.
Extended vezStrToFloat(const std::string& text);
bool vezIsValidFloat(const std::string& text);
// A fractional value with two decimals, a whole one as its shortest text;
// the system's decimal separator.
std::string vezFloatToStr(Extended value);
// A whole value as its integer text, else with decimals decimals; always
// "." as separator.
std::string vezFloat2Str(Extended value, int decimals);

// The contents of the bracket pair whose opening bracket stands at position
// end (1-based): nesting counted, brackets inside '...' or "..." ignored.
// On return end holds the opening bracket's position and start the last
// character of the closing bracket. Empty when there is no pair there, and
// always with an empty bracket.
std::string vezGetBrackedVariable(const std::string& text, const std::string& open, const std::string& close,
                                  int& start, int& end);
std::u16string vezGetBrackedVariableW(const std::u16string& text, const std::u16string& open,
                                      const std::u16string& close, int& start, int& end);

// The engine's message boxes, captioned by the engine texts "mbError",
// "mbConfirm" and "mbInfo".
void vezErrorMsg(const std::string& text);
int vezConfirmMsg(const std::string& text, unsigned buttons);
void vezInfoMsg(const std::string& text);

// Page numbers of "1,3,5-7" (blanks ignored; "3-" runs to the last page) as
// decimal lines of list, in the order given, duplicates kept. Ranges are
// clamped to 1..pageCount, so a text never makes more numbers than there
// are pages for each range. A piece that is no number raises EConvertError.
void vezParsePageNumbers(const std::string& text, TStrings& list, int pageCount);

// "#RRGGBB" of a colour, system colours resolved first.
std::string HTMLRGBColor(int32_t color);

// The system's temporary folder, ending in "/".
std::string GetTemporaryFolder();
// A new unique file named "vez..." in the temporary folder.
std::string GetTempFile();
// A new unique file named "vez..." in folder ("" is the temporary folder).
std::string vezCreateTempFile(const std::string& folder);
// The running program's full path, and its folder ending in "/".
std::string GetAppFileName();
std::string GetAppPath();

// The characters of text (UTF-8) in reverse order.
std::string vezReverseString(const std::string& text);
// Every "/" turned into "\".
std::string vezUnixPath2WinPath(std::string path);
