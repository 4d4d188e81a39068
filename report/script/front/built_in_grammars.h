#pragma once

#include <string_view>

// The grammar texts of the four built-in languages, compiled in from
// grammars/*.xml.
std::string_view PascalGrammarText();
std::string_view CppGrammarText();
std::string_view BasicGrammarText();
std::string_view JScriptGrammarText();
