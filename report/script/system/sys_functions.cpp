/*
 * Supplies a script's basic types, constants and built-in functions. The constructor adds them to
 * one script, and a table ties each function to a serving routine for its group. That routine
 * receives the upper-case name, finds the branch by comparison, reads arguments by index from the
 * call helper and writes var arguments back with SetVParam. Shared helpers turn arguments into
 * range-checked integers, floats or text, and most string functions decode to code points, work on
 * those and encode the result. vsRegisterSysFunctions puts the module at the front of the module
 * list.
 */
#include "report/script/system/sys_functions.h"

#include "report/script/base/script_text.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"
#include "report/script/runtime/script_tools.h"

#include "platform/core/classic_date_format.h"
#include "platform/core/date_time.h"
#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/hex.h"
#include "platform/core/services.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_mask.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_ops.h"

#include <cmath>
#include <limits>

namespace {

using TCaller = TvsMethodHelper;

// Currency and dates count as floats, so IntegerArg rounds them by its own rule instead of leaving
// the fraction to AsInt64.
bool IsFloatType(TVarType type)
{
    return type == varSingle || type == varDouble || type == varDate || type == varCurrency;
}

// An integer argument within [lo, hi]. Floats round half to even; NaN, the
// infinities and anything outside the range raise EConvertError instead of
// reaching an undefined conversion.
int64_t IntegerArg(const TVariant& value, int64_t lo, int64_t hi)
{
    int64_t result = 0;
    if (IsFloatType(value.GetVarType())) {
        double d = value.AsDouble();
        // 9.2e18 lies a little below 2^63 (about 9.223e18), so the cast that follows cannot
        // overflow. NaN needs its own test because it compares false with both limits.
        if (std::isnan(d) || std::isinf(d) || d < -9.2e18 || d > 9.2e18)
            throw EConvertError(FloatToStr(d) + " не является целым числом");
        // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
        result = static_cast<int64_t>(std::nearbyint(d));
    } else {
        try {
            // Only the variant's overflow is turned into EConvertError. Any other exception
            // AsInt64 raises reaches the caller as it is.
            result = value.AsInt64();
        } catch (const EVariantOverflowError&) {
            throw EConvertError("'" + VarToStr(value) + "' не является целым числом");
        }
    }
    // The range is applied to the rounded number: with a limit of 65535, 65535.4 passes as 65535,
    // while 65535.5 rounds to 65536 and raises.
    if (result < lo || result > hi)
        throw EConvertError(std::to_string(result) + " is outside the range " + std::to_string(lo) + ".." +
                            std::to_string(hi));
    return result;
}

int32_t Int32Arg(const TVariant& value)
{
    return static_cast<int32_t>(IntegerArg(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The limits are those of the type itself, so only the conversion can fail here. A float must
// still lie within 9.2e18 either side of zero.
int64_t Int64Arg(const TVariant& value)
{
    return IntegerArg(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

// An integer result: Integer while it fits 32 bits, Int64 beyond.
TVariant IntegerResult(int64_t value)
{
    // 2147483647 stays an Integer, and 2147483648 becomes an Int64.
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
        return TVariant(static_cast<int32_t>(value));
    return TVariant(value);
}

// Argument index where the parameter holds it, read without a copy.
const TVariant& ArgumentRef(const TCaller& caller, int index)
{
    // The reference leads into the parameter itself, so finish reading it before the same
    // parameter is written with SetVParam.
    return caller.GetParam(index)->GetPValue();
}

std::string StrArg(const TCaller& caller, int index)
{
    return VarToStr(caller.GetVParam(index));
}

double FloatArg(const TCaller& caller, int index)
{
    return caller.GetVParam(index).AsDouble();
}

// ---------------------------------------------------------------- conversions to text

TVariant ConvToText(const std::string& name, TCaller& caller)
{
    // The argument is read in 64 bits although the declaration says Integer, so 3000000000 is
    // written out in full.
    if (name == "INTTOSTR")
        return TVariant(std::to_string(Int64Arg(caller.GetVParam(0))));
    if (name == "FLOATTOSTR")
        return TVariant(FloatToStr(FloatArg(caller, 0)));
    if (name == "DATETOSTR")
        return TVariant(DateToStr(FloatArg(caller, 0)));
    if (name == "TIMETOSTR")
        return TVariant(TimeToStr(FloatArg(caller, 0)));
    if (name == "DATETIMETOSTR")
        return TVariant(DateTimeToStr(FloatArg(caller, 0)));
    return Null();
}

// ---------------------------------------------------------------- conversions from text

TDateTime StrToTimeValue(const std::string& text)
{
    // A time alone is read as a time on the zero date.
    TDateTime value = 0;
    // The date part counts as 0, so the result is only the fraction of a day: "12:00" gives 0.5.
    std::string withDate = DateToStr(0) + " " + text;
    if (TryStrToDateTime(withDate, value))
        return value;
    throw EConvertError("'" + text + "' is not a valid time");
}

TDateTime StrToDateTimeValue(const std::string& text)
{
    TDateTime value = 0;
    if (TryStrToDateTime(text, value))
        return value;
    throw EConvertError("'" + text + "' is not a valid date and time");
}

// The platform's classic integer conversion: a decimal number as every
// typed number is read, or after blanks and a sign "$", "x" or "0x" and up
// to eight hexadecimal digits, taken as a 32-bit pattern ("$FFFFFFFF" is -1).
int32_t ScriptStrToInt(const std::string& text)
{
    // This scan only looks for a hexadecimal prefix behind blanks and a sign. The text itself
    // stays untouched, for StrToInt and for the error message.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    size_t digits = i;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        digits = i + 1;
    else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        digits = i + 2;
    // The two indexes are equal when no prefix was found. The whole text, with its blanks and
    // sign, then goes to StrToInt, which applies its own rules and raises its own errors.
    if (digits == i)
        return StrToInt(text);
    uint64_t value = 0;
    // A prefix with nothing after it, such as "$" or "0x", is not a number.
    bool valid = digits < text.size();
    for (size_t k = digits; valid && k < text.size(); ++k) {
        int digit = HexDigitValue(text[k]);
        value = value * 16 + static_cast<uint64_t>(digit);
        // Checking at every digit keeps the value within 32 bits before the next multiplication by
        // 16, so 64 bits cannot overflow. The limit is on the value and not on the number of
        // digits, so leading zeros do no harm. A character that is no digit gives a negative
        // number and ends the loop, which makes the value added for it irrelevant.
        valid = digit >= 0 && value <= 0xFFFFFFFFu;
    }
    if (!valid)
        throw EConvertError("'" + text + "' не является целым числом");
    const uint32_t bits = static_cast<uint32_t>(value);
    // The sign is applied in unsigned arithmetic, where wrapping is defined: "-$1" becomes
    // 0xFFFFFFFF, that is -1, and "-$80000000" stays -2147483648 instead of overflowing.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

TVariant ConvFromText(const std::string& name, TCaller& caller)
{
    // Every function served here takes one text as its first argument, so it is read once, before
    // the name is looked at.
    std::string text = StrArg(caller, 0);
    if (name == "STRTOINT")
        return TVariant(ScriptStrToInt(text));
    if (name == "STRTOFLOAT")
        return TVariant(StrToFloat(text));
    if (name == "STRTODATE")
        return TVariant(StrToDate(text));
    if (name == "STRTOTIME")
        return TVariant(StrToTimeValue(text));
    if (name == "STRTODATETIME")
        return TVariant(StrToDateTimeValue(text));
    return Null();
}

// ---------------------------------------------------------------- formats

TVariant Formats(const std::string& name, TCaller& caller)
{
    if (name == "FORMAT") {
        // The vector must stay alive until Format returns, since the TFormatArgs passed to it is
        // made from the vector's pointer and size.
        std::vector<TFormatArg> args = VariantToVarRec(caller.GetVParam(1));
        // Widths are bounded, but a text of many placeholders can still
        // make one far longer than itself.
        std::string text = Format(StrArg(caller, 0), TFormatArgs(args.data(), args.size()));
        // The second text is empty, so the length checked is that of the formatted text alone. It
        // can only be known once the text has been built.
        vsCheckJoinedLength("Format", text, {});
        return TVariant(std::move(text));
    }
    if (name == "FORMATFLOAT")
        return TVariant(FormatFloat(StrArg(caller, 0), FloatArg(caller, 1)));
    // The pattern dialect report texts use: "m" and "mm" right after an
    // hour are minutes, elsewhere the month; "n" and "nn" minutes.
    if (name == "FORMATDATETIME")
        return TVariant(FormatDateTimeClassic(StrArg(caller, 0), FloatArg(caller, 1)));
    // The expression works from the inside out: the value is split into mask characters, filled
    // into the mask, read back as the mask's text, and turned into UTF-8 for the script.
    if (name == "FORMATMASKTEXT") {
        TEditMask mask(StrArg(caller, 0));
        return TVariant(MaskUtf8(mask.TextOf(mask.Fill(MaskChars(StrArg(caller, 1))))));
    }
    return Null();
}

// ---------------------------------------------------------------- dates

int DayOfWeekOf(double date)
{
    int64_t days = Trunc(date);
    // Day 0, 30 December 1899, was a Saturday.
    int64_t r = ((days % 7) + 7 + 6) % 7;
    // The result runs from 1 for Sunday to 7 for Saturday. Day 0 gives (0 + 13) % 7 = 6, so 7, and
    // day 1 gives 14 % 7 = 0, so 1, a Sunday. Adding 7 keeps days before the zero date from giving
    // a negative remainder: day -1 gives 12 % 7 = 5, so 6, a Friday.
    return static_cast<int>(r) + 1;
}

TVariant Dates(const std::string& name, TCaller& caller)
{
    // Parts of a date or time must lie in 0..65535, so -1 raises EConvertError here. Whether the
    // parts form a real date or time is left to EncodeDate and EncodeTime.
    auto word = [&caller](int index) { return static_cast<int>(IntegerArg(caller.GetVParam(index), 0, 65535)); };
    if (name == "ENCODEDATE")
        return VarFromDateTime(EncodeDate(word(0), word(1), word(2)));
    // The parts are collected in locals and copied to the var arguments, numbered 1 to 3 after the
    // date itself. If DecodeDate raises, none of the script's variables has changed. DecodeTime
    // below works the same way with four parts.
    if (name == "DECODEDATE") {
        int year = 0, month = 0, day = 0;
        DecodeDate(FloatArg(caller, 0), year, month, day);
        caller.SetVParam(1, TVariant(int32_t { year }));
        caller.SetVParam(2, TVariant(int32_t { month }));
        caller.SetVParam(3, TVariant(int32_t { day }));
        return Null();
    }
    if (name == "ENCODETIME")
        return VarFromDateTime(EncodeTime(word(0), word(1), word(2), word(3)));
    if (name == "DECODETIME") {
        int hour = 0, min = 0, sec = 0, msec = 0;
        DecodeTime(FloatArg(caller, 0), hour, min, sec, msec);
        caller.SetVParam(1, TVariant(int32_t { hour }));
        caller.SetVParam(2, TVariant(int32_t { min }));
        caller.SetVParam(3, TVariant(int32_t { sec }));
        caller.SetVParam(4, TVariant(int32_t { msec }));
        return Null();
    }
    if (name == "DATE")
        return VarFromDateTime(DateOf(Now()));
    if (name == "TIME")
        return VarFromDateTime(TimeOf(Now()));
    if (name == "NOW")
        return VarFromDateTime(Now());
    if (name == "DAYOFWEEK")
        return TVariant(int32_t { DayOfWeekOf(FloatArg(caller, 0)) });
    if (name == "ISLEAPYEAR")
        return TVariant(IsLeapYear(static_cast<int>(IntegerArg(caller.GetVParam(0), 0, 65535))));
    if (name == "DAYSINMONTH") {
        int32_t year = Int32Arg(caller.GetVParam(0));
        int32_t month = Int32Arg(caller.GetVParam(1));
        // A month outside 1..12 is answered with 0 days instead of an error, and the test also
        // keeps the table index within bounds.
        if (month < 1 || month > 12)
            return TVariant(int32_t { 0 });
        static constexpr int table[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        // For February 2024 the table's 28 gets the leap day added, which gives 29. The other
        // months ignore the year.
        return TVariant(int32_t { table[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0) });
    }
    return Null();
}

// ---------------------------------------------------------------- strings

// Strings are counted in characters: positions and lengths are code points.
std::u32string Chars(const std::string& text) { return DecodeScriptText(text); }
std::string Text(const std::u32string& chars) { return EncodeScriptText(chars); }

// Lowers the whole text, then raises its first character and every one that follows a space: "JOHN
// SMITH" becomes "John Smith", while "ANNE-MARIE" becomes "Anne-marie", because a hyphen starts no
// new word.
std::string NameCase(const std::string& s)
{
    std::u32string lower = Chars(AnsiLowerCase(s));
    std::u32string original = Chars(s);
    std::u32string result;
    for (size_t i = 0; i < lower.size(); ++i) {
        // The space is looked for in the text as it was given. The index is checked against that
        // text's own length, as changing case might change the number of characters.
        bool raise = i == 0 || (i - 1 < original.size() && original[i - 1] == U' ');
        if (raise) {
            std::u32string up = Chars(AnsiUpperCase(EncodeScriptChar(lower[i])));
            // A character whose upper case is not exactly one character stays in lower case, so
            // the result keeps one character for each one of the lowered text.
            result += up.size() == 1 ? up : std::u32string(1, lower[i]);
        } else {
            result += lower[i];
        }
    }
    return Text(result);
}

// Gives the code of the first character as one byte of Windows-1251, and 0 for an empty text.
// ASCII keeps its own code, the Cyrillic capital A gives 192, and a character the code page lacks
// gives 63, the question mark.
int OrdOf(const std::string& s)
{
    std::u32string chars = Chars(s);
    if (chars.empty())
        return 0;
    char32_t c = chars[0];
    if (c < 128)
        return static_cast<int>(c);
    // The one byte of the code page with no character of its own.
    if (c == 0x98)
        return 0x98;
    unsigned char byte = '?';
    // The question mark is set again after a failure, so the answer does not depend on what the
    // failed conversion left in the byte.
    if (!CharToCp1251(c, byte))
        byte = '?';
    return byte;
}

// Builds a new string or array of the wanted length and writes it back to the var argument. Every
// check comes before that write, so a call that raises leaves the script's variable alone.
TVariant SetLength(TCaller& caller)
{
    TVariant value = caller.GetVParam(0);
    int64_t length = Int64Arg(caller.GetVParam(1));
    if (length < 0)
        throw ERangeError("SetLength: the length " + std::to_string(length) + " is negative");
    if (VarIsStr(value)) {
        // The limit is tested before the resize, so an excessive length raises before memory is
        // taken for it.
        vsCheckTextLength("SetLength", length);
        std::u32string chars = Chars(value.AsString());
        // The length counts characters: a shorter one cuts the end off, a longer one adds spaces.
        chars.resize(static_cast<size_t>(length), U' ');
        caller.SetVParam(0, TVariant(Text(chars)));
        return Null();
    }
    TVarArrayData* data = VarIsArray(value) ? value.GetArrayData() : nullptr;
    // A value that is no array, or an array without dimensions, has no last bound to change, so it
    // raises.
    if (!data || data->Bounds.empty())
        throw EVariantInvalidOpError("SetLength needs a string or an array, not a value of type " +
                                     VarTypeAsText(value.GetVarType()));
    // The last dimension varies slowest: the elements that stay are a prefix.
    std::vector<int32_t> bounds;
    // VarArrayCreate takes the bounds as one flat list, low and high in turn for each dimension,
    // so the last entry is the high bound of the last dimension.
    for (const TVarArrayBound& b : data->Bounds) {
        bounds.push_back(b.Low);
        bounds.push_back(b.High);
    }
    if (length - 1 > std::numeric_limits<int32_t>::max())
        throw ERangeError("SetLength: the length " + std::to_string(length) + " is above the array limit");
    // Only this bound changes. With a low bound of 0, a length of 5 gives 0..4, and a length of 0
    // gives 0..-1, an empty dimension.
    bounds.back() = static_cast<int32_t>(length - 1);
    TVariant resized = VarArrayCreate(bounds, data->ElementType);
    TVarArrayData* target = resized.GetArrayData();
    // Copying stops at the smaller of the two arrays. Growing a 2 by 3 array to 2 by 5 copies all
    // 6 old elements to the same places and leaves the 4 new ones as VarArrayCreate made them;
    // shrinking drops the elements beyond the new end.
    size_t keep = std::min(target->Count(), data->Count());
    for (size_t i = 0; i < keep; ++i)
        target->Put(i, data->Get(i));
    // The arrays among the elements kept still nest as deep as they did.
    target->Nesting = data->Nesting;
    caller.SetVParam(0, resized);
    return Null();
}

// Insert(s, var s2, pos): s goes into s2 before the character at pos.
TVariant Insert(TCaller& caller)
{
    const std::string subText = StrArg(caller, 0);
    const std::string text = StrArg(caller, 1);
    // The joined length is checked before either text is decoded, so a result over the limit costs
    // no further work.
    vsCheckJoinedLength("Insert", subText, text);
    std::u32string sub = Chars(subText);
    std::u32string s = Chars(text);
    int64_t pos = Int64Arg(caller.GetVParam(2));
    // Any position is accepted: below 1 means the front, past the end means appending. For "abc"
    // the range is 1..4, so inserting "x" at 10 gives "abcx".
    pos = std::clamp<int64_t>(pos, 1, static_cast<int64_t>(s.size()) + 1);
    s.insert(static_cast<size_t>(pos - 1), sub);
    caller.SetVParam(1, TVariant(Text(s)));
    return Null();
}

TVariant Strings(const std::string& name, TCaller& caller)
{
    // Length, Copy and Pos read the text where the argument holds it, and
    // cost the characters they touch (ScriptTextLength and the rest).
    if (name == "LENGTH") {
        // An array's length is that of its first dimension, so bounds 0..4 give 5. With one
        // dimension, this is also the one SetLength changes.
        const TVariant& value = ArgumentRef(caller, 0);
        if (VarIsArray(value))
            return TVariant(int32_t { VarArrayHighBound(value, 1) - VarArrayLowBound(value, 1) + 1 });
        return TVariant(static_cast<int32_t>(ScriptTextLength(value)));
    }
    if (name == "COPY") {
        // The returned reference may lead into the holder instead of the argument, so the holder
        // has to live as long as the text is used.
        TVariant holder;
        const TVariant& text = ScriptTextOf(ArgumentRef(caller, 0), holder);
        int64_t from = Int64Arg(ArgumentRef(caller, 1));
        int64_t count = Int64Arg(ArgumentRef(caller, 2));
        // A position before the first character counts from the first.
        if (from < 1)
            from = 1;
        // Script positions start at 1 and ScriptTextCopy at 0. A start moved up to 1 does not
        // shorten the count: Copy("abc", -1, 2) gives "ab".
        return TVariant(ScriptTextCopy(text, from - 1, count));
    }
    if (name == "POS") {
        TVariant holder;
        const TVariant& sub = ScriptTextOf(ArgumentRef(caller, 0), holder);
        return TVariant(static_cast<int32_t>(ScriptTextPos(sub, ArgumentRef(caller, 1))));
    }
    if (name == "DELETE" || name == "DELETESTR") {
        std::u32string s = Chars(StrArg(caller, 0));
        int64_t from = Int64Arg(caller.GetVParam(1));
        int64_t count = Int64Arg(caller.GetVParam(2));
        // A start outside the text, or a count of zero or less, removes nothing and raises no
        // error.
        if (from >= 1 && from <= static_cast<int64_t>(s.size()) && count > 0) {
            // The count is cut to what follows the start: for "abcdef", from 5 and count 10, it is
            // min(10, 6 - 5 + 1) = 2, which leaves "abcd".
            int64_t n = std::min<int64_t>(count, static_cast<int64_t>(s.size()) - from + 1);
            s.erase(static_cast<size_t>(from - 1), static_cast<size_t>(n));
        }
        caller.SetVParam(0, TVariant(Text(s)));
        return Null();
    }
    if (name == "INSERT")
        return Insert(caller);
    if (name == "UPPERCASE")
        return TVariant(AnsiUpperCase(StrArg(caller, 0)));
    if (name == "LOWERCASE")
        return TVariant(AnsiLowerCase(StrArg(caller, 0)));
    if (name == "TRIM") {
        std::u32string s = Chars(StrArg(caller, 0));
        size_t b = 0, e = s.size();
        // Everything up to the space counts as blank, including tabs and line breaks, while a
        // no-break space stays. In a text of blanks only, the start reaches the end and the result
        // is empty.
        while (b < e && s[b] <= U' ')
            ++b;
        while (e > b && s[e - 1] <= U' ')
            --e;
        return TVariant(Text(s.substr(b, e - b)));
    }
    if (name == "NAMECASE")
        return TVariant(NameCase(StrArg(caller, 0)));
    if (name == "COMPARETEXT")
        return TVariant(int32_t { AnsiCompareText(StrArg(caller, 0), StrArg(caller, 1)) });
    if (name == "CHR") {
        int64_t code = Int64Arg(caller.GetVParam(0));
        // Only the low eight bits count, so no code is refused: 321 is taken as 65.
        return TVariant(EncodeScriptChar(ScriptCodeToChar(static_cast<unsigned>(code & 0xFF))));
    }
    if (name == "ORD")
        return TVariant(int32_t { OrdOf(StrArg(caller, 0)) });
    if (name == "SETLENGTH")
        return SetLength(caller);
    return Null();
}

// ---------------------------------------------------------------- mathematics

TVariant Maths(const std::string& name, TCaller& caller)
{
    // Pi has no arguments, so it must be answered before the line below reads the first one.
    if (name == "PI")
        return TVariant(3.1415926535897932385);
    // Every other function here works on a double. Abs of an integer is therefore a float, and
    // whole numbers above 2^53 may lose their last digits.
    double x = FloatArg(caller, 0);
    // Round and Trunc can exceed 32 bits, as with 3e9, so their results go through IntegerResult,
    // which widens to Int64 when needed.
    if (name == "ROUND")
        return IntegerResult(Round(x));
    if (name == "TRUNC")
        return IntegerResult(Trunc(x));
    if (name == "INT")
        return TVariant(std::trunc(x));
    // The fraction keeps the sign of the number: -2.75 gives -0.75.
    if (name == "FRAC")
        return TVariant(x - std::trunc(x));
    if (name == "SQRT") {
        // Raises where std::sqrt would quietly return NaN, so the script learns of the bad
        // argument at the call. Ln below does the same.
        if (x < 0 || std::isnan(x))
            throw EInvalidOp();
        return TVariant(std::sqrt(x));
    }
    if (name == "ABS")
        return TVariant(std::fabs(x));
    if (name == "SIN")
        return TVariant(std::sin(x));
    if (name == "COS")
        return TVariant(std::cos(x));
    if (name == "ARCTAN")
        return TVariant(std::atan(x));
    if (name == "TAN")
        return TVariant(std::sin(x) / std::cos(x));
    if (name == "EXP")
        return TVariant(std::exp(x));
    if (name == "LN") {
        if (x < 0 || std::isnan(x))
            throw EInvalidOp();
        // Zero is told apart from the negative numbers: std::log would give minus infinity, and
        // the script gets a division by zero instead.
        if (x == 0)
            throw EZeroDivide("Floating point division by zero");
        return TVariant(std::log(x));
    }
    return Null();
}

// ---------------------------------------------------------------- the rest

template<typename Convert>
bool Valid(Convert convert)
{
    // Runs the real conversion and drops its result, so ValidInt, ValidFloat and ValidDate accept
    // exactly what StrToInt, StrToFloat and StrToDate accept, for instance "$FF" as an integer.
    // Only the platform's exceptions mean false; others pass through.
    try {
        convert();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

TVariant VarArrayCreateOf(TCaller& caller)
{
    TVariant boundsArray = caller.GetVParam(0);
    if (!VarIsArray(boundsArray))
        throw EVariantInvalidOpError("VarArrayCreate needs an array of bounds, not a value of type " +
                                     VarTypeAsText(boundsArray.GetVarType()));
    std::vector<int32_t> bounds;
    int32_t low = VarArrayLowBound(boundsArray, 1);
    int32_t high = VarArrayHighBound(boundsArray, 1);
    // The counter has 64 bits, so the loop also ends when the high bound is the largest 32-bit
    // number.
    for (int64_t i = low; i <= high; ++i)
        bounds.push_back(Int32Arg(VarArrayGet(boundsArray, { static_cast<int32_t>(i) })));
    int64_t type = IntegerArg(caller.GetVParam(1), 0, 0xFFFF);
    return VarArrayCreate(bounds, static_cast<TVarType>(type));
}

TVariant Others(const std::string& name, TCaller& caller)
{
    // The procedures among these branches do not return by themselves: they fall out of the chain
    // to the Null at the end, while the functions return their value directly.
    if (name == "INC")
        caller.SetVParam(0, VarBinaryOp(caller.GetVParam(0), caller.GetVParam(1), TVarOp::opAdd));
    else if (name == "DEC")
        caller.SetVParam(0, VarBinaryOp(caller.GetVParam(0), caller.GetVParam(1), TVarOp::opSubtract));
    else if (name == "RAISEEXCEPTION")
        throw Exception(StrArg(caller, 0));
    else if (name == "SHOWMESSAGE")
        ShowMessage(StrArg(caller, 0));
    else if (name == "RANDOMIZE")
        // The platform's generator is seeded from the clock when it starts;
        // reading it once here keeps the sequence where a host expects it.
        RandomSource().Random(1);
    else if (name == "RANDOM") {
        // The generator's whole number below 2^30 is divided by 2^30, so the result is at least 0
        // and stays below 1. As the divisor is a power of two, the division is exact in a double.
        constexpr int range = 1 << 30;
        return TVariant(static_cast<double>(RandomSource().Random(range)) / range);
    } else if (name == "VALIDINT") {
        std::string text = StrArg(caller, 0);
        return TVariant(Valid([&text] { ScriptStrToInt(text); }));
    } else if (name == "VALIDFLOAT") {
        std::string text = StrArg(caller, 0);
        return TVariant(Valid([&text] { StrToFloat(text); }));
    } else if (name == "VALIDDATE") {
        std::string text = StrArg(caller, 0);
        return TVariant(Valid([&text] { StrToDate(text); }));
    } else if (name == "CREATEOLEOBJECT")
        throw EvsScriptError("Cannot create the automation object \"" + StrArg(caller, 0) +
                             "\": automation is not available");
    else if (name == "VARARRAYCREATE")
        return VarArrayCreateOf(caller);
    else if (name == "VARTYPE")
        return TVariant(int32_t { caller.GetVParam(0).GetVarType() });
    else if (name == "VARTOSTR")
        return TVariant(VarToStr(caller.GetVParam(0)));
    return Null();
}

using TServe = TVariant (*)(const std::string& name, TCaller& caller);

// Adapts a serving routine to the event a script calls, leaving out the object and class, which
// free functions have no use for. Only the function pointer is captured, by value, so the event
// does not depend on the table.
TvsCallMethodNewEvent Callback(TServe serve)
{
    return [serve](TObject*, const TClassRef&, const std::string& methodName, TvsMethodHelper& caller) {
        return serve(methodName, caller);
    };
}

// One row of the function table. The routine must have a branch for the declared name in upper
// case; otherwise the call quietly returns Null.
struct TFunction {
    // The order of the parameters gives the indexes the routine reads, and those marked var are
    // the ones it writes back.
    const char* Declaration;
    const char* Category;
    TServe Serve;
};

} // namespace

TvsSysFunctions::TvsSysFunctions(TvsScript& script)
{
    // All these names share one integer type, so declaring a Byte or a Word sets no narrower range
    // here. The float names below share one type in the same way.
    for (const char* name : { "Byte", "Word", "Integer", "Longint", "Cardinal", "TColor" })
        script.AddType(name, TvsVarType::fvtInt);
    script.AddType("Boolean", TvsVarType::fvtBool);
    for (const char* name : { "Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime" })
        script.AddType(name, TvsVarType::fvtFloat);
    script.AddType("Char", TvsVarType::fvtChar);
    script.AddType("String", TvsVarType::fvtString);
    script.AddType("Variant", TvsVarType::fvtVariant);
    script.AddType("Pointer", TvsVarType::fvtVariant);
    script.AddType("Array", TvsVarType::fvtArray);
    script.AddType("Constructor", TvsVarType::fvtConstructor);

    script.AddConst("True", "Boolean", TVariant(true));
    script.AddConst("False", "Boolean", TVariant(false));
    // nil is the whole number 0 held in a Variant, so it is a different value from the Null
    // constant that follows.
    script.AddConst("nil", "Variant", TVariant(int32_t { 0 }));
    script.AddConst("Null", "Variant", Null());

    script.Add("__StringHelper", std::make_unique<TvsStringHelper>());
    script.Add("__ArrayHelper", std::make_unique<TvsArrayHelper>("__ArrayHelper", -1, TvsVarType::fvtVariant, ""));

    script.AddVariable("ExceptionClassName", "String", TVariant(std::string()));
    script.AddVariable("ExceptionMessage", "String", TVariant(std::string()));

    // The table is built once and shared by all scripts. Its rows hold only literals, category
    // constants and function pointers, nothing that belongs to one script.
    static const TFunction functions[] = {
        { "function IntToStr(i: Integer): String", ctConv, ConvToText },
        { "function FloatToStr(e: Extended): String", ctConv, ConvToText },
        { "function DateToStr(e: Extended): String", ctConv, ConvToText },
        { "function TimeToStr(e: Extended): String", ctConv, ConvToText },
        { "function DateTimeToStr(e: Extended): String", ctConv, ConvToText },
        { "function VarToStr(v: Variant): String", ctConv, Others },
        { "function StrToInt(s: String): Integer", ctConv, ConvFromText },
        { "function StrToFloat(s: String): Extended", ctConv, ConvFromText },
        { "function StrToDate(s: String): Extended", ctConv, ConvFromText },
        { "function StrToTime(s: String): Extended", ctConv, ConvFromText },
        { "function StrToDateTime(s: String): Extended", ctConv, ConvFromText },
        { "function Format(Fmt: String; Args: array): String", ctFormat, Formats },
        { "function FormatFloat(Fmt: String; Value: Extended): String", ctFormat, Formats },
        { "function FormatDateTime(Fmt: String; DateTime: TDateTime): String", ctFormat, Formats },
        { "function FormatMaskText(EditMask: string; Value: string): string", ctFormat, Formats },
        { "function EncodeDate(Year, Month, Day: Word): TDateTime", ctDate, Dates },
        { "procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", ctDate, Dates },
        { "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", ctDate, Dates },
        { "procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", ctDate, Dates },
        { "function Date: TDateTime", ctDate, Dates },
        { "function Time: TDateTime", ctDate, Dates },
        { "function Now: TDateTime", ctDate, Dates },
        { "function DayOfWeek(aDate: TDateTime): Integer", ctDate, Dates },
        { "function IsLeapYear(Year: Word): Boolean", ctDate, Dates },
        { "function DaysInMonth(nYear, nMonth: Integer): Integer", ctDate, Dates },
        { "function Length(s: Variant): Integer", ctString, Strings },
        { "function Copy(s: String; from, count: Integer): String", ctString, Strings },
        { "function Pos(substr, s: String): Integer", ctString, Strings },
        { "procedure Delete(var s: String; from, count: Integer)", ctString, Strings },
        { "procedure DeleteStr(var s: String; from, count: Integer)", ctString, Strings },
        { "procedure Insert(s: String; var s2: String; pos: Integer)", ctString, Strings },
        { "function Uppercase(s: String): String", ctString, Strings },
        { "function Lowercase(s: String): String", ctString, Strings },
        { "function Trim(s: String): String", ctString, Strings },
        { "function NameCase(s: String): String", ctString, Strings },
        { "function CompareText(s, s1: String): Integer", ctString, Strings },
        { "function Chr(i: Integer): Char", ctString, Strings },
        { "function Ord(ch: Char): Integer", ctString, Strings },
        { "procedure SetLength(var S: Variant; L: Integer)", ctString, Strings },
        { "function Round(e: Extended): Integer", ctMath, Maths },
        { "function Trunc(e: Extended): Integer", ctMath, Maths },
        { "function Int(e: Extended): Integer", ctMath, Maths },
        { "function Frac(X: Extended): Extended", ctMath, Maths },
        { "function Sqrt(e: Extended): Extended", ctMath, Maths },
        { "function Abs(e: Extended): Extended", ctMath, Maths },
        { "function Sin(e: Extended): Extended", ctMath, Maths },
        { "function Cos(e: Extended): Extended", ctMath, Maths },
        { "function ArcTan(X: Extended): Extended", ctMath, Maths },
        { "function Tan(X: Extended): Extended", ctMath, Maths },
        { "function Exp(X: Extended): Extended", ctMath, Maths },
        { "function Ln(X: Extended): Extended", ctMath, Maths },
        { "function Pi: Extended", ctMath, Maths },
        { "procedure Inc(var i: Integer; incr: Integer = 1)", ctOther, Others },
        { "procedure Dec(var i: Integer; decr: Integer = 1)", ctOther, Others },
        { "procedure RaiseException(Param: String)", ctOther, Others },
        { "procedure ShowMessage(Msg: Variant)", ctOther, Others },
        { "procedure Randomize", ctOther, Others },
        { "function Random: Extended", ctOther, Others },
        { "function ValidInt(cInt: String): Boolean", ctOther, Others },
        { "function ValidFloat(cFlt: String): Boolean", ctOther, Others },
        { "function ValidDate(cDate: String): Boolean", ctOther, Others },
        { "function CreateOleObject(ClassName: String): Variant", ctOther, Others },
        { "function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", ctOther, Others },
        { "function VarType(V: Variant): Integer", ctOther, Others },
    };
    for (const TFunction& f : functions)
        script.AddMethod(f.Declaration, Callback(f.Serve), f.Category);

    // These numbers are the codes a script compares VarType's answer with and passes to
    // VarArrayCreate. varArray is a flag added to an element type and varTypeMask strips it: 8192
    // + 3 = 8195, and 8195 masked with 4095 is 3 again, varInteger.
    static const struct {
        const char* Name;
        int32_t Code;
    } codes[] = {
        { "varEmpty", 0 },      { "varNull", 1 },       { "varSmallint", 2 }, { "varInteger", 3 },
        { "varSingle", 4 },     { "varDouble", 5 },     { "varCurrency", 6 }, { "varDate", 7 },
        { "varOleStr", 8 },     { "varDispatch", 9 },   { "varError", 10 },   { "varBoolean", 11 },
        { "varVariant", 12 },   { "varUnknown", 13 },   { "varShortInt", 16 }, { "varByte", 17 },
        { "varWord", 18 },      { "varLongWord", 19 },  { "varInt64", 20 },   { "varStrArg", 72 },
        { "varString", 256 },   { "varAny", 257 },      { "varTypeMask", 4095 }, { "varArray", 8192 },
        { "varByRef", 16384 },
    };
    for (const auto& c : codes)
        script.AddConst(c.Name, "Integer", TVariant(c.Code));
}

void vsRegisterSysFunctions()
{
    // The flag makes repeated calls harmless, which matters because other modules call this before
    // they register themselves.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    auto& modules = vsRTTIModules();
    // Inserting at the front places this module before any registered earlier, whichever
    // registration ran first; modules appended later follow it.
    modules.insert(modules.begin(),
                   [](TvsScript& script) -> std::unique_ptr<TObject> { return std::make_unique<TvsSysFunctions>(script); });
}
