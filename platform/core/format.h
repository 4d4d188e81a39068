#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// printf-style formatting without printf's dangers: placeholders are read
// from the format text and each takes one argument of a matching kind.
//
//   %[-][width][.precision]kind    kind: d u x X (integers), s (text),
//                                  f e g (numbers), %% is a percent sign
//
// A placeholder whose argument is missing or of another kind is an error.

using TFormatArg = std::variant<int64_t, double, std::string>;

class TFormatArgs {
public:
    TFormatArgs(std::initializer_list<TFormatArg> args)
        : FList(args)
        , FCount(args.size())
    {
    }
    // Arguments kept elsewhere (a message's values), alive for the call.
    TFormatArgs(const TFormatArg* args, size_t count)
        : FArgs(args)
        , FCount(count)
    {
    }
    size_t Count() const { return FCount; }
    const TFormatArg& operator[](size_t i) const { return FArgs ? FArgs[i] : FList.begin()[i]; }

private:
    std::initializer_list<TFormatArg> FList;
    const TFormatArg* FArgs { nullptr };
    size_t FCount;
};

// Throws EConvertError when the placeholders and the arguments disagree.
std::string Format(std::string_view format, TFormatArgs args);

// The kinds of the placeholders of a format text, one letter each
// ('i' integer, 's' text, 'f' number); false for a malformed text.
bool FormatPlaceholders(std::string_view format, std::string& kinds);

// For texts that come from a language file: formats text when its
// placeholders are exactly those of builtin (number and kinds), else
// formats builtin, the text the program carries. A translated text can
// therefore never read an argument that is not there.
std::string FormatChecked(std::string_view text, std::string_view builtin, TFormatArgs args);
