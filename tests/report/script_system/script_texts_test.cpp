#include "report/script/base/script_text.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"

#include "platform/core/exception.h"
#include "tests/support/allocation_cap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Texts and arrays built and read by whole scripts: appends that take
// linear time whatever holds the text, the character functions on Latin and
// Cyrillic texts, arrays kept compactly.

namespace {

std::string WithCount(std::string text, int count)
{
    const std::string mark = "%N%";
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), std::to_string(count));
    return text;
}

class ScriptTexts : public ::testing::Test {
protected:
    ScriptTexts()
    {
        vsRegisterSysFunctions();
        script.AddRTTI();
    }

    // Compiles and runs text in a fresh script that has a Variant "r" of
    // its own, and the String variables given; r's value afterwards.
    TVariant Run(const std::string& language, const std::string& text,
                 const std::vector<std::pair<std::string, std::string>>& strings = {})
    {
        script.Clear();
        script.AddVariable("r", "Variant", Null());
        for (const auto& [name, value] : strings)
            script.AddVariable(name, "String", TVariant(value));
        script.SetSyntaxType(language);
        script.GetLines().SetText(text);
        EXPECT_TRUE(script.Compile()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        script.Execute();
        return script.GetVariables("r");
    }

    // Runs text with %N% set to count and then to twice count, expects r to
    // be expected(n) for each n, and the second run to allocate less than
    // three times the bytes of the first: work in proportion to n doubles
    // them (a growing text's buffer grows geometrically), a copy or a decoding
    // of the whole text at every step quadruples them. Bytes are counted, not
    // time: the same on any machine however loaded.
    void ExpectLinear(const std::string& language, const std::string& text, int count,
                      const std::function<int64_t(int64_t)>& expected)
    {
        size_t bytes[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int n = count << k;
            TAllocatedBytes allocated;
            TVariant result = Run(language, WithCount(text, n));
            bytes[k] = allocated.Count();
            EXPECT_EQ(VarToStr(result), std::to_string(expected(n)));
        }
        EXPECT_LT(bytes[1], 3 * bytes[0]) << bytes[0] << " bytes, then " << bytes[1];
    }

    TvsScript script { nullptr };
};

} // namespace

// Each program appends to a text %N% times, two characters each time, and
// leaves the text's length in r. Appending in place copies nothing of what
// is there already.
TEST_F(ScriptTexts, AppendsToTheTargetTakeLinearTimeWhateverHoldsTheText)
{
    struct TCase {
        const char* Name;
        const char* Language;
        const char* Text;
    };
    const std::vector<TCase> cases = {
        { "String from a String", "PascalScript",
          "var s, v: String; i: Integer;\r\nbegin v := 'ab'; for i := 1 to %N% do s := s + v; r := Length(s) end." },
        { "Variant from a String", "PascalScript",
          "var s: Variant; v: String; i: Integer;\r\nbegin s := ''; v := 'ab'; for i := 1 to %N% do s := s + v; "
          "r := Length(s) end." },
        { "String local of a procedure", "PascalScript",
          "procedure Build;\r\nvar s, v: String; i: Integer;\r\nbegin v := 'ab'; for i := 1 to %N% do s := s + v; "
          "r := Length(s) end;\r\nbegin Build end." },
        { "array element", "PascalScript",
          "var a: array[0..2] of String; v: String; i, k: Integer;\r\nbegin v := 'ab'; k := 1; a[k] := '';\r\n"
          "for i := 1 to %N% do a[k] := a[k] + v; r := Length(a[1]) end." },
        { "chain with a function's result", "PascalScript",
          "var s, t: String; i: Integer;\r\nbegin t := 'key=v'; for i := 1 to %N% do s := s + Copy(t, Pos('=', t) + 1, 1) + ',';\r\n"
          "r := Length(s) end." },
        { "chain while the loop reads the length", "PascalScript",
          "var s: String;\r\nbegin while Length(s) < 2 * %N% do s := s + 'a' + 'b'; r := Length(s) end." },
        { "text passed to a script function each time", "PascalScript",
          "var s: String;\r\nfunction Len(x: String): Integer; begin Result := Length(x) end;\r\n"
          "begin while Len(s) < 2 * %N% do s := s + 'ab'; r := Length(s) end." },
        { "compound append", "JScript",
          "var s = \"\", v = \"ab\";\r\nfor (var i = 1; i <= %N%; i++) s += v;\r\nr = Length(s);" },
        { "chain, a character read each time", "JScript",
          "var s = \"\", c;\r\nfor (var i = 1; i <= %N%; i++) { s = s + IntToStr(i % 10) + \",\"; c = s[1]; }\r\n"
          "r = Length(s);" },
        { "Variant", "C++Script",
          "Variant s, v; int i;\r\n{ s = \"\"; v = \"ab\"; for (i = 1; i <= %N%; i++) s = s + v; r = Length(s); }" },
        { "text join of numbers", "BasicScript",
          "s = \"\"\r\nFor i = 1 To %N%\r\n  s = s & i Mod 10 & \",\"\r\nNext\r\nr = Length(s)" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + ", " + c.Name);
        ExpectLinear(c.Language, c.Text, 50000, [](int64_t n) { return 2 * n; });
    }
}

