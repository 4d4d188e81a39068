/*
 * Checks the general text form of floating-point numbers and its reader: FloatToStr, TryStrToFloat
 * and the two together as a round trip. The decimal separator comes from the settings table in
 * force, so each test pins a table before it converts. TryStrToFloat reports failure through its
 * bool result and does not raise. The last test goes through the same functions, and FormatFloat,
 * with Extended values that a double cannot hold.
 */
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatText, WritesTheGeneralFormatWithTheSettingsSeparator)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // Precision counts significant digits, not decimals. With 15 of them 999999999999999 is
    // written plainly, while 1e15 needs sixteen and turns into 1E15; on the small side 0.0001
    // stays plain and 0.00001 becomes 1E-5. With 7 digits 9999999.5 rounds up to an eight-digit
    // number and so becomes 1E7.
    struct Case {
        double Value;
        int Precision;
        const char* Expected;
    } cases[] = {
        { 0.0, 15, "0" },
        { -0.0, 15, "0" },
        { 1.5, 15, "1,5" },
        { -2.25, 15, "-2,25" },
        { 0.1, 15, "0,1" },
        { 1.0 / 3, 15, "0,333333333333333" },
        { 2.0 / 3, 15, "0,666666666666667" },
        { 100.0, 15, "100" },
        { 123456789012345.0, 15, "123456789012345" },
        { 999999999999999.0, 15, "999999999999999" },
        { 1e15, 15, "1E15" },
        { 1234567890123456789.0, 15, "1,23456789012346E18" },
        { 0.0001, 15, "0,0001" },
        { 0.00001, 15, "1E-5" },
        { 0.000001, 15, "1E-6" },
        { -1.5e-7, 15, "-1,5E-7" },
        { 1e308, 15, "1E308" },
        { 0.1f, 7, "0,1" },
        { 0.1f, 15, "0,100000001490116" },
        { 9999999.5, 7, "1E7" },
        { std::numeric_limits<double>::quiet_NaN(), 15, "NAN" },
        { std::numeric_limits<double>::infinity(), 15, "INF" },
        { -std::numeric_limits<double>::infinity(), 15, "-INF" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.Value, c.Precision), c.Expected) << c.Value;

    TFormatSettings dot;
    dot.DecimalSeparator = ".";
    TFormatSettingsGuard english { dot };
    EXPECT_EQ(FloatToStr(-1.5e-7), "-1.5E-7");
    EXPECT_EQ(FloatToStr(3.25), "3.25");
}

TEST(FloatText, ReadsOnlyNumbersWithTheSettingsSeparator)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // Digits are needed on only one side of the separator: ",5" and "5," pass, "," alone does not.
    // NAN and INF are refused although FloatToStr writes them, and 1E400 is refused because a
    // double ends near 1.8E308.
    struct Case {
        const char* Text;
        bool Valid;
        double Expected;
    } cases[] = {
        { "1,5", true, 1.5 },
        { "  -2,25  ", true, -2.25 },
        { "+7", true, 7 },
        { ",5", true, 0.5 },
        { "5,", true, 5 },
        { "1E15", true, 1e15 },
        { "1,5e-7", true, 1.5e-7 },
        { "12345678901234567890", true, 12345678901234567890.0 },
        { "0", true, 0 },
        { "1.5", false, 0 },
        { "1 000", false, 0 },
        { "", false, 0 },
        { "   ", false, 0 },
        { ",", false, 0 },
        { "-", false, 0 },
        { "1E", false, 0 },
        { "1E+", false, 0 },
        { "E5", false, 0 },
        { "1,5x", false, 0 },
        { "0x10", false, 0 },
        { "NAN", false, 0 },
        { "INF", false, 0 },
        { "1E400", false, 0 },
        { "два", false, 0 },
    };
    for (const Case& c : cases) {
        // No row expects -99, so finding it afterwards shows that a refused text leaves the output
        // argument untouched.
        double value = -99;
        EXPECT_EQ(TryStrToFloat(c.Text, value), c.Valid) << c.Text;
        EXPECT_EQ(value, c.Valid ? c.Expected : -99) << c.Text;
    }
}

TEST(FloatText, ReadsBackWhatItWrites)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    // None of these values has more than 15 significant digits, so 15 are enough to carry them;
    // one third would come back changed.
    for (double value : { 0.1, -1234.5678, 1e-20, 6.02214076e23, 123456789012345.0 }) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(value), back)) << FloatToStr(value);
        EXPECT_DOUBLE_EQ(back, value);
    }
}

// The widest type keeps the digits a double has not: written with all its
// places, by picture or in the general form, and read back, a value is the
// same to the last bit. A whole number argument still takes the double form.
TEST(FloatText, AnExtendedKeepsEveryDigitWrittenAndReadBack)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    struct Case {
        Extended Value;
        const char* Picture;
        const char* Pictured;
        const char* General;
    } cases[] = {
        { 1.234567890123456789L, "0.##################", "1,234567890123456789", "1,23456789012345679" },
        { -98765432109876543.21L, "#,##0.00", "-98\u00A0765\u00A0432\u00A0109\u00A0876\u00A0543,21", "-98765432109876543,2" },
        { 0.000000000000000001234567890123456789L, "0.00E+00", "1,23E-18", "1,23456789012345679E-18" },
    };
    for (const Case& c : cases) {
        // Guards the test data: a value that survived a trip through double would not show that
        // the wider type is used.
        ASSERT_NE(static_cast<Extended>(static_cast<double>(c.Value)), c.Value) << c.Pictured;
        EXPECT_EQ(FormatFloat(c.Picture, c.Value), c.Pictured);
        // Eighteen significant digits round the first value, so its final 789 becomes 79.
        EXPECT_EQ(FloatToStr(c.Value, 18), c.General);
        Extended back = 0;
        // An 80-bit extended needs up to 21 significant digits to come back to the same bit, which
        // is why the next comparison can be exact.
        ASSERT_TRUE(TryStrToFloat(FloatToStr(c.Value, 21), back)) << FloatToStr(c.Value, 21);
        EXPECT_EQ(back, c.Value);
    }
    Extended beyond = 0;
    EXPECT_TRUE(TryStrToFloat("1E4000", beyond)) << "an Extended reaches past 1E308";
    EXPECT_FALSE(TryStrToFloat("1E5000", beyond));
    // Fails to compile if a whole number argument is ambiguous between the double and Extended
    // forms.
    static_assert(std::is_same_v<decltype(FormatFloat("0", 5)), std::string>);
    EXPECT_EQ(FormatFloat("0.0", 5), "5,0");
    EXPECT_EQ(FloatToStr(5), "5");
}
