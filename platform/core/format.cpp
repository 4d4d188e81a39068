#include "platform/core/format.h"

#include "platform/core/exception.h"

#include <cstdio>

namespace {

struct TSpec {
    bool Left { false };
    int Width { -1 };
    int Precision { -1 };
    char Kind { 0 };
};

constexpr int MaxWidth = 1000;

char KindClass(char kind)
{
    switch (kind) {
    case 'd': case 'u': case 'x': case 'X': return 'i';
    case 's': return 's';
    case 'f': case 'e': case 'g': return 'f';
    default: return 0;
    }
}

// Reads the placeholder after a '%' at pos; returns false when malformed.
bool ParseSpec(std::string_view f, size_t& pos, TSpec& spec)
{
    auto number = [&](int& out) {
        if (pos >= f.size() || f[pos] < '0' || f[pos] > '9')
            return false;
        out = 0;
        while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9') {
            out = out * 10 + (f[pos] - '0');
            if (out > MaxWidth)
                return false;
            ++pos;
        }
        return true;
    };
    if (pos < f.size() && f[pos] == '-') {
        spec.Left = true;
        ++pos;
    }
    number(spec.Width);
    if (pos < f.size() && f[pos] == '.') {
        ++pos;
        if (!number(spec.Precision))
            return false;
    }
    if (pos >= f.size() || !KindClass(f[pos]))
        return false;
    spec.Kind = f[pos++];
    return true;
}

std::string Pad(std::string text, const TSpec& spec)
{
    if (spec.Width > static_cast<int>(text.size())) {
        std::string fill(static_cast<size_t>(spec.Width) - text.size(), ' ');
        text = spec.Left ? text + fill : fill + text;
    }
    return text;
}

std::string FormatOne(const TSpec& spec, const TFormatArg& arg)
{
    char buffer[1100];
    switch (KindClass(spec.Kind)) {
    case 'i': {
        if (!std::holds_alternative<int64_t>(arg))
            throw EConvertError("Format: an integer argument was expected");
        int64_t v = std::get<int64_t>(arg);
        const char* conv = spec.Kind == 'd' ? "%lld" : spec.Kind == 'u' ? "%llu" : spec.Kind == 'x' ? "%llx" : "%llX";
        std::snprintf(buffer, sizeof buffer, conv, static_cast<long long>(v));
        std::string digits = buffer;
        if (spec.Precision > static_cast<int>(digits.size()))
            digits.insert(digits[0] == '-' ? 1 : 0, std::string(static_cast<size_t>(spec.Precision) - digits.size(), '0'));
        return Pad(digits, spec);
    }
    case 's': {
        if (!std::holds_alternative<std::string>(arg))
            throw EConvertError("Format: a text argument was expected");
        std::string s = std::get<std::string>(arg);
        if (spec.Precision >= 0 && static_cast<size_t>(spec.Precision) < s.size())
            s.resize(static_cast<size_t>(spec.Precision));
        return Pad(s, spec);
    }
    default: {
        double v;
        if (std::holds_alternative<double>(arg))
            v = std::get<double>(arg);
        else if (std::holds_alternative<int64_t>(arg))
            v = static_cast<double>(std::get<int64_t>(arg));
        else
            throw EConvertError("Format: a number argument was expected");
        char conv[] = "%.*f";
        conv[3] = spec.Kind;
        std::snprintf(buffer, sizeof buffer, conv, spec.Precision < 0 ? (spec.Kind == 'g' ? 15 : 2) : spec.Precision, v);
        return Pad(buffer, spec);
    }
    }
}

}

bool FormatPlaceholders(std::string_view format, std::string& kinds)
{
    kinds.clear();
    for (size_t pos = 0; pos < format.size();) {
        if (format[pos++] != '%')
            continue;
        if (pos < format.size() && format[pos] == '%') {
            ++pos;
            continue;
        }
        TSpec spec;
        if (!ParseSpec(format, pos, spec))
            return false;
        kinds += KindClass(spec.Kind);
    }
    return true;
}

std::string Format(std::string_view format, TFormatArgs args)
{
    std::string out;
    size_t next = 0;
    for (size_t pos = 0; pos < format.size();) {
        char c = format[pos++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (pos < format.size() && format[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        TSpec spec;
        if (!ParseSpec(format, pos, spec))
            throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
        if (next >= args.Count())
            throw EConvertError("Format '" + std::string(format) + "': too few arguments");
        out += FormatOne(spec, args[next++]);
    }
    return out;
}

std::string FormatChecked(std::string_view text, std::string_view builtin, TFormatArgs args)
{
    std::string textKinds, builtinKinds;
    if (FormatPlaceholders(text, textKinds) && FormatPlaceholders(builtin, builtinKinds) && textKinds == builtinKinds) {
        try {
            return Format(text, args);
        } catch (const EConvertError&) {
        }
    }
    return Format(builtin, args);
}
