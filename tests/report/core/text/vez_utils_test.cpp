/*
 * Exercises the report's text and number helpers: checksums and hex text of streams, float parsing
 * and printing, rounding to device pixels, page lists, bracket scanning, temporary files and
 * message boxes. Many tests are tables of input and expected result. Shared state comes in through
 * the format settings, which TSeparator changes and puts back, and through the dialogs, which
 * TScriptedDialogs stands in for. Rounding is checked twice, against fixed edge cases and against
 * LibraryRound over many generated values.
 */
#include "report/core/text/vez_utils.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/gdi/graphics.h"
#include "platform/gui/dialogs.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

namespace {

std::vector<std::string> Lines(const TStrings& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

// Pins the decimal separator for one test.
class TSeparator final {
public:
    explicit TSeparator(const std::string& separator)
        : FSaved(FormatSettings())
    {
        TFormatSettings settings = FSaved;
        settings.DecimalSeparator = separator;
        SetFormatSettings(settings);
    }
    // Runs also when an ASSERT leaves the test early, so later tests find the settings as they
    // were.
    ~TSeparator() { SetFormatSettings(FSaved); }

private:
    TFormatSettings FSaved;
};

TEST(VezUtils, StreamCrc32)
{
    TMemoryStream abc;
    abc.WriteBuffer("abc", 3);
    // From position 1 the rest would be just "bc". The expected value is the checksum of "abc", so
    // the whole stream is read and the position put back afterwards.
    abc.SetPosition(1);
    EXPECT_EQ(vezStreamCRC32(abc), 0x352441C2u);
    EXPECT_EQ(abc.GetPosition(), 1);
    TMemoryStream empty;
    EXPECT_EQ(vezStreamCRC32(empty), 0u);
}

TEST(VezUtils, HexTextRoundTripAndRefusals)
{
    TMemoryStream bytes;
    bytes.WriteBuffer("\x00\x7F\xAB", 3);
    EXPECT_EQ(vezStreamToString(bytes), "007FAB");
    TMemoryStream back;
    vezStringToStream("007fAB", back);
    EXPECT_EQ(back.Bytes(), std::string("\x00\x7F\xAB", 3));
    // Odd lengths and digits that are not hexadecimal are refused. "ABC" begins with a valid pair,
    // yet the target must stay empty, so a refused text leaves no partial output.
    for (const char* bad : { "0", "0G", "zz", "ABC" }) {
        TMemoryStream target;
        EXPECT_THROW(vezStringToStream(bad, target), EConvertError) << bad;
        EXPECT_EQ(target.GetSize(), 0) << bad;
    }
}

TEST(VezUtils, StrToFloatTakesBothSeparatorsAndOnlyDecimalNumbers)
{
    for (const char* separator : { ".", "," }) {
        TSeparator pinned(separator);
        // The blank between digits is dropped, and both separators are read whichever one is
        // pinned.
        EXPECT_DOUBLE_EQ(vezStrToFloat("1 234,5"), 1234.5);
        EXPECT_DOUBLE_EQ(vezStrToFloat("-0.25"), -0.25);
        EXPECT_DOUBLE_EQ(vezStrToFloat("1e3"), 1000);
        // The C library's strtod accepts "nan", "inf" and "0x10", so parsing by it alone would let
        // them through; 1e999 is beyond the range of a double.
        for (const char* bad : { "1.2.3", "nan", "inf", "-INF", "0x10", "1e999", "", "abc" }) {
            EXPECT_THROW(vezStrToFloat(bad), EConvertError) << bad;
            EXPECT_FALSE(vezIsValidFloat(bad)) << bad;
        }
    }
}

TEST(VezUtils, FloatTexts)
{
    {
        TSeparator pinned(".");
        EXPECT_EQ(vezFloatToStr(2.5), "2.50");
        EXPECT_EQ(vezFloatToStr(3), "3");
    }
    TSeparator pinned(",");
    EXPECT_EQ(vezFloatToStr(2.5), "2,50");
    // The comma is still pinned, yet this function writes a point. Whole numbers lose their
    // decimals, and -1.25 is an exact tie at one digit, which goes to the even -1.2.
    EXPECT_EQ(vezFloat2Str(2.5, 3), "2.500");
    EXPECT_EQ(vezFloat2Str(7, 3), "7");
    EXPECT_EQ(vezFloat2Str(-1.25, 1), "-1.2");
}

TEST(VezUtils, RoundingToDevicePixelsHalvesToEvenAndClamps)
{
    struct Case {
        Extended Value;
        int Expected;
    };
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    const Extended inf = std::numeric_limits<Extended>::infinity();
    // The tie 2147483647.5 goes to the even 2147483648 and is clamped back to the int maximum,
    // while 2147483646.5 goes to 2147483646 and fits. 9.3e18 is too large even for a signed 64-bit
    // integer, so a conversion through one would not do there.
    const Case cases[] = {
        { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { -0.5, 0 }, { -1.5, -2 }, { 2.4999, 2 }, { 2.5001, 3 },
        { 1e300L, std::numeric_limits<int>::max() }, { -1e300L, std::numeric_limits<int>::min() },
        { inf, std::numeric_limits<int>::max() }, { -inf, std::numeric_limits<int>::min() }, { nan, 0 },
        { 2147483647.4L, 2147483647 }, { -2147483648.4L, std::numeric_limits<int>::min() },
        // Ties on both sides of zero, odd and even.
        { 3.5, 4 }, { 4.5, 4 }, { -2.5, -2 }, { -3.5, -4 }, { -4.5, -4 }, { 1e6 + 0.5L, 1000000 },
        { 1e6 + 1.5L, 1000002 }, { -1e6 - 0.5L, -1000000 }, { -1e6 - 1.5L, -1000002 },
        // Just beside a half, by the smallest step the 80-bit value keeps.
        { std::nextafter(0.5L, 0.0L), 0 }, { std::nextafter(0.5L, 1.0L), 1 }, { std::nextafter(-0.5L, 0.0L), 0 },
        { std::nextafter(-0.5L, -1.0L), -1 }, { std::nextafter(2.5L, 3.0L), 3 }, { std::nextafter(-2.5L, -3.0L), -3 },
        { -0.0L, 0 }, { -0.49999L, 0 }, { -0.7L, -1 }, { 0.7L, 1 },
        // At and beside the ends of the int range.
        { 2147483646.5L, 2147483646 }, { 2147483645.5L, 2147483646 }, { 2147483647.5L, 2147483647 },
        { 2147483647.0L, 2147483647 }, { 2147483648.0L, std::numeric_limits<int>::max() },
        { -2147483647.5L, std::numeric_limits<int>::min() }, { -2147483646.5L, -2147483646 },
        { -2147483648.0L, std::numeric_limits<int>::min() }, { -2147483648.6L, std::numeric_limits<int>::min() },
        { 9.3e18L, std::numeric_limits<int>::max() }, { -9.3e18L, std::numeric_limits<int>::min() },
        { std::numeric_limits<Extended>::max(), std::numeric_limits<int>::max() },
        { std::numeric_limits<Extended>::denorm_min(), 0 }, { -std::numeric_limits<Extended>::denorm_min(), 0 },
    };
    // The message shows a double, so values one step beside a half print like the half itself.
    for (const Case& c : cases)
        EXPECT_EQ(vezRound(c.Value), c.Expected) << static_cast<double>(c.Value);
}

// The library's nearbyint in the default rounding mode, clamped: how report
// positions were rounded before, which every layout still has to match.
int LibraryRound(Extended value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. It is
    // undefined outside the int range too, so the clamps also come before the cast.
    if (std::isnan(value))
        return 0;
    Extended rounded = std::nearbyint(value);
    if (rounded <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (rounded >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

TEST(VezUtils, RoundingMatchesTheLibrarysNearestEven)
{
    // Halves, quarters and 600-dpi steps such as a layout computes them, at
    // every scale from fractions to beyond the int range, both signs.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Magnitudes run from 1/16 to 2^34, eight times the int limit of 2^31, so clamping is compared
    // as well.
    for (int exponent = -4; exponent <= 34; ++exponent)
        for (int k = 0; k < 2000; ++k) {
            Extended magnitude = std::ldexp(1.0L, exponent);
            Extended values[] = { magnitude * unit(random), std::nearbyint(magnitude * unit(random)) + 0.5L,
                std::floor(magnitude * unit(random) * 4) / 4, magnitude * unit(random) / 600 * 96 * 600 / 72 };
            for (Extended v : values)
                ASSERT_EQ(vezRound(v), LibraryRound(v)) << static_cast<double>(v);
        }
}

TEST(VezUtils, PageNumbers)
{
    // An open end runs to the last page, so "3-" of 5 gives 3, 4 and 5. Pages keep their written
    // order and repeats, and a backward range gives none.
    const struct {
        const char* Text;
        int Pages;
        std::vector<std::string> Expected;
    } rows[] = {
        { "1,3,5-7", 10, { "1", "3", "5", "6", "7" } },
        { "3-", 5, { "3", "4", "5" } },
        { " 2 , 4 - 6", 10, { "2", "4", "5", "6" } },
        { "7-5", 10, {} },
        { "", 10, {} },
        { "2,2,1", 10, { "2", "2", "1" } },
        // Ranges stay within the pages there are.
        { "1-2000000000", 3, { "1", "2", "3" } },
        { "0-2", 5, { "1", "2" } },
        { "4-9", 5, { "4", "5" } },
    };
    for (const auto& row : rows) {
        TStringList list;
        // This entry must be gone afterwards, even where no page results: the parser replaces the
        // list's content.
        list.Add("old");
        vezParsePageNumbers(row.Text, list, row.Pages);
        EXPECT_EQ(Lines(list), row.Expected) << row.Text;
    }
    TStringList list;
    for (const char* bad : { "a", "1,,2", "1-b", "--" })
        EXPECT_THROW(vezParsePageNumbers(bad, list, 5), EConvertError) << bad;
}

TEST(VezUtils, BracketScanning)
{
    const struct {
        std::string Text, Open, Close;
        // One-based position of the opening bracket. The scan does not look for one further on:
        // "ab [c]" from 1 finds nothing.
        int End;
        std::string Expected;
        // Position of the closing bracket's last character, or 0 if nothing is found. In "a [b [c]
        // d] e" the inner pair is stepped over and the match ends at 11; brackets inside quotes do
        // not count.
        int ExpectedStart;
    } rows[] = {
        { "a [b [c] d] e", "[", "]", 3, "b [c] d", 11 },
        { "[x ']' y]", "[", "]", 1, "x ']' y", 9 },
        { "[x \"]\" y]", "[", "]", 1, "x \"]\" y", 9 },
        { "<%a%>", "<%", "%>", 1, "a", 5 },
        { "a [b", "[", "]", 3, "", 0 },
        { "ab [c]", "[", "]", 1, "", 0 },
        { "", "[", "]", 1, "", 0 },
        { "[a]", "[", "]", 9, "", 0 },
        // No expression is found with an empty bracket.
        { "[a]", "", "]", 1, "", 0 },
        { "[a]", "[", "", 1, "", 0 },
    };
    for (const auto& row : rows) {
        int start = 0;
        int end = row.End;
        EXPECT_EQ(vezGetBrackedVariable(row.Text, row.Open, row.Close, start, end), row.Expected) << row.Text;
        EXPECT_EQ(start, row.ExpectedStart) << row.Text;
    }
    int start = 0;
    int end = 3;
    // The wide form counts code units: the bracket is at 11, where UTF-8 bytes would make it 14,
    // with three two-byte letters before it.
    EXPECT_EQ(vezGetBrackedVariableW(u"a [б [в] г] д", u"[", u"]", start, end), u"б [в] г");
    EXPECT_EQ(start, 11);
}

TEST(VezUtils, SmallTexts)
{
    EXPECT_EQ(vezRemoveQuotes("\"\""), "\"\"");
    EXPECT_EQ(vezRemoveQuotes("\"ab\""), "ab");
    EXPECT_EQ(vezRemoveQuotes("\"ab"), "\"ab");
    EXPECT_EQ(HTMLRGBColor(clRed), "#FF0000");
    // TColor keeps red in the low byte, so 0x56 comes first in the HTML text.
    EXPECT_EQ(HTMLRGBColor(0x123456), "#563412");
    EXPECT_EQ(vezReverseString("абв1"), "1вба");
    EXPECT_EQ(vezUnixPath2WinPath("a/b/c"), "a\\b\\c");
    TStringList list;
    vezSetCommaText("a;b;", list, ';');
    // A trailing separator adds no empty item, but a leading one does, as the next case shows.
    EXPECT_EQ(Lines(list), (std::vector<std::string> { "a", "b" }));
    vezSetCommaText(";a", list, ';');
    EXPECT_EQ(Lines(list), (std::vector<std::string> { "", "a" }));
}

TEST(VezUtils, TempFilesKeepLongPathsWhole)
{
    TTempFolder root("vez-long");
    std::string folder = root.Path();
    // Three names of 100 characters take the path past the 260 of the classic Windows MAX_PATH.
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(100, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    std::string file = vezCreateTempFile(folder);
    // Searching backwards from position 0 can match just at the start, so this tests the prefix.
    EXPECT_EQ(file.rfind(folder + "/vez", 0), 0u) << file;
    EXPECT_TRUE(std::filesystem::exists(file));
    std::string plain = GetTempFile();
    EXPECT_EQ(plain.rfind(GetTemporaryFolder() + "vez", 0), 0u);
    std::filesystem::remove(plain);
    EXPECT_FALSE(GetAppFileName().empty());
    EXPECT_EQ(GetAppPath().back(), '/');
}

TEST(VezUtils, MessageBoxesCarryTheEngineCaptions)
{
    // Must exist before the first message, so that the boxes are recorded here in the order of the
    // calls.
    TScriptedDialogs dialogs;
    vezErrorMsg("bad");
    vezInfoMsg("note");
    // Set up before the confirmation, which returns it as the user's choice.
    dialogs.Answer(IDNO);
    EXPECT_EQ(vezConfirmMsg("sure?", MB_YESNO), IDNO);
    ASSERT_EQ(dialogs.Boxes.size(), 3u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(dialogs.Boxes[1].Caption, "Информация");
    EXPECT_EQ(dialogs.Boxes[2].Caption, "Подтверждение");
    EXPECT_EQ(dialogs.Boxes[2].Flags, MB_YESNO | MB_ICONQUESTION);
}

}
