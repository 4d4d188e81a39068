#pragma once

#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/extended.h"
#include "platform/gdi/graphics.h"
#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant.h"
#include "report/core/model/vez_component.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The report reaches its band engine, prepared pages, outline, preview,
// export filters, compressor, crypter, wizards and designer only through
// the classes below; their implementations live above the report model and
// make themselves known through a class reference, a global instance or
// the export-filter registry. An operation marked "abstract" raises
// EAbstractError ("Abstract Error") unless the implementation provides it.

class TCanvas;
class TList;
class TStream;
class TvezBand;
class TvezComponent;
class TvezCustomOutline;
class TvezCustomPreviewPages;
class TvezDialogPage;
class TvezPage;
class TvezPictureView;
class TvezReportLink;
class TvezReportPage;
class TvezXMLItem;

// Instead of showing a dialog page modally the engine hands it here; the
// page's ModalResult is examined afterwards as after a modal showing.
using TvezRunDialogEvent = std::function<void(TvezDialogPage* Page)>;

// The band engine as the report and its objects see it.
class TvezCustomEngine : public TPersistent {
public:
    explicit TvezCustomEngine(TvezReportLink* report);
    ~TvezCustomEngine() override;
    TvezCustomEngine(const TvezCustomEngine&) = delete;
    TvezCustomEngine& operator=(const TvezCustomEngine&) = delete;

    // Abstract: finishes the current page (footers, overlay).
    virtual void EndPage();
    // Abstract: the next page column, or a new page after the last.
    virtual void NewColumn();
    // Abstract: ends the page and starts the next.
    virtual void NewPage();
    // Abstract: outputs the band with its child chain; null outputs nothing.
    virtual void ShowBand(TvezBand* band);
    // Abstract: shows the current page's band of that class.
    virtual void ShowBand(const TClassRef& bandClass);
    // Abstract.
    virtual Extended HeaderHeight();
    virtual Extended FooterHeight();
    // Abstract: space left on the page above the footers.
    virtual Extended FreeSpace();
    // Abstract: the value of an aggregate function.
    virtual TVariant GetAggregateValue(const std::string& name, const std::string& expression, TvezBand* band,
        int flags);
    // Abstract: the whole build; false when the layout checks failed or a
    // dialog page was cancelled.
    virtual bool Run();

    // The report's EngineOptions.DoublePass.
    bool GetDoublePass() const;
    // Shows the report's band of that name; a name of no band (another
    // object's, or none at all) shows nothing.
    void ShowBandByName(const std::string& name);
    // Asks the report to stop: the engine tests its terminated flag
    // between records and pages.
    void StopReport();

    int GetCurColumn() const { return FCurColumn; }
    void SetCurColumn(int value) { FCurColumn = value; }
    int GetCurVColumn() const { return FCurVColumn; }
    void SetCurVColumn(int value) { FCurVColumn = value; }
    // The system variables "Line" and "Line#" of the band being shown.
    int GetCurLine() const { return FCurLine; }
    void SetCurLine(int value) { FCurLine = value; }
    int GetCurLineThrough() const { return FCurLineThrough; }
    void SetCurLineThrough(int value) { FCurLineThrough = value; }
    Extended GetCurX() const { return FCurX; }
    void SetCurX(Extended value) { FCurX = value; }
    Extended GetCurY() const { return FCurY; }
    void SetCurY(Extended value) { FCurY = value; }
    bool GetFinalPass() const { return FFinalPass; }
    void SetFinalPass(bool value) { FFinalPass = value; }
    // Objects told about every data band shown; listed, not owned.
    std::vector<TvezComponent*>& GetNotifyList() { return FNotifyList; }
    Extended GetPageHeight() const { return FPageHeight; }
    void SetPageHeight(Extended value) { FPageHeight = value; }
    Extended GetPageWidth() const { return FPageWidth; }
    void SetPageWidth(Extended value) { FPageWidth = value; }
    TvezCustomPreviewPages* GetPreviewPages() const { return FPreviewPages; }
    void SetPreviewPages(TvezCustomPreviewPages* pages) { FPreviewPages = pages; }
    TvezReportLink* GetReport() const { return FReport; }
    // Set for the duration of Run.
    bool GetRunning() const { return FRunning; }
    void SetRunning(bool value) { FRunning = value; }
    TDateTime GetStartDate() const { return FStartDate; }
    void SetStartDate(TDateTime value) { FStartDate = value; }
    TDateTime GetStartTime() const { return FStartTime; }
    void SetStartTime(TDateTime value) { FStartTime = value; }
    // The page count of a double-pass build's first pass, otherwise 0.
    int GetTotalPages() const { return FTotalPages; }
    void SetTotalPages(int value) { FTotalPages = value; }

