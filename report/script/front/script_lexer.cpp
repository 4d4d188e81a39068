/*
 * Reads words, numbers, strings and punctuation from script text on demand, under settings that
 * describe one language: keywords, comment marks, quote, hex prefix and identifier characters.
 * SetText decodes the text and indexes its line ends; the reading methods then move one shared
 * cursor, FPosition, counted from 1. Those for words, numbers, strings and line ends first call
 * SkipSpaces, which passes blanks and comments and leaves the token's start in FLastPosition.
 * GetChar and GetVezString read from the cursor as it stands. SourcePosOf and GetPlainPosition
 * convert between positions and line and column.
 */
#include "report/script/front/script_lexer.h"

#include "report/script/base/script_text.h"

#include "platform/core/text_case.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr char32_t kCR = 13;
constexpr char32_t kLF = 10;
constexpr char32_t kTab = 9;

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool IsHexDigit(char32_t c)
{
    return IsDigit(c) || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}

// Expects a character that IsHexDigit accepts. Lower case is tested before upper because its codes
// are higher: "f" gives 15, and so does "F".
unsigned DigitValue(char32_t c)
{
    if (IsDigit(c))
        return c - U'0';
    if (c >= U'a')
        return c - U'a' + 10;
    return c - U'A' + 10;
}

// The characters that GetChar returns: "!" to "/", ":" to "@", "[" to the
// grave accent and "{" to "~".
bool IsPunctuation(char32_t c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// A control character that ends a string as a failed piece: a string never
// spans a line, nor holds a NUL.
bool StopsString(char32_t c) { return c < 32 && c != kTab; }

} // namespace

TvsParser::TvsParser()
{
    FKeywords.SetSorted(true);
    FKeywords.SetDuplicates(TDuplicates::dupIgnore);
    Clear();
}

// Goes back to Pascal-like defaults and drops the keywords added so far. The text and the cursor
// are left alone.
void TvsParser::Clear()
{
    FKeywords.Clear();
    FCaseSensitive = false;
    FCommentLine1 = U"//";
    FCommentLine2.clear();
    SetCommentBlock1("{,}");
    SetCommentBlock2("(*,*)");
    FStringQuote = U'\'';
    FHexSequence = U"$";
    ConstructCharset("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_");
    FSkipChar = 0;
    FSkipEOL = true;
}

// Copies the whole object and then puts back this parser's own text, line index and cursor. A new
// field that describes the text rather than the language has to be saved here too.
void TvsParser::AssignSettings(const TvsParser& source)
{
    std::u32string text = std::move(FText);
    std::vector<int> lines = std::move(FLines);
    int size = FSize;
    int position = FPosition;
    int lastPosition = FLastPosition;
    *this = source;
    FText = std::move(text);
    FLines = std::move(lines);
    FSize = size;
    FPosition = position;
    FLastPosition = lastPosition;
}

std::u32string TvsParser::ToChars(std::string_view s) { return DecodeScriptText(s); }

// "(*,*)" gives the opener "(*" and the closer "*)". Without a comma the closer stays empty, and
// since TextAt never matches an empty string, such a comment runs to the end of the text.
TvsParser::TCommentBlock TvsParser::SplitBlock(std::string_view s)
{
    TCommentBlock block;
    size_t comma = s.find(',');
    block.Open = ToChars(s.substr(0, comma));
    if (comma != std::string_view::npos) {
        std::string_view rest = s.substr(comma + 1);
        block.Close = ToChars(rest.substr(0, rest.find(',')));
    }
    return block;
}

void TvsParser::SetCommentBlock1(std::string_view s) { FCommentBlock1 = SplitBlock(s); }
void TvsParser::SetCommentBlock2(std::string_view s) { FCommentBlock2 = SplitBlock(s); }

// Only the first character counts; an empty argument sets 0, which turns quoted strings off.
// Choosing the double quote also switches QuotedPiece to backslash escapes.
void TvsParser::SetStringQuotes(std::string_view s)
{
    std::u32string chars = ToChars(s);
    FStringQuote = chars.empty() ? 0 : chars[0];
}

