/*
 * Runs the functions that TvsSysFunctions registers in a script, without compiling any source
 * text. Calls are put together from symbols, steps and arguments, then evaluated, so they take the
 * route of a script's designator. Some tests read the value a call returns, others the variables
 * it changed, the exception it threw, or the symbols left in the script's table. Results depend on
 * process-wide services such as the format settings, the clock, the random source and the dialogs,
 * which the tests replace before calling.
 */
#include "report/script/system/sys_functions.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script_tools.h"
#include "tests/report/script/script_program.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"

#include "platform/core/date_time.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/variant/variant_array.h"
#include "tests/support/script_values.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace script_program;

namespace {

TVariant F(double v) { return TVariant(v); }
TVariant S(const char* v) { return TVariant(std::string(v)); }

// Member order matters: module takes script in its constructor, so script has to be declared, and
// therefore built, before it. The reverse order of destruction then lets module go first.
class ScriptSysFunctions : public ::testing::Test {
protected:
    ScriptSysFunctions()
        : settings(FormatSettings())
        , module(script)
    {
    }

    // Calls the function with constant arguments through the symbol table,
    // as a script's designator calls it.
    TVariant Call(const std::string& name, std::vector<TVariant> args)
    {
        TvsCustomVariable* symbol = script.Find(name);
        EXPECT_NE(symbol, nullptr) << name;
        // One step is a designator of a single name with its argument list. The arguments are
        // wrapped as constants, so nothing a function writes back can be seen through this helper;
        // VarArgumentsAreWrittenBack builds its own calls for that.
        std::vector<TStep> steps(1);
        steps[0].Symbol = symbol;
        for (const TVariant& arg : args)
            steps[0].Args.push_back(Const(script, arg));
        // Reading the path's value is what makes the call, for functions used for their effect,
        // such as ShowMessage, as well.
        return Path(script, std::move(steps))->GetValue();
    }

    // The exception class and message a script's try/except would see.
    std::pair<std::string, std::string> Fails(const std::string& name, std::vector<TVariant> args)
    {
        try {
            Call(name, std::move(args));
        } catch (const std::exception& e) {
            return { ExceptionClassName(e), e.what() };
        }
        // Reached when nothing was thrown. The empty class name matches no expected class, so a
        // call that wrongly succeeds fails the comparison in the test.
        return { "", "" };
    }

    TFormatSettingsGuard settings;
    TvsScript script { nullptr };
    TvsSysFunctions module;
};

// One call and its result. The failures test reuses the type and puts Null() in Expected, which it
// does not read.
struct TCase {
    const char* Name;
    std::vector<TVariant> Args;
    TVariant Expected;
};

// Compares by the kind of the expected value: strings exactly, doubles within 1e-9, and the rest
// by their text.
void ExpectSame(const TVariant& actual, const TVariant& expected, const std::string& what)
{
    // Null has to match on both sides first, because VarToStr turns Null into an empty text and
    // would hide the difference. When both are Null there is nothing more to compare.
    EXPECT_EQ(actual.GetVarType() == varNull, expected.GetVarType() == varNull) << what;
    if (VarIsStr(expected)) {
        EXPECT_EQ(actual.AsString(), expected.AsString()) << what;
    } else if (expected.GetVarType() == varDouble) {
        EXPECT_NEAR(actual.AsDouble(), expected.AsDouble(), 1e-9) << what;
    } else if (expected.GetVarType() != varNull) {
        EXPECT_EQ(VarToStr(actual), VarToStr(expected)) << what;
        // Equal text is not enough here: a function returning the string "7" where the integer 7
        // is expected would pass the line above.
        EXPECT_EQ(VarTypeIsString(actual.GetVarType()), false) << what;
    }
}

} // namespace

