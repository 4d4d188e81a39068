/*
 * Publishes the properties of the engine, preview and print options, and implements their
 * construction, Clear and Assign. Each options constructor calls vezPublishOptions, so the
 * properties exist before the first options object can be used. The small templates OptionFlag,
 * Number, Text and Choice turn a getter and setter pair into a published property with its
 * default. Those defaults repeat the starting values of the fields in the header, so the two must
 * be changed together.
 */
#include "report/core/model/vez_options.h"

#include "platform/rtti/published.h"
#include "report/core/text/engine_resources.h"

#include <mutex>

namespace {

// The names follow the order of the enumerators, and the first, simMessageBoxes, is what the
// default 0 given by Choice refers to.
const TTypeInfo& SilentModeTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezSilentMode", { "simMessageBoxes", "simSilent", "simReThrow" });
    return info;
}

const TTypeInfo& PreviewButtonsTypeInfo()
{
    // The element type has to exist before the set type is built from it, and being static it
    // lives as long as the set does. A name's position is its bit number: pbPageSetup is the
    // eighth name, bit 7, matching 1u << 7 in the header.
    static const TTypeInfo element = EnumTypeInfo(
        "TvezPreviewButton", { "pbPrint", "pbLoad", "pbSave", "pbExport", "pbZoom", "pbFind", "pbOutline", "pbPageSetup",
                               "pbTools", "pbEdit", "pbNavigator", "pbExportQuick", "pbNoClose", "pbNoFullScreen",
                               "pbNoEmail" });
    static const TTypeInfo info = SetTypeInfo("TvezPreviewButtons", element);
    return info;
}

// The names must keep the order of TvezZoomMode, as values and names are matched by position.
const TTypeInfo& ZoomModeTypeInfo()
{
    static const TTypeInfo info
        = EnumTypeInfo("TvezZoomMode", { "zmDefault", "zmWholePage", "zmPageWidth", "zmManyPages" });
    return info;
}

const TTypeInfo& PrintModeTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezPrintMode", { "pmDefault", "pmSplit", "pmJoin", "pmScale" });
    return info;
}

const TTypeInfo& PrintPagesTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezPrintPages", { "ppAll", "ppOdd", "ppEven" });
    return info;
}

// The default is handed over as an ordinal, 1 for true and 0 for false.
template<typename T>
void OptionFlag(const std::string& name, bool (T::*get)() const, void (T::*set)(bool), bool byDefault)
{
    PublishProperty(MakeProperty(name, BooleanTypeInfo(), get, set).WithDefault(byDefault ? 1 : 0));
}

template<typename T>
void Number(const std::string& name, int (T::*get)() const, void (T::*set)(int), int byDefault)
{
    PublishProperty(MakeProperty(name, IntegerTypeInfo(), get, set).WithDefault(byDefault));
}

// Strings are published without a default.
template<typename T>
void Text(const std::string& name, const std::string& (T::*get)() const, void (T::*set)(std::string))
{
    PublishProperty(MakeProperty(name, StringTypeInfo(), get, set));
}

// The default is fixed at 0, so this suits only an enumeration whose first value is also the
// starting value of the field.
template<typename T, typename E>
void Choice(const std::string& name, const TTypeInfo& type, E (T::*get)() const, void (T::*set)(E))
{
    PublishProperty(MakeProperty(name, type, get, set).WithDefault(0));
}

