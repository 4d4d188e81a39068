#pragma once

#include "platform/core/format.h"

#include <functional>
#include <string>
#include <vector>

// A message the program builds below its windows (a file it cannot read),
// in pieces a language file may replace. A piece with a key is looked up by
// that key and filled with its values; its built-in text is Russian and is
// used wherever the language file has nothing for the key (or a text whose
// placeholders differ). A piece without a key is shown as it stands: file
// names, and the fixed English texts that must not be translated.
struct TLocalText {
    std::string Key;
    std::string Builtin;
    std::vector<TFormatArg> Args;
};

using TLocalMessage = std::vector<TLocalText>;

// A piece shown as it stands.
TLocalText PlainText(std::string text);

// Finds the text of a key, or answers builtin.
using TTextLookup = std::function<std::string(const std::string& key, const std::string& builtin)>;

// The message with every keyed piece looked up and filled.
std::string RenderMessage(const TLocalMessage& message, const TTextLookup& lookup);
// The message in the built-in texts.
std::string RenderMessage(const TLocalMessage& message);
