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
// Utf8ToCp1251(text) appended to out, without a string of its own for the
// bytes: a file of ten thousand names is written that way.
void AppendUtf8AsCp1251(std::string& out, std::string_view text);
inline std::string Oem866ToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, TCodePage::cp866); }
inline std::string Utf8ToOem866(std::string_view text) { return Utf8ToCodePage(text, TCodePage::cp866); }

// Bytes in a Windows code page named by its number (874, 932, 936, 949,
// 950, 1250 to 1258, 1361, 437, 850, 866, 10000, and 42, the symbol fonts'
// page, whose bytes stand for U+F000 + byte) to UTF-8. A byte sequence the
// code page does not define becomes "?". Raises EConvertError naming the
// number when it is no code page this system converts.
std::string WindowsCodePageToUtf8(std::string_view bytes, unsigned codePage);
// UTF-8 text as bytes of such a code page, a character it lacks (or an
// invalid sequence) as "?"; the symbol page takes U+F000 + b and the
// characters below 256 as byte b. Raises EConvertError as above.
std::string Utf8ToWindowsCodePage(std::string_view text, unsigned codePage);
// Utf8ToWindowsCodePage(Utf16ToUtf8(text), codePage), the same bytes: text
// drawn into a PDF of a long report is converted without the UTF-8 between.
std::string Utf16ToWindowsCodePage(std::u16string_view text, unsigned codePage);

// The Windows code page whose bytes a font of that character set holds. The
// default character set (1) is the system's: Windows-1251, as the Russian
// set (204). Raises EConvertError naming a character set that has no code
// page.
unsigned CodePageOfCharset(int charset);

// The Windows-1251 byte of one character; false when the code page lacks it
// (a writer then chooses its own stand-in, "?" or a numeric entity).
bool CharToCp1251(char32_t c, unsigned char& byte);

// One character (a code point) as UTF-8: a typed key compared with a text.
std::string CharToUtf8(char32_t c);
// The same appended to out.
void AppendUtf8(std::string& out, char32_t c);
