#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatText, WritesTheGeneralFormatWithTheSettingsSeparator)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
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
        double value = -99;
        EXPECT_EQ(TryStrToFloat(c.Text, value), c.Valid) << c.Text;
        EXPECT_EQ(value, c.Valid ? c.Expected : -99) << c.Text;
    }
}

TEST(FloatText, ReadsBackWhatItWrites)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    for (double value : { 0.1, -1234.5678, 1e-20, 6.02214076e23, 123456789012345.0 }) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(value), back)) << FloatToStr(value);
        EXPECT_DOUBLE_EQ(back, value);
    }
}
