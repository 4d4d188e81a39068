#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/engine_resources.h"
#include "report/script/runtime/script.h"

// The report's script for a build and the expressions of its objects,
// computed through the script until the expression cache serves them.

TVariant TvezReport::Calc(const std::string& expression, TvsScript* script)
{
    return (script ? script : FScript.get())->Evaluate(expression);
}

bool TvezReport::PrepareScript()
{
    FScript->Clear();
    FScript->SetLines(*FScriptText);
    FScript->SetSyntaxType(FScriptLanguage);
    if (FScript->Compile())
        return true;
    GetErrors().Add(FormatChecked(vezResources().Get("clScrError"), "Ошибка в скрипте %s: %s",
                                  { FScript->GetErrorPos(), FScript->GetErrorMsg() }));
    return false;
}
