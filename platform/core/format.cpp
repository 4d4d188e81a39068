#include "platform/core/format.h"

#include "platform/core/ascii_case.h"
#include "platform/core/exception.h"
#include "platform/core/format_number.h"
#include "platform/core/format_settings.h"

#include <algorithm>
#include <charconv>

namespace {

// A format text quoted in a message is cut after this many bytes.
constexpr size_t kMaxQuotedFormat = 200;

// A handle shows as many hex digits as a 32-bit address would.
constexpr int kHandleDigits = 8;

// The decimals of f and n without a precision.
constexpr int kDefaultDecimals = 2;

// Width, precision or index given by the next argument.
constexpr int kStar = -2;
// Width, precision or index not given.
constexpr int kNone = -1;

// One placeholder as written:
//   placeholder -> "%" [index ":"] ["-"] [width] ["." precision] kind
//   index, width, precision -> digits | "*"
struct TSpec {
    size_t Start { 0 };     // the '%'
    size_t End { 0 };       // just after the kind
    int Index { kNone };
    bool Left { false };
    int Width { kNone };
    int Precision { kNone };
    char Kind { 0 };        // lower case
};

enum class TSpecError {
    None,
    Incomplete,     // the text ends, or a "." has no number
    UnknownKind,
    TooLarge,       // a number beyond MaxFormatWidth
};

// What each kind takes: 'i' integer, 's' text, 'f' number, 'p' object.
char KindClass(char kind)
{
    switch (kind) {
    case 'd': case 'u': case 'x': return 'i';
    case 's': return 's';
    case 'f': case 'e': case 'g': case 'n': case 'm': return 'f';
    case 'p': return 'p';
    default: return 0;
    }
}

bool IsFormatDigit(char c) { return c >= '0' && c <= '9'; }

// Digits or "*" at pos into value; false when neither stands there.
bool ReadNumber(std::string_view f, size_t& pos, int& value, TSpecError& error)
{
    if (pos < f.size() && f[pos] == '*') {
        ++pos;
        value = kStar;
        return true;
    }
    if (pos >= f.size() || !IsFormatDigit(f[pos]))
        return false;
    value = 0;
    while (pos < f.size() && IsFormatDigit(f[pos])) {
        value = value * 10 + (f[pos++] - '0');
        if (value > MaxFormatWidth) {
            error = TSpecError::TooLarge;
            return true;
        }
    }
    return true;
}

// Reads the placeholder whose '%' is at spec.Start; spec.End is set past
// its kind, or past the character where it went wrong.
TSpecError ParseSpec(std::string_view f, TSpec& spec)
{
    size_t pos = spec.Start + 1;
    auto result = [&](TSpecError error) {
        spec.End = std::min(pos + 1, f.size());
        return error;
    };
    TSpecError error = TSpecError::None;
    int first = kNone;
    bool haveFirst = ReadNumber(f, pos, first, error);
    if (error != TSpecError::None)
        return result(error);
    if (haveFirst && pos < f.size() && f[pos] == ':') {
        spec.Index = first;
        haveFirst = false;
        ++pos;
    }
    if (haveFirst) {
        spec.Width = first;
    } else {
        if (pos < f.size() && f[pos] == '-') {
            spec.Left = true;
            ++pos;
        }
        ReadNumber(f, pos, spec.Width, error);
        if (error != TSpecError::None)
            return result(error);
    }
    if (pos < f.size() && f[pos] == '.') {
        ++pos;
        if (!ReadNumber(f, pos, spec.Precision, error))
            return result(TSpecError::Incomplete);
        if (error != TSpecError::None)
            return result(error);
    }
    if (pos >= f.size())
        return result(TSpecError::Incomplete);
    spec.Kind = AsciiLowerCase(f[pos]);
    return result(KindClass(spec.Kind) ? TSpecError::None : TSpecError::UnknownKind);
}

// The format text for a message, cut where it grows long (never inside a
// character).
std::string Quoted(std::string_view f)
{
    if (f.size() <= kMaxQuotedFormat)
        return "'" + std::string(f) + "'";
    size_t cut = kMaxQuotedFormat;
    while (cut > 0 && (static_cast<unsigned char>(f[cut]) & 0xC0) == 0x80)
        --cut;
    return "'" + std::string(f.substr(0, cut)) + "...'";
}

std::string PlaceholderText(std::string_view f, const TSpec& spec)
{
    return "'" + std::string(f.substr(spec.Start, spec.End - spec.Start)) + "'";
}

[[noreturn]] void RaiseSpecError(std::string_view f, const TSpec& spec, TSpecError error)
{
    std::string why = error == TSpecError::TooLarge ? "has a number beyond the limit of " + std::to_string(MaxFormatWidth)
        : error == TSpecError::UnknownKind          ? "has no known kind"
                                                    : "is incomplete";
    throw EConvertError("Format " + Quoted(f) + " invalid: placeholder " + PlaceholderText(f, spec) + " at offset "
        + std::to_string(spec.Start) + " " + why);
}

[[noreturn]] void RaiseMissing(std::string_view f, const TSpec& spec, size_t index, size_t count)
{
    throw EConvertError("Format " + Quoted(f) + " has too few arguments: placeholder " + PlaceholderText(f, spec)
        + " reads argument " + std::to_string(index) + ", there " + (count == 1 ? "is " : "are ")
        + std::to_string(count));
}

const char* ArgName(const TFormatArg& arg)
{
    switch (arg.index()) {
    case 0: return "an integer";
    case 1: return "a number";
    case 2: return "a text";
    case 3: return "a Boolean";
    default: return "an object";
    }
}

[[noreturn]] void RaiseIncompatible(std::string_view f, const TSpec& spec, size_t index, const TFormatArg& arg, const char* wanted)
{
    throw EConvertError("Format " + Quoted(f) + " invalid or incompatible with argument: placeholder "
        + PlaceholderText(f, spec) + " needs " + wanted + ", argument " + std::to_string(index) + " is "
        + ArgName(arg));
}

// Characters, not bytes, count for width and precision: texts are UTF-8.
size_t CharacterCount(std::string_view text, size_t from)
{
    size_t n = 0;
    for (size_t i = from; i < text.size(); ++i)
        n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

// Where the text's first count characters end.
size_t CharactersEnd(const std::string& text, size_t count)
{
    size_t i = 0;
    for (size_t n = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == count)
            break;
    }
    return i;
}

// Upper-case hexadecimal digits, at least minDigits of them.
void AppendHex(std::string& out, uint64_t value, int minDigits)
{
    char buffer[24];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    if (minDigits > written.ptr - buffer)
        out.append(static_cast<size_t>(minDigits - (written.ptr - buffer)), '0');
    for (const char* p = buffer; p < written.ptr; ++p)
        out += *p >= 'a' && *p <= 'f' ? static_cast<char>(*p - 'a' + 'A') : *p;
}

void AppendInteger(std::string& out, const TSpec& spec, int64_t value)
{
    // Negative values show their 64-bit two's complement in u and x.
    if (spec.Kind == 'x')
        return AppendHex(out, static_cast<uint64_t>(value), spec.Precision);
    char buffer[24];
    char* first = buffer;
    std::to_chars_result written;
    if (spec.Kind == 'd') {
        written = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (value < 0) {
            out += '-';
            ++first;
        }
    } else {
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value));
    }
    auto digits = written.ptr - first;
    if (spec.Precision > digits)
        out.append(static_cast<size_t>(spec.Precision - digits), '0');
    out.append(first, written.ptr);
}

