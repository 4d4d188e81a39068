/*
 * Gives the report's plug-in base classes their default behaviour, so the report model can call an
 * engine, prepared pages, an export filter or a compressor without knowing the implementing class.
 * Most operations raise EAbstractError through one helper until a descendant overrides them. The
 * rest is shared plumbing: objects reach each other through unowned pointers to the report,
 * designer or pages, which are tested for null before use. Constructors and destructors also keep
 * global state: export filters enter and leave a registry, while compressors and crypters write
 * their class into a global reference that outlives the call.
 */
#include "report/core/model/vez_plugins.h"

#include "platform/core/file_stream.h"
#include "platform/core/stream.h"
#include "platform/core/swap_file.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_options.h"
#include "report/core/registry/design_registries.h"
#include "report/core/text/vez_utils.h"

TClassRef vezDesignerClass;
TvezCustomExportFilter* vezDotMatrixExport = nullptr;
// Written by the compressor constructor and destructor below, so the mere existence of a
// compressor object decides the value. The crypter reference that follows is written by its
// constructor alone.
TClassRef vezCompressorClass;
TClassRef vezCrypterClass;

namespace {

// Because of [[noreturn]], the value-returning operations below need no return statement. Throwing
// at the call, where a pure virtual would forbid creating the object, lets a descendant implement
// just the operations it supports.
[[noreturn]] void Abstract() { throw EAbstractError(); }

}

// Engine

TvezCustomEngine::TvezCustomEngine(TvezReportLink* report)
    : FReport(report)
{
}

TvezCustomEngine::~TvezCustomEngine() = default;

void TvezCustomEngine::EndPage() { Abstract(); }
void TvezCustomEngine::NewColumn() { Abstract(); }
void TvezCustomEngine::NewPage() { Abstract(); }
// The two ShowBand overloads are separate virtuals. A descendant that overrides one hides the
// other from calls made through its own type, unless it overrides both or adds a using
// declaration.
void TvezCustomEngine::ShowBand(TvezBand*) { Abstract(); }
void TvezCustomEngine::ShowBand(const TClassRef&) { Abstract(); }
Extended TvezCustomEngine::HeaderHeight() { Abstract(); }
Extended TvezCustomEngine::FooterHeight() { Abstract(); }
Extended TvezCustomEngine::FreeSpace() { Abstract(); }
TVariant TvezCustomEngine::GetAggregateValue(const std::string&, const std::string&, TvezBand*, int) { Abstract(); }
bool TvezCustomEngine::Run() { Abstract(); }

// Without a report, or with a report that returns no engine options, the answer is false, so the
// build counts as single-pass.
bool TvezCustomEngine::GetDoublePass() const
{
    const TvezEngineOptions* options = FReport ? FReport->GetEngineOptions() : nullptr;
    return options && options->GetDoublePass();
}

void TvezCustomEngine::ShowBandByName(const std::string& name)
{
    if (!FReport)
        return;
    // The cast gives null both for a failed lookup and for an object that is no band, so one test
    // covers both. The band pointer then selects the TvezBand* overload, which dispatches to the
    // descendant's ShowBand.
    if (auto* band = dynamic_cast<TvezBand*>(FReport->FindObject(name)))
        ShowBand(band);
}

// Sets a flag and returns at once; nothing is unwound here, so the calling code carries on until
// the flag is next tested.
void TvezCustomEngine::StopReport()
{
    if (FReport)
        FReport->SetTerminated(true);
}

// Outline

TvezCustomOutline::TvezCustomOutline(TvezCustomPreviewPages* previewPages)
    : FPreviewPages(previewPages)
{
}