void TvsParser::SetSkipChar(std::string_view s)
{
    std::u32string chars = ToChars(s);
    FSkipChar = chars.empty() ? 0 : chars[0];
}

// Replaces the previous set instead of adding to it, and cancels the blanket acceptance of
// non-ASCII characters. Digits must be listed for a name such as "a1" to be read whole; Ident
// itself keeps them from the first place.
void TvsParser::ConstructCharset(std::string_view s)
{
    FIdentAscii.reset();
    FIdentNonAscii = false;
    FIdentOthers.clear();
    for (char32_t c : ToChars(s)) {
        if (c < 128)
            FIdentAscii.set(c);
        else
            FIdentOthers.insert(c);
    }
}

void TvsParser::AddKeyword(const std::string& word) { FKeywords.Add(word); }

void TvsParser::SetText(std::string_view text)
{
    FText = DecodeScriptText(text);
    // Taken before the NUL is appended, so FSize counts the script's characters only and FSize + 1
    // is the position just past them.
    FSize = static_cast<int>(FText.size());
    FText += U'\0';
    FPosition = FLastPosition = 1;
    // FLines[n - 1] is the position just before line n: 0 for the first, the position of the
    // preceding LF for the others. "ab", LF, "cd" gives 0 and 3.
    FLines.assign(1, 0);
    for (int i = 0; i < FSize; ++i) {
        if (FText[static_cast<size_t>(i)] == kLF)
            FLines.push_back(i + 1);
    }
}

// Answers 0 outside the text, so callers may look one character ahead or behind without a bounds
// check.
char32_t TvsParser::CharAt(int position) const
{
    if (position < 1 || position > static_cast<int>(FText.size()))
        return 0;
    return FText[static_cast<size_t>(position - 1)];
}

// A missing character gives FSize + 1, which Slice takes as an end that includes the rest of the
// text.
int TvsParser::FindChar(char32_t c, int from) const
{
    for (int p = std::max(from, 1); p <= FSize; ++p) {
        if (CharAt(p) == c)
            return p;
    }
    return FSize + 1;
}

// Takes from up to but not including to. Both are clamped, so a reversed or outlying range gives a
// shorter or empty string.
std::string TvsParser::Slice(int from, int to) const
{
    from = std::clamp(from, 1, FSize + 1);
    to = std::clamp(to, from, FSize + 1);
    return EncodeScriptText(std::u32string_view(FText).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from)));
}

bool TvsParser::IsIdentChar(char32_t c) const
{
    // The 0 that CharAt gives past the end must not count as an identifier character, as the loop
    // in Ident has no other stop there.
    if (c == 0)
        return false;
    if (c < 128)
        return FIdentAscii.test(c);
    return FIdentNonAscii || FIdentOthers.count(c) != 0;
}

bool TvsParser::IsBlank(char32_t c) const
{
    // With FSkipEOL off a CR stops SkipSpaces, so that GetEOL can find it; LF remains a blank in
    // both modes.
    if (c == kCR && !FSkipEOL)
        return false;
    return c <= 32;
}

// An empty string never matches, which is how an unset comment mark or hex prefix is disabled. The
// sum is widened so that it cannot overflow int.
bool TvsParser::TextAt(int position, const std::u32string& s) const
{
    if (s.empty() || position < 1 || static_cast<int64_t>(position) - 1 + static_cast<int64_t>(s.size()) > FSize)
        return false;
    return FText.compare(static_cast<size_t>(position - 1), s.size(), s) == 0;
}

// A line-comment delimiter made of identifier characters is a word: it
// starts a comment only as a whole word, compared as keywords are, so the
// BasicScript "REM note" is a comment and "remainder = 5" an assignment.
bool TvsParser::LineCommentAt(int position, const std::u32string& opener) const
{
    if (opener.empty())
        return false;
    if (!IsIdentChar(opener[0]))
        return TextAt(position, opener);
    // end is the position just after the word. It must lie within the text before the view below
    // is made over its characters.
    int end = position + static_cast<int>(opener.size());
    if (end - 1 > FSize || IsIdentChar(CharAt(end)) || IsIdentChar(CharAt(position - 1)))
        return false;
    std::u32string_view here(FText.data() + position - 1, opener.size());
    if (FCaseSensitive)
        return here == opener;
    return SameText(EncodeScriptText(here), EncodeScriptText(opener));
}

