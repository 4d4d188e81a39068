#pragma once

#include "platform/variant/variant.h"

#include <string>
#include <string_view>

// The report engine keeps a text object's text as UTF-16 and stores it in
// templates and prepared pages as UTF-8. These are its conversions.

// UTF-16 to UTF-8. A surrogate pair becomes one four-byte sequence; a lone
// surrogate, which no UTF-8 text may hold, becomes U+FFFD.
std::string Utf8Encode(std::u16string_view text);

// UTF-8 to UTF-16. A byte that starts no valid sequence, or a sequence cut
// short, becomes U+FFFD and reading goes on with the next byte, so one bad
// byte never empties a text. A four-byte sequence becomes a surrogate pair.
// A surrogate stored as its own three-byte sequence, as files written by
// older versions hold the halves of a pair, is read as that code unit.
std::u16string UTF8Decode(std::string_view bytes);

// The variant's text as UTF-16; null and empty give the empty text.
std::u16string VarToWideStr(const TVariant& value);

// The character set of a font, as templates store it.
constexpr int DEFAULT_CHARSET = 1;

// Bytes of text in the code page of a font's character set, to UTF-16.
// DEFAULT_CHARSET is the system code page (Windows-1251). Raises
// EConvertError naming a character set that has no code page.
std::u16string AnsiToUnicode(std::string_view bytes, int charset);
