/*
 * Implements the report object, which ties a template, its data sources, script, engine and built
 * pages together. A load unpacks and decrypts the stream, reads the XML into the report, puts the
 * host's settings back and checks the password; a save runs the same layers the other way.
 * PrepareReport runs the script and the engine with FPreparing set, and CheckNotPreparing refuses
 * calls that would disturb them meanwhile. FReloading marks the report's internal copies and
 * restores, which must not ask for a password. FLoadingFiles is the stack of templates being read,
 * and stops parent templates from leading back to themselves.
 */
#include "report/core/model/vez_report.h"

#include "platform/core/file_stream.h"
#include "platform/core/format.h"
#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/scope_exit.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/ini/ini_file.h"
#include "platform/loop/timer.h"
#include "platform/registry/registry.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_object.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/model/vez_dialog_component.h"
#include "report/core/model/vez_dialog_forms.h"
#include "report/core/model/vez_engine.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/model/vez_styles.h"
#include "report/core/model/vez_variables.h"
#include "report/core/model/vez_view.h"
#include "report/core/print/printers.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_document.h"
#include "report/core/xml/xml_item.h"
#include "report/core/xml/xml_text.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/statements.h"

#include <filesystem>
#include <fstream>

namespace {

// Kept inside a function so that it exists at first use, even when a static initialiser in another
// translation unit registers the class. While it is empty, the constructor falls back to
// TvezEngine.
TvezEngineClass& EngineClass()
{
    static TvezEngineClass engineClass;
    return engineClass;
}

// While this is empty a report has no FPreviewPages, so the methods below test that pointer before
// using it, and PrepareReport reports an error instead of building.
TvezPreviewPagesClass& PreviewPagesClass()
{
    static TvezPreviewPagesClass pagesClass;
    return pagesClass;
}

// While this is empty a report can still be shown in a preview the host has set; without one,
// ShowPreparedReport adds an error.
TvezPreviewFormClass& PreviewFormClass()
{
    static TvezPreviewFormClass formClass;
    return formClass;
}

// While this is empty no progress window is made, but the host's progress events and the preview
// are still told.
TvezProgressFactory& ProgressFactory()
{
    static TvezProgressFactory factory;
    return factory;
}

// The attribute the template keeps the scrambled password in.
constexpr char kPasswordAttribute[] = "ReportOptions.Password";
// Without a crypter the password is kept with every Windows-1251 byte
// lowered by this much (modulo 256), so that it does not stand in the
// template as typed.
constexpr unsigned kPasswordShift = 10;
// Parent templates nest no deeper than this: each level is a full copy of
// its template, and a chain of names that never repeats (a template naming
// a new parent on every read) must still end.
constexpr size_t kMaxParentDepth = 16;

// Adds the shift to every byte modulo 256, so a shift of 256 - n undoes a shift of n. With 10,
// byte 65 is stored as (65 + 246) & 0xFF = 55, and 55 + 10 gives 65 again. The cast to unsigned
// char keeps bytes above 127 from being sign-extended before the addition.
std::string ShiftBytes(std::string bytes, unsigned shift)
{
    for (char& c : bytes)
        c = static_cast<char>((static_cast<unsigned char>(c) + shift) & 0xFFu);
    return bytes;
}

std::string ProgressText(const char* key, const char* builtin, int progress)
{
    return FormatChecked(vezResources().Get(key), builtin, { progress });
}

}

// The engine and pages classes are read in the report's constructor, so a change reaches reports
// made afterwards. The form class and the progress factory are looked up at each use, so a change
// there reaches existing reports too.
void vezSetEngineClass(TvezEngineClass engineClass) { EngineClass() = std::move(engineClass); }
void vezSetPreviewPagesClass(TvezPreviewPagesClass pagesClass) { PreviewPagesClass() = std::move(pagesClass); }
void vezSetPreviewFormClass(TvezPreviewFormClass formClass) { PreviewFormClass() = std::move(formClass); }
void vezSetProgressFactory(TvezProgressFactory factory) { ProgressFactory() = std::move(factory); }
const TvezPreviewFormClass& vezPreviewFormClass() { return PreviewFormClass(); }
const TvezProgressFactory& vezProgressFactory() { return ProgressFactory(); }

// Makes the parts first and calls Clear last, because Clear goes through the data sets, variables,
// styles, script text and options without testing for null. The engine and pages factories are
// given a report whose construction is still under way: data sets, script and options exist,
// FDrillState does not yet.
TvezReport::TvezReport(TComponent* AOwner)
    : TvezReportLink(AOwner)
    , FDataSet(*this)
{
    vezRegisterReportClass();
    FDataSets = std::make_unique<TvezReportDataSets>(this);
    FVariables = std::make_unique<TvezVariables>();
    FScript = std::make_unique<TvsScript>(nullptr);
    FScript->SetExtendedCharset(true);
    FScript->AddRTTI();
    FTimer = std::make_unique<TTimer>(nullptr);
    // The timer rests until ShowReport enables it, and OnTimer switches it off again, so each
    // enabling gives a single build about 50 ms later.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(50);
    FTimer->OnTimer = [this](TObject* sender) { OnTimer(sender); };
    FEngineOptions = std::make_unique<TvezEngineOptions>();
    FPreviewOptions = std::make_unique<TvezPreviewOptions>();
    FPrintOptions = std::make_unique<TvezPrintOptions>();
    FReportOptions = std::make_unique<TvezReportOptions>();
    FReportOptions->SetReport(this);
    FScriptText = std::make_unique<TStringList>();
    FStyles = std::make_unique<TvezStyles>(this);
    FSysVariables = std::make_unique<TStringList>();
    FEngine = EngineClass() ? EngineClass()(*this) : std::make_unique<TvezEngine>(this);
    if (PreviewPagesClass())
        FPreviewPages = PreviewPagesClass()(*this);
    // Engine and pages hold plain pointers to each other, so both have to be linked here. Without
    // a pages class the engine is given null.
    FEngine->SetPreviewPages(FPreviewPages.get());
    if (FPreviewPages)
        FPreviewPages->SetEngine(FEngine.get());
    FDrillState = std::make_unique<TStringList>();
    Clear();
}

