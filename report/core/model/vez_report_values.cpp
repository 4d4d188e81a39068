// The report's values: expressions, the names they use, and the script
// functions through which scripts and expressions reach them.

#include "report/core/model/vez_report.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/variant/variant_object.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_expressions.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_variables.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"

namespace {

// The order matters: DoGetValue passes a name's position in FSysVariables straight to
// SystemVariable. Position 0 has to be the date and position 3 the page number, so a new entry
// goes to the same place in both.
enum TSysVariable { svDate, svTime, svPage, svPageNo, svTotalPages, svTotalPagesNo, svLine, svLineNo, svCopyName };

// Looks at the word before the first parenthesis, trimmed and in upper case: " sum (x)" gives SUM
// and passes, "Summary(x)" gives SUMMARY and does not.
bool IsAggregateCall(const std::string& text)
{
    const size_t paren = text.find('(');
    if (paren == std::string::npos)
        return false;
    const std::string word = AnsiUpperCase(vezTrim(std::string_view(text).substr(0, paren)));
    return word == "SUM" || word == "MIN" || word == "MAX" || word == "AVG" || word == "COUNT";
}

// A variable's text is an expression unless it holds a line break: a text
// of several lines is shown as it stands.
bool IsExpressionText(const TVariant& value)
{
    return VarIsStr(value) && VarToStr(value).find("\r\n") == std::string::npos;
}

TVariant NullByFieldType(TvezFieldType type)
{
    switch (type) {
    case fftNumeric:
        return TVariant(int32_t { 0 });
    case fftString:
        return TVariant(std::string());
    case fftBoolean:
        return TVariant(false);
    }
    // Field types outside the three above keep their Null even when nulls are converted.
    return Null();
}

// The condition of IIF: a Boolean, a number (non-zero is true) or a text
// that reads as either; Null and Empty are false.
bool ConditionOf(const TVariant& value)
{
    if (VarIsNull(value) || VarIsEmpty(value))
        return false;
    return value.AsBoolean();
}

} // namespace

// Made on first use around the report's script; PrepareScript empties it and sets its language
// before each compile.
TvezExpressionCache& TvezReport::GetExpressionCache()
{
    if (!FExpressionCache)
        FExpressionCache = std::make_unique<TvezExpressionCache>(FScript.get());
    return *FExpressionCache;
}

// Tries the whole text as a name through DoGetValue, and computes it as an expression only when no
// lookup knows it. The script argument matters for that second step alone; null means the report's
// own script.
TVariant TvezReport::Calc(const std::string& expression, TvsScript* script)
{
    if (!script)
        script = FScript.get();
    TVariant value;
    if (DoGetValue(expression, value))
        return value;
    std::string error;
    value = GetExpressionCache().Calc(expression, error, script);
    if (!error.empty()) {
        // The current object's name, when there is one, goes in front, as in "Memo1: message". The
        // same text is both listed in the errors and thrown, so a caller that catches the
        // exception need not list it again.
        const std::string message = GetCurObject().empty() ? error : GetCurObject() + ": " + error;
        GetErrors().Add(message);
        throw Exception(message);
    }
    return value;
}

// Gives Null for a value whose source, the engine or the preview pages, does not exist yet, so an
// expression can be computed outside a build.
TVariant TvezReport::SystemVariable(int index) const
{
    TvezCustomPreviewPages* pages = FPreviewPages.get();
    TvezCustomEngine* engine = FEngine.get();
    switch (index) {
    case svDate:
        return engine ? VarFromDateTime(engine->GetStartDate()) : Null();
    case svTime:
        return engine ? VarFromDateTime(engine->GetStartTime()) : Null();
    case svPage:
        return pages ? TVariant(int32_t { pages->GetLogicalPageNo() }) : Null();
    case svPageNo:
        // The current page is counted from 0: index 0 is shown as page 1.
        return pages ? TVariant(int32_t { pages->GetCurrentPage() + 1 }) : Null();
    case svTotalPages:
        return pages ? TVariant(int32_t { pages->GetLogicalTotalPages() }) : Null();
    case svTotalPagesNo:
        return engine ? TVariant(int32_t { engine->GetTotalPages() }) : Null();
    case svLine:
        return engine ? TVariant(int32_t { engine->GetCurLine() }) : Null();
    case svLineNo:
        return engine ? TVariant(int32_t { engine->GetCurLineThrough() }) : Null();
    case svCopyName:
        // Tested first so that a missing variable gives Null; this value needs neither engine nor
        // pages.
        if (vezGlobalVariables().IndexOf("CopyName0") >= 0)
            return vezGlobalVariables().GetVariable("CopyName0");
        return Null();
    default:
        return Null();
    }
}

