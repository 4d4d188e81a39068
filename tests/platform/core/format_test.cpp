/*
 * Pins down Format, which fills percent placeholders from typed arguments, together with
 * FormatPlaceholders, which lists the kinds of argument a format reads, and FormatChecked, which
 * uses a translated format only if its placeholders agree with the built-in one. Numbers and
 * currency follow the settings table in force, so those tests install the Russian table, the dot
 * table or a changed copy first. Table rows keep their arguments in vectors and pass them on as
 * pointer and count. A format that does not fit its arguments raises EConvertError, and the error
 * tests examine its text.
 */
#include "platform/core/format.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The Russian table with "." decimals, "," thousands and a leading dollar.
TFormatSettings DotSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = ".";
    s.ThousandSeparator = ",";
    s.CurrencyString = "$";
    s.CurrencyFormat = 0;
    return s;
}

// One format with its arguments and the text expected under each table; the same row is run twice,
// so that only the settings can make the difference.
struct TFormatRow {
    const char* Format;
    std::vector<TFormatArg> Args;
    const char* Russian;
    const char* Dot;
};

std::string FormatRow(const TFormatRow& row) { return Format(row.Format, TFormatArgs(row.Args.data(), row.Args.size())); }

// What the message of the error a format raises says.
std::string FormatError(std::string_view format, std::vector<TFormatArg> args)
{
    // Only EConvertError is caught, so another exception fails the test. A format that goes
    // through gives "no error", which contains none of the expected messages.
    try {
        Format(format, TFormatArgs(args.data(), args.size()));
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "no error";
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

}

TEST(Format, FillsPlaceholdersInOrder)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    EXPECT_EQ(Format("Карта (%d) будет деактивирована.", { int64_t(42) }), "Карта (42) будет деактивирована.");
    EXPECT_EQ(Format("%s: %d%%", { std::string("Праздник"), int64_t(42) }), "Праздник: 42%");
    // A width pads with blanks on the left, a minus moves them to the right, and a precision fills
    // an integer with zeros.
    EXPECT_EQ(Format("[%5d|%-5d|%.3d]", { int64_t(42), int64_t(42), int64_t(42) }), "[   42|42   |042]");
    // The hexadecimal digits are capitals for the small x as well.
    EXPECT_EQ(Format("%x %X %u", { int64_t(42), int64_t(42), int64_t(42) }), "2A 2A 42");
    // 2.25 is exact in binary and so a true half, which goes away from zero.
    EXPECT_EQ(Format("%.1f", { 2.25 }), "2,3");
    // For a text the precision is a maximum length.
    EXPECT_EQ(Format("%.2s", { std::string("abc") }), "ab");
}