// Each program makes a text of %N% characters, Latin or Cyrillic (two bytes
// each in UTF-8), walks it once reading every character, and leaves in r what
// it found. A character read costs what it touches, not the whole text.
TEST_F(ScriptTexts, ReadingEveryCharacterOfATextTakesLinearTime)
{
    struct TCase {
        const char* Name;
        const char* Language;
        const char* Text;
        int Expected; // r, per character appended (less one for the last)
        int Less;
    };
    const std::vector<TCase> cases = {
        { "s[i], Latin", "PascalScript",
          "var s: String; i, n: Integer;\r\nbegin for i := 1 to %N% do s := s + 'a';\r\n"
          "for i := 1 to Length(s) do if s[i] = 'a' then n := n + 1; r := n end.", 1, 0 },
        { "s[i], Cyrillic", "PascalScript",
          "var s: String; i, n: Integer;\r\nbegin for i := 1 to %N% do s := s + 'ж';\r\n"
          "for i := 1 to Length(s) do if s[i] = 'ж' then n := n + 1; r := n end.", 1, 0 },
        { "s[i] backward, Cyrillic in a Variant", "PascalScript",
          "var s: Variant; i, n: Integer;\r\nbegin s := ''; for i := 1 to %N% do s := s + 'ж';\r\n"
          "for i := Length(s) downto 1 do if s[i] = 'ж' then n := n + 1; r := n end.", 1, 0 },
        { "s[i] written, Cyrillic", "PascalScript",
          "var s: String; i: Integer;\r\nbegin for i := 1 to %N% do s := s + 'ж';\r\n"
          "for i := 1 to Length(s) do s[i] := 'я'; r := Pos('ж', s) + Pos('я', s) + Length(s) - 1 end.", 1, 0 },
        { "Copy(s, i, 1), Latin", "PascalScript",
          "var s: String; i, n: Integer;\r\nbegin for i := 1 to %N% do s := s + 'a';\r\n"
          "for i := 1 to Length(s) do if Copy(s, i, 1) = 'a' then n := n + 1; r := n end.", 1, 0 },
        { "Copy(s, i, 1), Cyrillic", "PascalScript",
          "var s: String; i, n: Integer;\r\nbegin for i := 1 to %N% do s := s + 'ж';\r\n"
          "for i := 1 to Length(s) do if Copy(s, i, 1) = 'ж' then n := n + 1; r := n end.", 1, 0 },
        { "Length at every step, Cyrillic", "PascalScript",
          "var s: String; i: Integer;\r\nbegin for i := 1 to %N% do s := s + 'ж';\r\n"
          "i := 0; while i < Length(s) do i := i + 1; r := i end.", 1, 0 },
        { "Pos in a piece, mixed", "PascalScript",
          "var s: String; i, n: Integer;\r\nbegin for i := 1 to %N% do s := s + 'ж' + 'a';\r\n"
          "for i := 1 to Length(s) do if Pos('ж', Copy(s, i, 2)) > 0 then n := n + 1; r := n end.", 2, 1 },
        { "s[i], Cyrillic", "JScript",
          "var s = \"\", n = 0;\r\nfor (var i = 1; i <= %N%; i++) s += \"ж\";\r\n"
          "for (i = 1; i <= Length(s); i++) if (s[i] == \"ж\") n++;\r\nr = n;", 1, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + ", " + c.Name);
        ExpectLinear(c.Language, c.Text, 20000, [&c](int64_t n) { return c.Expected * n - c.Less; });
    }
}

