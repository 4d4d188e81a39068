#pragma once

#include <string>
#include <string_view>

// Wide strings (UTF-16, as report texts and wide-string variants keep them)
// to and from the program's UTF-8. A byte sequence that is no UTF-8, and a
// lone surrogate, become U+FFFD, so that nothing reads past the text and
// both directions always give valid text.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