void AppendNumber(std::string& out, const TSpec& spec, double value)
{
    switch (spec.Kind) {
    case 'f':
        AppendFixed(out, value, spec.Precision < 0 ? kDefaultDecimals : spec.Precision, false);
        break;
    case 'n':
        AppendFixed(out, value, spec.Precision < 0 ? kDefaultDecimals : spec.Precision, true);
        break;
    case 'm':
        AppendMoney(out, value, spec.Precision < 0 ? FormatSettings().CurrencyDecimals : spec.Precision);
        break;
    case 'e':
        AppendScientific(out, value, spec.Precision < 0 ? DefaultFormatDigits : spec.Precision);
        break;
    default:
        AppendGeneral(out, value, spec.Precision < 0 ? DefaultFormatDigits : spec.Precision);
        break;
    }
}

// Appends the argument's text as the placeholder asks, before its padding.
void AppendArgument(std::string& out, std::string_view f, const TSpec& spec, size_t index, const TFormatArg& arg)
{
    switch (KindClass(spec.Kind)) {
    case 'i':
        if (auto* value = std::get_if<int64_t>(&arg))
            return AppendInteger(out, spec, *value);
        RaiseIncompatible(f, spec, index, arg, "an integer");
    case 's':
        if (auto* text = std::get_if<std::string>(&arg)) {
            if (spec.Precision >= 0)
                out.append(*text, 0, CharactersEnd(*text, static_cast<size_t>(spec.Precision)));
            else
                out += *text;
            return;
        }
        RaiseIncompatible(f, spec, index, arg, "a text");
    case 'f':
        if (auto* value = std::get_if<double>(&arg))
            return AppendNumber(out, spec, *value);
        if (auto* value = std::get_if<int64_t>(&arg))
            return AppendNumber(out, spec, static_cast<double>(*value));
        RaiseIncompatible(f, spec, index, arg, "a number");
    default:
        if (auto* object = std::get_if<TFormatObject>(&arg))
            return AppendHex(out, static_cast<uint32_t>(object->Handle), kHandleDigits);
        RaiseIncompatible(f, spec, index, arg, "an object");
    }
}