TEST_F(ScriptTexts, AChainAppendsItsTermsInOrderAndNumbersAddAsBefore)
{
    struct TCase {
        const char* Language;
        const char* Text;
        const char* Expected;
    };
    const std::vector<TCase> cases = {
        // Text: each term in the order written, one evaluated after another.
        { "PascalScript", "var s: String; n: Integer;\r\nfunction Next: String; begin n := n + 1; Result := IntToStr(n) end;\r\n"
                          "begin s := 'a'; s := s + Next + '-' + Next; r := s end.", "a1-2" },
        // A term that changes the target: the text from before is the one
        // added to, as the expression has it.
        { "PascalScript", "var s: String;\r\nfunction Touch: String; begin s := 'changed'; Result := 'b' end;\r\n"
                          "begin s := 'a'; s := s + Touch + 'c'; r := s end.", "abc" },
        { "PascalScript", "var s: String;\r\nbegin s := 'ab'; s := s + s + s; r := s end.", "ababab" },
        // Numbers are added as numbers; a text that reads as a number is one.
        { "PascalScript", "var x: Integer;\r\nbegin x := 1; x := x + 2 + 3; r := x end.", "6" },
        { "PascalScript", "var v: Variant;\r\nbegin v := '1'; v := v + 2 + 3; r := v end.", "6" },
        { "PascalScript", "var v: Variant;\r\nbegin v := '1'; v := v + '2' + 3; r := v end.", "15" },
        { "JScript", "var v = 1; v = v + 1 + \"2\"; r = v;", "4" },
        // Text joined to numbers with "&".
        { "BasicScript", "s = \"n\"\r\ns = s & 1 & 23\r\nr = s", "n123" },
        { "BasicScript", "s = \"n\"\r\ns = s & 7\r\nr = s", "n7" },
        { "BasicScript", "s = 5\r\ns = s & 7\r\nr = s", "12" },
        // Cyrillic appended in place: the length and the characters read
        // before an append are those of the text before it, and after it of
        // the text after it.
        { "PascalScript", "var s: String; n: Integer; c: String;\r\n"
                          "begin s := 'аб'; n := Length(s); c := s[2]; s := s + 'в' + 'x' + s[1];\r\n"
                          "r := IntToStr(n) + c + IntToStr(Length(s)) + s[3] + s[4] + s[5] + Copy(s, 2, 3) + IntToStr(Pos('x', s)) end.",
          "2б5вxабвx4" },
        { "PascalScript", "var v: Variant;\r\nbegin v := 'x'; v := v + 'ё'; v[1] := 'Ж'; v := v + 'z' + 'Я'; "
                          "r := v + IntToStr(Length(v)) + v[4] end.", "ЖёzЯ4Я" },
        { "JScript", "var s = \"я\"; s += \"ю\"; s = s + \"a\" + s[1]; r = s + IntToStr(Length(s));", "яюaя4" },
        // An element of an array, and one of another index.
        { "PascalScript", "var a: array[1..3] of Variant; i: Integer;\r\n"
                          "begin a[1] := 'x'; a[2] := 'y'; i := 2; a[i] := a[i] + 'z' + 'w'; a[1] := a[1] + a[2]; "
                          "r := a[1] + '|' + a[2] end.", "xyzw|yzw" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + ": " + c.Text);
        EXPECT_EQ(VarToStr(Run(c.Language, c.Text)), c.Expected);
    }
}

TEST_F(ScriptTexts, LengthCopyAndPosCountCharactersOfLatinAndCyrillicTexts)
{
    // "Привет" in the Windows code page, as an older file holds it: not
    // UTF-8, so each byte is a character.
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string mixed = std::string(40, 'a') + "Съешь же ещё этих мягких французских булок" + std::string(40, 'z');
    struct TCase {
        const char* Expression;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        { "Length(e)", "0" },
        { "Length(l)", "5" },
        { "Length(c)", "6" },
        { "Length(w)", "6" },
        { "Length(m)", "122" },
        { "Copy(l, 0, 2)", "he" },
        { "Copy(l, -3, 5)", "hello" },
        { "Copy(l, 5, 9)", "o" },
        { "Copy(l, 6, 1)", "" },
        { "Copy(l, 2, 0)", "" },
        { "Copy(l, 2, -1)", "" },
        { "Copy(e, 1, 1)", "" },
        { "Copy(c, 3, 2)", "ив" },
        { "Copy(c, 6, 1)", "т" },
        { "Copy(c, 7, 1)", "" },
        { "Copy(w, 2, 3)", "рив" },
        { "Copy(m, 41, 5)", "Съешь" },
        { "Copy(m, 80, 10)", "локzzzzzzz" },
        { "Pos('', l)", "0" },
        { "Pos('l', l)", "3" },
        { "Pos('x', l)", "0" },
        { "Pos('ет', c)", "5" },
        { "Pos('П', c)", "1" },
        { "Pos('булок', m)", "78" },
        { "Pos('z', m)", "83" },
        { "Pos('р', w)", "2" },
        { "Pos(Copy(w, 4, 2), c)", "4" },
        { "Pos('a', e)", "0" },
    };
    // The script's own text is UTF-8: the Windows-1251 bytes come from the
    // host.
    std::string text = "var e, l, c, m, log: String;\r\nbegin e := ''; l := 'hello'; c := 'Привет'; m := '" + mixed +
                       "';\r\n";
    std::string expected;
    for (const TCase& c : cases) {
        text += std::string("  log := log + VarToStr(") + c.Expression + ") + '|';\r\n";
        expected += c.Expected + "|";
    }
    text += "  r := log\r\nend.";
    EXPECT_EQ(VarToStr(Run("PascalScript", text, { { "w", cp1251 } })), expected);
}

