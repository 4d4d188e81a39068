#pragma once

#include "platform/core/object.h"
#include "platform/variant/variant.h"

#include <map>
#include <memory>
#include <string>

class TvsProcVariable;
class TvsScript;

// The compiled forms of the expressions a report computes during one build.
// Each distinct expression text becomes one script function of its own,
// named "ru3f" and the number of expressions compiled before it, held in
// the cache's own script; later computations of the same text call that
// function without parsing anything. Texts are told apart with letter case
// counting: 'abc' and 'ABC' are different string literals and must not
// share a function.
class TvezExpressionCache final : public TObject {
public:
    // mainScript is the report's script, whose running-program mark is
    // lifted while a cached function runs, so that the function is not
    // taken for a procedure of the report's script.
    explicit TvezExpressionCache(TvsScript* mainScript);
    ~TvezExpressionCache() override;
    TvezExpressionCache(const TvezExpressionCache&) = delete;
    TvezExpressionCache& operator=(const TvezExpressionCache&) = delete;

    // Forgets every compiled expression; the numbering starts at 0 again.
    void Clear();
    // The value of the expression, with names it does not define looked up
    // in script and that script's parents. A text that does not compile,
    // and an Exception while it runs, give Null with errorText saying what
    // went wrong; errorText is empty on success.
    TVariant Calc(const std::string& expression, std::string& errorText, TvsScript* script);

    // The language new functions are written in ("PascalScript",
    // "C++Script", "BasicScript", "JScript").
    const std::string& GetScriptLanguage() const { return FScriptLanguage; }
    void SetScriptLanguage(const std::string& language) { FScriptLanguage = language; }
    // How many expressions are compiled now.
    int Count() const { return static_cast<int>(FExpressions.size()); }
    // The script holding the compiled functions.
    TvsScript& GetCacheScript() const { return *FCacheScript; }

private:
    // The source of the one function "ru3f<number>" returning expression.
    std::string FunctionText(const std::string& expression, int number) const;
    TvsProcVariable* Compile(const std::string& expression, std::string& errorText);

    // Expression text (letter case counting) -> its function, owned by
    // the cache script.
    std::map<std::string, TvsProcVariable*> FExpressions;
    TvsScript* FMainScript { nullptr };
    std::unique_ptr<TvsScript> FCacheScript;
    std::string FScriptLanguage { "PascalScript" };
};

// The error line of a report variable whose value leads back to the
// variable itself, directly or through others.
std::string vezVariableLoopMessage(const std::string& name);
