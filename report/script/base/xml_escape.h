#pragma once

#include "platform/variant/variant.h"

#include <string>
#include <string_view>

// Attribute values of the script engine's XML: grammars and intermediate
// code. StrToXML writes as a numeric reference ("&#34;") every character
// that could end or break an attribute or a line: LF, CR, the double quote,
// "<", ">", the ampersand, and the other control characters below 32 except
// TAB, so any text, a string literal holding "&#160;" or "&quot;" included,
// comes back unchanged through XMLToStr.
std::string StrToXML(std::string_view s);

// Numeric references ("&#" decimal digits ";") become the Unicode character
// of that code and "&quot;" a double quote. Any other ampersand stays as it
// is: "&amp;", a reference without ";", one whose number is no character,
// and a lone "&" of an older document that did not escape it.
std::string XMLToStr(std::string_view s);

// A value as attribute text: integers in decimal, floating-point values and
// currency by the format settings, dates as the locale's date (DateToStr,
// without the time of day), Booleans "1" or "0", strings through StrToXML;
// any other type gives an empty text.
std::string ValueToXML(const TVariant& v);
// The same with strings through escapeString: the templates' XML escapes
// fewer characters than the script engine's.
std::string ValueToXML(const TVariant& v, std::string (*escapeString)(std::string_view));