// Looks a name up in a fixed order: data set field, system variable, OnGetValue, report variable,
// global variable, script variable. The first match wins and hides the later ones. True means the
// name is known, even when its value is Null; on false, value is Null.
bool TvezReport::DoGetValue(const std::string& name, TVariant& value)
{
    value = Null();
    TvezDataSet* dataSet = nullptr;
    std::string fieldName;
    GetDatasetAndField(name, dataSet, fieldName);
    if (dataSet && !fieldName.empty()) {
        value = dataSet->GetValue(fieldName);
        // A numeric field without a value gives 0 here when ConvertNulls is on, and Null when it
        // is off.
        if (VarIsNull(value) && FEngineOptions && FEngineOptions->GetConvertNulls())
            value = NullByFieldType(dataSet->GetFieldType(fieldName));
        return true;
    }

    const int sysIndex = FSysVariables ? FSysVariables->IndexOf(name) : -1;
    if (sysIndex >= 0) {
        value = SystemVariable(sysIndex);
        return true;
    }

    if (OnGetValue) {
        // A handler that leaves the value unassigned does not know the name.
        TVariant answer = Unassigned();
        OnGetValue(name, answer);
        // Null counts as an answer; a handler that assigns it stops the search with a Null value.
        if (!VarIsEmpty(answer)) {
            value = answer;
            return true;
        }
    }

    if (FVariables->IndexOf(name) >= 0) {
        const TVariant stored = FVariables->GetVariable(name);
        if (!IsExpressionText(stored)) {
            value = stored;
            return true;
        }
        // A variable whose text leads back to itself would compute for
        // ever: the second visit along one chain ends it.
        const std::string key = AnsiUpperCase(name);
        // Take a variable A with the text B, and B with the text A. Reading A enters A, then B,
        // and then meets A again: the insert fails, the loop is listed as an error, and value is
        // still the Null set at the start. Upper case makes A and a the same entry.
        if (!FValuesInProgress.insert(key).second) {
            GetErrors().Add(vezVariableLoopMessage(name));
            return true;
        }
        // Runs when Calc throws as well; otherwise the name would stay marked and its next reading
        // would be reported as a loop.
        TScopeExit done([this, &key] { FValuesInProgress.erase(key); });
        value = Calc(VarToStr(stored));
        return true;
    }

    if (vezGlobalVariables().IndexOf(name) >= 0) {
        // Returned as stored: unlike a report variable, a text here is not computed as an
        // expression.
        value = vezGlobalVariables().GetVariable(name);
        return true;
    }

    if (TvsCustomVariable* local = FScript->FindLocal(name)) {
        value = local->GetValue();
        return true;
    }
    return false;
}

// Unlike Calc, an unknown name does not throw: it is listed as an error and gives Null. Apart from
// known names, only a text that starts as an aggregate call is computed.
TVariant TvezReport::GetScriptValue(const std::string& name)
{
    TVariant value;
    if (DoGetValue(name, value))
        return value;
    if (IsAggregateCall(name))
        return Calc(name);
    GetErrors().Add(vezResources().Get("clUnknownVar") + " " + name);
    return Null();
}

// Writes to the report's variables only. A text without a line break is computed when read back:
// after Set stores "1 + 2", Get returns 3, unless an earlier lookup in DoGetValue knows the name.
void TvezReport::SetScriptValue(const std::string& name, const TVariant& value) { FVariables->SetVariable(name, value); }

// Serves the six macro functions. Their arguments can arrive as uncomputed text, so this method
// decides which to compute, and when.
TVariant TvezReport::CallMethod(const std::string& methodName, TvsMethodHelper& caller)
{
    // While a script procedure runs, its own script is used, so that an argument can refer to that
    // procedure's names.
    TvsScript* script = FScript->GetRunningProcScript() ? FScript->GetRunningProcScript() : FScript.get();
    auto argumentText = [&caller](int index) { return VarToStr(caller.GetVParam(index)); };
    if (methodName == "IIF") {
        // Only the branch chosen is computed: the other may not be
        // computable for this record (a division by a zero field).
        const bool condition = ConditionOf(Calc(argumentText(0), script));
        return Calc(argumentText(condition ? 1 : 2), script);
    }
    // The band and flags arguments: a default arrives as its value, a
    // text written in the call is computed.
    auto argumentValue = [&](int index) -> TVariant {
        const TVariant given = caller.GetVParam(index);
        if (!VarIsStr(given))
            return given;
        const std::string text = vezTrim(VarToStr(given));
        // A blank argument becomes 0, the same value the declarations give as the default for Band
        // and Flags.
        return text.empty() ? TVariant(int32_t { 0 }) : Calc(text, script);
    };
    auto bandOf = [](const TVariant& value) -> TvezBand* {
        if (!VarTypeIsInteger(VarType(value)))
            return nullptr;
        // An object that is not a band becomes null through the cast, as does a value that is not
        // an integer above.
        return dynamic_cast<TvezBand*>(VarToObject(value));
    };
    auto flagsOf = [](const TVariant& value) {
        return VarIsNull(value) || VarIsEmpty(value) ? 0 : value.AsInteger();
    };
    // IIF has returned by now, so it works without an engine; an aggregate has nothing to ask and
    // gives Null.
    if (!FEngine)
        return Null();
    // COUNT takes no expression, so its band and flags sit one place earlier than in the other
    // four.
    if (methodName == "COUNT")
        return FEngine->GetAggregateValue(methodName, "", bandOf(argumentValue(0)), flagsOf(argumentValue(1)));
    // The expression is passed on as text, not computed here: the engine receives the formula, not
    // one record's value.
    return FEngine->GetAggregateValue(methodName, argumentText(0), bandOf(argumentValue(1)),
                                      flagsOf(argumentValue(2)));
}

