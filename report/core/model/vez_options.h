/*
 * Holds the three groups of settings a report carries: how it is built, previewed and printed.
 * Each class is a plain store of fields behind getters and setters, with Assign to copy from
 * another object and Clear to go back to defaults, though how much Clear resets differs from class
 * to class. Only two setters do more than store: SetSilentMode maps a flag onto an enumeration,
 * and SetButtons masks its bits. Creating any of the three objects publishes the properties of all
 * three classes, through vezPublishOptions.
 */
#pragma once

#include "platform/core/component.h"
#include "platform/core/extended.h"
#include "report/core/model/vez_component.h"

#include <string>

// How a report builds: stored with its template.
class TvezEngineOptions final : public TPersistent {
public:
    // Publishes the properties if that has not happened yet; the values come from the field
    // initialisers below.
    TvezEngineOptions();

    // Back to ConvertNulls on and DoublePass off; nothing else changes.
    void Clear();
    // Copies what a template stores; ThreadSafeLoading and
    // ReloadAfterPrepare stay as they are.
    void Assign(const TPersistent* source) override;

    bool GetConvertNulls() const { return FConvertNulls; }
    void SetConvertNulls(bool value) { FConvertNulls = value; }
    // Not among the published properties, so it is reached only from code and not through a
    // template.
    bool GetReloadAfterPrepare() const { return FReloadAfterPrepare; }
    void SetReloadAfterPrepare(bool value) { FReloadAfterPrepare = value; }
    bool GetDoublePass() const { return FDoublePass; }
    void SetDoublePass(bool value) { FDoublePass = value; }
    // The memory limit of the prepared pages, in megabytes.
    int GetMaxMemSize() const { return FMaxMemSize; }
    // Stored as given; no range is applied here.
    void SetMaxMemSize(int value) { FMaxMemSize = value; }
    bool GetPrintIfEmpty() const { return FPrintIfEmpty; }
    void SetPrintIfEmpty(bool value) { FPrintIfEmpty = value; }
    // Like ReloadAfterPrepare, available to code but not published.
    bool GetThreadSafeLoading() const { return FThreadSafeLoading; }
    void SetThreadSafeLoading(bool value) { FThreadSafeLoading = value; }
    TvezSilentMode GetNewSilentMode() const { return FNewSilentMode; }
    void SetNewSilentMode(TvezSilentMode value) { FNewSilentMode = value; }
    // The older flag over NewSilentMode: true exactly for simSilent.
    bool GetSilentMode() const { return FNewSilentMode == TvezSilentMode::simSilent; }
    // Setting false is not neutral: it always selects simMessageBoxes. An object at simReThrow
    // reads as false here, and writing that false back would lose simReThrow.
    void SetSilentMode(bool value)
    {
        FNewSilentMode = value ? TvezSilentMode::simSilent : TvezSilentMode::simMessageBoxes;
    }
    const std::string& GetTempDir() const { return FTempDir; }
    void SetTempDir(std::string value) { FTempDir = std::move(value); }
    bool GetUseFileCache() const { return FUseFileCache; }
    void SetUseFileCache(bool value) { FUseFileCache = value; }

private:
    // These starting values are repeated as the published defaults in PublishEngineOptions, such
    // as 10 for MaxMemSize. A change to one needs the same change in the other, or a new object
    // would no longer start at its published default.
    bool FConvertNulls { true };
    bool FReloadAfterPrepare { true };
    bool FDoublePass { false };
    int FMaxMemSize { 10 };
    bool FPrintIfEmpty { true };
    bool FThreadSafeLoading { false };
    TvezSilentMode FNewSilentMode { TvezSilentMode::simMessageBoxes };
    std::string FTempDir;
    bool FUseFileCache { false };
};

// The buttons of the preview window (a set, bit n for the n-th name).
enum TvezPreviewButton : unsigned {
    // Each value is a single bit, so buttons combine with |. The bit number must equal the
    // position of the name in PreviewButtonsTypeInfo.
    pbPrint = 1u << 0,
    pbLoad = 1u << 1,
    pbSave = 1u << 2,
    pbExport = 1u << 3,
    pbZoom = 1u << 4,
    pbFind = 1u << 5,
    pbOutline = 1u << 6,
    pbPageSetup = 1u << 7,
    pbTools = 1u << 8,
    pbEdit = 1u << 9,
    pbNavigator = 1u << 10,
    pbExportQuick = 1u << 11,
    // The first of the three refusals. It is bit 12, or 0x1000, the first one above the default
    // mask 0x0FFF.
    pbNoClose = 1u << 12,
    pbNoFullScreen = 1u << 13,
    // The highest bit in use, 0x4000. A button added after it would also need a wider mask in
    // SetButtons, which otherwise drops the new bit.
    pbNoEmail = 1u << 14,
};
using TvezPreviewButtons = unsigned;
// Every button, none of the three refusals.
constexpr TvezPreviewButtons vezDefaultPreviewButtons = 0x0FFF;

// The order counts: values are matched by position with the names in ZoomModeTypeInfo, and the
// first one is the published default.
enum class TvezZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };

// How the preview window shows a report: stored with its template.
class TvezPreviewOptions final : public TPersistent {
public:
    TvezPreviewOptions();

    // Back to the defaults of the outline, the thumbnails and the page
    // cache; the rest stays.
    void Clear();
    // Copies every field, including those that Clear leaves untouched.
    void Assign(const TPersistent* source) override;

