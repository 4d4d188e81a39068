#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_expressions.h"
#include "report/core/model/vez_plugins.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TCustomIniFile;
class TStringList;
class TStrings;
class TTimer;
class TvezDataPage;
class TvezPage;
class TvezPictureView;
class TvezReport;
class TvezReportDataSets;
class TvezReportOptions;
class TvezEngineOptions;
class TvezPreviewOptions;
class TvezPrintOptions;
class TvezReportPage;
class TvezStyles;
class TvezStyleItem;
class TvezVariables;
class TvezView;
class TvsMethodHelper;
class TvsScript;
class TWinControl;

// The preview window a report opens for its prepared pages. The preview
// layer above the report model provides it; the report reaches it only
// through these operations.
class TvezCustomPreviewForm : public TForm {
public:
    // The control showing the pages, which the report keeps as its Preview.
    virtual TvezCustomPreview* GetPreview() const = 0;
    // Shows the pages handed to the preview control.
    virtual void Init() = 0;
    // The text of the window's status line, for build progress.
    virtual void SetStatusText(const std::string& text) = 0;

protected:
    explicit TvezCustomPreviewForm(TComponent* AOwner)
        : TForm(AOwner)
    {
    }
};

// The progress window of a build, an export or a print.
class TvezCustomProgress {
public:
    virtual ~TvezCustomProgress() = default;
    virtual void SetMessage(const std::string& text) = 0;
    // The user pressed the window's cancel button.
    virtual bool GetTerminated() const = 0;
    // A bar of maxValue steps, at its start; a progress without a bar
    // ignores it.
    virtual void SetBar(int maxValue) { (void)maxValue; }
    // The bar one step on.
    virtual void StepBar() { }
};

// How the report makes what the layers above it build: its band engine,
// its prepared pages, its preview window (owned by the application) and its
// progress window (shown when made). The output layers set them at their
// start-up; nil forgets one.
using TvezEngineClass = std::function<std::unique_ptr<TvezCustomEngine>(TvezReport& report)>;
using TvezPreviewPagesClass = std::function<std::unique_ptr<TvezCustomPreviewPages>(TvezReport& report)>;
using TvezPreviewFormClass = std::function<TvezCustomPreviewForm*(TvezReport& report)>;
using TvezProgressFactory = std::function<std::unique_ptr<TvezCustomProgress>(TvezReport& report)>;
void vezSetEngineClass(TvezEngineClass engineClass);
void vezSetPreviewPagesClass(TvezPreviewPagesClass pagesClass);
void vezSetPreviewFormClass(TvezPreviewFormClass formClass);
void vezSetProgressFactory(TvezProgressFactory factory);
const TvezPreviewFormClass& vezPreviewFormClass();
const TvezProgressFactory& vezProgressFactory();

// The engine version every report states.
constexpr char vezReportVersion[] = "4.3";
// Where a new report keeps its settings: the registry key of the engine.
constexpr char vezDefaultIniFile[] = "\\Software\\Zeve Vidurav";

using TvezProgressEvent = std::function<void(TvezReport* Sender, TvezProgressType ProgressType, int Progress)>;
using TvezComponentEvent = std::function<void(TvezReportComponent* Sender)>;
using TvezGetValueEvent = std::function<void(const std::string& VarName, TVariant& Value)>;
using TvezPageEvent = std::function<void(TvezPage* Page)>;
using TvezPrintPageEvent = std::function<void(TvezReportPage* Page, int CopyNo)>;
using TvezClickObjectEvent
    = std::function<void(TvezView* Sender, TMouseButton Button, TShiftState Shift, bool& Modified)>;
using TvezMouseOverObjectEvent = std::function<void(TvezView* Sender)>;
using TvezUserFunctionEvent = std::function<TVariant(const std::string& MethodName, TVariant& Params)>;
using TvezLoadTemplateEvent = std::function<void(TvezReport* Report, const std::string& TemplateName)>;

// The object that owns one report: its template (pages, bands and objects),
// data sources, variables, styles and options, its script, the band engine
// that builds prepared pages from it, and those pages. A host loads or
// saves a template, builds it (PrepareReport), builds and shows it
// (ShowReport), prints or exports what was built.
//
// Errors of loading and building are collected in the error list and shown
// once at the end of LoadFromStream and PrepareReport, as
// EngineOptions.NewSilentMode says.
class TvezReport : public TvezReportLink {
public:
    explicit TvezReport(TComponent* AOwner);
    ~TvezReport() override;