// Copy and Pos against the characters decoded whole, as they were counted
// before a text kept its count: every start and count over a text of
// one-byte, two-byte and three-byte characters, and a Windows-1251 one.
TEST_F(ScriptTexts, CopyAndPosAgreeWithTheDecodedCharactersEverywhere)
{
    for (const std::string& s : { std::string("ab") + "ЖЖ" + "x€y" + std::string(20, 'q') + "ё", std::string("aЖ€b"),
                                  std::string("\xC0\xE1w\x98z") }) {
        const TVariant text(s);
        const std::u32string chars = DecodeScriptText(s);
        ASSERT_EQ(ScriptTextLength(text), static_cast<int64_t>(chars.size()));
        for (int64_t start = -1; start <= static_cast<int64_t>(chars.size()) + 1; ++start)
            for (int64_t count = -1; count <= static_cast<int64_t>(chars.size()) + 1; ++count) {
                std::u32string expected;
                if (start >= 0 && count > 0 && start < static_cast<int64_t>(chars.size()))
                    expected = chars.substr(static_cast<size_t>(start), static_cast<size_t>(count));
                else if (start < 0 && count + start > 0)
                    expected = chars.substr(0, static_cast<size_t>(count + start));
                const std::string piece = ScriptTextCopy(text, start, count);
                ASSERT_EQ(piece, EncodeScriptText(expected)) << start << ", " << count;
                if (!expected.empty()) {
                    EXPECT_EQ(ScriptTextPos(TVariant(piece), text), static_cast<int64_t>(chars.find(expected)) + 1)
                        << start << ", " << count;
                }
            }
    }
}

TEST_F(ScriptTexts, CharactersAreIndexedForwardBackwardAndAfterAChange)
{
    // A walk forward and back over Latin and Cyrillic, then one character
    // changed for a longer one, and the walk again: in a String variable
    // and in a Variant, in two languages.
    const char* const pascal =
        "var s: %T%; i: Integer; log: String;\r\n"
        "begin s := 'ab' + 'Жзя' + 'cd' + 'Ёжик в тумане';\r\n"
        "  for i := 1 to Length(s) do log := log + s[i];\r\n"
        "  for i := Length(s) downto 1 do log := log + s[i];\r\n"
        "  s[2] := 'щ'; s[4] := 'q';\r\n"
        "  for i := 1 to Length(s) do log := log + s[i];\r\n"
        "  r := log end.";
    const std::string forward = "abЖзяcdЁжик в тумане";
    std::u32string backward = DecodeScriptText(forward);
    std::reverse(backward.begin(), backward.end());
    const std::string expected = forward + EncodeScriptText(backward) + "aщЖqяcdЁжик в тумане";
    for (const char* type : { "String", "Variant" }) {
        SCOPED_TRACE(type);
        std::string text = pascal;
        text.replace(text.find("%T%"), 3, type);
        EXPECT_EQ(VarToStr(Run("PascalScript", text)), expected);
    }
    EXPECT_EQ(VarToStr(Run("JScript", "var s = \"Жab\" + \"вг\", log = \"\";\r\n"
                                      "for (var i = Length(s); i >= 1; i--) log = log + s[i];\r\n"
                                      "s[1] = \"d\"; r = log + s;")),
              "гвbaЖdabвг");
}

TEST_F(ScriptTexts, AnIndexOutsideTheTextIsARangeError)
{
    struct TCase {
        const char* Type;
        const char* Index;
        const char* Message;
    };
    const std::vector<TCase> cases = {
        { "String", "0", "String index 0 out of range 1..6" },
        { "String", "7", "String index 7 out of range 1..6" },
        { "Variant", "-1", "String index -1 out of range 1..6" },
        { "Variant", "7", "String index 7 out of range 1..6" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Index);
        std::string text = std::string("var s: ") + c.Type + ";\r\nbegin s := 'Привет';\r\n"
                           "  try r := s[" + c.Index + "] except r := ExceptionClassName + ': ' + ExceptionMessage end\r\nend.";
        EXPECT_EQ(VarToStr(Run("PascalScript", text)), std::string("ERangeError: ") + c.Message);
    }
    EXPECT_EQ(VarToStr(Run("PascalScript", "var s: String;\r\nbegin try r := s[1] except r := ExceptionMessage end end.")),
              "String index 1 out of range 1..0");
}