// The script's "Value" comes first, because script code may have assigned it; the inherited value
// serves until AddScriptObjects has added that variable.
TVariant TvezReport::GetLocalValue() const
{
    if (TvsCustomVariable* local = FScript->FindLocal("Value"))
        return local->GetValue();
    return TvezReportLink::GetLocalValue();
}

void TvezReport::SetLocalValue(const TVariant& value)
{
    // Both copies are written, so GetLocalValue gives the same answer whether or not the script
    // variable exists.
    TvezReportLink::SetLocalValue(value);
    if (TvsCustomVariable* local = FScript->FindLocal("Value"))
        local->SetValue(value);
}

void TvezReport::AddScriptObjects()
{
    for (TvezComponent* object : GetAllObjects()) {
        // Each object gets its notice before its name is added to the script.
        object->BeforeStartReport();
        if (auto* picture = dynamic_cast<TvezPictureView*>(object))
            picture->SetPictureChanged(true);
        FScript->AddObject(object->GetName(), object);
    }
    FScript->AddObject("Report", this);
    if (FEngine)
        FScript->AddObject("Engine", FEngine.get());
    if (FPreviewPages && FPreviewPages->GetOutline())
        FScript->AddObject("Outline", FPreviewPages->GetOutline());
    // GetLocalValue and SetLocalValue find this variable by its name, so the spelling has to match
    // theirs.
    FScript->AddVariable("Value", "Variant", Null());
}

void TvezReport::AddScriptMethods()
{
    FScript->AddMethod("function Get(Name: String): Variant",
        [this](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
            return GetScriptValue(VarToStr(caller.GetVParam(0)));
        });
    FScript->AddMethod("procedure Set(Name: String; Value: Variant)",
        [this](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
            SetScriptValue(VarToStr(caller.GetVParam(0)), caller.GetVParam(1));
            return Null();
        });
    // One handler serves every declaration below and tells them apart by methodName; a new macro
    // function also needs its case in CallMethod.
    TvsCallMethodNewEvent macro = [this](TObject*, const TClassRef&, const std::string& methodName,
                                         TvsMethodHelper& caller) { return CallMethod(methodName, caller); };
    for (const char* declaration :
         { "macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
           "macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
           "macrofunction AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
           "macrofunction MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
           "macrofunction MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
           "macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant" })
        FScript->AddMethod(declaration, macro);
}

bool TvezReport::PrepareScript()
{
    // Expressions kept from an earlier preparation may refer to script items about to be removed,
    // or be in another language.
    GetExpressionCache().Clear();
    GetExpressionCache().SetScriptLanguage(FScriptLanguage);
    if (FEngine)
        FEngine->GetNotifyList().clear();
    // Removes what an earlier preparation added under this report's tag, so a second build does
    // not add the same names twice; items with other tags stay.
    FScript->ClearItems(OwnerTagOf(this));

    const TvsOwnerTag savedTag = FScript->GetOwnerTag();
    // The script gets its former tag back on each way out, including a failed compile or an
    // exception.
    TScopeExit restoreTag([this, savedTag] { FScript->SetOwnerTag(savedTag); });
    FScript->SetOwnerTag(OwnerTagOf(this));
    FScript->SetRunningProgram(true);
    // Objects and functions go in before Compile, because the script text may name them.
    AddScriptObjects();
    AddScriptMethods();

    FScript->SetLines(*FScriptText);
    FScript->SetSyntaxType(FScriptLanguage);
    if (FScript->Compile())
        return true;
    // A script that does not compile is listed as an error and reported by false, not thrown. The
    // message takes the position first and the error text second.
    GetErrors().Add(FormatChecked(vezResources().Get("clScrError"), "Ошибка в скрипте %s: %s",
                                  { FScript->GetErrorPos(), FScript->GetErrorMsg() }));
    return false;
}