    TvezRunDialogEvent OnRunDialog;

private:
    int FCurColumn { 0 };
    int FCurVColumn { 0 };
    int FCurLine { 0 };
    int FCurLineThrough { 0 };
    Extended FCurX { 0 };
    Extended FCurY { 0 };
    bool FFinalPass { false };
    std::vector<TvezComponent*> FNotifyList;
    Extended FPageHeight { 0 };
    Extended FPageWidth { 0 };
    TvezCustomPreviewPages* FPreviewPages { nullptr };
    TvezReportLink* FReport;
    bool FRunning { false };
    TDateTime FStartDate { 0 };
    TDateTime FStartTime { 0 };
    int FTotalPages { 0 };
};

// Where the outline stands: the entries added from then on come under
// Parent from its entry Count on (and deeper entries under those).
struct TvezOutlinePosition {
    TvezXMLItem* Parent { nullptr };
    int Count { 0 };
};

// The outline of the prepared pages. Every operation is abstract.
class TvezCustomOutline : public TPersistent {
public:
    explicit TvezCustomOutline(TvezCustomPreviewPages* previewPages);

    // The number of entries under the current item.
    virtual int GetCount();
    // Adds an entry for the current page at vertical position top and
    // makes it the current item.
    virtual void AddItem(const std::string& text, int top);
    // The current item's child of that index becomes current.
    virtual void LevelDown(int index);
    virtual void LevelRoot();
    virtual void LevelUp();
    virtual void GetItem(int index, std::string& text, int& page, int& top);
    // The entries added since from, with the entries under them, go to the
    // current page, each offset pixels lower (up when negative): they
    // belong to a block of output that moved there by that much.
    virtual void ShiftItems(const TvezOutlinePosition& from, int offset);
    // The position to shift from later.
    virtual TvezOutlinePosition GetCurPosition();

    // The engine of the prepared pages the outline belongs to.
    TvezCustomEngine* GetEngine() const;
    TvezCustomPreviewPages* GetPreviewPages() const { return FPreviewPages; }
    TvezXMLItem* GetCurItem() const { return FCurItem; }
    void SetCurItem(TvezXMLItem* item) { FCurItem = item; }

private:
    TvezXMLItem* FCurItem { nullptr };
    TvezCustomPreviewPages* FPreviewPages;
};

// How the next AddPage treats a page already at the next index.
enum class TvezAddPageAction { apWriteOver, apAdd };

class TvezCustomExportFilter;

// The prepared pages. Every operation is abstract.
class TvezCustomPreviewPages : public TObject {
public:
    explicit TvezCustomPreviewPages(TvezReportLink* report);
    ~TvezCustomPreviewPages() override;
    TvezCustomPreviewPages(const TvezCustomPreviewPages&) = delete;
    TvezCustomPreviewPages& operator=(const TvezCustomPreviewPages&) = delete;