    bool GetAllowEdit() const { return FAllowEdit; }
    void SetAllowEdit(bool value) { FAllowEdit = value; }
    TvezPreviewButtons GetButtons() const { return FButtons; }
    // Keeps bits 0 to 14, the ones that have a name, and drops the rest silently. For example
    // 0x9001 becomes 0x1001, which is pbPrint with pbNoClose.
    void SetButtons(TvezPreviewButtons value) { FButtons = value & 0x7FFF; }
    bool GetDoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
    bool GetMaximized() const { return FMaximized; }
    void SetMaximized(bool value) { FMaximized = value; }
    bool GetMDIChild() const { return FMDIChild; }
    void SetMDIChild(bool value) { FMDIChild = value; }
    bool GetModal() const { return FModal; }
    void SetModal(bool value) { FModal = value; }
    bool GetOutlineExpand() const { return FOutlineExpand; }
    void SetOutlineExpand(bool value) { FOutlineExpand = value; }
    bool GetOutlineVisible() const { return FOutlineVisible; }
    void SetOutlineVisible(bool value) { FOutlineVisible = value; }
    int GetOutlineWidth() const { return FOutlineWidth; }
    void SetOutlineWidth(int value) { FOutlineWidth = value; }
    int GetPagesInCache() const { return FPagesInCache; }
    void SetPagesInCache(int value) { FPagesInCache = value; }
    bool GetShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool value) { FShowCaptions = value; }
    bool GetThumbnailVisible() const { return FThumbnailVisible; }
    void SetThumbnailVisible(bool value) { FThumbnailVisible = value; }
    Extended GetZoom() const { return FZoom; }
    void SetZoom(Extended value) { FZoom = value; }
    TvezZoomMode GetZoomMode() const { return FZoomMode; }
    void SetZoomMode(TvezZoomMode value) { FZoomMode = value; }

private:
    bool FAllowEdit { true };
    // Starts with all the real buttons on and no refusal set; the same constant is the published
    // default, so these two cannot drift apart.
    TvezPreviewButtons FButtons { vezDefaultPreviewButtons };
    bool FDoubleBuffered { true };
    bool FMaximized { true };
    bool FMDIChild { false };
    bool FModal { true };
    bool FOutlineExpand { true };
    bool FOutlineVisible { false };
    // 120 here and 50 for the page cache below are also written out in PublishPreviewOptions, and
    // Clear takes them from these initialisers.
    int FOutlineWidth { 120 };
    int FPagesInCache { 50 };
    bool FShowCaptions { false };
    bool FThumbnailVisible { false };
    Extended FZoom { 1 };
    TvezZoomMode FZoomMode { TvezZoomMode::zmDefault };
};

// As with TvezZoomMode, both enumerations here depend on their order: it must match the published
// names, and the first value is the default.
enum class TvezPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum class TvezPrintPages { ppAll, ppOdd, ppEven };

// How a report prints: stored with its template.
class TvezPrintOptions final : public TPersistent {
public:
    // With every default, the printer the engine text "prDefault" names.
    TvezPrintOptions();

    // Resets every field, the unpublished PagesOnSheet included, and looks up the default printer
    // name again.
    void Clear();
    // Copies every stored field.
    void Assign(const TPersistent* source) override;

    int GetCopies() const { return FCopies; }
    void SetCopies(int value) { FCopies = value; }
    bool GetCollate() const { return FCollate; }
    void SetCollate(bool value) { FCollate = value; }
    // Empty for every page.
    const std::string& GetPageNumbers() const { return FPageNumbers; }
    // Takes the text by value and moves it in, so a caller passing a temporary pays for no extra
    // copy.
    void SetPageNumbers(std::string value) { FPageNumbers = std::move(value); }
    // Separate from PrintOnSheet and not published. Clear sets it to 0, and Assign does not carry
    // it over.
    int GetPagesOnSheet() const { return FPagesOnSheet; }
    void SetPagesOnSheet(int value) { FPagesOnSheet = value; }
    const std::string& GetPrinter() const { return FPrinter; }
    void SetPrinter(std::string value) { FPrinter = std::move(value); }
    TvezPrintMode GetPrintMode() const { return FPrintMode; }
    void SetPrintMode(TvezPrintMode value) { FPrintMode = value; }
    int GetPrintOnSheet() const { return FPrintOnSheet; }
    void SetPrintOnSheet(int value) { FPrintOnSheet = value; }
    TvezPrintPages GetPrintPages() const { return FPrintPages; }
    void SetPrintPages(TvezPrintPages value) { FPrintPages = value; }
    bool GetReverse() const { return FReverse; }
    void SetReverse(bool value) { FReverse = value; }
    bool GetShowDialog() const { return FShowDialog; }
    void SetShowDialog(bool value) { FShowDialog = value; }

private:
    // The constructor runs Clear after these initialisers, so a new default must be changed in
    // Clear as well, or it has no effect.
    int FCopies { 1 };
    bool FCollate { true };
    std::string FPageNumbers;
    int FPagesOnSheet { 0 };
    // Empty only until the constructor's Clear fills in the default name.
    std::string FPrinter;
    TvezPrintMode FPrintMode { TvezPrintMode::pmDefault };
    int FPrintOnSheet { 0 };
    TvezPrintPages FPrintPages { TvezPrintPages::ppAll };
    bool FReverse { false };
    bool FShowDialog { true };
};

// Publishes the three option classes' properties to templates and
// scripts; once.
void vezPublishOptions();
