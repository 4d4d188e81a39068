/*
 * Computes expression texts by wrapping each one in a small script function, compiling it in a
 * private script and calling it. Calc is the entry: it points the private script at the caller's
 * script, takes the function from the map or has Compile build it from FunctionText, then runs it.
 * The map holds bare pointers to functions living in the private script, so the two are emptied
 * together.
 */
#include "report/core/model/vez_expressions.h"

#include "platform/core/exception.h"
#include "platform/core/scope_exit.h"
#include "platform/core/text_case.h"
#include "report/core/text/engine_resources.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"

TvezExpressionCache::TvezExpressionCache(TvsScript* mainScript)
    : FMainScript(mainScript)
    , FCacheScript(std::make_unique<TvsScript>(nullptr))
{
    FCacheScript->SetExtendedCharset(true);
}

TvezExpressionCache::~TvezExpressionCache()
{
    FExpressions.clear();
    FCacheScript->SetParent(nullptr);
    FCacheScript->Clear();
}

void TvezExpressionCache::Clear()
{
    FExpressions.clear();
    FCacheScript->Clear();
}

// A language name that matches none of the three falls through to Pascal. There, expression "1+2"
// with number 0 becomes a function ru3f0 whose body is Result := 1+2.
std::string TvezExpressionCache::FunctionText(const std::string& expression, int number) const
{
    const std::string name = "ru3f" + std::to_string(number);
    if (SameText(FScriptLanguage, "C++Script"))
        return "Variant " + name + "() { return " + expression + "; } {}";
    if (SameText(FScriptLanguage, "BasicScript"))
        return "function " + name + "\r\nreturn " + expression + "\r\nend function";
    if (SameText(FScriptLanguage, "JScript"))
        return "function " + name + "() { return " + expression + "; }";
    return "function " + name + ": Variant; begin Result := " + expression + " end; begin end.";
}

TvsProcVariable* TvezExpressionCache::Compile(const std::string& expression, std::string& errorText)
{
    // The map grows only after a success, so a failed text leaves its number to the next one.
    const int number = Count();
    FCacheScript->SetSyntaxType(FScriptLanguage);
    FCacheScript->GetLines().SetText(FunctionText(expression, number));
    if (!FCacheScript->Compile()) {
        errorText = vezResources().Get("clExprError") + " '" + expression + "': " + FCacheScript->GetErrorMsg();
        return nullptr;
    }
    auto* function = dynamic_cast<TvsProcVariable*>(FCacheScript->FindLocal("ru3f" + std::to_string(number)));
    if (!function) {
        errorText = vezResources().Get("clExprError") + " '" + expression + "'";
        return nullptr;
    }
    FExpressions.emplace(expression, function);
    return function;
}

TVariant TvezExpressionCache::Calc(const std::string& expression, std::string& errorText, TvsScript* script)
{
    errorText.clear();
    // Done for an already compiled text as well, since successive calls may pass different
    // scripts.
    FCacheScript->SetParent(script);
    TvsProcVariable* function = nullptr;
    if (auto it = FExpressions.find(expression); it != FExpressions.end())
        function = it->second;
    else
        function = Compile(expression, errorText);
    if (!function)
        return Null();

    const bool wasRunning = FMainScript && FMainScript->GetRunningProgram();
    if (FMainScript)
        FMainScript->SetRunningProgram(false);
    // The guard is declared outside the try block, so the old mark comes back on every way out,
    // including an exception of a type not caught below.
    TScopeExit restore([this, wasRunning] {
        if (FMainScript)
            FMainScript->SetRunningProgram(wasRunning);
    });
    try {
        return function->GetValue();
    } catch (const Exception& error) {
        errorText = error.Message();
        return Null();
    }
}

std::string vezVariableLoopMessage(const std::string& name)
{
    return "Variable \"" + name + "\" refers to itself";
}
