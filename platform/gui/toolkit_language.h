#pragma once

#include <string>

// The toolkit's own texts (the standard buttons Да, Нет, Отмена, the file
// dialogs' labels) follow the program's language: term is the program's
// language term ("ru", or the suffix of a language file), looked up as the
// toolkit's translation of that name. A term the toolkit has no translation
// for leaves its built-in English texts, without a complaint: the program's
// own texts still come from its language file.
//
// Returns whether a translation was loaded. A later call replaces the
// earlier language.
bool SetToolkitLanguage(const std::string& term);

// The same, looking in folder instead of the toolkit's installed
// translations (for tests).
bool SetToolkitLanguage(const std::string& term, const std::string& folder);