    virtual int GetCount();
    // The page rebuilt as an object tree. Ownership is shared with the
    // prepared pages' page cache: the cache may evict or replace the page
    // (another page built, the page edited) while a caller such as a
    // repainting dialog or a click script still holds it.
    virtual std::shared_ptr<TvezReportPage> GetPage(int index);
    // Width and height in whole pixels.
    virtual TPoint GetPageSize(int index);
    virtual void Clear();
    // Before a build.
    virtual void Initialize();
    // Appends an output object with its children to the current page.
    virtual void AddObject(TvezComponent* object);
    // Starts a new output page of that template page.
    virtual void AddPage(TvezReportPage* page);
    // Copies a template page as the base of the attribute deltas.
    virtual void AddSourcePage(TvezReportPage* page);
    // Adds an object made during the build to the last source page.
    virtual void AddToSourcePage(TvezComponent* object);
    virtual void BeginPass();
    virtual void ClearFirstPassPages();
    // Removes the current page's objects from that position on, for
    // pasting.
    virtual void CutObjects(int from);
    // After a build.
    virtual void Finish();
    virtual void IncLogicalPageNumber();
    virtual void ResetLogicalPageNumber();
    // Puts cut objects back, the first at (x, y) and the rest as far from
    // it as they were; returns how far down they moved (0 when none were
    // cut).
    virtual Extended PasteObjects(Extended x, Extended y);
    // The anchors after index from go to the current page, offset pixels
    // lower, with the block of output they were set in.
    virtual void ShiftAnchors(int from, int offset);
    // Stores the object's picture in the picture store and sets its
    // ImageIndex.
    virtual void AddPicture(TvezPictureView* picture);
    // The band was output on the current page already.
    virtual bool BandExists(TvezBand* band);
    // A position on the current page to cut from later.
    virtual int GetCurPosition();
    virtual int GetAnchorCurPosition();
    // The bottom of the lowest band on the current page, page footers and
    // overlays aside.
    virtual Extended GetLastY();
    virtual int GetLogicalPageNo();
    virtual int GetLogicalTotalPages();
    virtual void AddEmptyPage(int index);
    virtual void DeletePage(int index);
    // Stores an edited page back.
    virtual void ModifyPage(int index, TvezReportPage* page);
    virtual void DrawPage(int index, TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX,
        Extended offsetY);
    virtual void ObjectOver(int index, int x, int y, TMouseButton button, TShiftState shift, Extended scale,
        Extended offsetX, Extended offsetY, bool click, TCursor& cursor);
    // Appends another report's prepared pages.
    virtual void AddFrom(TvezReportLink* report);
    // False when the stream could not be unpacked: the failure went to the
    // report's error handler and nothing was loaded.
    virtual bool LoadFromStream(TStream& stream, bool allowPartialLoading = false);
    virtual void SaveToStream(TStream& stream);
    // True when the file was loaded; false for a missing file, and for one
    // that could not be unpacked, as LoadFromStream.
    virtual bool LoadFromFile(const std::string& fileName, bool exceptionIfNotFound = false);
    virtual void SaveToFile(const std::string& fileName);
    virtual bool Print();
    virtual bool Export(TvezCustomExportFilter* filter);
    // The engine asks for these while laying out anchors and when a page's
    // size changes during the build.
    virtual void AddAnchor(const std::string& text);
    virtual int GetAnchorPage(const std::string& text);
    virtual void UpdatePageDimensions(TvezReportPage* page, Extended width, Extended height);