// Some rows fix choices that are easy to break. Halves round to the even neighbour, so 2.5 gives 2
// and 3.5 gives 4, and IntToStr(2.5) gives "2" in the same way. Days of the week count from Sunday
// as 1: 17 March 2024 gives 1, the 16th gives 7, and so does day 0, 30.12.1899, a Saturday. Times
// are fractions of a day, so six hours are 0.25.
TEST_F(ScriptSysFunctions, EveryFunctionGivesItsResult)
{
    // The Date, Time and Now rows expect exactly this moment, split into its whole day and its
    // fraction.
    TFakeClock clock(EncodeDate(2024, 3, 15) + EncodeTime(13, 45, 30, 0));
    // The Random row expects 0.5 from this number, that is 2^29 taken as a share of 2^30.
    TScriptedRandom random({ 1 << 29 });
    // Chr and Ord work on Windows-1251 codes while the texts are UTF-8: 200 is "И", a character
    // missing from that page gives 63, the code of "?", and Chr takes its code modulo 256, so 256
    // + 65 is "A" again. Format measures in characters: "%5.2s" cuts "Привет" to "Пр" and pads it
    // with three spaces to five. An array's Length is high bound less low bound plus one, so 1..3
    // gives 3.
    const std::vector<TCase> cases = {
        // conversions to text
        { "IntToStr", { I(-42) }, S("-42") },
        { "IntToStr", { F(2.5) }, S("2") },
        { "FloatToStr", { F(2.5) }, S("2,5") },
        { "DateToStr", { F(EncodeDate(2024, 3, 15) + 0.5) }, S("15.03.2024") },
        { "TimeToStr", { F(EncodeTime(13, 45, 30, 0)) }, S("13:45:30") },
        { "DateTimeToStr", { F(EncodeDate(2024, 3, 15) + EncodeTime(13, 45, 30, 0)) }, S("15.03.2024 13:45:30") },
        { "VarToStr", { Null() }, S("") },
        { "VarToStr", { I(7) }, S("7") },
        // conversions from text
        { "StrToInt", { S("123") }, I(123) },
        // "$", "x" and "0x" hexadecimal, as the platform's classic
        // conversion reads it, eight digits at most as a 32-bit pattern.
        { "StrToInt", { S("$1F") }, I(31) },
        { "StrToInt", { S("  $1f") }, I(31) },
        { "StrToInt", { S("-$10") }, I(-16) },
        { "StrToInt", { S("+x1F") }, I(31) },
        { "StrToInt", { S("0X7fffffff") }, I(2147483647) },
        { "StrToInt", { S("$FFFFFFFF") }, I(-1) },
        { "StrToInt", { S("$80000000") }, I(-2147483647 - 1) },
        { "ValidInt", { S("$1F") }, TVariant(true) },
        { "ValidInt", { S("$1G") }, TVariant(false) },
        { "StrToFloat", { S("2,5") }, F(2.5) },
        { "StrToDate", { S("15.03.2024") }, F(EncodeDate(2024, 3, 15)) },
        { "StrToTime", { S("13:45:30") }, F(EncodeTime(13, 45, 30, 0)) },
        { "StrToDateTime", { S("15.03.2024 13:45") }, F(EncodeDate(2024, 3, 15) + EncodeTime(13, 45, 0, 0)) },
        // formats
        { "Format", { S("%d-%s"), VarArrayOf({ I(5), S("x") }) }, S("5-x") },
        { "Format", { S("[%5.2s]"), VarArrayOf({ S("Привет") }) }, S("[   Пр]") },
        { "FormatFloat", { S("0.00"), F(3.14159) }, S("3,14") },
        { "FormatDateTime", { S("dd.MM.yyyy"), F(EncodeDate(2024, 3, 15)) }, S("15.03.2024") },
        { "FormatMaskText", { S("000-000;0;_"), S("123456") }, S("123456") },
        { "FormatMaskText", { S("000-000;1;_"), S("123456") }, S("123-456") },
        // dates
        { "EncodeDate", { I(2024), I(3), I(15) }, F(EncodeDate(2024, 3, 15)) },
        { "EncodeTime", { I(6), I(0), I(0), I(0) }, F(0.25) },
        { "Date", {}, F(EncodeDate(2024, 3, 15)) },
        { "Time", {}, F(EncodeTime(13, 45, 30, 0)) },
        { "Now", {}, F(EncodeDate(2024, 3, 15) + EncodeTime(13, 45, 30, 0)) },
        { "DayOfWeek", { F(EncodeDate(2024, 3, 17)) }, I(1) },
        { "DayOfWeek", { F(EncodeDate(2024, 3, 16)) }, I(7) },
        { "DayOfWeek", { F(0) }, I(7) },
        { "IsLeapYear", { I(2000) }, TVariant(true) },
        { "IsLeapYear", { I(1900) }, TVariant(false) },
        { "DaysInMonth", { I(2000), I(2) }, I(29) },
        { "DaysInMonth", { I(1900), I(2) }, I(28) },
        { "DaysInMonth", { I(2001), I(4) }, I(30) },
        { "DaysInMonth", { I(2001), I(13) }, I(0) },
        { "DaysInMonth", { I(2001), I(0) }, I(0) },
        // strings
        { "Length", { S("abc") }, I(3) },
        { "Length", { S("Привет") }, I(6) },
        { "Length", { I(1234) }, I(4) },
        { "Length", { VarArrayCreate({ 0, 4 }, varVariant) }, I(5) },
        { "Length", { VarArrayCreate({ 1, 3 }, varVariant) }, I(3) },
        { "Copy", { S("abc"), I(2), I(5) }, S("bc") },
        { "Copy", { S("abc"), I(4), I(1) }, S("") },
        { "Copy", { S("abc"), I(0), I(2) }, S("ab") },
        { "Copy", { S("abc"), I(2), I(-1) }, S("") },
        { "Copy", { S("Привет"), I(2), I(3) }, S("рив") },
        { "Pos", { S("z"), S("abc") }, I(0) },
        { "Pos", { S("c"), S("abc") }, I(3) },
        { "Pos", { S("вет"), S("Привет") }, I(4) },
        { "Pos", { S(""), S("abc") }, I(0) },
        { "Uppercase", { S("abc Привет") }, S("ABC ПРИВЕТ") },
        { "Lowercase", { S("ABC ПРИВЕТ") }, S("abc привет") },
        { "Trim", { S(" \t ab c\r\n") }, S("ab c") },
        { "NameCase", { S("jOHN smith") }, S("John Smith") },
        { "NameCase", { S("o'neil-smith") }, S("O'neil-smith") },
        { "NameCase", { S("иван петров ") }, S("Иван Петров ") },
        { "CompareText", { S("abc"), S("ABC") }, I(0) },
        { "Chr", { I(65) }, S("A") },
        { "Chr", { I(200) }, S("И") },
        { "Chr", { I(256 + 65) }, S("A") },
        { "Ord", { S("A") }, I(65) },
        { "Ord", { S("И") }, I(200) },
        { "Ord", { S("中") }, I(63) },
        { "Ord", { S("") }, I(0) },
        // mathematics
        { "Round", { F(2.5) }, I(2) },
        { "Round", { F(3.5) }, I(4) },
        { "Round", { F(-2.5) }, I(-2) },
        { "Trunc", { F(-1.7) }, I(-1) },
        { "Int", { F(2.7) }, F(2.0) },
        { "Frac", { F(2.75) }, F(0.75) },
        { "Sqrt", { F(16) }, F(4) },
        { "Abs", { I(-3) }, F(3) },
        { "Sin", { F(0) }, F(0) },
        { "Cos", { F(0) }, F(1) },
        { "ArcTan", { F(1) }, F(std::atan(1.0)) },
        { "Tan", { F(1) }, F(std::sin(1.0) / std::cos(1.0)) },
        { "Exp", { F(1) }, F(std::exp(1.0)) },
        { "Ln", { F(std::exp(2.0)) }, F(2) },
        { "Pi", {}, F(3.14159265358979323846) },
        // the rest
        { "Random", {}, F(0.5) },
        { "ValidInt", { S("12a") }, TVariant(false) },
        { "ValidInt", { S("12") }, TVariant(true) },
        { "ValidFloat", { S("1,5") }, TVariant(true) },
        { "ValidFloat", { S("x") }, TVariant(false) },
        { "ValidDate", { S("31.02.2024") }, TVariant(false) },
        { "ValidDate", { S("29.02.2024") }, TVariant(true) },
        { "VarType", { Null() }, I(1) },
        { "VarType", { I(1) }, I(3) },
        { "VarType", { S("a") }, I(256) },
        { "VarType", { VarArrayCreate({ 0, 1 }, varInteger) }, I(8192 + 3) },
    };
    // The row number in the message tells apart the rows that call the same function.
    for (size_t i = 0; i < cases.size(); ++i)
        ExpectSame(Call(cases[i].Name, cases[i].Args), cases[i].Expected,
                   std::string(cases[i].Name) + " (row " + std::to_string(i) + ")");
    // ExpectSame reads a double through AsDouble, which does not show the type the function
    // returned, so the type of Int's result is checked by itself.
    EXPECT_EQ(Call("Int", { F(2.7) }).GetVarType(), varDouble);
    // Windows-1251 assigns no character to code 152, so this checks that Chr still makes a text
    // from which Ord recovers the number.
    EXPECT_EQ(VarToStr(Call("Ord", { Call("Chr", { I(152) }) })), "152");
}

