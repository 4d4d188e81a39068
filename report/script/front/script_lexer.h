#pragma once

#include "report/script/runtime/source_pos.h"

#include "platform/core/string_list.h"

#include <bitset>
#include <set>
#include <string>
#include <vector>

// The configurable scanner under the grammar walker. It makes no token
// stream: the walker positions it and asks for one token of a kind (an
// identifier, a word, a punctuation character, a number, a string, a
// bracketed report expression, a line end) and gets its text, empty when no
// such token stands there. A grammar's parser settings make it scan one of
// the four languages.
//
// The text is held as code points with one NUL appended, so the first read
// past the last character meets a character no token accepts. Positions are
// 1-based indexes of characters (not bytes); token texts are UTF-8.
class TvsParser final {
public:
    TvsParser();

    // Every setting back to its default and an empty keyword list.
    void Clear();
    // Every setting and the keywords of source; the text and the position
    // stay.
    void AssignSettings(const TvsParser& source);

    void SetText(std::string_view text);
    int GetPosition() const { return FPosition; }
    void SetPosition(int position) { FPosition = FLastPosition = position; }
    int GetLastPosition() const { return FLastPosition; }
    // Number of characters of the text, the appended NUL not counted.
    int GetSize() const { return FSize; }
    char32_t CharAt(int position) const;
    // The position of the first c at or after from; the size plus one when
    // there is none.
    int FindChar(char32_t c, int from) const;
    // The characters from..to-1 as UTF-8.
    std::string Slice(int from, int to) const;

    // The settings a grammar's parser element gives.
    void AddKeyword(const std::string& word);
    void SetCaseSensitive(bool on) { FCaseSensitive = on; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCommentLine1(std::string_view s) { FCommentLine1 = ToChars(s); }
    void SetCommentLine2(std::string_view s) { FCommentLine2 = ToChars(s); }
    // "opening,closing"; an empty setting takes no part in scanning.
    void SetCommentBlock1(std::string_view s);
    void SetCommentBlock2(std::string_view s);
    void SetStringQuotes(std::string_view s);
    void SetHexSequence(std::string_view s) { FHexSequence = ToChars(s); }
    void SetSkipChar(std::string_view s);
    void SetSkipEOL(bool on) { FSkipEOL = on; }
    // The identifier set becomes exactly the characters of s.
    void ConstructCharset(std::string_view s);
    // Every character beyond ASCII becomes an identifier character, so
    // report and dataset names in national letters scan as identifiers.
    void AddNonAsciiToCharset() { FIdentNonAscii = true; }

    void SkipSpaces();
    bool GetEOL();
    std::string Ident();
    bool IsKeyWord(const std::string& word) const;
    std::string GetIdent();
    std::string GetWord();
    std::string GetChar();
    std::string GetString();
    std::string GetNumber();
    std::string GetVezString();

    // The line and column of a position, both from 1.
    TvsSourcePos SourcePosOf(int position) const;
    TvsSourcePos GetSourcePos() const { return SourcePosOf(FPosition); }
    // "line:column" of the position.
    std::string GetXYPosition() const { return GetSourcePos().Text(); }
    std::string PositionToXY(int position) const { return SourcePosOf(position).Text(); }
    // The position of a column of a line; -1 for a line outside the text.
    // A column beyond its line's end stands for the line's end.
    int GetPlainPosition(int column, int line) const;

private:
    struct TCommentBlock {
        std::u32string Open;
        std::u32string Close;
    };

    static std::u32string ToChars(std::string_view s);
    static TCommentBlock SplitBlock(std::string_view s);
    bool IsIdentChar(char32_t c) const;
    bool IsBlank(char32_t c) const;
    bool TextAt(int position, const std::u32string& s) const;
    bool LineCommentAt(int position, const std::u32string& opener) const;
    void PassLineComment();
    bool DoDigitSequence();
    bool DoHexDigitSequence();
    bool DoUnsignedInteger();
    bool DoUnsignedReal();
    bool DoScaleFactor();
    bool QuotedPiece(std::u32string& out);
    bool CodePiece(std::u32string& out);
    // The value of the digits from..to (exclusive), saturated.
    unsigned CodeOf(int from, int to, bool hex) const;

    std::u32string FText { U'\0' };
    int FSize { 0 };
    int FPosition { 1 };
    int FLastPosition { 1 };
    std::vector<int> FLines { 0 };

    TStringList FKeywords;
    bool FCaseSensitive { false };
    std::u32string FCommentLine1;
    std::u32string FCommentLine2;
    TCommentBlock FCommentBlock1;
    TCommentBlock FCommentBlock2;
    char32_t FStringQuote { U'\'' };
    std::u32string FHexSequence;
    std::bitset<128> FIdentAscii;
    bool FIdentNonAscii { false };
    std::set<char32_t> FIdentOthers;
    char32_t FSkipChar { 0 };
    bool FSkipEOL { true };
};