// Declared, the array costs nothing; filled with integers, 4 bytes an
// element and a bit for each.
TEST_F(ScriptTexts, ALargeArrayOfIntegersIsAllocatedCompactlyWhenItIsFilled)
{
    const std::string text = "var a: array[0..999999] of Integer; i, s: Integer;\r\n"
                             "begin for i := 0 to 999999 do a[i] := i mod 1000;\r\n"
                             "  s := 0; for i := 0 to 999999 do s := s + a[i]; r := s end.";
    script.AddVariable("r", "Variant", Null());
    script.GetLines().SetText(text);
    TAllocatedBytes compiling;
    ASSERT_TRUE(script.Compile()) << script.GetErrorMsg();
    EXPECT_LT(compiling.Count(), size_t { 1 } << 20);
    TAllocatedBytes running;
    script.Execute();
    EXPECT_LT(running.Count(), size_t { 6 } << 20);
    EXPECT_EQ(VarToStr(script.GetVariables("r")), "499500000");
}

// Compiling a program that declares an array, and running it while it only
// reads an element, costs the same for ten elements as for a million: the
// elements are neither made at compile time nor one by one when the array
// comes into being.
TEST_F(ScriptTexts, DeclaringALargeArrayCostsNoMoreThanASmallOne)
{
    struct TCase {
        const char* Language;
        const char* Text;
        const char* Expected;
    };
    const std::vector<TCase> cases = {
        { "PascalScript", "var a: array[0..%N%] of Integer;\r\nbegin r := VarType(a[%N%]) end.", "0" },
        { "PascalScript", "var a: array[1..%N%] of String;\r\nbegin r := '<' + a[%N%] + '>' end.", "<>" },
        { "PascalScript", "var a: array[0..1, 0..%N%] of Variant;\r\nbegin r := VarType(a[1, %N%]) end.", "0" },
        { "PascalScript", "function Last: Integer;\r\nvar a: array[0..%N%] of Integer;\r\nbegin Result := a[%N%] + 1 end;\r\n"
                          "begin r := Last end.", "1" },
        { "C++Script", "int a[%N%];\r\n{ r = VarType(a[%N% - 1]); }", "0" },
        { "BasicScript", "Dim a[%N%]\r\nr = VarType(a[%N% - 1])", "0" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + ": " + c.Text);
        size_t compiling[2] = {};
        size_t running[2] = {};
        for (int k = 0; k < 2; ++k) {
            script.Clear();
            script.AddVariable("r", "Variant", Null());
            script.SetSyntaxType(c.Language);
            script.GetLines().SetText(WithCount(c.Text, k == 0 ? 10 : 1000000));
            TAllocatedBytes compiled;
            ASSERT_TRUE(script.Compile()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
            compiling[k] = compiled.Count();
            TAllocatedBytes ran;
            script.Execute();
            running[k] = ran.Count();
            EXPECT_EQ(VarToStr(script.GetVariables("r")), c.Expected);
        }
        // A few bytes more for the longer numbers in the text.
        EXPECT_LT(compiling[1], compiling[0] + 1024) << compiling[0] << " bytes compiling, then " << compiling[1];
        EXPECT_LT(running[1], running[0] + 1024) << running[0] << " bytes running, then " << running[1];
    }
}

// An array resized keeps how deep the arrays among its elements nest, so
// that nesting one in another again and again is still refused at the limit
// instead of growing until freeing it runs the stack out.
TEST_F(ScriptTexts, ResizingAnArrayKeepsItsNestingCounted)
{
    const std::string text =
        "var a, b: Variant; i: Integer;\r\n"
        "begin a := VarArrayCreate([0, 0], varVariant);\r\n"
        "  try\r\n"
        "    for i := 1 to 1000 do begin b := VarArrayCreate([0, 0], varVariant); b[0] := a; a := b; SetLength(a, 1) end;\r\n"
        "    r := 'none'\r\n"
        "  except r := IntToStr(i) + ' ' + ExceptionMessage end\r\n"
        "end.";
    EXPECT_EQ(VarToStr(Run("PascalScript", text)), "64 Variant arrays nested deeper than 64 refused");
}