// Arguments here refer to script variables, so what a function stores in them can be read
// afterwards. The variables carry their values from one call to the next, and the expected results
// depend on the order of the calls.
TEST_F(ScriptSysFunctions, VarArgumentsAreWrittenBack)
{
    TvsVariable* year = AddVar(script, "y", TvsVarType::fvtInt);
    TvsVariable* month = AddVar(script, "m", TvsVarType::fvtInt);
    TvsVariable* day = AddVar(script, "d", TvsVarType::fvtInt);
    TvsVariable* text = AddVar(script, "s", TvsVarType::fvtString, S("abcdef"));
    TvsVariable* counter = AddVar(script, "i", TvsVarType::fvtInt, I(10));
    TvsVariable* list = AddVar(script, "a", TvsVarType::fvtVariant, VarArrayOf({ I(1), I(2), I(3) }));

    // Executes the call as a statement, the way a script calls a procedure, and drops any result.
    // The argument list is moved in because it owns its nodes.
    auto call = [this](const std::string& name, std::vector<std::unique_ptr<TvsCustomVariable>> args) {
        std::vector<TStep> steps(1);
        steps[0].Symbol = script.Find(name);
        steps[0].Args = std::move(args);
        // The namespace has to be written out: inside the fixture, plain Call finds the member
        // function of that name.
        auto statement = script_program::Call(script, Path(script, std::move(steps)));
        statement->Execute();
    };
    // A braced list would have to copy its items, and unique_ptr cannot be copied, so the nodes
    // are moved into the vector one after another, in argument order.
    auto args = [](auto... items) {
        std::vector<std::unique_ptr<TvsCustomVariable>> list;
        (list.push_back(std::move(items)), ...);
        return list;
    };

    call("DecodeDate", args(Const(script, F(EncodeDate(2024, 3, 15))), Of(script, year), Of(script, month), Of(script, day)));
    EXPECT_EQ(VarToStr(year->GetValue()) + "-" + VarToStr(month->GetValue()) + "-" + VarToStr(day->GetValue()), "2024-3-15");
    // The three date variables are reused for hour, minute and second, and the milliseconds go to
    // counter, which is why counter is set to 10 again before the Inc calls.
    call("DecodeTime", args(Const(script, F(EncodeTime(1, 2, 3, 4))), Of(script, year), Of(script, month), Of(script, day),
                            Of(script, counter)));
    EXPECT_EQ(VarToStr(year->GetValue()) + ":" + VarToStr(month->GetValue()) + ":" + VarToStr(day->GetValue()) + "." +
                  VarToStr(counter->GetValue()),
              "1:2:3.4");

    counter->SetValue(I(10));
    call("Inc", args(Of(script, counter)));
    EXPECT_EQ(counter->GetValue().AsInteger(), 11);
    call("Inc", args(Of(script, counter), Const(script, I(5))));
    EXPECT_EQ(counter->GetValue().AsInteger(), 16);
    call("Dec", args(Of(script, counter)));
    EXPECT_EQ(counter->GetValue().AsInteger(), 15);
    // The largest 32-bit integer plus one is kept as 2147483648 instead of wrapping to a negative
    // number, although the variable is declared fvtInt; hence the 64-bit read.
    counter->SetValue(I(2147483647));
    call("Inc", args(Of(script, counter)));
    EXPECT_EQ(counter->GetValue().AsInt64(), int64_t { 2147483648 });

    call("SetLength", args(Of(script, text), Const(script, I(3))));
    EXPECT_EQ(text->GetValue().AsString(), "abc");
    // Cyrillic letters take two bytes in UTF-8, so a length of 2 has to keep four bytes. Counting
    // bytes would leave "П" alone.
    text->SetValue(S("Привет"));
    call("SetLength", args(Of(script, text), Const(script, I(2))));
    EXPECT_EQ(text->GetValue().AsString(), "Пр");
    // The index is 1-based and names the character that the new text goes in front of: "П", then
    // "XY", then "р".
    call("Insert", args(Const(script, S("XY")), Of(script, text), Const(script, I(2))));
    EXPECT_EQ(text->GetValue().AsString(), "ПXYр");
    // An index beyond the end appends, here 99 on a text of four characters.
    call("Insert", args(Const(script, S("!")), Of(script, text), Const(script, I(99))));
    EXPECT_EQ(text->GetValue().AsString(), "ПXYр!");
    call("Delete", args(Of(script, text), Const(script, I(2)), Const(script, I(2))));
    EXPECT_EQ(text->GetValue().AsString(), "Пр!");
    // A count that runs past the end is cut to what is there, so everything from the second
    // character on goes.
    call("DeleteStr", args(Of(script, text), Const(script, I(2)), Const(script, I(100))));
    EXPECT_EQ(text->GetValue().AsString(), "П");
    // Index 0 deletes nothing, unlike Copy, which with a start of 0 reads from the first
    // character.
    call("Delete", args(Of(script, text), Const(script, I(0)), Const(script, I(1))));
    EXPECT_EQ(text->GetValue().AsString(), "П");

    // Growing from three elements to five keeps the low bound at 0 and the old values in place, so
    // the high bound becomes 4 and element 2 is still 3. Shrinking to one keeps the first element.
    call("SetLength", args(Of(script, list), Const(script, I(5))));
    TVariant grown = list->GetValue();
    EXPECT_EQ(VarArrayHighBound(grown, 1), 4);
    EXPECT_EQ(VarArrayGet(grown, { 2 }).AsInteger(), 3);
    call("SetLength", args(Of(script, list), Const(script, I(1))));
    EXPECT_EQ(VarArrayHighBound(list->GetValue(), 1), 0);
    EXPECT_EQ(VarArrayGet(list->GetValue(), { 0 }).AsInteger(), 1);
}