    TvezAddPageAction GetPageAddMode() const { return FPageAddMode; }
    void SetPageAddMode(TvezAddPageAction value) { FPageAddMode = value; }
    int GetCurrentPage() const { return FCurrentPage; }
    void SetCurrentPage(int value) { FCurrentPage = value; }
    // The page the preview shows, from 1.
    int GetPreviewPageNo() const { return FPreviewPageNo; }
    void SetPreviewPageNo(int value) { FPreviewPageNo = value; }
    TvezCustomEngine* GetEngine() const { return FEngine; }
    void SetEngine(TvezCustomEngine* engine) { FEngine = engine; }
    // The first page of the current page-numbering run.
    int GetFirstPage() const { return FFirstPage; }
    void SetFirstPage(int value) { FFirstPage = value; }
    TvezCustomOutline* GetOutline() const { return FOutline.get(); }
    TvezReportLink* GetReport() const { return FReport; }

protected:
    // The implementation makes its outline, which the pages then own.
    void SetOutline(std::unique_ptr<TvezCustomOutline> outline) { FOutline = std::move(outline); }

private:
    TvezAddPageAction FPageAddMode { TvezAddPageAction::apWriteOver };
    int FCurrentPage { 0 };
    int FPreviewPageNo { 0 };
    TvezCustomEngine* FEngine { nullptr };
    int FFirstPage { 0 };
    std::unique_ptr<TvezCustomOutline> FOutline;
    TvezReportLink* FReport;
};

// What a progress notification is about.
enum class TvezProgressType { ptRunning, ptExporting, ptPrinting };

// A window control showing prepared pages, which a host places on its own
// form. The operations it adds are abstract.
class TvezCustomPreview : public TCustomControl {
public:
    // Shows the prepared pages just handed over.
    virtual void Init();
    // Suspend and resume repainting while the pages change.
    virtual void Lock();
    virtual void Unlock();
    // Builds the report again and shows it.
    virtual void RefreshReport();
    // Shows the page of that number (from 1).
    virtual void SetPageNo(int pageNo);
    // Shows the page of that number (from 1) scrolled to top (pixels).
    virtual void SetPosition(int pageNo, int top);
    // Hides the message the preview shows over its pages (export progress).
    virtual void HideMessage();
    virtual void InternalOnProgressStart(TvezReportLink* report, TvezProgressType progressType, int progress);
    virtual void InternalOnProgress(TvezReportLink* report, TvezProgressType progressType, int progress);
    virtual void InternalOnProgressStop(TvezReportLink* report, TvezProgressType progressType, int progress);

    // Both set by the report when it connects the preview; neither owned.
    TvezCustomPreviewPages* GetPreviewPages() const { return FPreviewPages; }
    void SetPreviewPages(TvezCustomPreviewPages* pages) { FPreviewPages = pages; }
    TvezReportLink* GetReport() const { return FReport; }
    void SetReport(TvezReportLink* report) { FReport = report; }

protected:
    explicit TvezCustomPreview(TComponent* AOwner);

private:
    TvezCustomPreviewPages* FPreviewPages { nullptr };
    TvezReportLink* FReport { nullptr };
};

// The name of the page background that the export driver hands a filter
// before the page's own objects; filters tell it apart by this name.
inline constexpr const char* vezPageBackgroundName = "_pagebackground";

// An export filter. Made with an owner it is listed in vezExportFilters
// from the end of its construction to the start of its destruction; made
// with the constructor without arguments it is never listed.
class TvezCustomExportFilter : public TComponent {
public:
    explicit TvezCustomExportFilter(TComponent* AOwner);
    TvezCustomExportFilter();
    ~TvezCustomExportFilter() override;

    // The text of the filter's export menu entry; the base has none. Asked
    // of the filter itself, since the menus and the e-mail export list the
    // registered filters without knowing their classes.
    virtual std::string GetDescription() const { return {}; }
    // The modal result of the filter's options dialog: the base says OK.
    virtual int ShowModal();
    // False ends the export before any page.
    virtual bool Start();
    // Abstract.
    virtual void ExportObject(TvezComponent* object);
    virtual void Finish();
    virtual void FinishPage(TvezReportPage* page, int index);
    virtual void StartPage(TvezReportPage* page, int index);