// Takes the report apart in a fixed order: first whatever could call back into it, then its
// components, then the pages and the engine.
TvezReport::~TvezReport()
{
    // A tick that arrived during the teardown would start PrepareReport on a report that is half
    // gone.
    FTimer->SetEnabled(false);
    // Detaches the preview while the report and its pages still exist. SetPreview returns at once
    // if there is no preview, so the form is dealt with separately below.
    SetPreview(nullptr);
    if (FPreviewForm)
        FPreviewForm->RemoveFreeNotification(this);
    FPreviewForm = nullptr;
    FProgress.reset();
    // The report's objects go while everything they may reach of their
    // report (engine, pages, data-source list, script) still exists.
    while (GetComponentCount() > 0)
        delete GetComponent(GetComponentCount() - 1);
    // Reset by hand, pages before engine, so that this order does not hang on how the members are
    // declared.
    FPreviewPages.reset();
    FEngine.reset();
}

bool TvezReport::GetThreadSafeLoading() const { return FEngineOptions->GetThreadSafeLoading(); }

TvezSilentMode TvezReport::GetNewSilentMode() const { return FEngineOptions->GetNewSilentMode(); }

// Finds the counterpart of an object in the parent template. The report's own name, compared
// without regard to case, stands for the parent report as a whole; other names are looked up
// inside it. Null means there is no parent or no such object.
TvezComponent* TvezReport::FindAncestor(const std::string& name) const
{
    if (!FParentReportObject)
        return nullptr;
    if (SameText(name, GetName()))
        return FParentReportObject.get();
    return FParentReportObject->FindObject(name);
}

TVariant TvezReport::Calc(const std::string& expression) { return Calc(expression, nullptr); }

void TvezReport::AddPicture(TvezPictureView* picture)
{
    if (FPreviewPages)
        FPreviewPages->AddPicture(picture);
}

TvezStyleItem* TvezReport::FindStyle(const std::string& name) const { return FStyles->Find(name); }

// A stop is passed on to the script, but false is not: the script's own flag is taken back at the
// end of PrepareReport.
void TvezReport::SetTerminated(bool value)
{
    TvezReportLink::SetTerminated(value);
    if (value)
        FScript->Terminate();
}

// Called for each script line through the hook PrepareReport installs. It keeps the windows
// responding during a long script and turns a Cancel into a stop of the build.
void TvezReport::PollDuringScript()
{
    // Once the user has stopped the build, every script run it still makes
    // (the events of the record under way, the end of the build) stops at
    // its first line.
    if (FScriptStopped) {
        FScript->Terminate();
        return;
    }
    // The clock is read every so many lines, the messages are let in every
    // so many milliseconds: a line costs next to nothing more.
    constexpr int linesBetweenClockReads = 64;
    constexpr auto pollInterval = std::chrono::milliseconds(20);
    if (++FScriptLinesSincePoll < linesBetweenClockReads)
        return;
    FScriptLinesSincePoll = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastScriptPoll < pollInterval || FEngineOptions->GetThreadSafeLoading())
        return;
    FLastScriptPoll = now;
    // Taken before the messages are let in, so that a stop requested during this very call can be
    // told from an older one. An older one returns below without adding an error.
    const bool wasTerminated = GetTerminated();
    // Message handlers run inside this call and may reach the report; FPreparing is set at that
    // time, so a second build or a Clear started from them raises.
    if (Application)
        Application->ProcessMessages();
    // Cancel in the progress window, the preview's Cancel or its closing.
    if (FProgress && FProgress->GetTerminated())
        SetTerminated(true);
    if (wasTerminated || !GetTerminated())
        return;
    // From here on the test at the top ends later script runs at once, so the message below is
    // added a single time per build.
    FScriptStopped = true;
    std::string text = vezResources().Get("clScrStopped");
    GetErrors().Add(text.empty() ? "Выполнение скрипта прервано" : text);
    FScript->Terminate();
}

// FPreparing is set by PrepareReport and cleared by its scope guard as soon as the run is over, so
// the reload that follows a build passes this check.
void TvezReport::CheckNotPreparing(const char* operation) const
{
    // A script handler running inside the build must not free the objects
    // the engine walks nor start the engine again.
    if (FPreparing)
        throw EvsScriptError(std::string(operation) + " cannot be called while the report is being built");
}

// Brings the template's content back to that of a new report. The preview, the ini file name and
// FFileName are not reset here: they belong to the host or, as with the file name, to
// LoadFromFile.
void TvezReport::Clear()
{
    CheckNotPreparing("Clear");
    TvezReportLink::Clear();
    FDataSets->Clear();
    FVariables->Clear();
    FStyles->Clear();
    FEngineOptions->Clear();
    FPreviewOptions->Clear();
    FPrintOptions->Clear();
    // The password last accepted stays: loading the template back asks
    // for nothing while this report lives.
    const std::string accepted = FReportOptions->GetAcceptedPassword();
    FReportOptions->Clear();
    FReportOptions->SetAcceptedPassword(accepted);
    FDataSet.Set(nullptr);
    FDataSet.SetName("", this);
    FDotMatrixReport = false;
    // An empty name drops the parent copy and the ancestor flags and returns before anything is
    // loaded. That ends the recursion, since SetParentReport calls LoadFromFile, which calls
    // Clear.
    SetParentReport("");
    FScriptLanguage = "PascalScript";
    // An empty main block, so the script language set above has a complete program to start from.
    FScriptText->SetText("begin\r\n\r\nend.");
    FSysVariables->Clear();
    for (const char* name :
         { "Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#", "CopyName#" })
        FSysVariables->Add(name);
    // These three belong to the template and go with it. The host's callbacks, such as OnBeginDoc
    // and OnLoadTemplate, are left in place, so they serve the next template too.
    OnRunDialogs.clear();
    OnStartReport.clear();
    OnStopReport.clear();
}

void TvezReport::SetParent(TvezComponent* parent)
{
    CheckNotPreparing("Parent");
    TvezReportLink::SetParent(parent);
}

// The sign is tested before the cast, as -1 would turn into a huge size_t. With three objects, 0
// to 2 are accepted and 3 raises. An object at the index that is not a page gives null, so callers
// have to test the result.
TvezPage* TvezReport::GetPages(int index) const
{
    const auto& objects = GetObjects();
    if (index < 0 || static_cast<size_t>(index) >= objects.size())
        throw EListError("Page index " + std::to_string(index) + " is outside the report's "
                         + std::to_string(objects.size()) + " pages");
    return dynamic_cast<TvezPage*>(objects[static_cast<size_t>(index)]);
}

int TvezReport::GetPagesCount() const { return static_cast<int>(GetObjects().size()); }

// Joins the errors under a heading, one to a line, and hands them over as one message. The list is
// not emptied, so the host can still read it afterwards.
void TvezReport::ShowErrors()
{
    TStringList& errors = GetErrors();
    if (errors.Count() == 0)
        return;
    std::string text = vezResources().Get("clErrors");
    for (int i = 0; i < errors.Count(); ++i)
        text += "\r\n" + errors.Get(i);
    vezCommonErrorHandler(this, text);
}

