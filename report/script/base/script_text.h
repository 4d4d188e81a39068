#pragma once

#include <string>
#include <string_view>

// Script text is UTF-8 inside the engine, but the lexer counts characters,
// not bytes: a column, a string index and an identifier character are code
// points. These turn text into code points and back.

// The text as code points. Text that is not valid UTF-8 is an older file in
// Windows-1251 and is converted from it as a whole.
std::u32string DecodeScriptText(std::string_view text);
std::string EncodeScriptText(std::u32string_view text);
std::string EncodeScriptChar(char32_t c);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Windows-1251 bytes as UTF-8. Byte 0x98, which has no character in that
// code page, becomes U+0098, so that every byte value has a character and
// comes back as itself.
std::string ScriptCp1251ToUtf8(std::string_view bytes);

// The character a script means by a character code ("#200", "\xC8", and
// Chr later): codes below 128 are ASCII, codes 128 to 255 Windows-1251.
char32_t ScriptCodeToChar(unsigned code);

// Every line end (CR LF, a lone LF or a lone CR) as CR LF, so that positions
// are counted the same whatever system wrote the text.
std::string NormaliseLineEnds(std::string_view text);