int TvezCustomOutline::GetCount() { Abstract(); }
void TvezCustomOutline::AddItem(const std::string&, int) { Abstract(); }
void TvezCustomOutline::LevelDown(int) { Abstract(); }
void TvezCustomOutline::LevelRoot() { Abstract(); }
void TvezCustomOutline::LevelUp() { Abstract(); }
void TvezCustomOutline::GetItem(int, std::string&, int&, int&) { Abstract(); }
void TvezCustomOutline::ShiftItems(const TvezOutlinePosition&, int) { Abstract(); }
TvezOutlinePosition TvezCustomOutline::GetCurPosition() { Abstract(); }

// Looked up afresh on each call, so an engine given to the pages after the outline was made is
// still found. The result is null until then.
TvezCustomEngine* TvezCustomOutline::GetEngine() const { return FPreviewPages ? FPreviewPages->GetEngine() : nullptr; }

// Prepared pages

TvezCustomPreviewPages::TvezCustomPreviewPages(TvezReportLink* report)
    : FReport(report)
{
}

// The owned outline is a member of this base, so it is destroyed after the descendant's own
// destructor has run. An outline's destructor must therefore not rely on the descendant part of
// its pages.
TvezCustomPreviewPages::~TvezCustomPreviewPages() = default;

int TvezCustomPreviewPages::GetCount() { Abstract(); }
std::shared_ptr<TvezReportPage> TvezCustomPreviewPages::GetPage(int) { Abstract(); }
TPoint TvezCustomPreviewPages::GetPageSize(int) { Abstract(); }
void TvezCustomPreviewPages::Clear() { Abstract(); }
void TvezCustomPreviewPages::Initialize() { Abstract(); }
void TvezCustomPreviewPages::AddObject(TvezComponent*) { Abstract(); }
void TvezCustomPreviewPages::AddPage(TvezReportPage*) { Abstract(); }
void TvezCustomPreviewPages::AddSourcePage(TvezReportPage*) { Abstract(); }
void TvezCustomPreviewPages::AddToSourcePage(TvezComponent*) { Abstract(); }
void TvezCustomPreviewPages::BeginPass() { Abstract(); }
void TvezCustomPreviewPages::ClearFirstPassPages() { Abstract(); }
void TvezCustomPreviewPages::CutObjects(int) { Abstract(); }
void TvezCustomPreviewPages::Finish() { Abstract(); }
void TvezCustomPreviewPages::IncLogicalPageNumber() { Abstract(); }
void TvezCustomPreviewPages::ResetLogicalPageNumber() { Abstract(); }
Extended TvezCustomPreviewPages::PasteObjects(Extended, Extended) { Abstract(); }
void TvezCustomPreviewPages::ShiftAnchors(int, int) { Abstract(); }
void TvezCustomPreviewPages::AddPicture(TvezPictureView*) { Abstract(); }
bool TvezCustomPreviewPages::BandExists(TvezBand*) { Abstract(); }
int TvezCustomPreviewPages::GetCurPosition() { Abstract(); }
int TvezCustomPreviewPages::GetAnchorCurPosition() { Abstract(); }
Extended TvezCustomPreviewPages::GetLastY() { Abstract(); }
int TvezCustomPreviewPages::GetLogicalPageNo() { Abstract(); }
int TvezCustomPreviewPages::GetLogicalTotalPages() { Abstract(); }
void TvezCustomPreviewPages::AddEmptyPage(int) { Abstract(); }
void TvezCustomPreviewPages::DeletePage(int) { Abstract(); }
void TvezCustomPreviewPages::ModifyPage(int, TvezReportPage*) { Abstract(); }
void TvezCustomPreviewPages::DrawPage(int, TCanvas&, Extended, Extended, Extended, Extended) { Abstract(); }
void TvezCustomPreviewPages::ObjectOver(int, int, int, TMouseButton, TShiftState, Extended, Extended, Extended, bool,
    TCursor&)
{
    Abstract();
}
void TvezCustomPreviewPages::AddFrom(TvezReportLink*) { Abstract(); }
bool TvezCustomPreviewPages::LoadFromStream(TStream&, bool) { Abstract(); }
void TvezCustomPreviewPages::SaveToStream(TStream&) { Abstract(); }
bool TvezCustomPreviewPages::LoadFromFile(const std::string&, bool) { Abstract(); }
void TvezCustomPreviewPages::SaveToFile(const std::string&) { Abstract(); }
bool TvezCustomPreviewPages::Print() { Abstract(); }
bool TvezCustomPreviewPages::Export(TvezCustomExportFilter*) { Abstract(); }
void TvezCustomPreviewPages::AddAnchor(const std::string&) { Abstract(); }
int TvezCustomPreviewPages::GetAnchorPage(const std::string&) { Abstract(); }
void TvezCustomPreviewPages::UpdatePageDimensions(TvezReportPage*, Extended, Extended) { Abstract(); }