    // Only the page the preview shows.
    bool GetCurPage() const { return FCurPage; }
    void SetCurPage(bool value) { FCurPage = value; }
    bool GetExportNotPrintable() const { return FExportNotPrintable; }
    void SetExportNotPrintable(bool value) { FExportNotPrintable = value; }
    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(std::string value) { FFileName = std::move(value); }
    bool GetNoRegister() const { return FNoRegister; }
    // A page list such as "1,3-5"; empty is every page.
    const std::string& GetPageNumbers() const { return FPageNumbers; }
    void SetPageNumbers(std::string value) { FPageNumbers = std::move(value); }
    TvezReportLink* GetReport() const { return FReport; }
    void SetReport(TvezReportLink* report) { FReport = report; }
    bool GetShowDialog() const { return FShowDialog; }
    void SetShowDialog(bool value) { FShowDialog = value; }
    // When set the filter writes into it instead of creating FileName, and
    // its options dialog is skipped. Not owned.
    TStream* GetStream() const { return FStream; }
    void SetStream(TStream* stream) { FStream = stream; }
    bool GetUseFileCache() const { return FUseFileCache; }
    void SetUseFileCache(bool value) { FUseFileCache = value; }
    const std::string& GetDefaultPath() const { return FDefaultPath; }
    void SetDefaultPath(std::string value) { FDefaultPath = std::move(value); }
    // Set while another filter runs this one.
    bool GetSlaveExport() const { return FSlaveExport; }
    void SetSlaveExport(bool value) { FSlaveExport = value; }
    bool GetShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool value) { FShowProgress = value; }
    const std::string& GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(std::string value) { FDefaultExt = std::move(value); }
    // The filter line of the save dialog.
    const std::string& GetFilterDesc() const { return FFilterDesc; }
    void SetFilterDesc(std::string value) { FFilterDesc = std::move(value); }
    bool GetSuppressPageHeadersFooters() const { return FSuppressPageHeadersFooters; }
    void SetSuppressPageHeadersFooters(bool value) { FSuppressPageHeadersFooters = value; }
    // Set by a filter whose output could not be written after the pages
    // were handed to it (a file written at Finish, a workbook saved there):
    // the export driver clears it before Start and answers false when it is
    // set after Finish, so such a failure is never taken for success.
    bool GetOutputFailed() const { return FOutputFailed; }
    void SetOutputFailed(bool value) { FOutputFailed = value; }
    // Set by the export driver before Finish when the page loop was
    // stopped by the user or ended by an exception: Finish then drops what
    // was written so far (a file written over keeps its old bytes, nothing
    // is opened) and must not throw. Set by Finish itself when the user
    // cancels the writing it does after the pages: it drops what it wrote
    // the same way, and the export answers false. Cleared before Start.
    bool GetAbandoned() const { return FAbandoned; }
    void SetAbandoned(bool value) { FAbandoned = value; }

private:
    struct TNoRegister { };
    TvezCustomExportFilter(TComponent* AOwner, TNoRegister);

    bool FCurPage { false };
    bool FExportNotPrintable { false };
    std::string FFileName;
    bool FNoRegister { false };
    std::string FPageNumbers;
    TvezReportLink* FReport { nullptr };
    bool FShowDialog { true };
    TStream* FStream { nullptr };
    bool FUseFileCache { true };
    std::string FDefaultPath;
    bool FSlaveExport { false };
    bool FShowProgress { true };
    std::string FDefaultExt;
    std::string FFilterDesc;
    bool FSuppressPageHeadersFooters { false };
    bool FOutputFailed { false };
    bool FAbandoned { false };
};

class TvezCustomDesigner;

// A wizard, run by a designer.
class TvezCustomWizard : public TComponent {
public:
    // The owner must be the designer.
    explicit TvezCustomWizard(TComponent* AOwner);

    static std::string GetDescription() { return {}; }
    // Abstract: runs the wizard.
    virtual bool Execute();

    TvezCustomDesigner* GetDesigner() const { return FDesigner; }
    TvezReportLink* GetReport() const { return FReport; }

private:
    TvezCustomDesigner* FDesigner;
    TvezReportLink* FReport;
};