TEST_F(ScriptSysFunctions, FailuresAreScriptErrorsWithTheirClassAndMessage)
{
    using TFail = std::pair<std::string, std::string>;
    // The class matters as much as the failure, since scripts can tell errors apart by it: Ln(-1)
    // is EInvalidOp but Ln(0) is EZeroDivide. Hexadecimal text stops at eight digits, so
    // "$100000000" is refused, and "1F" fails for want of a prefix. VarArrayCreate wants its
    // bounds in pairs, low then high, so a single bound and the pair 5, 1 are both bad indexes.
    const std::vector<std::pair<TCase, std::string>> cases = {
        { { "StrToInt", { S("12a") }, Null() }, "EConvertError" },
        { { "StrToInt", { S("$") }, Null() }, "EConvertError" },
        { { "StrToInt", { S("$1G") }, Null() }, "EConvertError" },
        { { "StrToInt", { S("$100000000") }, Null() }, "EConvertError" },
        { { "StrToInt", { S("0x") }, Null() }, "EConvertError" },
        { { "StrToInt", { S("1F") }, Null() }, "EConvertError" },
        { { "StrToFloat", { S("x") }, Null() }, "EConvertError" },
        { { "StrToDate", { S("31.02.2024") }, Null() }, "EConvertError" },
        { { "StrToTime", { S("25:99") }, Null() }, "EConvertError" },
        { { "StrToDateTime", { S("never") }, Null() }, "EConvertError" },
        { { "EncodeDate", { I(2024), I(2), I(30) }, Null() }, "EConvertError" },
        { { "EncodeTime", { I(24), I(0), I(0), I(0) }, Null() }, "EConvertError" },
        { { "Format", { S("%d"), VarArrayOf({ S("x") }) }, Null() }, "EConvertError" },
        { { "Round", { F(1e300) }, Null() }, "EConvertError" },
        { { "Round", { F(NAN) }, Null() }, "EConvertError" },
        { { "Trunc", { F(INFINITY) }, Null() }, "EConvertError" },
        { { "IntToStr", { F(1e300) }, Null() }, "EConvertError" },
        { { "IntToStr", { F(NAN) }, Null() }, "EConvertError" },
        { { "Chr", { F(-INFINITY) }, Null() }, "EConvertError" },
        { { "Copy", { S("abc"), F(1e20), I(1) }, Null() }, "EConvertError" },
        { { "DaysInMonth", { I(2000), F(4e9) }, Null() }, "EConvertError" },
        { { "Sqrt", { F(-1) }, Null() }, "EInvalidOp" },
        { { "Ln", { F(-1) }, Null() }, "EInvalidOp" },
        { { "Ln", { F(0) }, Null() }, "EZeroDivide" },
        { { "RaiseException", { S("my own") }, Null() }, "Exception" },
        { { "CreateOleObject", { S("Excel.Application") }, Null() }, "EvsScriptError" },
        { { "VarArrayCreate", { VarArrayOf({ I(0) }), I(12) }, Null() }, "EVariantBadIndexError" },
        { { "VarArrayCreate", { VarArrayOf({ I(5), I(1) }), I(12) }, Null() }, "EVariantBadIndexError" },
        { { "VarArrayCreate", { VarArrayOf({ I(0), I(1) }), I(999) }, Null() }, "EVariantBadVarTypeError" },
        { { "VarArrayCreate", { VarArrayOf({ I(0), I(1 << 30) }), I(12) }, Null() }, "EVariantBadIndexError" },
        { { "VarArrayCreate", { I(3), I(12) }, Null() }, "EVariantInvalidOpError" },
        { { "SetLength", { Null(), I(1) }, Null() }, "EVariantInvalidOpError" },
        { { "SetLength", { I(5), I(1) }, Null() }, "EVariantInvalidOpError" },
        { { "SetLength", { S("abc"), I(-1) }, Null() }, "ERangeError" },
        { { "SetLength", { S("abc"), I(1 << 30) }, Null() }, "ERangeError" },
        { { "SetLength", { VarArrayOf({ I(1) }), I(1 << 30) }, Null() }, "EVariantBadIndexError" },
    };
    for (const auto& [c, className] : cases) {
        TFail fail = Fails(c.Name, c.Args);
        EXPECT_EQ(fail.first, className) << c.Name << ": " << fail.second;
        EXPECT_FALSE(fail.second.empty()) << c.Name;
    }
    // A value that is no date of the years 1 to 9999 is an error naming the
    // value, never the 30.12.1899 of day 0.
    for (double value : { 2958466.0, -693594.0, 1e300, -1e300, double(NAN) }) {
        // 2958466 is the day after 31.12.9999 and -693594 the day before 1.1.0001, so both ends of
        // the range are tested one step outside. The zeros only fill the places of the variables
        // the Decode procedures write to.
        const std::vector<std::pair<const char*, std::vector<TVariant>>> calls = {
            { "DateToStr", { F(value) } },
            { "TimeToStr", { F(value) } },
            { "DateTimeToStr", { F(value) } },
            { "FormatDateTime", { S("dd.mm.yyyy"), F(value) } },
            { "DecodeDate", { F(value), I(0), I(0), I(0) } },
            { "DecodeTime", { F(value), I(0), I(0), I(0), I(0) } },
        };
        for (const auto& [name, args] : calls) {
            TFail fail = Fails(name, args);
            EXPECT_EQ(fail.first, "EConvertError") << name << "(" << value << ")";
            EXPECT_NE(fail.second.find(FloatToStr(value)), std::string::npos) << name << ": " << fail.second;
        }
    }
    EXPECT_EQ(Fails("RaiseException", { S("my own") }).second, "my own");
    EXPECT_EQ(Fails("Sqrt", { F(-1) }).second, "Invalid floating point operation");
    EXPECT_NE(Fails("CreateOleObject", { S("Excel.Application") }).second.find("Excel.Application"), std::string::npos);
}