// Preview

TvezCustomPreview::TvezCustomPreview(TComponent* AOwner)
    : TCustomControl(AOwner)
{
}

void TvezCustomPreview::Init() { Abstract(); }
void TvezCustomPreview::Lock() { Abstract(); }
void TvezCustomPreview::Unlock() { Abstract(); }
void TvezCustomPreview::RefreshReport() { Abstract(); }
void TvezCustomPreview::SetPageNo(int) { Abstract(); }
void TvezCustomPreview::SetPosition(int, int) { Abstract(); }
void TvezCustomPreview::HideMessage() { Abstract(); }
void TvezCustomPreview::InternalOnProgressStart(TvezReportLink*, TvezProgressType, int) { Abstract(); }
void TvezCustomPreview::InternalOnProgress(TvezReportLink*, TvezProgressType, int) { Abstract(); }
void TvezCustomPreview::InternalOnProgressStop(TvezReportLink*, TvezProgressType, int) { Abstract(); }

// Export filter

TvezCustomExportFilter::TvezCustomExportFilter(TComponent* AOwner)
    : TComponent(AOwner)
{
    // Runs while the descendant is still unconstructed: a virtual call made on the filter at this
    // moment, such as GetDescription, reaches the base version.
    vezExportFilters().Register(this);
}

// Delegates to the private tagged constructor, which leaves the filter without an owner and
// bypasses the registration above.
TvezCustomExportFilter::TvezCustomExportFilter()
    : TvezCustomExportFilter(nullptr, TNoRegister {})
{
}

TvezCustomExportFilter::TvezCustomExportFilter(TComponent* AOwner, TNoRegister)
    : TComponent(AOwner)
    , FNoRegister(true)
{
}

TvezCustomExportFilter::~TvezCustomExportFilter()
{
    // FNoRegister repeats the choice made at construction, so a filter that was never registered
    // is not looked for in the registry.
    if (!FNoRegister)
        vezExportFilters().Unregister(this);
}

// Answering mrOk lets a filter with no options dialog proceed as if the user had confirmed one.
// Start likewise agrees by default, and the page hooks and Finish do nothing, which leaves
// ExportObject as the one operation a filter must supply.
int TvezCustomExportFilter::ShowModal() { return mrOk; }
bool TvezCustomExportFilter::Start() { return true; }
void TvezCustomExportFilter::ExportObject(TvezComponent*) { Abstract(); }
void TvezCustomExportFilter::Finish() { }
void TvezCustomExportFilter::FinishPage(TvezReportPage*, int) { }
void TvezCustomExportFilter::StartPage(TvezReportPage*, int) { }

// Wizard

TvezCustomWizard::TvezCustomWizard(TComponent* AOwner)
    : TComponent(AOwner)
    , FDesigner(dynamic_cast<TvezCustomDesigner*>(AOwner))
    , FReport(FDesigner ? FDesigner->GetReport() : nullptr)
{
}

bool TvezCustomWizard::Execute() { Abstract(); }

// Compressor

TvezCustomCompressor::TvezCustomCompressor(TComponent* AOwner, const TClassRef& ownClass)
    : TComponent(AOwner)
    , FOldCompressor(vezCompressorClass)
{
    // The initializer list has already saved the previous class, so this overwrite loses nothing.
    // With class A current, making a B compressor saves A and sets B; destroying it brings A back.
    // That relies on compressors being destroyed in the reverse order of their making.
    vezCompressorClass = ownClass;
}

