#pragma once

#include <memory>
#include <string>

class TStrings;

// The script languages, known only as grammar texts registered by name. The
// built-in languages are registered when the registry is first used, in the
// order JScript, BasicScript, C++Script, PascalScript. Names are compared
// without regard to case.

// Adds the language, or replaces the grammar of the one of that name in
// place, keeping its place in the list.
void vsRegisterLanguage(const std::string& name, const std::string& grammar);
// Raises Exception "Language '<name>' not found" for an unknown name.
std::string vsGetLanguage(const std::string& name);
// The same grammar text without a copy: the text stays as it is while held,
// and registering the language again gives it a new text object, so a
// caller can tell by the pointer alone whether its grammar is still the
// registered one.
std::shared_ptr<const std::string> vsGetLanguageText(const std::string& name);
// The names in registration order, except those beginning with "@" (a way
// to register a language that is not offered for selection).
void vsGetLanguageList(TStrings& list);
// Registers under PascalScript a variant for report scripts: sets are
// written between backquotes, square brackets enclose a report expression,
// and variables need no declaration.
void vsModifyPascalForReports();