// The bounds array starts at index 1, so its elements 1 and 2 hold the low bound 3 and the high
// bound 7. Code that assumed a start at 0 would miss them.
TEST_F(ScriptSysFunctions, VarArrayCreateReadsTheBoundsFromTheirLowBound)
{
    TVariant bounds = VarArrayCreate({ 1, 2 }, varVariant);
    VarArrayPut(bounds, I(3), { 1 });
    VarArrayPut(bounds, I(7), { 2 });
    TVariant created = Call("VarArrayCreate", { bounds, I(3) });
    EXPECT_EQ(VarArrayLowBound(created, 1), 3);
    EXPECT_EQ(VarArrayHighBound(created, 1), 7);
    EXPECT_EQ(created.GetVarType(), varArray | varInteger);
}

TEST_F(ScriptSysFunctions, ShowMessageGoesThroughTheDialogService)
{
    TScriptedDialogs dialogs;
    Call("ShowMessage", { F(2.5) });
    // Stops the test when no box was recorded, because the next line reads the first one.
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "2,5");
}

// StrToInt("x") said "'x' is not a valid integer value" where StrToInt("1F")
// said it in Russian: the hexadecimal reading and the decimal one failed in
// two languages. Text that is no integer reads the same whichever reading
// refused it, and so do the other integer arguments.
TEST_F(ScriptSysFunctions, TextThatIsNoIntegerGetsOneRussianMessageOnEveryRoute)
{
    // The list mixes texts with a hexadecimal prefix, such as "$1G", with ones read as decimal,
    // such as "12a", and ends with the empty text.
    for (const char* text : { "x", "1F", "$", "$1G", "0x", "$100000000", "12a", "" }) {
        auto fail = Fails("StrToInt", { S(text) });
        EXPECT_EQ(fail.first, "EConvertError") << text;
        EXPECT_EQ(fail.second, "'" + std::string(text) + "' не является целым числом");
    }
    // A number is named without the quotes that surround a text.
    auto huge = Fails("IntToStr", { F(1e300) });
    EXPECT_EQ(huge.second, FloatToStr(1e300) + " не является целым числом");
}