TEST(Format, NumbersUnderBothSettingsTables)
{
    const std::string nbsp = "\u00A0";
    // For f, n and m the precision is a number of decimals, two by default here. For e and g it
    // counts significant digits: "%.3e" of -0.00012345 gives -1,23E-004, and "%.3g" of 1234 no
    // longer fits three digits and becomes 1,23E003. Exponents have at least three digits, unlike
    // those of FloatToStr. Rounding comes before grouping, so -999.5 without decimals gains a
    // thousands separator.
    TFormatRow table[] = {
        { "%2.2f", { 3.14159 }, "3,14", "3.14" },
        { "%2.2f", { -0.004 }, "0,00", "0.00" },                    // no minus before a zero
        { "%.1f", { 2.25 }, "2,3", "2.3" },                         // a half away from zero
        { "%.0f|%.0f", { 0.5, -2.5 }, "1|-3", "1|-3" },
        { "%.2f", { 2.675 }, "2,67", "2.67" },                      // the double lies below the half
        { "%8.3f|%-8.1f|", { 1.0, 1.0 }, "   1,000|1,0     |", "   1.000|1.0     |" },
        { "%f", { int64_t(7) }, "7,00", "7.00" },                   // a whole number where a number goes
        { "%.1000f", { 1.0 }, "1,000000000000000000", "1.000000000000000000" },    // 18 decimals at most
        { "%f", { 1e20 }, "1E020", "1E020" },                       // past 18 places: the general form
        { "%n", { 1234567.891 }, "1\u00A0234\u00A0567,89", "1,234,567.89" },
        { "%.0n", { -999.5 }, "-1\u00A0000", "-1,000" },
        { "%.3n", { 12.0 }, "12,000", "12.000" },
        { "%m", { 1234.5 }, "1\u00A0234,50 р.", "$1,234.50" },
        { "%.0m", { -5.0 }, "-5 р.", "-$5" },
        { "%m", { -0.001 }, "0,00 р.", "$0.00" },
        { "%e", { 1234.5 }, "1,23450000000000E+003", "1.23450000000000E+003" },
        { "%.3e", { -0.00012345 }, "-1,23E-004", "-1.23E-004" },
        { "%.1e", { 1e100 }, "1E+100", "1E+100" },
        { "%e", { 0.0 }, "0,00000000000000E+000", "0.00000000000000E+000" },
        { "%.2e", { 9.999 }, "1,0E+001", "1.0E+001" },              // rounding carries into the exponent
        { "%g", { 0.1 }, "0,1", "0.1" },
        { "%g", { 1.0 / 3 }, "0,333333333333333", "0.333333333333333" },
        { "%g", { 123456789012345.0 }, "123456789012345", "123456789012345" },
        { "%g", { 1e15 }, "1E015", "1E015" },
        { "%g", { 0.0001 }, "0,0001", "0.0001" },
        { "%g", { 0.00001 }, "1E-005", "1E-005" },
        { "%g|%g", { -1.5, 0.0 }, "-1,5|0", "-1.5|0" },
        { "%.3g", { 1234.0 }, "1,23E003", "1.23E003" },
        { "%.3g", { 123.4 }, "123", "123" },
        { "%G|%E", { 2.5, 2.5 }, "2,5|2,50000000000000E+000", "2.5|2.50000000000000E+000" },
        { "%f|%e|%6g|%m", { NaN, Infinity, -Infinity, NaN }, "NAN|INF|  -INF|NAN", "NAN|INF|  -INF|NAN" },
    };
    {
        // This guard ends with the block, so the Russian table is gone before the dot table is
        // installed.
        TFormatSettingsGuard russian { TFormatSettings {} };
        for (auto& row : table)
            EXPECT_EQ(FormatRow(row), row.Russian) << row.Format;
    }
    TFormatSettingsGuard dot { DotSettings() };
    for (auto& row : table)
        EXPECT_EQ(FormatRow(row), row.Dot) << row.Format;
}

TEST(Format, CurrencyLayoutsOfTheSettings)
{
    // The index is the CurrencyFormat: 0 puts the currency text in front, 1 behind, and 2 and 3 do
    // the same with a blank between. The minus comes before everything else in all four.
    const char* expected[] = { "р.1,50|-р.1,50", "1,50р.|-1,50р.", "р. 1,50|-р. 1,50", "1,50 р.|-1,50 р." };
    for (int layout = 0; layout < 4; ++layout) {
        TFormatSettings s;
        s.CurrencyFormat = layout;
        TFormatSettingsGuard pin { s };
        EXPECT_EQ(Format("%m|%m", { 1.5, -1.5 }), expected[layout]) << layout;
    }
    TFormatSettings threeDecimals;
    // The setting counts only where the placeholder gives no precision: "%m" writes three
    // decimals, "%.1m" writes one.
    threeDecimals.CurrencyDecimals = 3;
    TFormatSettingsGuard pin { threeDecimals };
    EXPECT_EQ(Format("%m|%.1m", { 2.0, 2.0 }), "2,000 р.|2,0 р.");
}

