#pragma once

#include <string>

// Report templates name the fonts of the machines they were designed on.
// Those names are drawn and measured with installed faces of the same
// character widths, so that a text breaks into the same lines on every
// machine. Names outside the table are looked up as they stand.

// The installed family a template's font name is drawn with; the name
// itself when no substitute is listed. Names match regardless of case.
std::string SubstituteFontFamily(const std::string& family);

// A font's character set as templates store it: 1 is "the default one",
// which names no encoding of its own.
constexpr int FontCharsetDefault = 1;
constexpr int FontCharsetRussian = 204;

// The character set whose encoding an output uses for a font of charset:
// the default one means Russian (Windows-1251), as on the machines the
// templates come from; any other set stands for itself.
constexpr int EncodingCharset(int charset)
{
    return charset == FontCharsetDefault ? FontCharsetRussian : charset;
}