TEST_F(ScriptSysFunctions, AScriptCatchesAConversionErrorWithItsClassAndMessage)
{
    const struct {
        const char* Name;
        TVariant Arg;
        const char* Named;
    } rows[] = {
        { "StrToInt", S("12a"), "12a" },
        { "DateToStr", F(2958466), "2958466" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row gets a script of its own, because the statement is added to the root: in a
        // shared script the second Execute would run the first row's call again.
        TvsScript own { nullptr };
        TvsSysFunctions functions(own);
        // try Name(Arg) except end
        auto guarded = std::make_unique<TvsTryStmt>(&own, "1:1", "");
        guarded->SetKind(TvsTryStmt::TKind::Except);
        std::vector<TStep> steps(1);
        steps[0].Symbol = own.Find(row.Name);
        steps[0].Args.push_back(Const(own, row.Arg));
        guarded->AddStatement(script_program::Call(own, Path(own, std::move(steps))));
        // The root takes ownership of the finished statement, so the call is put inside guarded
        // before this move.
        own.GetRootStatement().AddStatement(std::move(guarded));
        own.Execute();
        // The except part is empty, so these variables still hold the caught error after the
        // script has ended.
        EXPECT_EQ(own.GetVariables("ExceptionClassName").AsString(), "EConvertError");
        EXPECT_NE(own.GetVariables("ExceptionMessage").AsString().find(row.Named), std::string::npos);
    }
}

TEST_F(ScriptSysFunctions, TheModuleRegistersTypesConstantsAndCategories)
{
    EXPECT_EQ(script.Find("TDateTime")->GetKind(), TvsVarType::fvtFloat);
    EXPECT_EQ(script.Find("Pointer")->GetKind(), TvsVarType::fvtVariant);
    EXPECT_EQ(script.GetVariables("True").AsBoolean(), true);
    EXPECT_EQ(script.GetVariables("nil").AsInteger(), 0);
    EXPECT_TRUE(VarIsNull(script.GetVariables("Null")));
    EXPECT_EQ(script.GetVariables("varByRef").AsInteger(), 16384);
    EXPECT_EQ(script.GetVariables("varString").AsInteger(), 256);
    EXPECT_NE(script.FindLocal("__StringHelper"), nullptr);
    EXPECT_NE(script.FindLocal("__ArrayHelper"), nullptr);
    // Counts the method helpers among all the script's symbols, skipping types, constants and
    // variables. The total is exact, so registering or removing a function means changing it here.
    int functions = 0;
    for (int i = 0; i < script.Count(); ++i)
        if (auto* method = dynamic_cast<TvsMethodHelper*>(script.GetItem(i))) {
            ++functions;
            EXPECT_EQ(method->GetDescription(), method->GetName());
            EXPECT_EQ(method->GetCategory().substr(0, 2), "ct");
        }
    EXPECT_EQ(functions, 64);
    // The upper-case spelling checks that names are looked up without regard to case.
    auto* pos = dynamic_cast<TvsMethodHelper*>(script.Find("POS"));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->GetCategory(), "ctString");
}