// A line comment runs up to its line end, which it leaves in place: where
// CR is a token (BasicScript) a comment closing a line must not swallow the
// CR of its CR LF, or the next line would run on into this one.
void TvsParser::PassLineComment()
{
    while (FPosition <= FSize && CharAt(FPosition) != kLF && !(CharAt(FPosition) == kCR && CharAt(FPosition + 1) == kLF))
        ++FPosition;
}

void TvsParser::SkipSpaces()
{
    for (;;) {
        // NUL is a blank too, so the test against FSize is what stops this loop at the terminator.
        while (FPosition <= FSize && IsBlank(CharAt(FPosition)))
            ++FPosition;
        if (FPosition <= FSize && FSkipChar != 0 && CharAt(FPosition) == FSkipChar) {
            // A continuation: the line end after it (blanks and a line
            // comment allowed before it) is passed over.
            ++FPosition;
            // Stops at the LF, and at a CR where that is a token, so the blanks that indent the
            // following line are not taken for part of this one.
            while (FPosition <= FSize && IsBlank(CharAt(FPosition)) && CharAt(FPosition) != kLF)
                ++FPosition;
            if (FPosition < FSize && (LineCommentAt(FPosition, FCommentLine1) || LineCommentAt(FPosition, FCommentLine2)))
                PassLineComment();
            while (CharAt(FPosition) == kCR || CharAt(FPosition) == kLF)
                ++FPosition;
            continue;
        }
        if (FPosition < FSize) {
            if (LineCommentAt(FPosition, FCommentLine1) || LineCommentAt(FPosition, FCommentLine2)) {
                PassLineComment();
                continue;
            }
            const TCommentBlock* block = nullptr;
            if (TextAt(FPosition, FCommentBlock1.Open))
                block = &FCommentBlock1;
            else if (TextAt(FPosition, FCommentBlock2.Open))
                block = &FCommentBlock2;
            if (block != nullptr) {
                // The opener is passed before the closer is looked for, so in "(*)" the star
                // cannot serve both and the comment stays open.
                FPosition += static_cast<int>(block->Open.size());
                while (FPosition <= FSize && !TextAt(FPosition, block->Close))
                    ++FPosition;
                if (FPosition <= FSize)
                    FPosition += static_cast<int>(block->Close.size());
                continue;
            }
        }
        break;
    }
    // The token about to be read starts here; Ident and GetNumber cut their result from this
    // position.
    FLastPosition = FPosition;
}

// A run of line ends counts as one, so empty lines yield no further ends. On false the blanks and
// comments before the cursor have still been passed.
bool TvsParser::GetEOL()
{
    SkipSpaces();
    char32_t c = CharAt(FPosition);
    if (c != kCR && c != kLF)
        return false;
    while (CharAt(FPosition) == kCR || CharAt(FPosition) == kLF)
        ++FPosition;
    return true;
}

std::string TvsParser::Ident()
{
    SkipSpaces();
    char32_t c = CharAt(FPosition);
    if (!IsIdentChar(c) || IsDigit(c))
        return {};
    while (IsIdentChar(CharAt(FPosition)))
        ++FPosition;
    return EncodeScriptText(std::u32string_view(FText).substr(static_cast<size_t>(FLastPosition - 1),
        static_cast<size_t>(FPosition - FLastPosition)));
}

bool TvsParser::IsKeyWord(const std::string& word) const
{
    if (!FCaseSensitive) {
        int index;
        return FKeywords.Find(word, index);
    }
    // A case-sensitive language needs an exact match, so the words are compared one by one instead
    // of through Find.
    for (int i = 0; i < FKeywords.Count(); ++i) {
        if (FKeywords.Get(i) == word)
            return true;
    }
    return false;
}

// For a keyword the result is empty although the cursor has already passed the word. FLastPosition
// still holds its start for a caller that wants to read it again.
std::string TvsParser::GetIdent()
{
    std::string word = Ident();
    if (!word.empty() && IsKeyWord(word))
        return {};
    return word;
}