TvezCustomCompressor::~TvezCustomCompressor()
{
    vezCompressorClass = FOldCompressor;
    FreeStream();
}

void TvezCustomCompressor::FreeStream()
{
    // The stream goes first so that its file is closed before removal; Windows refuses to delete a
    // file that is open without delete sharing. Clearing the name afterwards makes a repeated call
    // harmless.
    FStream.reset();
    if (!FTempFile.empty())
        RemoveSwapFile(FTempFile);
    FTempFile.clear();
}

bool TvezCustomCompressor::Decompress(TStream&) { Abstract(); }
void TvezCustomCompressor::Compress(TStream&) { Abstract(); }

void TvezCustomCompressor::CreateStream()
{
    // A second call starts afresh; the first one's file goes.
    FreeStream();
    const TvezEngineOptions* options = FReport ? FReport->GetEngineOptions() : nullptr;
    // The template flag and the report are read here, so both must be set before this call;
    // changing them later does not move an existing stream. A prepared report with the cache on
    // gets a file, while the same report with no options object stays in memory.
    if (FIsTemplate || !options || !options->GetUseFileCache()) {
        FStream = std::make_unique<TMemoryStream>();
        return;
    }
    // The file is made new, empty and private to the user; it is worked on
    // in place, nobody else reading it.
    FTempFile = vezCreateTempFile(options->GetTempDir());
    // The name is stored before the file is opened, so if opening throws, the destructor or the
    // next CreateStream still removes the file.
    FStream = std::make_unique<TFileStream>(FTempFile, fmOpenReadWrite);
}

// Crypter

TvezCustomCrypter::TvezCustomCrypter(TComponent* AOwner, const TClassRef& ownClass)
    : TComponent(AOwner)
{
    // No earlier class is saved and the destructor restores nothing, so the last crypter made
    // determines the class even after it is destroyed.
    vezCrypterClass = ownClass;
}

TvezCustomCrypter::~TvezCustomCrypter() = default;

bool TvezCustomCrypter::Decrypt(TStream&, const std::string&) { Abstract(); }
void TvezCustomCrypter::Crypt(TStream&, const std::string&) { Abstract(); }

// Replacing the stream destroys the previous one with its data, so a pointer obtained earlier from
// GetStream must not be used afterwards.
void TvezCustomCrypter::CreateStream() { FStream = std::make_unique<TMemoryStream>(); }

// Designer

TvezCustomDesigner::TvezCustomDesigner(TComponent* AOwner, TvezReportLink* report, bool previewDesigner)
    : TForm(AOwner)
    , FReport(report)
    , FIsPreviewDesigner(previewDesigner)
{
}

TvezCustomDesigner::~TvezCustomDesigner() = default;

void TvezCustomDesigner::SetModified(bool value)
{
    FModified = value;
    // Only true is passed on. After SetModified(true) and then SetModified(false), the designer's
    // flag is clear but the report's remains set, so clearing that one is left to other code.
    if (value && FReport)
        FReport->SetModified(true);
}

// Just records the pointer without taking ownership, so the page must outlive its use here. A
// descendant that must react to a page change overrides this and still has to keep FPage current
// through it.
void TvezCustomDesigner::SetPage(TvezPage* page) { FPage = page; }
std::string TvezCustomDesigner::GetCode() { Abstract(); }
void TvezCustomDesigner::InsertExpression(const std::string&) { Abstract(); }
void TvezCustomDesigner::Lock() { Abstract(); }
void TvezCustomDesigner::ReloadPages(int) { Abstract(); }
void TvezCustomDesigner::ReloadReport() { Abstract(); }
void TvezCustomDesigner::UpdateDataTree() { Abstract(); }
void TvezCustomDesigner::UpdatePage() { Abstract(); }
