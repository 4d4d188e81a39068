#pragma once

#include "platform/variant/variant.h"

#include <cstdint>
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

// The characters of a script's String value, as Length, Copy, Pos and s[i]
// count them. A well-formed UTF-8 text is counted in code points; any other
// text is an older file's Windows-1251 bytes, one character each, which
// Copy gives back as UTF-8. Each costs what it touches: the count and the
// last position looked up are kept with a long text (VarTextFacts,
// VarTextOffset), and a text of ASCII alone, the usual case, is indexed
// directly. A value of another type is first converted to its text.
//
// The value itself when it is a String (its kept facts and position come
// with it, and nothing is copied), else its text made in holder.
const TVariant& ScriptTextOf(const TVariant& value, TVariant& holder);
int64_t ScriptTextLength(const TVariant& text);
// count characters from the 0-based character start: fewer when the text
// ends first, none when start is past its end or count is not positive.
std::string ScriptTextCopy(const TVariant& text, int64_t start, int64_t count);
// The 1-based character position of the first occurrence of sub in text; 0
// when it does not occur or sub is empty.
int64_t ScriptTextPos(const TVariant& sub, const TVariant& text);
// The bytes of character index (1-based) of text, as s[i] reads it: a
// character starts at the first byte and at every later byte that is not
// a UTF-8 continuation byte. Raises ERangeError naming the index and the
// length when it is outside 1..length.
void ScriptCharRange(const TVariant& text, int64_t index, size_t& start, size_t& length);