// ReloadAfterPrepare and ThreadSafeLoading are not published, which is why Assign leaves them
// alone as well.
void PublishEngineOptions()
{
    using T = TvezEngineOptions;
    OptionFlag("ConvertNulls", &T::GetConvertNulls, &T::SetConvertNulls, true);
    OptionFlag("DoublePass", &T::GetDoublePass, &T::SetDoublePass, false);
    Number("MaxMemSize", &T::GetMaxMemSize, &T::SetMaxMemSize, 10);
    OptionFlag("PrintIfEmpty", &T::GetPrintIfEmpty, &T::SetPrintIfEmpty, true);
    // SilentMode and NewSilentMode are two views of one field. With simReThrow the flag reads
    // false, its default, and only NewSilentMode carries the real value. It is published after the
    // flag, so when both are set in this order the fuller value is the one that stays.
    OptionFlag("SilentMode", &T::GetSilentMode, &T::SetSilentMode, false);
    Choice("NewSilentMode", SilentModeTypeInfo(), &T::GetNewSilentMode, &T::SetNewSilentMode);
    Text("TempDir", &T::GetTempDir, &T::SetTempDir);
    OptionFlag("UseFileCache", &T::GetUseFileCache, &T::SetUseFileCache, false);
}

void PublishPreviewOptions()
{
    using T = TvezPreviewOptions;
    OptionFlag("AllowEdit", &T::GetAllowEdit, &T::SetAllowEdit, true);
    // The default of a set is its bit mask, here the twelve buttons from pbPrint to pbExportQuick.
    PublishProperty(MakeProperty("Buttons", PreviewButtonsTypeInfo(), &T::GetButtons, &T::SetButtons)
                        .WithDefault(vezDefaultPreviewButtons));
    OptionFlag("DoubleBuffered", &T::GetDoubleBuffered, &T::SetDoubleBuffered, true);
    OptionFlag("Maximized", &T::GetMaximized, &T::SetMaximized, true);
    OptionFlag("MDIChild", &T::GetMDIChild, &T::SetMDIChild, false);
    OptionFlag("Modal", &T::GetModal, &T::SetModal, true);
    OptionFlag("OutlineExpand", &T::GetOutlineExpand, &T::SetOutlineExpand, true);
    OptionFlag("OutlineVisible", &T::GetOutlineVisible, &T::SetOutlineVisible, false);
    Number("OutlineWidth", &T::GetOutlineWidth, &T::SetOutlineWidth, 120);
    Number("PagesInCache", &T::GetPagesInCache, &T::SetPagesInCache, 50);
    OptionFlag("ShowCaptions", &T::GetShowCaptions, &T::SetShowCaptions, false);
    OptionFlag("ThumbnailVisible", &T::GetThumbnailVisible, &T::SetThumbnailVisible, false);
    // Published without a default, unlike the other preview options.
    PublishProperty(MakeProperty("Zoom", ExtendedTypeInfo(), &T::GetZoom, &T::SetZoom));
    Choice("ZoomMode", ZoomModeTypeInfo(), &T::GetZoomMode, &T::SetZoomMode);
}

// PagesOnSheet is not published; PrintOnSheet is a separate property with a field of its own.
void PublishPrintOptions()
{
    using T = TvezPrintOptions;
    Number("Copies", &T::GetCopies, &T::SetCopies, 1);
    OptionFlag("Collate", &T::GetCollate, &T::SetCollate, true);
    Text("PageNumbers", &T::GetPageNumbers, &T::SetPageNumbers);
    Text("Printer", &T::GetPrinter, &T::SetPrinter);
    Choice("PrintMode", PrintModeTypeInfo(), &T::GetPrintMode, &T::SetPrintMode);
    Number("PrintOnSheet", &T::GetPrintOnSheet, &T::SetPrintOnSheet, 0);
    Choice("PrintPages", PrintPagesTypeInfo(), &T::GetPrintPages, &T::SetPrintPages);
    OptionFlag("Reverse", &T::GetReverse, &T::SetReverse, false);
    OptionFlag("ShowDialog", &T::GetShowDialog, &T::SetShowDialog, true);
}

}

// Nothing run under this flag may create an options object: its constructor would enter call_once
// again on the same flag and never return. The publishing functions keep to this by using member
// pointers only.
void vezPublishOptions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PublishEngineOptions();
        PublishPreviewOptions();
        PublishPrintOptions();
    });
}

TvezEngineOptions::TvezEngineOptions() { vezPublishOptions(); }