// SetParentReport calls this with true once the parent template is in and before the child's own
// objects follow, so the flag separates inherited objects from added ones.
void TvezReport::SetAncestorFlags(bool value)
{
    for (TvezComponent* object : GetAllObjects())
        object->SetAncestorFlag(value);
    SetAncestorFlag(value);
}

// Makes sure the report has a data page, on which components without a place of their own are
// gathered. A report that already has one is left untouched.
void TvezReport::CheckDataPage()
{
    for (TvezComponent* object : GetAllObjects())
        if (dynamic_cast<TvezDataPage*>(object))
            return;
    std::vector<TvezComponent*> components;
    for (TvezComponent* object : GetAllObjects())
        if (dynamic_cast<TvezDialogComponent*>(object))
            components.push_back(object);
    auto* page = new TvezDataPage(this);
    // The usual name may be taken by some other object of the template, in which case the page
    // gets a generated one.
    if (FindObject("Data"))
        page->CreateUniqueName();
    else
        page->SetName("Data");
    // Puts the page first among the report's objects, so the index of each other page goes up by
    // one.
    page->SetIndex(0);
    int k = 0;
    for (TvezComponent* component : components) {
        component->SetParent(page);
        // Lays the components out in one row: the first at 60, the second at 124, the third at
        // 188, all with the same top.
        component->SetLeft(60 + 64 * k);
        component->SetTop(20);
        ++k;
    }
}

// Reads a template over this report. Errors in unpacking or decrypting end the call before the
// report's content is touched; errors in the XML are collected, and the steps after the read still
// run.
void TvezReport::LoadFromStream(TStream& stream)
{
    CheckNotPreparing("LoadFromStream");
    // A parent template read in the middle of its child's read adds its
    // errors to the child's, which are shown once at the child's end.
    const bool nested = GetCurrentSerializer() != nullptr;
    if (!nested)
        GetErrors().Clear();
    // source moves on to the unpacked and then to the decrypted stream. Those streams belong to
    // compressor and crypter, so both must live until the document has been read.
    TStream* source = &stream;
    std::unique_ptr<TvezCustomCompressor> compressor;
    std::unique_ptr<TvezCustomCrypter> crypter;
    bool decrypted = false;
    try {
        if (!vezCompressorClass.IsNull()) {
            compressor.reset(dynamic_cast<TvezCustomCompressor*>(vezCompressorClass.Create(nullptr)));
            if (compressor) {
                compressor->SetReport(this);
                compressor->SetIsTemplate(true);
                compressor->CreateStream();
                // A false answer leaves source where it was, so a template that is not compressed
                // loads with a compressor registered.
                if (compressor->Decompress(*source)) {
                    source = compressor->GetStream();
                    source->SetPosition(0);
                }
            }
        }
    } catch (const Exception&) {
        GetErrors().Add(vezResources().Get("clDecompressError"));
        ShowErrors();
        return;
    }
    try {
        if (!vezCrypterClass.IsNull()) {
            crypter.reset(dynamic_cast<TvezCustomCrypter*>(vezCrypterClass.Create(nullptr)));
            if (crypter) {
                crypter->CreateStream();
                // This is the password the report holds before the read, since the one inside the
                // template cannot be known yet.
                if (crypter->Decrypt(*source, FReportOptions->GetPassword())) {
                    source = crypter->GetStream();
                    source->SetPosition(0);
                    // Remembered for later: a decrypted template skips the password check, and an
                    // XML failure in it is reported as a wrong password.
                    decrypted = true;
                }
            }
        }
    } catch (const Exception&) {
        GetErrors().Add(vezResources().Get("clDecryptError"));
        ShowErrors();
        return;
    }

    // What belongs to the host rather than to the template survives a load.
    TvezEngineOptions engineOptions;
    engineOptions.Assign(FEngineOptions.get());
    engineOptions.SetThreadSafeLoading(FEngineOptions->GetThreadSafeLoading());
    engineOptions.SetReloadAfterPrepare(FEngineOptions->GetReloadAfterPrepare());
    TvezPreviewOptions previewOptions;
    previewOptions.Assign(FPreviewOptions.get());
    const std::string iniFile = FIniFile;
    TvezCustomPreview* preview = FPreview;
    const bool oldStyleProgress = FOldStyleProgress;
    const bool showProgress = FShowProgress;
    const bool storeInDFM = FStoreInDFM;

    std::string scrambled;
    bool hasScrambled = false;
    try {
        TvezXMLDocument document;
        document.LoadFromStream(*source);
        if (TvezXMLItem* root = document.GetRoot(); root->PropExists(kPasswordAttribute)) {
            // The scrambled bytes are read as they stand: no code page applies
            // to them until they are raised again.
            scrambled = root->GetProp(kPasswordAttribute, TvezXMLCodePage::Utf8);
            hasScrambled = true;
        }
        ReadDocument(document, nullptr);
    } catch (const TvezInvalidXMLException& e) {
        // A wrong key tends to show up as text that is not XML, hence the different message after
        // decryption.
        GetErrors().Add(decrypted ? std::string("Invalid password") : e.Message());
    } catch (const Exception& e) {
        GetErrors().Add(e.Message());
    }
    compressor.reset();
    crypter.reset();
    // Runs after a failed read as well, so the report still ends up with a data page.
    CheckDataPage();

    // ConvertNulls and DoublePass are the template's to decide. They are taken out here, before
    // the host's options are put back over everything, and then set again.
    const bool convertNulls = FEngineOptions->GetConvertNulls();
    const bool doublePass = FEngineOptions->GetDoublePass();
    FEngineOptions->Assign(&engineOptions);
    FEngineOptions->SetThreadSafeLoading(engineOptions.GetThreadSafeLoading());
    FEngineOptions->SetReloadAfterPrepare(engineOptions.GetReloadAfterPrepare());
    FEngineOptions->SetConvertNulls(convertNulls);
    FEngineOptions->SetDoublePass(doublePass);
    // The same for the preview: the outline settings and the page cache come from the template,
    // the rest from the host.
    const bool outlineVisible = FPreviewOptions->GetOutlineVisible();
    const int outlineWidth = FPreviewOptions->GetOutlineWidth();
    const bool outlineExpand = FPreviewOptions->GetOutlineExpand();
    const int pagesInCache = FPreviewOptions->GetPagesInCache();
    FPreviewOptions->Assign(&previewOptions);
    FPreviewOptions->SetOutlineVisible(outlineVisible);
    FPreviewOptions->SetOutlineWidth(outlineWidth);
    FPreviewOptions->SetOutlineExpand(outlineExpand);
    FPreviewOptions->SetPagesInCache(pagesInCache);
    FIniFile = iniFile;
    // Goes through SetPreview and not a plain assignment, so that the preview is registered for
    // notification and given the report and its pages again.
    if (FPreview != preview)
        SetPreview(preview);
    FOldStyleProgress = oldStyleProgress;
    FShowProgress = showProgress;
    FStoreInDFM = storeInDFM;
    // Raises the bytes again and converts them from Windows-1251. This comes after ReadDocument
    // and so replaces what the read stored as password. A decrypted template is left out because
    // SaveToStream does not shift the password when a crypter is at work.
    if (!decrypted && hasScrambled)
        FReportOptions->SetPassword(Cp1251ToUtf8(ShiftBytes(scrambled, kPasswordShift)));

    // Internal copies, ThreadSafeLoading and decrypted templates do not ask. When the password is
    // refused, the report is left empty and the collected errors are not shown.
    if (!FReloading && !FEngineOptions->GetThreadSafeLoading() && !decrypted && !FReportOptions->CheckPassword()) {
        Clear();
        return;
    }
    if (!nested)
        ShowErrors();
}