std::string TvsParser::GetWord() { return Ident(); }

std::string TvsParser::GetChar()
{
    char32_t c = CharAt(FPosition);
    if (!IsPunctuation(c))
        return {};
    ++FPosition;
    return std::string(1, static_cast<char>(c));
}

bool TvsParser::DoDigitSequence()
{
    if (!IsDigit(CharAt(FPosition)))
        return false;
    while (IsDigit(CharAt(FPosition)))
        ++FPosition;
    return true;
}

bool TvsParser::DoHexDigitSequence()
{
    if (!IsHexDigit(CharAt(FPosition)))
        return false;
    while (IsHexDigit(CharAt(FPosition)))
        ++FPosition;
    return true;
}

// Once the hex prefix matches, hex digits must follow: a bare "$" fails and the cursor returns to
// it.
bool TvsParser::DoUnsignedInteger()
{
    int start = FPosition;
    bool ok;
    if (TextAt(FPosition, FHexSequence)) {
        FPosition += static_cast<int>(FHexSequence.size());
        ok = DoHexDigitSequence();
    } else {
        ok = DoDigitSequence();
    }
    if (!ok)
        FPosition = start;
    return ok;
}

// The exponent is optional, so without digits the letter is given back: in "5else" the number is 5
// and "else" remains.
bool TvsParser::DoScaleFactor()
{
    int start = FPosition;
    char32_t c = CharAt(FPosition);
    if (c != U'E' && c != U'e')
        return false;
    ++FPosition;
    c = CharAt(FPosition);
    if (c == U'+' || c == U'-')
        ++FPosition;
    if (DoDigitSequence())
        return true;
    FPosition = start;
    return false;
}

bool TvsParser::DoUnsignedReal()
{
    int start = FPosition;
    if (!DoUnsignedInteger())
        return false;
    if (CharAt(FPosition) == U'.') {
        ++FPosition;
        // A point needs a digit after it. For "1..5" this fails, and GetNumber then reads the
        // plain integer 1 and leaves "..5" for a range.
        if (!DoDigitSequence()) {
            FPosition = start;
            return false;
        }
    }
    DoScaleFactor();
    return true;
}

std::string TvsParser::GetNumber()
{
    SkipSpaces();
    int start = FPosition;
    if (!DoUnsignedReal() && !DoUnsignedInteger()) {
        FPosition = start;
        return {};
    }
    std::u32string token = FText.substr(static_cast<size_t>(FLastPosition - 1), static_cast<size_t>(FPosition - FLastPosition));
    // Other hex prefixes are rewritten to "$", so later stages see one notation: with the prefix
    // "0x", "0x1F" becomes "$1F".
    if (!FHexSequence.empty() && FHexSequence != U"$") {
        for (size_t at = token.find(FHexSequence); at != std::u32string::npos; at = token.find(FHexSequence, at + 1))
            token.replace(at, FHexSequence.size(), U"$");
    }
    return EncodeScriptText(token);
}

unsigned TvsParser::CodeOf(int from, int to, bool hex) const
{
    // Many digits saturate instead of overflowing; the character is taken
    // from the low byte.
    uint64_t value = 0;
    for (int p = from; p < to; ++p) {
        value = value * (hex ? 16 : 10) + DigitValue(CharAt(p));
        value = std::min<uint64_t>(value, std::numeric_limits<unsigned>::max());
    }
    return static_cast<unsigned>(value);
}