// Compresses templates and prepared reports. Making one makes its class the
// compressor of every report (vezCompressorClass); destroying it restores
// the class that was current before it.
class TvezCustomCompressor : public TComponent {
public:
    // ownClass is the class being made, which becomes current.
    TvezCustomCompressor(TComponent* AOwner, const TClassRef& ownClass);
    ~TvezCustomCompressor() override;

    // Abstract: true when source held compressed data, which is then in
    // the work stream; false, source's position unchanged, when it is not
    // compressed.
    virtual bool Decompress(TStream& source);
    // Abstract: writes the compressed form of the work stream to dest.
    virtual void Compress(TStream& dest);

    // Makes the work stream: in memory for a template or when the report's
    // file cache is off, else a new temporary file in the report's
    // TempDir, deleted with the compressor.
    void CreateStream();

    // A report template, rather than a prepared report, goes through.
    bool GetIsTemplate() const { return FIsTemplate; }
    void SetIsTemplate(bool value) { FIsTemplate = value; }
    TvezReportLink* GetReport() const { return FReport; }
    void SetReport(TvezReportLink* report) { FReport = report; }
    // The uncompressed data; null before CreateStream.
    TStream* GetStream() const { return FStream.get(); }
    // The temporary file holding the work stream; empty in memory.
    const std::string& GetTempFile() const { return FTempFile; }

private:
    void FreeStream();

    bool FIsTemplate { false };
    TClassRef FOldCompressor;
    TvezReportLink* FReport { nullptr };
    std::unique_ptr<TStream> FStream;
    std::string FTempFile;
};

// Encrypts and decrypts password-protected templates. Making one makes its
// class the crypter of every report for the rest of the process.
class TvezCustomCrypter : public TComponent {
public:
    TvezCustomCrypter(TComponent* AOwner, const TClassRef& ownClass);
    ~TvezCustomCrypter() override;

    // Abstract: true when source held encrypted data, which is then in the
    // work stream.
    virtual bool Decrypt(TStream& source, const std::string& key);
    // Abstract: writes the encrypted form of the work stream to dest.
    virtual void Crypt(TStream& dest, const std::string& key);

    // The work stream := a new memory stream.
    void CreateStream();
    TStream* GetStream() const { return FStream.get(); }

private:
    std::unique_ptr<TStream> FStream;
};

// A designer window.
class TvezCustomDesigner : public TForm {
public:
    TvezCustomDesigner(TComponent* AOwner, TvezReportLink* report, bool previewDesigner);
    ~TvezCustomDesigner() override;

    // Sets the modified flag and, when value is true, the report's too.
    virtual void SetModified(bool value);
    virtual void SetPage(TvezPage* page);
    // Abstract.
    virtual std::string GetCode();
    virtual void InsertExpression(const std::string& expression);
    virtual void Lock();
    virtual void ReloadPages(int index);
    virtual void ReloadReport();
    virtual void UpdateDataTree();
    virtual void UpdatePage();

    TvezReportLink* GetReport() const { return FReport; }
    bool GetIsPreviewDesigner() const { return FIsPreviewDesigner; }
    bool GetModified() const { return FModified; }
    TvezPage* GetPage() const { return FPage; }
    // For the designer's own use.
    std::vector<TObject*>& GetObjects() { return FObjects; }
    std::vector<TObject*>& GetSelectedObjects() { return FSelectedObjects; }

private:
    TvezReportLink* FReport;
    bool FIsPreviewDesigner;
    bool FModified { false };
    TvezPage* FPage { nullptr };
    std::vector<TObject*> FObjects;
    std::vector<TObject*> FSelectedObjects;
};

// The designer DesignReport opens; nothing assigns it here.
extern TClassRef vezDesignerClass;
// The filter dot-matrix reports are printed through; nothing assigns it
// here, and printing and the preview work while it is null.
extern TvezCustomExportFilter* vezDotMatrixExport;
// The compressor and crypter of every report; null while none exists.
extern TClassRef vezCompressorClass;
extern TClassRef vezCrypterClass;
