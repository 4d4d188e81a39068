/*
 * Pins down how numbers become text through picture strings, how Round and Trunc reach whole
 * numbers, and how text is read back as a number. FormatFloat and StrToFloat take their separators
 * from the settings table in force, so the tests install one with TFormatSettingsGuard first; the
 * default table has a decimal comma and a no-break space between thousands. Values and texts that
 * give no number raise EConvertError.
 */
#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TFormatSettings FloatDotSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = ".";
    s.ThousandSeparator = ",";
    return s;
}

}

TEST(FormatFloat, PicturesUnderBothSettingsTables)
{
    // Semicolons split a picture into sections for positive, negative and zero values. The section
    // follows the rounded value: 0.001 under 0.00 is zero and takes the third. An empty second
    // section sends -2 back to the first, with a minus. The value 1e20 ignores the picture and
    // comes out in the general form.
    struct {
        const char* Format;
        double Value;
        const char* Russian;
        const char* Dot;
    } table[] = {
        { "#,##0.00", 1234567.891, "1\u00A0234\u00A0567,89", "1,234,567.89" },
        { "#,##0.00", -1234.5, "-1\u00A0234,50", "-1,234.50" },
        { "#,##0.00", 0.5, "0,50", "0.50" },
        { "0.00", 0.125, "0,13", "0.13" },          // a half rounds away from zero
        { "0.00", 2.675, "2,67", "2.67" },          // the double lies below the half
        { "0.00", -0.001, "0,00", "0.00" },         // no minus before a zero
        { "0.##", 1.5, "1,5", "1.5" },
        { "#.##", 0, "", "" },
        { "#", 1234.5, "1235", "1235" },
        { "00000", 42, "00042", "00042" },
        { "000-000", 123456, "123-456", "123-456" },
        { "0.000E+00", 12345, "1,235E+04", "1.235E+04" },
        { "0.0E-0", 0.00012, "1,2E-4", "1.2E-4" },
        { "0.0E+00", 0, "0,0E+00", "0.0E+00" },
        { "0E+0 #0", 5, "5E+0 #0", "5E+0 #0" },    // after the exponent the picture is text
        { "'Итого: '0.0\" р.\"", 5, "Итого: 5,0 р.", "Итого: 5.0 р." },
        { "0.00;(0.00);'ноль'", 1.5, "1,50", "1.50" },
        { "0.00;(0.00);'ноль'", -1.5, "(1,50)", "(1.50)" },
        { "0.00;(0.00);'ноль'", 0.001, "ноль", "ноль" },
        { "0.00;;'ноль'", -2, "-2,00", "-2.00" },
        { "", 1.5, "1,5", "1.5" },
        { "0.00", 1e20, "1E20", "1E20" },
        { "0.00", std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN" },
    };
    TFormatSettingsGuard russian { TFormatSettings {} };
    for (auto& row : table)
        EXPECT_EQ(FormatFloat(row.Format, row.Value), row.Russian) << row.Format << " " << row.Value;
    // Laid over the Russian guard, which is still alive; the two are undone in reverse order at
    // the end of the test.
    TFormatSettingsGuard dot { FloatDotSettings() };
    for (auto& row : table)
        EXPECT_EQ(FormatFloat(row.Format, row.Value), row.Dot) << row.Format << " " << row.Value;
}

TEST(FormatFloat, AbsurdPictureCostsOnlyItsOwnLength)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    std::string zeros(5000, '0');
    // The 5002 bytes are one digit, the comma and 5000 decimals.
    EXPECT_EQ(FormatFloat("0." + zeros, 1.5).size(), 5002u);
    EXPECT_EQ(FormatFloat(zeros, 7).size(), 5000u);
    // Eight zeros in the exponent still give four digits, so 300 is written 0300.
    EXPECT_EQ(FormatFloat("0.0E+00000000", 1e300), "1,0E+0300");
    // A quote that is never closed runs to the end of the picture, so its 0 is text and the value
    // 3 does not appear.
    EXPECT_EQ(FormatFloat("'unclosed 0", 3), "unclosed 0");
}

TEST(RoundAndTrunc, HalfGoesToTheEvenNeighbour)
{
    // Unlike FormatFloat, which takes halves away from zero, Round sends 2.5 to 2 and 3.5 to 4.
    // Trunc drops the fraction towards zero, so -1.7 gives -1 where Round gives -2.
    struct {
        double Value;
        int64_t Round;
        int64_t Trunc;
    } table[] = {
        { 0.5, 0, 0 }, { 1.5, 2, 1 }, { 2.5, 2, 2 }, { 3.5, 4, 3 }, { -0.5, 0, 0 }, { -1.5, -2, -1 },
        { -2.5, -2, -2 }, { 2.4999, 2, 2 }, { -1.7, -2, -1 }, { 9.2e18, 9200000000000000000, 9200000000000000000 },
    };
    for (auto& row : table) {
        EXPECT_EQ(Round(row.Value), row.Round) << row.Value;
        EXPECT_EQ(Trunc(row.Value), row.Trunc) << row.Value;
    }
}

TEST(RoundAndTrunc, ValuesWithoutAWholeNumberRaise)
{
    // An int64_t ends near 9.22e18, so 9.3e18 must raise although it is finite.
    const double values[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 9.3e18, -9.3e18, 1e300 };
    for (double v : values) {
        EXPECT_THROW(Round(v), EConvertError) << v;
        EXPECT_THROW(Trunc(v), EConvertError) << v;
    }
    // The lowest int64_t is a power of two and exact as a double, so the lower bound itself is
    // accepted.
    EXPECT_EQ(Trunc(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
}

TEST(StrToNumber, ReadsOrRaisesNamingTheText)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    EXPECT_EQ(StrToFloat(" 1,5E2 "), 150.0);
    EXPECT_EQ(StrToInt(" -42"), -42);
    // "1.5" is refused only because the point is not the separator of this table; the same text is
    // read at the end of the test under the dot table.
    const char* badFloats[] = { "", "1.5", "abc", "1,5x" };
    for (const char* text : badFloats) {
        try {
            StrToFloat(text);
            // Reached only if the call raised nothing; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' не является числом");
        }
    }
    // 2147483648 is one more than a 32-bit integer holds, and it must raise, not wrap to a
    // negative number.
    const char* badInts[] = { "", "1,5", "2147483648", "12a", "--1" };
    for (const char* text : badInts) {
        try {
            StrToInt(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' не является целым числом");
        }
    }
    TFormatSettingsGuard dot { FloatDotSettings() };
    EXPECT_EQ(StrToFloat("1.5"), 1.5);
}
