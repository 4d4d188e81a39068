#pragma once

#include <string>
#include <string_view>

// Text is UTF-8 inside the program. These convert exactly where a byte format
// holds another code page: Windows-1251 (".vsk", protocol records, events CSV,
// language files) and OEM 866 (text exports). A character the target code
// page lacks, or a byte sequence that is not valid input, becomes "?".
enum class TCodePage { cp1251, cp866 };

std::string CodePageToUtf8(std::string_view bytes, TCodePage page);
std::string Utf8ToCodePage(std::string_view text, TCodePage page);

inline std::string Cp1251ToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, TCodePage::cp1251); }
inline std::string Utf8ToCp1251(std::string_view text) { return Utf8ToCodePage(text, TCodePage::cp1251); }
inline std::string Oem866ToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, TCodePage::cp866); }
inline std::string Utf8ToOem866(std::string_view text) { return Utf8ToCodePage(text, TCodePage::cp866); }

// One character (a code point) as UTF-8: a typed key compared with a text.
std::string CharToUtf8(char32_t c);
