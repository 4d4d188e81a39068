/*
 * Feeds short texts to TvsParser and checks both the token it returns and the position where it
 * stops. A table row takes one path: Configure sets the parser up for the row's language, SetText
 * loads the text, Read calls the chosen method, and the two results are compared. The tests after
 * the table cover what one read cannot show: the identifier character set, resetting, the
 * conversion between positions and line and column, and the mapping of character codes. Positions
 * start at 1 and count characters, not bytes.
 */
#include "report/script/front/script_lexer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

enum class TLang { Pascal, Cpp, Basic, JScript };

// The scanner set up as each language's grammar sets it.
void Configure(TvsParser& p, TLang lang)
{
    // Clear brings back the Pascal marks, so the Pascal branch adds only keywords and the other
    // branches list what differs. The rows rely on this: "//", "{ }", "(* *)" and "$" are set
    // nowhere in this function.
    p.Clear();
    switch (lang) {
    case TLang::Pascal:
        // GetIdent refuses a keyword with an empty token but still steps past it, while GetWord
        // returns it as written: "Begin x" gives "" or "Begin", and both stop at 6.
        for (const char* w : { "begin", "end", "var", "div" })
            p.AddKeyword(w);
        break;
    case TLang::Cpp:
        for (const char* w : { "if", "while", "return" })
            p.AddKeyword(w);
        // After Clear two block comment forms are active, so both slots get the same pair; with
        // only one set, a Pascal form would still be recognised.
        p.SetCommentBlock1("/*,*/");
        p.SetCommentBlock2("/*,*/");
        p.SetStringQuotes("\"");
        p.SetHexSequence("0x");
        // Keywords now match by exact case: "if" is refused as an identifier, while "If" is read
        // as one.
        p.SetCaseSensitive(true);
        break;
    case TLang::Basic:
        for (const char* w : { "dim", "rem", "next" })
            p.AddKeyword(w);
        p.SetCommentLine1("'");
        // A mark made of letters matches as a whole word and in either case: "REM note" is a
        // comment, "remainder" an identifier.
        p.SetCommentLine2("rem");
        p.SetCommentBlock1("/\\,/\\");
        p.SetCommentBlock2("/\\,/\\");
        p.SetStringQuotes("\"");
        p.SetHexSequence("0x");
        // Line ends become tokens: GetIdent stops in front of CR LF and GetEOL can report it. By
        // default they are skipped as blanks, so GetEOL finds none although the position moves
        // past them.
        p.SetSkipEOL(false);
        // The underscore joins a line to the next although line ends are tokens. In "_ \r\n  x"
        // the blank, the line end and the indent are passed and x is read, which ends at 8.
        p.SetSkipChar("_");
        break;
    case TLang::JScript:
        p.SetCommentBlock1("/*,*/");
        p.SetCommentBlock2("/*,*/");
        p.SetStringQuotes("\"");
        p.SetHexSequence("0x");
        break;
    }
}

enum class TRead { Ident, Word, Char, String, Number, Vez, Eol, Skip };

// Turns each kind of read into a text so that one table can hold them all. The yes or no of GetEOL
// becomes "eol" or "", and Skip returns "" because only the position tells what it did.
std::string Read(TvsParser& p, TRead what)
{
    switch (what) {
    case TRead::Ident: return p.GetIdent();
    case TRead::Word: return p.GetWord();
    case TRead::Char: return p.GetChar();
    case TRead::String: return p.GetString();
    case TRead::Number: return p.GetNumber();
    case TRead::Vez: return p.GetVezString();
    case TRead::Eol: return p.GetEOL() ? "eol" : "";
    case TRead::Skip: p.SkipSpaces(); return "";
    }
    return {};
}

struct TTokenCase {
    const char* Name;
    TLang Lang;
    // A std::string and not a char pointer, so that a text can contain a zero byte;
    // EscapedNulFails passes its length, 6, for that reason.
    std::string Text;
    TRead What;
    // Written in the parser's own notation, not the source's: strings come back in single quotes
    // and hexadecimal numbers with "$", so the C++ text 0x1F is expected as $1F.
    std::string Token;
    // Where the next read would begin: after two quotes and six Cyrillic letters it is 9. A string
    // that fails is not consumed, so the position stays at 1.
    int PositionAfter;
};