// Writes the template through up to two layers. The XML goes into the crypter's stream if there is
// one, from there into the compressor's, and from there into stream, so a load has to decompress
// first and decrypt second.
void TvezReport::SaveToStream(TStream& stream, bool saveChildren, bool saveDefaultValues)
{
    std::unique_ptr<TvezCustomCompressor> compressor;
    std::unique_ptr<TvezCustomCrypter> crypter;
    // Ends up as the innermost layer: the crypter, chosen last, takes precedence over the
    // compressor, and with neither of them the XML goes straight to stream.
    TStream* target = &stream;
    if (FReportOptions->GetCompressed() && !vezCompressorClass.IsNull()) {
        compressor.reset(dynamic_cast<TvezCustomCompressor*>(vezCompressorClass.Create(nullptr)));
        if (compressor) {
            compressor->SetReport(this);
            compressor->SetIsTemplate(true);
            compressor->CreateStream();
            target = compressor->GetStream();
        }
    }
    const std::string password = FReportOptions->GetPassword();
    if (!password.empty() && !vezCrypterClass.IsNull()) {
        crypter.reset(dynamic_cast<TvezCustomCrypter*>(vezCrypterClass.Create(nullptr)));
        if (crypter) {
            crypter->CreateStream();
            target = crypter->GetStream();
        }
    }
    // Loading the template back into this report asks for nothing.
    FReportOptions->SetAcceptedPassword(password);

    TvezCustomPreview* preview = FPreview;
    // The preview is a matter of the running program, so it is out of sight while the document is
    // written. A plain assignment keeps the window from being told, and the guard puts the pointer
    // back even if writing throws.
    FPreview = nullptr;
    TScopeExit attach([&] { FPreview = preview; });
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    WriteDocument(document, saveChildren, saveDefaultValues);
    if (!crypter) {
        // Replaces whatever WriteDocument put in the attribute. Adding 246 modulo 256 is the same
        // as taking 10 away, which LoadFromStream undoes.
        TvezXMLItem* root = document.GetRoot();
        // The lowered bytes are written as they are, escaped but in no code
        // page, so that every byte comes back.
        if (root->PropExists(kPasswordAttribute))
            root->SetProp(kPasswordAttribute, ShiftBytes(Utf8ToCp1251(password), 256 - kPasswordShift),
                          TvezXMLCodePage::Utf8);
    }
    document.SaveToStream(*target);

    if (crypter) {
        // Writing has left the position at the end, so the stream is rewound before it is read
        // into the next layer.
        crypter->GetStream()->SetPosition(0);
        crypter->Crypt(compressor ? *compressor->GetStream() : stream, password);
    }
    if (compressor) {
        compressor->GetStream()->SetPosition(0);
        compressor->Compress(stream);
    }
}

// Replaces the report with the template in a file. True means that the file was read; faults in
// the template itself are found in GetErrors.
bool TvezReport::LoadFromFile(const std::string& fileName, bool exceptionIfNotFound)
{
    CheckNotPreparing("LoadFromFile");
    std::error_code error;
    // With an error code, status does not throw: a missing file gives not_found and a failed query
    // gives none. Both get past the refusal below, so the report is cleared and then either false
    // is returned or opening the stream raises.
    const std::filesystem::file_type type = std::filesystem::status(fileName, error).type();
    const bool exists = type == std::filesystem::file_type::regular;
    // Told to raise, a folder, FIFO or device is refused without being
    // opened (a FIFO would wait for a writer, a device never end), and
    // the report stays as it was.
    if (!exists && exceptionIfNotFound && type != std::filesystem::file_type::not_found
        && type != std::filesystem::file_type::none)
        throw TFileStream::NotARegularFile(fileName);
    Clear();
    // Empty until the read is over, so a load that throws does not leave the name of the earlier
    // file behind.
    FFileName.clear();
    if (!exists && !exceptionIfNotFound)
        return false;
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    // SetParentReport may be called in the middle of this read and looks here for templates
    // already under way.
    FLoadingFiles.push_back(fileName);
    TScopeExit pop([&] { FLoadingFiles.pop_back(); });
    LoadFromStream(stream);
    // Set after the read, because parent templates loaded meanwhile go through this method too.
    FFileName = fileName;
    return true;
}

void TvezReport::SaveToFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream, true, false);
    // Reached once everything has been written; an exception from SaveToStream skips it.
    stream.Commit();
}