TEST_F(ScriptSysFunctions, DatesAreWrittenByTheClassicPatternsAndTheSettingsFormats)
{
    // Sunday 5 March 2023, 14:07:09, and its midnight.
    const double afternoon = EncodeDate(2023, 3, 5) + EncodeTime(14, 7, 9, 0);
    // With the time at zero, a "mm" wrongly read as minutes would print 00 instead of the month's
    // 03.
    const double midnight = EncodeDate(2023, 3, 5);
    struct TRow {
        const char* Name;
        std::vector<TVariant> Args;
        const char* Russian;
        const char* Other;
    };
    // "/" and ":" in a pattern stand for the separators of the settings, so "d/m/yy" gives 5.3.23
    // under one set and 5/3/23 under the other, while a dot or a space is written as it is. Quoted
    // text is copied untouched, even when it spells "mm". "c" and "ddddd tt" take whole formats
    // from the settings.
    const std::vector<TRow> rows = {
        // "m" and "mm" are the month, or the minute right after an hour.
        { "FormatDateTime", { S("dd.mm.yyyy"), F(midnight) }, "05.03.2023", "05.03.2023" },
        { "FormatDateTime", { S("dd.mm.yyyy hh:mm:ss"), F(afternoon) }, "05.03.2023 14:07:09", "05.03.2023 14-07-09" },
        { "FormatDateTime", { S("yyyy mm dd hh nn ss"), F(afternoon) }, "2023 03 05 14 07 09", "2023 03 05 14 07 09" },
        { "FormatDateTime", { S("d/m/yy"), F(afternoon) }, "5.3.23", "5/3/23" },
        { "FormatDateTime", { S("mmmm"), F(afternoon) }, "Март", "March" },
        { "FormatDateTime", { S("dddd"), F(afternoon) }, "воскресенье", "Sunday" },
        { "FormatDateTime", { S("'Дата:' dd.mm.yyyy \"mm\""), F(afternoon) }, "Дата: 05.03.2023 mm",
          "Дата: 05.03.2023 mm" },
        // The settings' formats.
        { "DateToStr", { F(afternoon) }, "05.03.2023", "2023/03/05" },
        { "TimeToStr", { F(afternoon) }, "14:07:09", "14-07-09" },
        { "DateTimeToStr", { F(afternoon) }, "05.03.2023 14:07:09", "2023/03/05 14-07-09" },
        { "FormatDateTime", { S("c"), F(afternoon) }, "05.03.2023 14:07:09", "2023/03/05 14-07-09" },
        { "FormatDateTime", { S("ddddd tt"), F(afternoon) }, "05.03.2023 14:07:09", "2023/03/05 14-07-09" },
    };
    for (const TRow& row : rows)
        EXPECT_EQ(VarToStr(Call(row.Name, row.Args)), row.Russian) << row.Name << " " << VarToStr(row.Args[0]);
    // The same rows run a second time under these settings. The first loop has to finish before
    // the guard below puts them in force.
    TFormatSettings other;
    other.DateSeparator = "/";
    other.TimeSeparator = "-";
    other.ShortDateFormat = "yyyy/MM/dd";
    other.LongTimeFormat = "HH-mm-ss";
    other.LongMonthNames = { "January", "February", "March", "April", "May", "June", "July", "August", "September",
        "October", "November", "December" };
    // Day names start with Sunday, in step with DayOfWeek, where Sunday is 1.
    other.LongDayNames = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    TFormatSettingsGuard guard(other);
    for (const TRow& row : rows)
        EXPECT_EQ(VarToStr(Call(row.Name, row.Args)), row.Other) << row.Name << " " << VarToStr(row.Args[0]);
}
