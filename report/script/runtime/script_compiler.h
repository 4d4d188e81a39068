#pragma once

#include <memory>
#include <string>

class TStream;
class TvsScript;

// The compile route a script hands its text to: script text to
// intermediate code, and intermediate code to the script's symbols and
// statements. The front end makes it (vsMakeScriptCompiler); the runtime
// knows it only through this interface.
class TvsScriptCompiler {
public:
    virtual ~TvsScriptCompiler() = default;

    // Raises Exception "Language '<name>' not found".
    virtual void SelectLanguage(const std::string& language) = 0;
    // False on a syntax error, which the script then holds.
    virtual bool MakeILScript(const std::string& text) = 0;
    // False when the code does not compile; the script holds why and where.
    virtual bool ParseILScript() = 0;
    // The intermediate code MakeILScript made, as its document's bytes.
    virtual void SaveILCode(TStream& stream) const = 0;
    // Intermediate code from elsewhere; raises Exception when it is no
    // document or holds no program.
    virtual void LoadILCode(TStream& stream) = 0;
};

// A compiler building into script; defined by the front end.
std::unique_ptr<TvsScriptCompiler> vsMakeScriptCompiler(TvsScript& script);