// Loads the parent template into this report, keeps a separate full copy of it for FindAncestor,
// and marks all that is here as inherited. When a child template is being read, its own content
// then goes on top.
void TvezReport::SetParentReport(const std::string& value)
{
    CheckNotPreparing("ParentReport");
    FParentReport = value;
    FParentReportObject.reset();
    if (value.empty()) {
        SetAncestorFlags(false);
        return;
    }
    std::string path = value;
    // A relative name is taken from the application folder: with "/opt/app/" the name "base"
    // becomes "/opt/app/base". With OnLoadTemplate set, the host gets the name as given and finds
    // the template itself.
    if (!OnLoadTemplate && value.front() != '/')
        path = GetApplicationFolder() + value;
    // If A names B and B names A, the stack holds A and B when A turns up again, and the read of B
    // goes on without a parent. Paths are compared as text, so the depth limit also ends chains
    // whose names differ each time.
    if (std::find(FLoadingFiles.begin(), FLoadingFiles.end(), path) != FLoadingFiles.end()
        || FLoadingFiles.size() >= kMaxParentDepth) {
        GetErrors().Add(FormatChecked(vezResources().Get("clParentTemplateLoop"),
            "Родительский шаблон %s ведет обратно к шаблону, который уже читается: он не читается повторно", { value }));
        return;
    }
    // Loading the parent overwrites FFileName, which has to go on naming the child.
    const std::string fileName = FFileName;
    if (OnLoadTemplate) {
        // LoadFromFile puts its own entry on the stack; a template fetched by the host needs it
        // done here.
        FLoadingFiles.push_back(path);
        TScopeExit pop([&] { FLoadingFiles.pop_back(); });
        OnLoadTemplate(this, value);
    } else {
        LoadFromFile(path);
    }
    FFileName = fileName;
    // The child template being read goes on over the parent's objects.
    if (TvezXMLSerializer* reading = GetCurrentSerializer())
        reading->CollectOwned();
    auto parent = std::make_unique<TvezReport>(nullptr);
    // The copy reads what this report holds now: quietly, without asking
    // for a password, and knowing which templates are being read.
    parent->FReloading = true;
    parent->FEngineOptions->SetNewSilentMode(TvezSilentMode::simSilent);
    parent->FLoadingFiles = FLoadingFiles;
    parent->AssignAll(this);
    parent->FReloading = false;
    parent->FLoadingFiles.clear();
    // Takes the place of a copy that the parent's own parent may have left here during the load.
    // This one holds the content of both, since it was made after the whole chain had been read.
    FParentReportObject = std::move(parent);
    SetAncestorFlags(true);
    // Set again because the load ran Clear, which emptied it, and may then have stored the name of
    // the parent's own parent.
    FParentReport = value;
}

namespace {

// Copies the children of source (an object of the report saved before the
// template was read) onto target, recursively. A child whose name the
// report already has is a page of the template, which is reused, or a
// clash, which is dropped or added without its name; any other child is
// made anew under its name.
void CopyChildren(TvezReport& report, TvezXMLSerializer& serializer, const TvezComponent& source,
                  TvezComponent& target, bool deleteDuplicates)
{
    const std::vector<TvezComponent*> children = source.GetObjects();
    for (TvezComponent* child : children) {
        TvezComponent* match = child->GetName().empty() ? nullptr : report.FindObject(child->GetName());
        TvezComponent* copy = nullptr;
        if (match && dynamic_cast<TvezPage*>(match)) {
            // The template's page stays, with its objects, and takes on the properties of the
            // saved page below.
            copy = match;
        } else {
            // Dropping an object drops everything inside it, as the recursion at the end is
            // skipped. The same goes for a class that cannot be created.
            if (match && deleteDuplicates)
                continue;
            copy = dynamic_cast<TvezComponent*>(FindClass(ClassNameOf(child)).Create(&target));
            if (!copy)
                continue;
            copy->SetParent(&target);
            if (!match)
                copy->SetName(child->GetName());
        }
        // Properties travel as XML between the two objects. References to other objects are
        // settled by FixupReferences after the whole copy, since the target of a reference may not
        // have been copied yet.
        serializer.XMLToObj(serializer.ObjToXML(child), copy);
        CopyChildren(report, serializer, *child, *copy, deleteDuplicates);
    }
}

} // namespace

// Puts a template underneath the present report: the content is saved in a second report, the
// template is loaded in its place, and the saved objects are copied back on top. If the user
// declines at a name clash, the saved content is restored and false is returned.
bool TvezReport::InheritFromTemplate(const std::string& templateName)
{
    CheckNotPreparing("InheritFromTemplate");
    auto saved = std::make_unique<TvezReport>(nullptr);
    saved->FReloading = true;
    saved->FEngineOptions->SetNewSilentMode(TvezSilentMode::simSilent);
    // Has to come before SetParentReport, which clears this report.
    saved->AssignAll(this);
    saved->FReloading = false;

    // The template is named from the program's folder when it lies below
    // it, so that the inheriting template moves with the program.
    const std::string folder = GetApplicationFolder();
    std::string name = templateName;
    // With the folder "/opt/app/", the name "/opt/app/tpl/base" becomes "tpl/base", and
    // SetParentReport puts the folder in front again when it loads.
    if (!folder.empty() && name.rfind(folder, 0) == 0)
        name = name.substr(folder.size());
    SetParentReport(name);

    // Pages of the same name are merged by CopyChildren and nameless objects cannot collide, so
    // neither counts as a clash.
    bool clash = false;
    for (TvezComponent* object : saved->GetAllObjects())
        if (!dynamic_cast<TvezPage*>(object) && !object->GetName().empty() && FindObject(object->GetName())) {
            clash = true;
            break;
        }
    bool goOn = true;
    bool deleteDuplicates = false;
    if (clash) {
        // The user is asked here, and without a clash the copy goes ahead at once with
        // deleteDuplicates at false, which then has nothing to act on.
        TvezInheritErrorForm form(nullptr);
        goOn = form.Execute() == mrOk;
        deleteDuplicates = form.DeleteDuplicates();
    }
    if (goOn) {
        // The script that remains is the template's: it is held before the copy and put back after
        // it.
        const std::string script = FScriptText->GetText();
        TvezXMLSerializer serializer(nullptr);
        serializer.SetOwnerComponent(this);
        // Defaults are written out so that a saved page with a default value also overrides a
        // different value on the template page it is merged into.
        serializer.SetWriteDefaults(true);
        CopyChildren(*this, serializer, *saved, *this, deleteDuplicates);
        serializer.FixupReferences();
        FScriptText->SetText(script);
        // Names the clashing objects that were added without one. This waits until the copy is
        // complete, so that a generated name cannot take one that is still to come.
        for (TvezComponent* object : GetAllObjects())
            if (object->GetName().empty() && !dynamic_cast<TvezPage*>(object))
                object->CreateUniqueName();
    } else {
        // AssignAll reads the saved content back into this report, and with the flag set that read
        // does not ask for a password.
        FReloading = true;
        TScopeExit done([this] { FReloading = false; });
        AssignAll(saved.get());
    }
    return goOn;
}