class TokenTable : public ::testing::TestWithParam<TTokenCase> { };

TEST_P(TokenTable, ReadsTokenAndStopsWhereExpected)
{
    const TTokenCase& c = GetParam();
    TvsParser p;
    Configure(p, c.Lang);
    p.SetText(c.Text);
    EXPECT_EQ(Read(p, c.What), c.Token);
    // Tells apart reads that both give an empty token: the C++ keyword "if" is passed and leaves
    // 3, while "1abc" holds no identifier at its start and leaves 1.
    EXPECT_EQ(p.GetPosition(), c.PositionAfter);
}

const std::string kCRLF = "\r\n";

// Some rows need working out. In 1..5 no digit follows the first dot, so the number ends before
// it. A character code keeps its low byte: 321 is 256 + 65 and gives A, and the twenty nines stop
// at a limit whose low byte is 255, the Windows-1251 code of я. 'a'#13'b' is nine characters in
// three pieces that join into one token, hence 10. Report expressions count both bracket kinds
// together, so in a<b]c> the ] closes the < and the last > ends the token. Row names become test
// names and must be unique.
INSTANTIATE_TEST_SUITE_P(Lexer, TokenTable,
    ::testing::Values(
        // Identifiers, keywords and words.
        TTokenCase { "Ident", TLang::Pascal, "  abc_1 x", TRead::Ident, "abc_1", 8 },
        TTokenCase { "IdentNotFromDigit", TLang::Pascal, "1abc", TRead::Ident, "", 1 },
        TTokenCase { "KeywordIdentEmptyButPassed", TLang::Pascal, "Begin x", TRead::Ident, "", 6 },
        TTokenCase { "KeywordAsWord", TLang::Pascal, "Begin x", TRead::Word, "Begin", 6 },
        TTokenCase { "CppKeywordExactOnly", TLang::Cpp, "If", TRead::Ident, "If", 3 },
        TTokenCase { "CppKeywordExact", TLang::Cpp, "if", TRead::Ident, "", 3 },
        TTokenCase { "CyrillicNotIdentByDefault", TLang::Pascal, "имя", TRead::Ident, "", 1 },
        TTokenCase { "EmptyTextIdent", TLang::Pascal, "", TRead::Ident, "", 1 },
        // Punctuation.
        TTokenCase { "Char", TLang::Pascal, ":=", TRead::Char, ":", 2 },
        TTokenCase { "CharDoesNotSkipBlanks", TLang::Pascal, " ;", TRead::Char, "", 1 },
        TTokenCase { "LetterIsNoChar", TLang::Pascal, "a", TRead::Char, "", 1 },
        TTokenCase { "NulIsNoChar", TLang::Pascal, "", TRead::Char, "", 1 },
        // Numbers.
        TTokenCase { "Integer", TLang::Pascal, " 123;", TRead::Number, "123", 5 },
        TTokenCase { "Real", TLang::Pascal, "1.5e+3", TRead::Number, "1.5e+3", 7 },
        TTokenCase { "RangeIsIntegerThenDots", TLang::Pascal, "1..5", TRead::Number, "1", 2 },
        TTokenCase { "DotWithoutDigits", TLang::Pascal, "1.e5", TRead::Number, "1", 2 },
        TTokenCase { "ScaleWithoutDigitsNotTaken", TLang::Pascal, "2e+", TRead::Number, "2", 2 },
        TTokenCase { "PascalHex", TLang::Pascal, "$1F", TRead::Number, "$1F", 4 },
        TTokenCase { "DollarAloneNoNumber", TLang::Pascal, "$", TRead::Number, "", 1 },
        TTokenCase { "CppHexBecomesDollar", TLang::Cpp, "0x1F", TRead::Number, "$1F", 5 },
        TTokenCase { "CppPrefixAloneNoNumber", TLang::Cpp, "0x", TRead::Number, "", 1 },
        TTokenCase { "CppUpperPrefixIsDecimalZero", TLang::Cpp, "0X1F", TRead::Number, "0", 2 },
        TTokenCase { "EmptyTextNumber", TLang::Pascal, "", TRead::Number, "", 1 },
        // Strings.
        TTokenCase { "PascalString", TLang::Pascal, "'abc'", TRead::String, "'abc'", 6 },
        TTokenCase { "PascalDoubledQuote", TLang::Pascal, "'it''s'", TRead::String, "'it's'", 8 },
        TTokenCase { "PascalCodePieces", TLang::Pascal, "'a'#13'b'", TRead::String, "'a\rb'", 10 },
        TTokenCase { "PascalHexCode", TLang::Pascal, "#$41", TRead::String, "'A'", 5 },
        TTokenCase { "CodeAbove127IsCp1251", TLang::Pascal, "#200", TRead::String, "'И'", 5 },
        TTokenCase { "Code152HasItsOwnChar", TLang::Pascal, "#152", TRead::String, "'\xC2\x98'", 5 },
        TTokenCase { "ManyDigitsSaturate", TLang::Pascal, "#99999999999999999999", TRead::String, "'\xD1\x8F'", 22 },
        TTokenCase { "LowByteKept", TLang::Pascal, "#321", TRead::String, "'A'", 5 },
        TTokenCase { "HashWithoutDigits", TLang::Pascal, "#x", TRead::String, "", 1 },
        TTokenCase { "UnterminatedAtLineEnd", TLang::Pascal, "'abc\r\nx'", TRead::String, "", 1 },
        TTokenCase { "UnterminatedAtTextEnd", TLang::Pascal, "'abc", TRead::String, "", 1 },
        TTokenCase { "TabAllowed", TLang::Pascal, "'a\tb'", TRead::String, "'a\tb'", 6 },
        TTokenCase { "CyrillicString", TLang::Pascal, "'Привет'", TRead::String, "'Привет'", 9 },
        TTokenCase { "CppEscapes", TLang::Cpp, "\"a\\nb\\R\\t\\\"\\\\\"", TRead::String, "'a\nb\rt\"\\'", 15 },
        TTokenCase { "CppHexEscape", TLang::Cpp, "\"\\x41\\xC8\"", TRead::String, "'AИ'", 11 },
        TTokenCase { "CppHexEscapeWithoutDigits", TLang::Cpp, "\"\\xg\"", TRead::String, "'g'", 6 },
        TTokenCase { "CppQuoteAlwaysEnds", TLang::Cpp, "\"a\"\"b\"", TRead::String, "'ab'", 7 },
        TTokenCase { "CppCodePieceToo", TLang::Cpp, "\"a\"#0x42", TRead::String, "'aB'", 9 },
        TTokenCase { "BackslashLastCharacter", TLang::Cpp, "\"abc\\", TRead::String, "", 1 },
        TTokenCase { "EscapedNulFails", TLang::Cpp, std::string("\"a\\\0b\"", 6), TRead::String, "", 1 },
        TTokenCase { "EscapedLineBreakFails", TLang::Cpp, "\"a\\\r\nb\"", TRead::String, "", 1 },
        TTokenCase { "PascalBackslashPlain", TLang::Pascal, "'a\\n'", TRead::String, "'a\\n'", 6 },
        TTokenCase { "EmptyTextString", TLang::Pascal, "", TRead::String, "", 1 },
        // Report expressions.
        TTokenCase { "Vez", TLang::Pascal, "Data.\"Name\">x", TRead::Vez, "Data.\"Name\"", 12 },
        TTokenCase { "VezNested", TLang::Pascal, "a<b>[c]>", TRead::Vez, "a<b>[c]", 8 },
        TTokenCase { "VezQuotedBrackets", TLang::Pascal, "'>'\">\"]", TRead::Vez, "'>'\">\"", 7 },
        TTokenCase { "VezMixedBrackets", TLang::Pascal, "a<b]c>", TRead::Vez, "a<b]c", 6 },
        TTokenCase { "VezToEnd", TLang::Pascal, "abc", TRead::Vez, "abc", 4 },
        // Comments and blanks.
        TTokenCase { "LineComment", TLang::Pascal, "// c\r\nx", TRead::Ident, "x", 8 },
        TTokenCase { "LineCommentWithoutLF", TLang::Pascal, "  // c", TRead::Skip, "", 7 },
        TTokenCase { "LineCommentToTextEnd", TLang::Pascal, "// c", TRead::Ident, "", 5 },
        TTokenCase { "BlockComment", TLang::Pascal, "{ a } (* b *) x", TRead::Ident, "x", 16 },
        TTokenCase { "BlockCommentsDoNotNest", TLang::Pascal, "{ { } x", TRead::Ident, "x", 8 },
        TTokenCase { "UnterminatedBlock", TLang::Pascal, "{ abc", TRead::Ident, "", 6 },
        TTokenCase { "OpenerLastCharIsNoComment", TLang::Pascal, "{", TRead::Char, "{", 2 },
        TTokenCase { "CppBlock", TLang::Cpp, "/* a */x", TRead::Ident, "x", 9 },
        TTokenCase { "BasicQuoteComment", TLang::Basic, "' note\r\n", TRead::Eol, "eol", 9 },
        TTokenCase { "BasicRemComment", TLang::Basic, "rem note\r\nx", TRead::Eol, "eol", 11 },
        TTokenCase { "BasicRemCapitals", TLang::Basic, "REM note\r\nx", TRead::Eol, "eol", 11 },
        TTokenCase { "BasicRemainderIsNoComment", TLang::Basic, "remainder = 5", TRead::Ident, "remainder", 10 },
        TTokenCase { "BasicRemAlone", TLang::Basic, "x rem", TRead::Skip, "", 1 },
        TTokenCase { "BasicCRIsToken", TLang::Basic, "\r\nx", TRead::Ident, "", 1 },
        TTokenCase { "BasicContinuation", TLang::Basic, "_ \r\n  x", TRead::Ident, "x", 8 },
        TTokenCase { "BasicContinuationCommented", TLang::Basic, "_ ' c\r\nx", TRead::Ident, "x", 9 },
        TTokenCase { "BasicContinuationAtEnd", TLang::Basic, "_", TRead::Ident, "", 2 },
        TTokenCase { "EolRun", TLang::Pascal, "  \r\n\r\nx", TRead::Eol, "", 7 },
        TTokenCase { "BasicEolRun", TLang::Basic, "  \r\n\r\nx", TRead::Eol, "eol", 7 },
        TTokenCase { "NoEol", TLang::Basic, "  x", TRead::Eol, "", 3 },
        TTokenCase { "BasicCommentKeepsLineEnd", TLang::Basic, "' c\r\nx", TRead::Eol, "eol", 6 },
        TTokenCase { "BasicLoneCRCommentEnd", TLang::Basic, "' c\rx", TRead::Eol, "", 6 }),
    [](const ::testing::TestParamInfo<TTokenCase>& info) { return std::string(info.param.Name); });

