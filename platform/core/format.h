#pragma once

#include "platform/core/object_handle.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// The classic formatter of reports, scripts and messages: placeholders are
// read from the format text and each takes one argument of a matching kind,
// never through the C printf.
//
//   %[index:][-][width][.precision]kind        %% is a percent sign
//
//   kind  d u x     an integer: signed, unsigned, hexadecimal (upper case)
//         s         a text
//         f e g     a number: fixed (2 decimals by default), scientific
//                   "-d.dddE+ddd" (15 digits by default), general (the
//                   shorter of the two, 15 significant digits by default)
//         n         fixed with the settings' thousand separators
//         m         a money amount: the settings' currency symbol, layout
//                   and decimals
//         p         an object, shown as its handle number in 8 hex digits
//   Kinds may be written in either case. Numbers use the settings' decimal
//   separator; a whole-number argument is accepted by the number kinds.
//   The precision is the least number of digits of d u x, the most
//   characters of s, the decimals of f n m and the significant digits of e g.
//   index, width and precision may each be "*": the next argument, an
//   integer, gives it. A placeholder with an index reads that argument; the
//   ones after it without an index go on from the next.
//
// Width and precision are limited to MaxFormatWidth. A malformed
// placeholder, an index or "*" beyond the arguments, and an argument of
// another kind raise EConvertError naming the placeholder; a Boolean fits
// no kind.

constexpr int MaxFormatWidth = 1000;

// An object as a format argument. It travels as its handle, like every
// object that scripts see.
struct TFormatObject {
    TFormatObject() = default;
    explicit TFormatObject(const TObject* object)
        : Handle(HandleOfObject(object))
    {
    }
    TObjectHandle Handle { 0 };
};

using TFormatArg = std::variant<int64_t, double, std::string, bool, TFormatObject>;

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

// The kinds of the arguments a format text reads, one letter per argument
// in order: 'i' integer (also each "*"), 's' text, 'f' number, 'p' object,
// '-' an argument no placeholder reads. False for a malformed text and for
// one that reads an argument as two kinds.
bool FormatPlaceholders(std::string_view format, std::string& kinds);

// For texts that come from a language file: formats text when it reads the
// arguments exactly as builtin does (number and kinds, in any order of
// placeholders), else formats builtin, the text the program carries. A
// translated text can therefore never read an argument that is not there.
std::string FormatChecked(std::string_view text, std::string_view builtin, TFormatArgs args);