TEST(Format, IntegersTextsAndObjects)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    TObject object;
    TFormatObject held(&object);
    char handle[16];
    // "%p" writes the handle of the object as eight hexadecimal digits, and zeros for a null
    // object. An object keeps its handle for life, so the text prepared here must match what
    // Format writes later.
    std::snprintf(handle, sizeof handle, "%08X", static_cast<unsigned>(HandleOfObject(&object)));
    // A star takes its number from the next argument, so "%*.*f" uses three: width 8, precision 1,
    // then 3.14159, giving five blanks and 3,1. An index also moves the reading position: in "%1:s
    // %s %0:s %s" the plain placeholders read arguments 2 and 1. In "%*:s" the star supplies the
    // index itself. With x and u, -1 is shown as an unsigned 64-bit number.
    struct {
        const char* Format;
        std::vector<TFormatArg> Args;
        // Widths and precisions count characters: "мир" has six bytes in UTF-8, yet "%6s" adds
        // three blanks and "%.2s" keeps two whole letters. The type is std::string because some
        // rows build their text, such as 999 blanks before a digit for the largest width allowed.
        std::string Expected;
    } table[] = {
        { "%x|%u", { int64_t(-1), int64_t(-1) }, "FFFFFFFFFFFFFFFF|18446744073709551615" },
        { "%d", { std::numeric_limits<int64_t>::min() }, "-9223372036854775808" },
        { "%.5d|%3d", { int64_t(-42), int64_t(-42000) }, "-00042|-42000" },
        { "%D %S %U", { int64_t(1), std::string("a"), int64_t(2) }, "1 a 2" },
        { "%6s|%-6s|%.2s", { std::string("мир"), std::string("мир"), std::string("мир") }, "   мир|мир   |ми" },
        { "%10n|", { 1234.0 }, "  1\u00A0234,00|" },               // width in characters, not bytes
        { "%p|%10p", { TFormatObject(nullptr), held }, "00000000|  " + std::string(handle) },
        { "%*d|%-*d|", { int64_t(5), int64_t(42), int64_t(4), int64_t(7) }, "   42|7   |" },
        { "%.*f|%*.*f", { int64_t(3), 2.0, int64_t(8), int64_t(1), 3.14159 }, "2,000|     3,1" },
        { "%*d|", { int64_t(-5), int64_t(1) }, "1|" },              // a negative width pads nothing
        { "%1:s %0:s", { std::string("a"), std::string("b") }, "b a" },
        { "%1:s %s %0:s %s", { std::string("a"), std::string("b"), std::string("c") }, "b c a b" },
        { "%*:s", { int64_t(2), std::string("x"), std::string("y") }, "y" },
        { "%0:d %0:x %0:5.2f", { int64_t(26) }, "26 1A 26,00" },
        { "%1000d", { int64_t(1) }, std::string(999, ' ') + "1" },
        { "%.1000d", { int64_t(1) }, std::string(999, '0') + "1" },
        { "%*s", { int64_t(1000), std::string("") }, std::string(1000, ' ') },
        { "100%% %s", { std::string("ok") }, "100% ok" },
    };
    for (auto& row : table)
        EXPECT_EQ(Format(row.Format, TFormatArgs(row.Args.data(), row.Args.size())), row.Expected) << row.Format;
}

TEST(Format, MismatchesAreErrors)
{
    // Too few arguments, a wrong kind in either direction, an unknown letter and an excessive
    // width all raise. Integers and texts are not converted into each other; the leniency shown
    // above is only for an integer where a number is wanted.
    EXPECT_THROW(Format("%d %d", { int64_t(1) }), EConvertError);
    EXPECT_THROW(Format("%s", { int64_t(1) }), EConvertError);
    EXPECT_THROW(Format("%d", { std::string("x") }), EConvertError);
    EXPECT_THROW(Format("%q", { int64_t(1) }), EConvertError);
    EXPECT_THROW(Format("%99999d", { int64_t(1) }), EConvertError);
}