// Appends to out and moves the cursor only when the closing quote is found; a broken piece leaves
// both unchanged.
bool TvsParser::QuotedPiece(std::u32string& out)
{
    if (FStringQuote == 0 || CharAt(FPosition) != FStringQuote)
        return false;
    bool escapes = FStringQuote == U'"';
    std::u32string piece;
    int p = FPosition + 1;
    for (;;) {
        char32_t c = CharAt(p);
        if (StopsString(c))
            return false;
        // An escaped quote or backslash falls to the last branch and stands for itself. After "\x"
        // all hex digits that follow are taken, not just two.
        if (escapes && c == U'\\') {
            char32_t next = CharAt(p + 1);
            if (StopsString(next))
                return false;
            p += 2;
            if (next == U'n' || next == U'N') {
                piece += kLF;
            } else if (next == U'r' || next == U'R') {
                piece += kCR;
            } else if (next == U'x' || next == U'X') {
                int digits = p;
                while (IsHexDigit(CharAt(p)))
                    ++p;
                if (p > digits)
                    piece += ScriptCodeToChar(CodeOf(digits, p, true));
            } else {
                piece += next;
            }
            continue;
        }
        if (c == FStringQuote) {
            // A doubled quote stands for one only without escapes: 'it''s' reads as it's. With
            // double quotes it closes this piece, and GetString joins the next one.
            if (!escapes && CharAt(p + 1) == FStringQuote) {
                piece += c;
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        piece += c;
        ++p;
    }
    out += piece;
    FPosition = p;
    return true;
}

bool TvsParser::CodePiece(std::u32string& out)
{
    if (CharAt(FPosition) != U'#')
        return false;
    int start = FPosition;
    ++FPosition;
    bool hex = TextAt(FPosition, FHexSequence);
    // CodeOf expects digits only, so the prefix is left out: for "#$41" the range covers "41",
    // which gives 65.
    int digits = FPosition + (hex ? static_cast<int>(FHexSequence.size()) : 0);
    if (!DoUnsignedInteger()) {
        FPosition = start;
        return false;
    }
    out += ScriptCodeToChar(CodeOf(digits, FPosition, hex));
    return true;
}

// Joins pieces that touch, such as 'a'#13'b'. The result is wrapped in single quotes, so an empty
// script string gives two quotes and differs from no string at all. Quotes inside are not doubled.
std::string TvsParser::GetString()
{
    SkipSpaces();
    std::u32string text;
    bool any = false;
    while (QuotedPiece(text) || CodePiece(text))
        any = true;
    if (!any)
        return {};
    return "'" + EncodeScriptText(text) + "'";
}

// Starts at depth 1, as if the opening bracket had been read. For "a[1]>" the depth goes 2, 1, 0
// and the result is "a[1]", with the cursor left on ">". Brackets inside quotes do not count, and
// unclosed text runs to the end.
std::string TvsParser::GetVezString()
{
    int start = FPosition;
    int depth = 1;
    bool inSingle = false;
    bool inDouble = false;
    for (; FPosition <= FSize; ++FPosition) {
        char32_t c = CharAt(FPosition);
        if (!inSingle && !inDouble) {
            if (c == U'<' || c == U'[') {
                ++depth;
            } else if (c == U'>' || c == U']') {
                if (--depth == 0)
                    break;
            }
        }
        if (c == U'"' && !inSingle)
            inDouble = !inDouble;
        else if (c == U'\'' && !inDouble)
            inSingle = !inSingle;
    }
    return EncodeScriptText(std::u32string_view(FText).substr(static_cast<size_t>(start - 1), static_cast<size_t>(FPosition - start)));
}

TvsSourcePos TvsParser::SourcePosOf(int position) const
{
    auto below = std::lower_bound(FLines.begin(), FLines.end(), position);
    auto line = std::max<std::ptrdiff_t>(below - FLines.begin(), 1);
    int column = position - FLines[static_cast<size_t>(line - 1)];
    return TvsSourcePos::At(static_cast<int>(line), column);
}

// An unknown line gives -1, while a column outside its line is moved to the nearest end. The
// furthest position is the line's LF, or FSize + 1 on the last line.
int TvsParser::GetPlainPosition(int column, int line) const
{
    if (line < 1 || line > static_cast<int>(FLines.size()))
        return -1;
    int first = FLines[static_cast<size_t>(line - 1)] + 1;
    int last = line < static_cast<int>(FLines.size()) ? FLines[static_cast<size_t>(line)] : FSize + 1;
    // A column from intermediate code a host handed back can be any int:
    // the sum is taken wide, so that a huge one ends the line, not wraps.
    return static_cast<int>(std::clamp<int64_t>(int64_t { first } - 1 + column, first, last));
}
