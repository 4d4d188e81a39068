#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kit's string routines. Text is UTF-8; positions and lengths are
// 1-based byte positions, and a character set is a set of byte values, so
// the delimiters and padding characters the kit uses (ASCII) work on any
// text. Case mapping uses the fixed table of platform/core/text_case.h.

using TCharSet = std::bitset<256>;

TCharSet CharSet(std::string_view chars);
inline const TCharSet& Blanks()
{
    static const TCharSet set = CharSet(" ");
    return set;
}

// The word delimiters the kit passes by default.
TCharSet WordDelimiters();

std::string StrToOem(std::string_view s);     // UTF-8 to OEM 866 bytes
std::string OemToAnsiStr(std::string_view s); // OEM 866 bytes to UTF-8

bool IsEmptyStr(std::string_view s, const TCharSet& emptyChars);
std::string ReplaceStr(std::string_view s, std::string_view srch, std::string_view replace);
std::string DelSpace(std::string_view s);
std::string DelChars(std::string_view s, char chr);
std::string DelBSpace(std::string_view s);
std::string DelESpace(std::string_view s);
std::string DelRSpace(std::string_view s);
std::string DelSpace1(std::string_view s);
std::string Tab2Space(std::string_view s, int numb);
std::string MakeStr(char c, int n);
inline std::string MS(char c, int n) { return MakeStr(c, n); }
int NPos(std::string_view c, std::string_view s, int n);
std::string AddChar(char c, std::string_view s, int n);
std::string AddCharR(char c, std::string_view s, int n);
std::string LeftStr(std::string_view s, int n);
std::string RightStr(std::string_view s, int n);
std::string CenterStr(std::string_view s, int len);
int CompStr(std::string_view s1, std::string_view s2);
int CompText(std::string_view s1, std::string_view s2);
std::string Copy2Symb(std::string_view s, char symb);
std::string Copy2SymbDel(std::string& s, char symb);
std::string Copy2Space(std::string_view s);
std::string Copy2SpaceDel(std::string& s);
std::string AnsiProperCase(std::string_view s, const TCharSet& wordDelims);
std::string QuotedString(std::string_view s, char quote);
std::string ExtractQuotedString(std::string_view s, char quote);

int WordCount(std::string_view s, const TCharSet& wordDelims);
int WordPosition(int n, std::string_view s, const TCharSet& wordDelims);
std::string ExtractWord(int n, std::string_view s, const TCharSet& wordDelims);
// The n-th word (1-based) of a stored column or field layout ("index,width,
// visible", words split by blanks and commas) as an integer; deflt where the
// word is missing or no whole number an int holds.
int WordAsInteger(const std::string& text, int n, int deflt);
std::string ExtractWordPos(int n, std::string_view s, const TCharSet& wordDelims, int& pos);
std::string ExtractDelimited(int n, std::string_view s, const TCharSet& delims);
std::string ExtractSubstr(std::string_view s, int& pos, const TCharSet& delims);
bool IsWordPresent(std::string_view w, std::string_view s, const TCharSet& wordDelims);

std::string Numb2USA(std::string_view s);
std::string Dec2Hex(int64_t n, int a);
inline std::string D2H(int64_t n, int a) { return Dec2Hex(n, a); }
int64_t Hex2Dec(std::string_view s);
inline int64_t H2D(std::string_view s) { return Hex2Dec(s); }
// Bases outside 2..36 are refused with EConvertError.
std::string Dec2Numb(int64_t n, int len, int base);
int32_t Numb2Dec(std::string_view s, int base);
int32_t RomanToInt(std::string_view s);
std::string IntToRoman(int32_t value);
// spaces must be at least 1 (EConvertError otherwise).
std::string IntToBin(int64_t value, int digits, int spaces);

int FindPart(std::string_view helpWilds, std::string_view inputStr);
bool IsWild(std::string_view inputStr, std::string_view wilds, bool ignoreCase);
std::string XorString(std::string_view key, std::string_view src);
std::string XorEncode(std::string_view key, std::string_view source);
std::string XorDecode(std::string_view key, std::string_view source);

// The program arguments after the program's name, as the application set
// them; GetCmdLineArg searches them.
void SetCmdLineArgs(std::vector<std::string> args);
std::string GetCmdLineArg(std::string_view sw, const TCharSet& switchChars);