    // --- what the tree asks of its report
    bool GetThreadSafeLoading() const override;
    TvezSilentMode GetNewSilentMode() const override;
    TvezComponent* FindAncestor(const std::string& name) const override;
    bool GetStoreInDFM() const override { return FStoreInDFM; }
    TVariant Calc(const std::string& expression) override;
    void AddPicture(TvezPictureView* picture) override;
    TvezStyleItem* FindStyle(const std::string& name) const override;
    const TvezEngineOptions* GetEngineOptions() const override { return FEngineOptions.get(); }
    void DoNotifyEvent(TObject* object, const std::string& procedure, bool force = false) override;
    void DoParamEvent(const std::string& procedure, std::vector<TVariant>& arguments, bool force = false) override;
    // Setting it also stops the running script.
    void SetTerminated(bool value) override;

    // --- the template
    // Empties the report to a new one's state.
    void Clear() override;
    // Reads a template; errors are reported, not raised (unless
    // NewSilentMode is simReThrow).
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream, bool saveChildren = true, bool saveDefaultValues = false) override;
    // Refused while the report is being built.
    void SetParent(TvezComponent* parent) override;
    // True when the file existed. A missing file raises only with
    // exceptionIfNotFound.
    bool LoadFromFile(const std::string& fileName, bool exceptionIfNotFound = false);
    // Written aside and renamed over the file, which a failure leaves as
    // it was.
    void SaveToFile(const std::string& fileName);
    // The report's pages: its own children.
    TvezPage* GetPages(int index) const;
    int GetPagesCount() const;
    // Makes the report inherit from the template: true when it did.
    bool InheritFromTemplate(const std::string& templateName);
    const std::string& GetFileName() const { return FFileName; }

    // --- building and showing
    // Builds prepared pages; true on success.
    bool PrepareReport(bool clearLastReport = true);
    // Builds and previews: the preview opens at once, the build starts from
    // the timer (unless OldStyleProgress).
    void ShowReport(bool clearLastReport = true);
    // Previews what was built.
    void ShowPreparedReport();
    bool Print();
    bool Export(TvezCustomExportFilter* filter);
    // A designer opens only when one is registered; none is in this system.
    void DesignReport();
    void DesignReportInPanel(TWinControl* panel);
    void DesignPreviewPage();

    // --- progress
    virtual void InternalOnProgressStart(TvezProgressType progressType);
    virtual void InternalOnProgress(TvezProgressType progressType, int progress);
    virtual void InternalOnProgressStop(TvezProgressType progressType);
    // The progress text of the progress window and the preview window.
    void SetProgressMessage(const std::string& text);

    // --- data sources, settings, printer
    // The source of DataSets with that user name, or null.
    TvezDataSet* GetDataset(const std::string& alias) const;
    // Splits alias."field" into its source (null when not in DataSets) and
    // field name; both empty when the name has no such form.
    void GetDatasetAndField(const std::string& completeName, TvezDataSet*& dataSet, std::string& fieldName) const;
    // The source's user name; "clDSNotIncl" when it is not listed; empty
    // for null.
    std::string GetAlias(TvezDataSet* dataSet) const;
    // The user names of the listed sources, each with its source.
    void GetDataSetList(TStrings& list, bool onlyDB = false) const;
    // A new settings store: the registry key when IniFile begins with
    // "\Software\", an ini file of that name otherwise.
    std::unique_ptr<TCustomIniFile> GetIniFile() const;
    // The folder of the running program, ending in "/" (at design time
    // the current folder).
    std::string GetApplicationFolder() const;
    // Makes PrintOptions.Printer the current printer when it is listed.
    void SelectPrinter();

    // --- script
    // A function scripts and expressions may call, served by OnUserFunction.
    void AddFunction(const std::string& declaration, const std::string& category = "",
                     const std::string& description = "");
    void DoBeforePrint(TvezReportComponent* component);
    void DoAfterPrint(TvezReportComponent* component);
    void DoPreviewClick(TvezView* view, TMouseButton button, TShiftState shift, bool& modified);

    // --- expressions and report values
    // The value of an expression: a name answered by DoGetValue, else the
    // expression compiled once into a function of script (the report's
    // when null). An error is recorded and raised.
    TVariant Calc(const std::string& expression, TvsScript* script);
    // Answers a name without compiling anything; true when found.
    bool DoGetValue(const std::string& name, TVariant& value);
    // Registers the report's objects and functions with the script and
    // compiles ScriptText; false when it does not compile.
    bool PrepareScript();
    // The compiled expressions of the current build.
    TvezExpressionCache& GetExpressionCache();
    // The script variable "Value", which text objects set before their
    // highlight conditions are worked out.
    TVariant GetLocalValue() const override;
    void SetLocalValue(const TVariant& value) override;

    // --- properties
    const std::string& GetVersion() const { return FVersion; }
    // Any value stores the engine version again.
    void SetVersion(const std::string& value);
    const std::string& GetParentReport() const { return FParentReport; }
    void SetParentReport(const std::string& value);
    TvezDataSet* GetDataSet() const { return FDataSet.Get(); }
    void SetDataSet(TvezDataSet* value) { FDataSet.Set(value); }
    std::string GetDataSetName() const { return FDataSet.GetName(); }
    void SetDataSetName(const std::string& value) { FDataSet.SetName(value, this); }
    bool GetDotMatrixReport() const { return FDotMatrixReport; }
    void SetDotMatrixReport(bool value) { FDotMatrixReport = value; }
    TvezEngineOptions& GetEngineOptionsObject() const { return *FEngineOptions; }
    void SetEngineOptions(const TvezEngineOptions& value);
    const std::string& GetIniFileName() const { return FIniFile; }
    void SetIniFileName(std::string value) { FIniFile = std::move(value); }
    bool GetOldStyleProgress() const { return FOldStyleProgress; }
    void SetOldStyleProgress(bool value) { FOldStyleProgress = value; }
    TvezCustomPreview* GetPreview() const { return FPreview; }
    void SetPreview(TvezCustomPreview* value);
    TvezPreviewOptions& GetPreviewOptions() const { return *FPreviewOptions; }
    void SetPreviewOptions(const TvezPreviewOptions& value);
    TvezPrintOptions& GetPrintOptions() const { return *FPrintOptions; }
    void SetPrintOptions(const TvezPrintOptions& value);
    TvezReportOptions& GetReportOptions() const { return *FReportOptions; }
    void SetReportOptions(const TvezReportOptions& value);
    const std::string& GetScriptLanguage() const { return FScriptLanguage; }
    void SetScriptLanguage(std::string value) { FScriptLanguage = std::move(value); }
    TStringList& GetScriptText() const { return *FScriptText; }
    void SetScriptText(const TStrings& value);
    bool GetShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool value) { FShowProgress = value; }
    void SetStoreInDFM(bool value) { FStoreInDFM = value; }

    TvezReportDataSets& GetDataSets() const { return *FDataSets; }
    TvezVariables& GetVariables() const { return *FVariables; }
    TvezStyles& GetStyles() const { return *FStyles; }
    TvsScript& GetScript() const { return *FScript; }
    TvezCustomEngine& GetEngine() const { return *FEngine; }
    // Null until the output layer has set the prepared pages' class.
    TvezCustomPreviewPages* GetPreviewPages() const { return FPreviewPages.get(); }
    // The nine system-variable names.
    TStringList& GetSysVariables() const { return *FSysVariables; }
    // The groups whose expansion the preview user has toggled.
    TStringList& GetDrillState() const { return *FDrillState; }
    TTimer& GetTimer() const { return *FTimer; }
    // The preview window ShowPreparedReport opened, until it closes.
    TvezCustomPreviewForm* GetPreviewForm() const { return FPreviewForm; }
    // A full copy of the parent template, while ParentReport is set.
    TvezReport* GetParentReportObject() const { return FParentReportObject.get(); }
    // Set while the report reads back the template saved at a build's
    // start.
    bool GetReloading() const { return FReloading; }
    // Set while PrepareReport runs.
    bool GetPreparing() const { return FPreparing; }

    // --- script event properties: names of script procedures
    std::string OnRunDialogs;
    std::string OnStartReport;
    std::string OnStopReport;

    // --- host events
    TvezComponentEvent OnAfterPrint;
    TvezComponentEvent OnBeforePrint;
    TNotifyEvent OnBeginDoc;
    TvezClickObjectEvent OnClickObject;
    TNotifyEvent OnEndDoc;
    TvezGetValueEvent OnGetValue;
    TvezPageEvent OnManualBuild;
    TvezMouseOverObjectEvent OnMouseOverObject;
    TNotifyEvent OnPreview;
    TvezPrintPageEvent OnPrintPage;
    TNotifyEvent OnPrintReport;
    TNotifyEvent OnAfterPrintReport;
    TvezProgressEvent OnProgressStart;
    TvezProgressEvent OnProgress;
    TvezProgressEvent OnProgressStop;
    TvezUserFunctionEvent OnUserFunction;
    TvezLoadTemplateEvent OnLoadTemplate;
    TNotifyEvent OnClosePreview;

    // The data sources, variables and styles, as the properties
    // "Datasets", "Variables" and "Style": a template always carries them,
    // a host form only with StoreInDFM.
    void DefineProperties(TFiler& filer) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // The script's functions Get and Set and its macro functions IIF, SUM,
    // AVG, MIN, MAX and COUNT.
    TVariant GetScriptValue(const std::string& name);
    void SetScriptValue(const std::string& name, const TVariant& value);
    TVariant CallMethod(const std::string& methodName, TvsMethodHelper& caller);
    // The value of the system variable at that index of the list.
    TVariant SystemVariable(int index) const;
    // What PrepareScript registers: the objects, "Report", "Engine",
    // "Outline" and "Value", then the functions.
    void AddScriptObjects();
    void AddScriptMethods();
    // Makes sure a data page exists, gathering the dialog components on it.
    void CheckDataPage();
    // Every object of the report and the report itself.
    void SetAncestorFlags(bool value);
    // Reports the collected errors once, as NewSilentMode says.
    void ShowErrors();
    // Refuses what would free objects the running build walks.
    void CheckNotPreparing(const char* operation) const;
    void LoadTemplateBody(TStream& stream);
    void OnTimer(TObject* sender);
    bool ProgressAllowed(TvezProgressType progressType) const;
    void ForgetPreviewForm();

    std::string FVersion { vezReportVersion };
    std::string FParentReport;
    TvezDataSetRef FDataSet;
    bool FDotMatrixReport { false };
    std::unique_ptr<TvezEngineOptions> FEngineOptions;
    std::string FIniFile { vezDefaultIniFile };
    bool FOldStyleProgress { false };
    TvezCustomPreview* FPreview { nullptr };
    std::unique_ptr<TvezPreviewOptions> FPreviewOptions;
    std::unique_ptr<TvezPrintOptions> FPrintOptions;
    std::unique_ptr<TvezReportOptions> FReportOptions;
    std::string FScriptLanguage { "PascalScript" };
    std::unique_ptr<TStringList> FScriptText;
    bool FShowProgress { true };
    bool FStoreInDFM { true };

    std::unique_ptr<TvezReportDataSets> FDataSets;
    std::unique_ptr<TvezVariables> FVariables;
    std::unique_ptr<TvezStyles> FStyles;
    std::unique_ptr<TvsScript> FScript;
    // Made on first use; goes before the script its functions refer to.
    std::unique_ptr<TvezExpressionCache> FExpressionCache;
    // The report variables being computed now, by upper-case name: a
    // variable whose value leads back to itself stops at its second visit.
    std::set<std::string> FValuesInProgress;
    std::unique_ptr<TTimer> FTimer;
    std::unique_ptr<TStringList> FSysVariables;
    std::unique_ptr<TvezCustomEngine> FEngine;
    std::unique_ptr<TvezCustomPreviewPages> FPreviewPages;
    std::unique_ptr<TStringList> FDrillState;

    std::string FFileName;
    std::unique_ptr<TvezReport> FParentReportObject;
    // The templates whose reading leads here through ParentReport, so that
    // a chain coming back to one of them stops.
    std::vector<std::string> FLoadingFiles;
    TvezCustomPreviewForm* FPreviewForm { nullptr };
    std::unique_ptr<TvezCustomProgress> FProgress;
    bool FReloading { false };
    bool FPreparing { false };

    // A script that runs long during a build (a loop in an event, say)
    // gives the engine no chance to see the user's Cancel: the build's line
    // hook lets the window's messages in now and then, and when they ended
    // the build the script is stopped, with one error line for the build.
    void PollDuringScript();
    int FScriptLinesSincePoll { 0 };
    std::chrono::steady_clock::time_point FLastScriptPoll;
    bool FScriptStopped { false };
};

// Publishes the report's properties to templates and scripts and enters its
// class by name; once.
void vezRegisterReportClass();