// Reads the placeholders of a format text one by one, with the argument
// each "*" and each value comes from. Returns false at the end of the text;
// literal text in between is handed to literal.
class TPlaceholderReader final {
public:
    explicit TPlaceholderReader(std::string_view format)
        : FFormat(format)
    {
    }

    template<typename Literal>
    TSpecError Next(TSpec& spec, bool& found, Literal&& literal)
    {
        found = false;
        while (FPos < FFormat.size()) {
            size_t percent = FFormat.find('%', FPos);
            if (percent == std::string_view::npos)
                percent = FFormat.size();
            literal(FFormat.substr(FPos, percent - FPos));
            FPos = percent;
            if (FPos >= FFormat.size())
                break;
            if (FPos + 1 < FFormat.size() && FFormat[FPos + 1] == '%') {
                literal(FFormat.substr(FPos, 1));
                FPos += 2;
                continue;
            }
            spec = TSpec {};
            spec.Start = FPos;
            TSpecError error = ParseSpec(FFormat, spec);
            FPos = spec.End;
            found = true;
            return error;
        }
        return TSpecError::None;
    }

private:
    std::string_view FFormat;
    size_t FPos { 0 };
};

}

bool FormatPlaceholders(std::string_view format, std::string& kinds)
{
    kinds.clear();
    TPlaceholderReader reader(format);
    size_t next = 0;
    auto mark = [&](size_t index, char kind) {
        if (kinds.size() <= index)
            kinds.resize(index + 1, '-');
        if (kinds[index] != '-' && kinds[index] != kind)
            return false;
        kinds[index] = kind;
        return true;
    };
    for (;;) {
        TSpec spec;
        bool found = false;
        if (reader.Next(spec, found, [](std::string_view) { }) != TSpecError::None)
            return false;
        if (!found)
            return true;
        // An index given by an argument cannot be checked before the call.
        if (spec.Index == kStar)
            return false;
        if (spec.Index >= 0)
            next = static_cast<size_t>(spec.Index);
        if (spec.Width == kStar && !mark(next++, 'i'))
            return false;
        if (spec.Precision == kStar && !mark(next++, 'i'))
            return false;
        if (!mark(next++, KindClass(spec.Kind)))
            return false;
    }
}

std::string Format(std::string_view format, TFormatArgs args)
{
    std::string out;
    out.reserve(format.size() + 16);
    TPlaceholderReader reader(format);
    size_t next = 0;
    for (;;) {
        TSpec spec;
        bool found = false;
        TSpecError error = reader.Next(spec, found, [&](std::string_view text) { out += text; });
        if (!found)
            return out;
        if (error != TSpecError::None)
            RaiseSpecError(format, spec, error);
        auto argument = [&](size_t index) -> const TFormatArg& {
            if (index >= args.Count())
                RaiseMissing(format, spec, index, args.Count());
            return args[index];
        };
        // The number a "*" stands for: an integer argument within the limit.
        auto starValue = [&](const char* what) {
            size_t index = next++;
            const TFormatArg& arg = argument(index);
            auto* value = std::get_if<int64_t>(&arg);
            if (!value)
                RaiseIncompatible(format, spec, index, arg, what);
            if (*value > MaxFormatWidth)
                throw EConvertError("Format " + Quoted(format) + " invalid: placeholder " + PlaceholderText(format, spec)
                    + " takes " + std::to_string(*value) + " from argument " + std::to_string(index)
                    + ", beyond the limit of " + std::to_string(MaxFormatWidth));
            return *value < 0 ? kNone : static_cast<int>(*value);
        };
        if (spec.Index == kStar) {
            int index = starValue("an integer index");
            next = index < 0 ? args.Count() : static_cast<size_t>(index);
        } else if (spec.Index >= 0) {
            next = static_cast<size_t>(spec.Index);
        }
        if (spec.Width == kStar)
            spec.Width = starValue("an integer width");
        if (spec.Precision == kStar)
            spec.Precision = starValue("an integer precision");
        size_t index = next++;
        size_t start = out.size();
        AppendArgument(out, format, spec, index, argument(index));
        if (spec.Width > 0) {
            size_t length = CharacterCount(out, start);
            if (static_cast<size_t>(spec.Width) > length) {
                size_t fill = static_cast<size_t>(spec.Width) - length;
                if (spec.Left)
                    out.append(fill, ' ');
                else
                    out.insert(start, fill, ' ');
            }
        }
    }
}

std::string FormatChecked(std::string_view text, std::string_view builtin, TFormatArgs args)
{
    std::string textKinds, builtinKinds;
    if (FormatPlaceholders(text, textKinds) && FormatPlaceholders(builtin, builtinKinds) && textKinds == builtinKinds) {
        try {
            return Format(text, args);
        } catch (const EConvertError&) {
            // The arguments do not fit the translation after all (a "*"
            // beyond the limit): the built-in text still shows them.
        }
    }
    return Format(builtin, args);
}