// Checks the data sets, runs the script and then the engine, and if asked puts the template back
// as it was before the build. True needs both a completed engine run and an empty error list.
bool TvezReport::PrepareReport(bool clearLastReport)
{
    CheckNotPreparing("PrepareReport");
    if (clearLastReport && FPreviewPages)
        FPreviewPages->Clear();
    GetErrors().Clear();
    // Takes back a stop left over from an earlier build, which would otherwise count for this one.
    SetTerminated(false);
    // Goes through all items before giving up, so the user sees every missing data set at once. A
    // single error is enough to skip the build.
    for (int i = 0; i < FDataSets->GetCount(); ++i) {
        TvezDataSetItem* item = FDataSets->GetItems(i);
        if (!item->GetDataSet())
            GetErrors().Add(FormatChecked(vezResources().Get("clDSNotExist"), "Набор данных \"%s\" не найден",
                                          { item->GetDataSetName() }));
    }
    if (GetErrors().Count() == 0 && !FPreviewPages)
        GetErrors().Add(FormatChecked(vezResources().Get("clNoPagesToBuild"),
            "Отчет не может быть построен: нет построенных страниц (слой вывода не запущен)", {}));
    bool built = false;
    if (GetErrors().Count() == 0) {
        // Script handlers may change objects during the build, so the template is written to
        // memory first and read back afterwards. The password is blanked for the save, because
        // SaveToStream uses a crypter when there is one, and this copy is meant to be read back
        // directly.
        const bool reload = FEngineOptions->GetReloadAfterPrepare();
        const std::string password = FReportOptions->GetPassword();
        TMemoryStream saved;
        if (reload) {
            FReportOptions->SetPassword("");
            SaveToStream(saved, true, false);
            FReportOptions->SetPassword(password);
        }
        try {
            FPreparing = true;
            FScriptStopped = false;
            // The line count and the clock start afresh, so the first poll comes 20 ms into the
            // build at the earliest.
            FScriptLinesSincePoll = 0;
            FLastScriptPoll = std::chrono::steady_clock::now();
            // The hook the host may have set is copied, called first for every line, and put back
            // by the guard below. Without the copy the replacement would lose it.
            TvsRunLineEvent hostHook = FScript->OnRunLine;
            FScript->OnRunLine = [this, hostHook](TvsScript& sender, const std::string& unitName,
                                                  const std::string& sourcePos) {
                if (hostHook)
                    hostHook(sender, unitName, sourcePos);
                PollDuringScript();
            };
            // Runs when the try block is left, normally or by an exception, and so before the
            // reload below: LoadFromStream refuses to work while FPreparing is set.
            TScopeExit done([&] {
                FPreparing = false;
                FScript->OnRunLine = hostHook;
                // A Cancel made while no script ran asked the script to stop
                // all the same: that request ends with the build.
                FScript->SetTerminated(false);
            });
            if (OnBeginDoc)
                OnBeginDoc(this);
            if (PrepareScript()) {
                // The main block runs before the engine, so whatever it sets up is there for the
                // event handlers called during the build.
                if (FScript->GetRootStatement().Count() > 0)
                    FScript->Execute();
                if (FEngine->Run()) {
                    if (OnEndDoc)
                        OnEndDoc(this);
                    built = true;
                } else if (FPreviewForm) {
                    FPreviewForm->Close();
                }
            }
        } catch (const Exception& e) {
            GetErrors().Add(e.Message());
        }
        if (reload) {
            // A load that is not nested empties the error list, so the errors of the build are
            // carried across it. They also replace whatever the reload added.
            const std::string errors = GetErrors().GetText();
            saved.SetPosition(0);
            FReloading = true;
            // Restores the password even if the load throws, since the saved copy was written
            // without one.
            TScopeExit restore([&] {
                FReloading = false;
                FReportOptions->SetPassword(password);
            });
            LoadFromStream(saved);
            GetErrors().SetText(errors);
        }
    }
    if (GetErrors().Count() > 0) {
        ShowErrors();
        return false;
    }
    return built;
}

// With the new style the preview opens first and fills while the report is built; with the old
// style the build comes first, and the preview follows if it succeeded.
void TvezReport::ShowReport(bool clearLastReport)
{
    CheckNotPreparing("ShowReport");
    if (clearLastReport && FPreviewPages)
        FPreviewPages->Clear();
    if (!FOldStyleProgress) {
        // Enabled before the preview is shown, because a modal preview does not return until it is
        // closed. The tick arrives while its window is open and starts the build from there.
        FTimer->SetEnabled(true);
        ShowPreparedReport();
    } else if (PrepareReport(false)) {
        ShowPreparedReport();
    }
}

void TvezReport::OnTimer(TObject* sender)
{
    (void)sender;
    // Switched off before the build, which lets messages in: a second tick during it would call
    // PrepareReport again and raise. The pages were already cleared by ShowReport if that was
    // wanted, hence the false.
    FTimer->SetEnabled(false);
    PrepareReport(false);
}

// Drops the link to the form without closing it, and withdraws the notification so that the report
// is not told when the form goes.
void TvezReport::ForgetPreviewForm()
{
    if (FPreviewForm)
        FPreviewForm->RemoveFreeNotification(this);
    FPreviewForm = nullptr;
}

// Shows the built pages in the preview the host has set or, failing that, in a new form from the
// registered class. Either way the report and the pages are handed over before Init.
void TvezReport::ShowPreparedReport()
{
    ForgetPreviewForm();
    if (!FPreviewPages) {
        GetErrors().Add(vezResources().Get("clNoPreviewPages"));
        ShowErrors();
        return;
    }
    if (FPreview) {
        FPreview->SetReport(this);
        FPreview->SetPreviewPages(FPreviewPages.get());
        FPreview->Init();
        return;
    }
    if (!PreviewFormClass()) {
        GetErrors().Add(vezResources().Get("clNoPreviewForm"));
        ShowErrors();
        return;
    }
    TvezCustomPreviewForm* form = PreviewFormClass()(*this);
    TvezCustomPreview* preview = form->GetPreview();
    preview->SetReport(this);
    preview->SetPreviewPages(FPreviewPages.get());
    FPreviewForm = form;
    // The report does not own the form or its preview. Being told when either is freed lets
    // Notification set the pointers to null.
    form->FreeNotification(this);
    // Assigned directly, because SetPreview would also call the preview's own Init, while here the
    // form's Init does the starting.
    FPreview = preview;
    preview->FreeNotification(this);
    form->Init();
    if (OnPreview)
        OnPreview(this);
    if (FPreviewOptions->GetModal()) {
        // Through the dialog service, which runs the window's modal loop.
        ShowModalForm(*form);
        // A modal form is finished with once its loop ends. FPreviewForm and FPreview are reset by
        // the notifications that its destruction sends.
        delete form;
    } else {
        // A modeless form outlives this call, so it frees itself when closed.
        form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
        form->Show();
    }
}

