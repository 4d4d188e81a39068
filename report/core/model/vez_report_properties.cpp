/*
 * Describes TvezReport to the property system and registers the class, so that its settings can be
 * reached by name. vezRegisterReportClass is the entry point: it publishes the component
 * properties, then the option objects, then the report's own properties and events, and registers
 * the class last. The work is done once, however often it is called.
 */
#include "platform/core/string_list.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_publish.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"

#include <mutex>

namespace {

using vezPublish::As;
using vezPublish::OwnedObject;

// Publishes a Boolean with its default as the number 1 or 0: ShowProgress and StoreInDFM get 1,
// DotMatrixReport and OldStyleProgress get 0.
void ReportFlag(const std::string& name, bool (TvezReport::*get)() const, void (TvezReport::*set)(bool), bool byDefault)
{
    PublishProperty(MakeProperty(name, BooleanTypeInfo(), get, set).WithDefault(byDefault ? 1 : 0));
}

void PublishReport()
{
    using R = TvezReport;
    const TClassRef report = TClassRef::Of<R>();
    PublishProperty(MakeProperty("Version", StringTypeInfo(), &R::GetVersion, &R::SetVersion));
    PublishProperty(MakeProperty("ParentReport", StringTypeInfo(), &R::GetParentReport, &R::SetParentReport));
    PublishProperty(MakeProperty("DataSet", ClassTypeInfo<TvezDataSet>(), &R::GetDataSet, &R::SetDataSet));
    PublishProperty(MakeProperty("DataSetName", StringTypeInfo(), &R::GetDataSetName, &R::SetDataSetName));
    ReportFlag("DotMatrixReport", &R::GetDotMatrixReport, &R::SetDotMatrixReport, false);
    PublishProperty(OwnedObject("EngineOptions", report, &R::GetEngineOptionsObject, &R::SetEngineOptions));
    PublishProperty(MakeProperty("IniFile", StringTypeInfo(), &R::GetIniFileName, &R::SetIniFileName));
    ReportFlag("OldStyleProgress", &R::GetOldStyleProgress, &R::SetOldStyleProgress, false);
    PublishProperty(MakeProperty("Preview", ClassTypeInfo<TvezCustomPreview>(), &R::GetPreview, &R::SetPreview));
    PublishProperty(OwnedObject("PreviewOptions", report, &R::GetPreviewOptions, &R::SetPreviewOptions));
    PublishProperty(OwnedObject("PrintOptions", report, &R::GetPrintOptions, &R::SetPrintOptions));
    PublishProperty(OwnedObject("ReportOptions", report, &R::GetReportOptions, &R::SetReportOptions));
    PublishProperty(MakeProperty("ScriptLanguage", StringTypeInfo(), &R::GetScriptLanguage, &R::SetScriptLanguage));
    // Built by hand because the two sides differ in type: reading gives the report's own
    // TStringList, while writing takes any TStrings.
    TPropInfo script = vezPublish::Prop(report, "ScriptText", ClassTypeInfo<TStringList>());
    script.GetObject = [](const TObject* o) -> TObject* { return &As<R>(o)->GetScriptText(); };
    script.SetObject = [](TObject* o, TObject* v) {
        // An object that is not a TStrings, or a null one, is ignored and the script text stays
        // unchanged.
        if (auto* lines = dynamic_cast<TStrings*>(v))
            As<R>(o)->SetScriptText(*lines);
    };
    PublishProperty(std::move(script));
    ReportFlag("ShowProgress", &R::GetShowProgress, &R::SetShowProgress, true);
    ReportFlag("StoreInDFM", &R::GetStoreInDFM, &R::SetStoreInDFM, true);
    vezPublish::Event(report, "OnRunDialogs", &R::OnRunDialogs);
    vezPublish::Event(report, "OnStartReport", &R::OnStartReport);
    vezPublish::Event(report, "OnStopReport", &R::OnStopReport);
}

}

void vezRegisterReportClass()
{
    static std::once_flag once;
    // Later calls return at once, and a call made meanwhile on another thread waits until the
    // first has finished.
    std::call_once(once, [] {
        vezRegisterComponentProperties();
        vezPublishOptions();
        PublishReport();
        RegisterClass(TClassRef::Of<TvezReport>());
    });
}
