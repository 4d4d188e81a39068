#pragma once

#include "platform/core/exception.h"
#include "platform/variant/variant.h"

#include <cstdint>
#include <string>
#include <string_view>

// The XML layer of templates, prepared pages and variable lists keeps each
// element's attributes as one raw text, values escaped as numeric entities.
// These are its escaping rules and its one format error.

// Every fault of a document read (or of a tree too deep to write) raises
// this, with the message "Invalid file format". The reader adds the offset
// in its stream where it stopped ("Invalid file format at offset 57"), so
// that a damaged file can be looked into there.
class TvezInvalidXMLException : public Exception {
public:
    TvezInvalidXMLException()
        : Exception("Invalid file format")
    {
    }
    explicit TvezInvalidXMLException(int64_t offset)
        : Exception("Invalid file format at offset " + std::to_string(offset))
    {
    }
};

// How deep elements may nest. Templates and prepared pages stay within a
// few dozen levels (report, page, band, object, and the subreports a page
// may hold); the limit keeps a hostile file from exhausting the stack of
// the recursive reader and writer.
constexpr int vezMaxXMLDepth = 256;

// LF, CR, double quote, ampersand, less-than and greater-than become
// numeric entities ("&#10;", "&#13;", "&#34;", "&#38;", "&#60;", "&#62;");
// every other byte stays as it is.
std::string vezStrToXML(std::string_view text);

// "&#N;" becomes code point N as UTF-8 (1 to 0x10FFFF, no surrogates) and
// "&quot;" a double quote; any other "&" stays, and so does an "&#" with no
// ";" behind it. A number that is not decimal or no such code point raises
// TvezInvalidXMLException.
std::string vezXMLToStr(std::string_view text);

// A variant as attribute text: integers in decimal, floats by FloatToStr,
// dates by DateToStr, Booleans "1" or "0", strings escaped; "" for the rest.
std::string vezValueToXML(const TVariant& value);

// The code page of an attribute's bytes. Templates and prepared pages keep
// every string attribute in Windows-1251 except a text object's text, which
// is UTF-8; stored files and the readers built for them rely on it.
enum class TvezXMLCodePage { Utf8, Cp1251 };

// Attribute bytes to program text: converted to UTF-8, then unescaped.
std::string vezAttrToText(std::string_view raw, TvezXMLCodePage page);
// Program text to attribute bytes: escaped, then converted; a character
// Windows-1251 lacks is written as a numeric entity.
std::string vezTextToAttr(std::string_view text, TvezXMLCodePage page);