void TvezEngineOptions::Clear()
{
    FConvertNulls = true;
    FDoublePass = false;
}

// dynamic_cast yields null both for a null source and for an object of another class, and both
// cases go to the base class. SilentMode needs no line of its own, since it is derived from
// FNewSilentMode.
void TvezEngineOptions::Assign(const TPersistent* source)
{
    const auto* options = dynamic_cast<const TvezEngineOptions*>(source);
    if (!options) {
        TPersistent::Assign(source);
        return;
    }
    FConvertNulls = options->FConvertNulls;
    FDoublePass = options->FDoublePass;
    FMaxMemSize = options->FMaxMemSize;
    FPrintIfEmpty = options->FPrintIfEmpty;
    FNewSilentMode = options->FNewSilentMode;
    FTempDir = options->FTempDir;
    FUseFileCache = options->FUseFileCache;
}

TvezPreviewOptions::TvezPreviewOptions() { vezPublishOptions(); }

void TvezPreviewOptions::Clear()
{
    // A fresh object supplies the values, so the field initialisers in the header remain the one
    // place for them. An OutlineWidth of 300 goes back to 120, while Zoom and Buttons keep what
    // they had.
    const TvezPreviewOptions defaults;
    FOutlineExpand = defaults.FOutlineExpand;
    FOutlineVisible = defaults.FOutlineVisible;
    FOutlineWidth = defaults.FOutlineWidth;
    FPagesInCache = defaults.FPagesInCache;
    FThumbnailVisible = defaults.FThumbnailVisible;
}

void TvezPreviewOptions::Assign(const TPersistent* source)
{
    const auto* options = dynamic_cast<const TvezPreviewOptions*>(source);
    if (!options) {
        TPersistent::Assign(source);
        return;
    }
    FAllowEdit = options->FAllowEdit;
    FButtons = options->FButtons;
    FDoubleBuffered = options->FDoubleBuffered;
    FMaximized = options->FMaximized;
    FMDIChild = options->FMDIChild;
    FModal = options->FModal;
    FOutlineExpand = options->FOutlineExpand;
    FOutlineVisible = options->FOutlineVisible;
    FOutlineWidth = options->FOutlineWidth;
    FPagesInCache = options->FPagesInCache;
    FShowCaptions = options->FShowCaptions;
    FThumbnailVisible = options->FThumbnailVisible;
    FZoom = options->FZoom;
    FZoomMode = options->FZoomMode;
}

// Clear is needed here because the printer name comes from the engine's texts and cannot be a
// field initialiser.
TvezPrintOptions::TvezPrintOptions()
{
    vezPublishOptions();
    Clear();
}

// Resets every field, unlike Clear of the other two classes. The values repeat the initialisers in
// the header, and these are the ones that hold after construction.
void TvezPrintOptions::Clear()
{
    FCopies = 1;
    FCollate = true;
    FPageNumbers.clear();
    FPagesOnSheet = 0;
    // Looked up at each Clear, not kept from the first one.
    FPrinter = vezResources().Get("prDefault");
    FPrintMode = TvezPrintMode::pmDefault;
    FPrintOnSheet = 0;
    FPrintPages = TvezPrintPages::ppAll;
    FReverse = false;
    FShowDialog = true;
}

// Copies the published fields; FPagesOnSheet keeps its own value. A new published field needs a
// line here too.
void TvezPrintOptions::Assign(const TPersistent* source)
{
    const auto* options = dynamic_cast<const TvezPrintOptions*>(source);
    if (!options) {
        TPersistent::Assign(source);
        return;
    }
    FCopies = options->FCopies;
    FCollate = options->FCollate;
    FPageNumbers = options->FPageNumbers;
    FPrinter = options->FPrinter;
    FPrintMode = options->FPrintMode;
    FPrintOnSheet = options->FPrintOnSheet;
    FPrintPages = options->FPrintPages;
    FReverse = options->FReverse;
    FShowDialog = options->FShowDialog;
}