TEST(Format, ErrorsNameThePlaceholder)
{
    TObject object;
    // A star uses up an argument, so "%*d" with a single 5 fails on argument 1, not 0. The limit
    // of 1000 holds for numbers written in the format and for those taken from arguments, but the
    // messages differ: the first gives an offset, counted from zero, the second names the
    // argument. A very long number is quoted only in part, five nines out of twenty. A Boolean is
    // a kind of its own and passes neither as an integer nor as a text.
    struct {
        const char* Format;
        std::vector<TFormatArg> Args;
        const char* Message;
    } table[] = {
        { "x=%5d", { std::string("7") }, "Format 'x=%5d' invalid or incompatible with argument: placeholder '%5d' needs an integer, argument 0 is a text" },
        { "%s %d", { std::string("a"), 1.5 }, "placeholder '%d' needs an integer, argument 1 is a number" },
        { "%s", { true }, "placeholder '%s' needs a text, argument 0 is a Boolean" },
        { "%d", { false }, "placeholder '%d' needs an integer, argument 0 is a Boolean" },
        { "%f", { std::string("1,5") }, "placeholder '%f' needs a number, argument 0 is a text" },
        { "%s", { TFormatObject(&object) }, "placeholder '%s' needs a text, argument 0 is an object" },
        { "%p", { int64_t(1) }, "placeholder '%p' needs an object, argument 0 is an integer" },
        { "%*d", { std::string("5"), int64_t(1) }, "placeholder '%*d' needs an integer width, argument 0 is a text" },
        { "%s %s", { std::string("a") }, "Format '%s %s' has too few arguments: placeholder '%s' reads argument 1, there is 1" },
        { "%2:s", { std::string("a"), std::string("b") }, "placeholder '%2:s' reads argument 2, there are 2" },
        { "%*d", { int64_t(5) }, "placeholder '%*d' reads argument 1, there is 1" },
        { "%*d", { int64_t(1001), int64_t(1) }, "placeholder '%*d' takes 1001 from argument 0, beyond the limit of 1000" },
        { "%.*f", { int64_t(5000), 1.0 }, "placeholder '%.*f' takes 5000 from argument 0, beyond the limit of 1000" },
        { "ab%1001d", { int64_t(1) }, "Format 'ab%1001d' invalid: placeholder '%1001d' at offset 2 has a number beyond the limit of 1000" },
        { "%.99999999999999999999f", { 1.0 }, "placeholder '%.99999' at offset 0 has a number beyond the limit of 1000" },
        { "%5.q", { int64_t(1) }, "placeholder '%5.q' at offset 0 is incomplete" },
        { "50%", {}, "placeholder '%' at offset 2 is incomplete" },
        { "%5", { int64_t(1) }, "placeholder '%5' at offset 0 is incomplete" },
        { "%-5k", { int64_t(1) }, "placeholder '%-5k' at offset 0 has no known kind" },
    };
    // Searched for, not compared whole, because a row may hold only the part of the message that
    // matters to it.
    for (auto& row : table)
        EXPECT_NE(FormatError(row.Format, row.Args).find(row.Message), std::string::npos)
            << row.Format << ": " << FormatError(row.Format, row.Args);
}

TEST(Format, PlaceholdersAreListedPerArgument)
{
    // Kinds has one letter per argument, in the order of the arguments and not of reading, so
    // "%1:d — %0:s" gives "si". Each star counts as an integer, which makes "%*.*f %p" into
    // "iifp". An argument that no placeholder reads is a dash, as in "--s", and one read twice as
    // the same kind is listed once.
    struct {
        const char* Format;
        bool Valid;
        const char* Kinds;
    } table[] = {
        { "%s: %d%%", true, "si" },
        { "%1:d — %0:s", true, "si" },
        { "%*.*f %p", true, "iifp" },
        { "%2:s", true, "--s" },
        { "%0:s %0:s", true, "s" },
        { "%s %0:d", false, "" },      // one argument read as two kinds
        { "%*:s", false, "" },         // an index known only when called
        { "%5.q", false, "" },
    };
    for (auto& row : table) {
        std::string kinds;
        EXPECT_EQ(FormatPlaceholders(row.Format, kinds), row.Valid) << row.Format;
        // What a refused format leaves in kinds is not pinned down here.
        if (row.Valid) {
            EXPECT_EQ(kinds, row.Kinds) << row.Format;
        }
    }
}

TEST(Format, TranslatedTextMustKeepTheBuiltinPlaceholders)
{
    // This text is used whole when the translation does not read exactly one integer, so a bad
    // translation shows the built-in sentence and raises nothing. What counts is the arguments
    // read, not the number of placeholders: "%0:d" twice still reads one and is accepted, while
    // "%d %d" asks for a second and is refused.
    const char* builtin = "Временной интервал %d: с";
    struct {
        const char* Translated;
        std::string Expected;
    } table[] = {
        { "Time interval %d: from", "Time interval 2: from" },
        { "Time interval %s: from", "Временной интервал 2: с" },   // another kind
        { "Time interval %d %d", "Временной интервал 2: с" },      // one too many
        { "Time interval", "Временной интервал 2: с" },            // none
        { "Time interval %n%n%n", "Временной интервал 2: с" },     // numbers in three arguments
        { "Time interval %q", "Временной интервал 2: с" },         // malformed
        { "100%% of interval %d", "100% of interval 2" },
        { "Interval %0:d, again %0:d", "Interval 2, again 2" },
    };
    // The argument is the same throughout, so the language of the result shows which of the two
    // formats was chosen.
    for (auto& row : table)
        EXPECT_EQ(FormatChecked(row.Translated, builtin, { int64_t(2) }), row.Expected) << row.Translated;
    // A translation may put the arguments in another order.
    EXPECT_EQ(FormatChecked("%1:d — %0:s", "%s: %d", { std::string("Дверь"), int64_t(3) }), "3 — Дверь");
}