TEST(Lexer, ExtendedIdentifiersTakeNationalLetters)
{
    TvsParser p;
    // Without this call a Cyrillic letter does not start an identifier, as the row
    // CyrillicNotIdentByDefault shows.
    p.AddNonAsciiToCharset();
    p.SetText("Отчёт1.Имя");
    EXPECT_EQ(p.GetIdent(), "Отчёт1");
    // Six characters were read, although they take eleven bytes in UTF-8; the dot is outside the
    // set and ends the name.
    EXPECT_EQ(p.GetPosition(), 7);
}

TEST(Lexer, ConstructCharsetReplacesTheSet)
{
    TvsParser p;
    p.ConstructCharset("ab№");
    p.SetText("ab№c");
    EXPECT_EQ(p.GetIdent(), "ab№");
    // The underscore belongs to the default set but not to the new one, so no identifier starts
    // here.
    p.SetText("_x");
    EXPECT_EQ(p.GetIdent(), "");
}

TEST(Lexer, ClearRestoresDefaults)
{
    TvsParser p;
    p.SetCommentLine1("'");
    p.SetStringQuotes("\"");
    p.SetHexSequence("0x");
    p.SetCaseSensitive(true);
    p.AddKeyword("begin");
    p.Clear();
    p.SetText("' x");
    EXPECT_EQ(p.GetString(), "");
    // The second read goes on where the first stopped. BEGIN is an identifier only because the
    // keyword list was emptied too; a remaining "begin" would match it in either case and give an
    // empty token.
    p.SetText("// c\r\n$10 BEGIN");
    EXPECT_EQ(p.GetNumber(), "$10");
    EXPECT_EQ(p.GetIdent(), "BEGIN");
}

