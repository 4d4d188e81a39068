#pragma once

#include <string>
#include <string_view>

// Whether a surrogate written as its own three-byte sequence (as older
// writers of report texts stored the two halves of a pair) is read as that
// UTF-16 code unit or refused as no UTF-8.
enum class TUtf8Surrogates { Refuse, Keep };

// The code point that starts at text[i] (i < text.size()); i moves past it.
// An invalid sequence gives U+FFFD and i stops at the first byte that does
// not belong to it, so the next character is read again. With Keep, an
// encoded surrogate gives its code unit (0xD800..0xDFFF).
char32_t DecodeUtf8Char(std::string_view text, size_t& i, TUtf8Surrogates surrogates = TUtf8Surrogates::Refuse);

// What a UTF-8 text is made of, found in one pass. Characters counts the
// bytes that start one: the first byte, and every later byte that is not a
// continuation byte (10xxxxxx); for well-formed text that is its number of
// code points. WellFormed follows DecodeUtf8Char's rules, surrogates
// refused.
struct TUtf8Facts {
    size_t Characters { 0 };
    bool Ascii { true };
    bool WellFormed { true };
};
TUtf8Facts ExamineUtf8(std::string_view text);

// Wide strings (UTF-16, as report texts and wide-string variants keep them)
// to and from the program's UTF-8. A byte sequence that is no UTF-8, and a
// lone surrogate, become U+FFFD, so that nothing reads past the text and
// both directions always give valid text (Keep lets an encoded surrogate
// through as its code unit, as DecodeUtf8Char says).
std::u16string Utf8ToUtf16(std::string_view text, TUtf8Surrogates surrogates = TUtf8Surrogates::Refuse);
std::string Utf16ToUtf8(std::u16string_view text);