// Links a preview to the report, or with null detaches the present one from report and pages and
// forgets the form as well. Setting the same preview again does nothing, so Init is not repeated.
void TvezReport::SetPreview(TvezCustomPreview* value)
{
    if (value == FPreview)
        return;
    if (TvezCustomPreview* old = FPreview) {
        old->RemoveFreeNotification(this);
        if (!value) {
            old->SetReport(nullptr);
            old->SetPreviewPages(nullptr);
            ForgetPreviewForm();
        }
    }
    FPreview = value;
    if (value) {
        value->FreeNotification(this);
        value->SetReport(this);
        value->SetPreviewPages(FPreviewPages.get());
        value->Init();
    }
}

void TvezReport::DefineProperties(TFiler& filer)
{
    TvezReportLink::DefineProperties(filer);
    // A host form written with StoreInDFM off leaves them to the template;
    // a template (the report being written as one) always holds them.
    if (dynamic_cast<TWriter*>(&filer) && !GetIsWriting() && !FStoreInDFM)
        return;
    auto define = [this, &filer](const char* name, TCollection& collection) {
        // The closing true says that there is data, so a collection is written even when it is
        // empty. The lambdas refer to collections the report owns, which outlive the filer's call.
        filer.DefineProperty(
            name, [this, &collection](TReader& reader) { vezReadCollection(collection, reader, this); },
            [this, &collection](TWriter& writer) { vezWriteCollection(collection, writer, this); }, true);
    };
    define("Datasets", *FDataSets);
    define("Variables", *FVariables);
    define("Style", *FStyles);
}

void TvezReport::Notification(TComponent* component, TOperation operation)
{
    TvezReportLink::Notification(component, operation);
    // The component is on its way out, so the pointers below are compared by address and not used.
    if (operation != TOperation::opRemove)
        return;
    FDataSet.Removed(component);
    if (component == FPreview)
        FPreview = nullptr;
    if (component == FPreviewForm)
        FPreviewForm = nullptr;
}

// False also stands for a report that has no pages object at all.
bool TvezReport::Print()
{
    if (!FPreviewPages)
        return false;
    return FPreviewPages->Print();
}

bool TvezReport::Export(TvezCustomExportFilter* filter)
{
    if (!FPreviewPages || !filter)
        return false;
    return FPreviewPages->Export(filter);
}

void TvezReport::DesignReport()
{
    // No designer is registered in this system; a registered one would be
    // made here.
}

void TvezReport::DesignReportInPanel(TWinControl* panel) { (void)panel; }

void TvezReport::DesignPreviewPage() { }

// FShowProgress at false hides the window for every kind of work. Otherwise printing and exporting
// show it in both styles, and building shows it in the old style alone, as the new style reports
// in the preview.
bool TvezReport::ProgressAllowed(TvezProgressType progressType) const
{
    return (FOldStyleProgress || progressType != TvezProgressType::ptRunning) && FShowProgress;
}

void TvezReport::InternalOnProgressStart(TvezProgressType progressType)
{
    // With ThreadSafeLoading neither events nor windows nor the message queue are touched; the
    // other progress methods keep to the same rule.
    if (FEngineOptions->GetThreadSafeLoading())
        return;
    if (OnProgressStart)
        OnProgressStart(this, progressType, 0);
    if (ProgressAllowed(progressType)) {
        // The old window goes before the factory makes the next, so two are not open at once.
        FProgress.reset();
        if (ProgressFactory())
            FProgress = ProgressFactory()(*this);
    }
    if (FPreview && progressType == TvezProgressType::ptRunning)
        FPreview->InternalOnProgressStart(this, progressType, 0);
    if (Application)
        Application->ProcessMessages();
}

void TvezReport::InternalOnProgress(TvezProgressType progressType, int progress)
{
    if (FEngineOptions->GetThreadSafeLoading())
        return;
    if (OnProgress)
        OnProgress(this, progressType, progress);
    if (ProgressAllowed(progressType) && FProgress) {
        switch (progressType) {
        case TvezProgressType::ptRunning:
            // During the first of two passes the page number is not the final one, so a separate
            // text says which pass is running.
            FProgress->SetMessage(FEngine->GetFinalPass()
                                      ? ProgressText("prRunning", "Готовится страница %d", progress)
                                      : ProgressText("prRunningFirst", "Первый проход: страница %d", progress));
            break;
        case TvezProgressType::ptExporting:
            FProgress->SetMessage(ProgressText("prExporting", "Экспорт страницы %d", progress));
            break;
        case TvezProgressType::ptPrinting:
            FProgress->SetMessage(ProgressText("prPrinting", "Печатается страница %d", progress));
            break;
        }
        // A Cancel in the window is picked up here between pages; during a long script
        // PollDuringScript does the same.
        if (FProgress->GetTerminated())
            SetTerminated(true);
    }
    // The message counts pages from 1 and the preview is given a number one lower, so page 1
    // arrives as 0.
    if (FPreview && progressType == TvezProgressType::ptRunning)
        FPreview->InternalOnProgress(this, progressType, progress - 1);
    if (Application)
        Application->ProcessMessages();
}

void TvezReport::InternalOnProgressStop(TvezProgressType progressType)
{
    if (FEngineOptions->GetThreadSafeLoading())
        return;
    if (OnProgressStop)
        OnProgressStop(this, progressType, 0);
    // Uses the same test as the start, so the window opened there is the one closed here.
    if (ProgressAllowed(progressType))
        FProgress.reset();
    if (FPreview && progressType == TvezProgressType::ptRunning)
        FPreview->InternalOnProgressStop(this, progressType, 0);
    if (Application)
        Application->ProcessMessages();
}

void TvezReport::SetProgressMessage(const std::string& text)
{
    if (FEngineOptions->GetThreadSafeLoading())
        return;
    if (FOldStyleProgress && FEngine->GetRunning() && FShowProgress && FProgress)
        FProgress->SetMessage(text);
    if (FPreviewForm)
        FPreviewForm->SetStatusText(text);
    if (Application)
        Application->ProcessMessages();
}

// Calls a script procedure with the object as its one argument. Outside a running build nothing is
// called unless force is set, so working on objects before or after a build does not set off their
// handlers.
void TvezReport::DoNotifyEvent(TObject* object, const std::string& procedure, bool force)
{
    if (procedure.empty() || !(force || FEngine->GetRunning()))
        return;
    FScript->CallFunction(procedure, VarArrayOf({ VarFromObject(object) }));
}