TEST(Lexer, PositionsCountLinesAndCharacters)
{
    // XY is "line:column", both starting at 1.
    struct TCase {
        std::string Text;
        int Position;
        std::string XY;
    };
    const std::vector<TCase> cases = {
        { "", 1, "1:1" },
        { "abc", 3, "1:3" },
        { "ab\r\ncd", 3, "1:3" },  // CR is the last column of its line
        { "ab\r\ncd", 4, "1:4" },  // an LF belongs to the line it ends
        { "ab\r\ncd", 5, "2:1" },  // right after CR LF: next line, column 1
        { "ab\ncd", 4, "2:1" },    // LF only
        { "Ёж\r\nщи x", 8, "2:4" }, // Cyrillic letters count one column each
    };
    for (const TCase& c : cases) {
        TvsParser p;
        p.SetText(c.Text);
        p.SetPosition(c.Position);
        EXPECT_EQ(p.GetXYPosition(), c.XY) << c.Text;
    }
}

TEST(Lexer, PlainPositionInvertsAndClamps)
{
    TvsParser p;
    p.SetText("ab\r\ncdef\r\ng");
    EXPECT_EQ(p.GetPlainPosition(1, 1), 1);
    EXPECT_EQ(p.GetPlainPosition(2, 2), 6);
    EXPECT_EQ(p.GetPlainPosition(1, 3), 11);
    EXPECT_EQ(p.GetPlainPosition(99, 1), 4);  // the LF ending line 1
    EXPECT_EQ(p.GetPlainPosition(99, 3), 12); // the end of the text
    EXPECT_EQ(p.GetPlainPosition(0, 2), 5);
    // Adding the line's start to such a column would overflow an int, so the column has to be
    // limited before the sum is made.
    EXPECT_EQ(p.GetPlainPosition(std::numeric_limits<int>::max(), 2), 10); // the LF ending line 2
    EXPECT_EQ(p.GetPlainPosition(std::numeric_limits<int>::min(), 2), 5);
    // Only columns are clamped. The text has three lines, and a line outside 1..3 gives -1.
    EXPECT_EQ(p.GetPlainPosition(1, 4), -1);
    EXPECT_EQ(p.GetPlainPosition(1, 0), -1);
}

// Windows-1251 assigns no character to code 152, so a converter could give it the same substitute
// as another code. Here it maps to U+0098, which is C2 98 in UTF-8.
TEST(Lexer, Code152RoundTripsThroughItsCharacter)
{
    // Every code 0..255 written as "#n" gives a character of its own.
    std::vector<std::string> seen;
    for (int n = 0; n < 256; ++n) {
        TvsParser p;
        p.SetText("#" + std::to_string(n));
        std::string token = p.GetString();
        // Code 0 is included: it must give a quoted zero character, not the empty token of a
        // failed read.
        ASSERT_FALSE(token.empty()) << n;
        for (const std::string& s : seen)
            ASSERT_NE(s, token) << n;
        seen.push_back(token);
    }
    // One token is stored for each code in rising order, so the index is the code.
    EXPECT_EQ(seen[152], "'\xC2\x98'");
}

// CF starts a two-byte sequence in UTF-8 but F0 cannot continue it, so the bytes are not valid
// UTF-8 and are read as Windows-1251.
TEST(Lexer, Windows1251TextIsConverted)
{
    TvsParser p;
    p.SetText("'\xCF\xF0\xE8'"); // "При" in Windows-1251
    EXPECT_EQ(p.GetString(), "'При'");
}

} // namespace
