#pragma once

#include <string>

// The engine's messages. They are variables, not constants: a host may put
// its own texts in their place (the report does, from its resources), and
// every place that raises one reads the text it holds at that moment. The
// texts ending in ": " are followed by the offending name in apostrophes;
// the two with "%s" are format texts taking one name.
extern std::string SLangNotFound;
extern std::string SInvalidLanguage;
extern std::string SIdRedeclared;
extern std::string SUnknownType;
extern std::string SIncompatibleTypes;
extern std::string SIdUndeclared;
extern std::string SClassRequired;
extern std::string SIndexRequired;
extern std::string SStringError;
extern std::string SClassError;
extern std::string SArrayRequired;
extern std::string SVarRequired;
extern std::string SNotEnoughParams;
extern std::string STooManyParams;
extern std::string SLeftCantAssigned;
extern std::string SForError;
extern std::string SEventError;

// The texts the engine starts with, by key ("SLangNotFound"); "" for a key
// that is none of the seventeen. A host restores a message from here.
std::string DefaultScriptMessage(const std::string& key);

// A message text with its one "%s" filled (SLangNotFound, SClassError). A
// replaced text that does not read exactly one name falls back to the
// built-in one, so a host's text can never make the formatter read past its
// arguments.
std::string FormatScriptMessage(const std::string& text, const std::string& builtin, const std::string& name);