// Like DoNotifyEvent, but the procedure may change its arguments: they are packed into one variant
// array and read back into the caller's vector after the call.
void TvezReport::DoParamEvent(const std::string& procedure, std::vector<TVariant>& arguments, bool force)
{
    if (procedure.empty() || !(force || FEngine->GetRunning()))
        return;
    TVariant params = VarArrayOf(arguments);
    FScript->CallFunction1(procedure, params);
    // The array's own lower bound is used, so the reading back does not depend on where its index
    // begins. With a bound of 0, arguments[2] comes from element 2.
    const int32_t low = VarArrayLowBound(params, 1);
    for (size_t i = 0; i < arguments.size(); ++i)
        arguments[i] = VarArrayGet(params, { low + static_cast<int32_t>(i) });
}

void TvezReport::DoBeforePrint(TvezReportComponent* component)
{
    // The host's handler comes first and the script's second, so the script has the last word;
    // DoAfterPrint keeps the same order.
    if (OnBeforePrint)
        OnBeforePrint(component);
    DoNotifyEvent(component, component->OnBeforePrint);
}

void TvezReport::DoAfterPrint(TvezReportComponent* component)
{
    if (OnAfterPrint)
        OnAfterPrint(component);
    DoNotifyEvent(component, component->OnAfterPrint);
}

void TvezReport::DoPreviewClick(TvezView* view, TMouseButton button, TShiftState shift, bool& modified)
{
    std::vector<TVariant> arguments { VarFromObject(view), TVariant(static_cast<int>(button)),
                                      TVariant(static_cast<int>(shift)), TVariant(modified) };
    // Forced, because clicks come from the preview when the engine is no longer running. Without a
    // procedure the arguments stay as they were, so modified comes back unchanged.
    DoParamEvent(view->OnPreviewClick, arguments, true);
    modified = arguments[3].AsBoolean();
    // The host sees the value the script has left and may change it once more.
    if (OnClickObject)
        OnClickObject(view, button, shift, modified);
}

void TvezReport::AddFunction(const std::string& declaration, const std::string& category,
                             const std::string& description)
{
    // Untagged, so that preparing the script for a build keeps it.
    const TvsOwnerTag tag = FScript->GetOwnerTag();
    FScript->SetOwnerTag(0);
    TScopeExit restore([&] { FScript->SetOwnerTag(tag); });
    FScript->AddMethod(
        declaration,
        TvsCallMethodEvent([this](TObject*, const TClassRef&, const std::string& methodName, TVariant& params) {
            // Every function added this way ends up in one host handler, which tells them apart by
            // name. The handler is looked up at the call, so it may be set later; without it the
            // result is an empty variant.
            return OnUserFunction ? OnUserFunction(methodName, params) : TVariant();
        }),
        category, description);
}

// Null means either an unknown alias or an item whose data set is not there.
TvezDataSet* TvezReport::GetDataset(const std::string& alias) const
{
    TvezDataSetItem* item = FDataSets->Find(alias);
    return item ? item->GetDataSet() : nullptr;
}

// Splits a name such as Orders."Name": the dot is found at 6, the alias is the six characters
// before it, and the field takes 13 - 8 - 1 = 4 characters from position 8. Without a dot followed
// by a quote, both results stay empty.
void TvezReport::GetDatasetAndField(const std::string& completeName, TvezDataSet*& dataSet,
                                    std::string& fieldName) const
{
    dataSet = nullptr;
    fieldName.clear();
    const size_t dot = completeName.find(".\"");
    if (dot == std::string::npos)
        return;
    dataSet = GetDataset(completeName.substr(0, dot));
    const size_t start = dot + 2;
    // The closing quote is the last character, and dropped.
    if (completeName.size() > start)
        fieldName = completeName.substr(start, completeName.size() - start - 1);
}

std::string TvezReport::GetAlias(TvezDataSet* dataSet) const
{
    if (!dataSet)
        return {};
    // The answer for a data set outside the report's list is a message to show and not an alias,
    // so it must not be used for a lookup.
    if (!FDataSets->Find(dataSet))
        return vezResources().Get("clDSNotIncl");
    return dataSet->GetUserName();
}

void TvezReport::GetDataSetList(TStrings& list, bool onlyDB) const
{
    list.Clear();
    for (int i = 0; i < FDataSets->GetCount(); ++i) {
        TvezDataSet* dataSet = FDataSets->GetItems(i)->GetDataSet();
        // Items without a data set have no name to list. With onlyDB, those derived from
        // TvezUserDataSet are left out too.
        if (!dataSet || (onlyDB && dynamic_cast<TvezUserDataSet*>(dataSet)))
            continue;
        list.AddObject(dataSet->GetUserName(), dataSet);
    }
}

std::unique_ptr<TCustomIniFile> TvezReport::GetIniFile() const
{
    // Only a name beginning with the registry's software root, backslash
    // first, is a key; anything else names a profile file.
    if (FIniFile.rfind("\\Software\\", 0) == 0)
        return std::make_unique<TRegistryIniFile>(FIniFile);
    return std::make_unique<TIniFile>(FIniFile);
}

std::string TvezReport::GetApplicationFolder() const
{
    if (GetIsDesigning()) {
        std::error_code error;
        std::string folder = std::filesystem::current_path(error).string();
        // Callers join a file name directly to the result, so the folder has to end in a slash.
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder;
    }
    return GetAppPath();
}

void TvezReport::SelectPrinter()
{
    TvezPrinters& printers = vezPrinters();
    const int index = printers.IndexOf(FPrintOptions->GetPrinter());
    // A printer that is not known here gives a negative index and leaves the present choice alone,
    // and a printer already selected is not set again.
    if (index >= 0 && index != printers.GetPrinterIndex())
        printers.SetPrinterIndex(index);
}

// The version stored in a template is ignored: after a load the report states the version of the
// running code.
void TvezReport::SetVersion(const std::string& value)
{
    (void)value;
    FVersion = vezReportVersion;
}

// These setters copy into the objects the report already owns and do not replace them, so pointers
// to the options held elsewhere stay valid.
void TvezReport::SetEngineOptions(const TvezEngineOptions& value) { FEngineOptions->Assign(&value); }
void TvezReport::SetPreviewOptions(const TvezPreviewOptions& value) { FPreviewOptions->Assign(&value); }
void TvezReport::SetPrintOptions(const TvezPrintOptions& value) { FPrintOptions->Assign(&value); }
void TvezReport::SetReportOptions(const TvezReportOptions& value) { FReportOptions->Assign(&value); }
void TvezReport::SetScriptText(const TStrings& value) { FScriptText->Assign(value); }
