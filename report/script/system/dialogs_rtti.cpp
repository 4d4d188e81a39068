/*
 * Gives scripts the standard dialogs. Constructing the module adds the dialog enumerations and
 * three function declarations to one script, and calls to those functions arrive at CallMethod,
 * which tells them apart by upper-case name. It reads the arguments by index, converts them, asks
 * the platform's dialog functions and wraps the answer as a variant. vsRegisterDialogsRTTI puts a
 * factory into the module list, which builds an instance for the script it is handed.
 */
#include "report/script/system/dialogs_rtti.h"

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"

#include "platform/gui/dialogs.h"
#include "platform/variant/variant_array.h"

namespace {

// A set arrives as its integer value (mbYes + mbNo) or as the elements of
// a set constructor ([mbYes, mbNo]); either way the bits of the buttons.
TMsgDlgButtons ButtonsArg(const TVariant& value)
{
    if (!VarIsArray(value))
        return static_cast<TMsgDlgButtons>(value.AsInt64());
    TMsgDlgButtons buttons = 0;
    // The elements are combined with "or" rather than added, so a button listed twice still sets
    // one bit. Without elements the result stays 0.
    for (int32_t i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
        TVariant element = VarArrayGet(value, { i });
        if (!VarIsNull(element))
            buttons |= static_cast<TMsgDlgButtons>(element.AsInt64());
    }
    return buttons;
}

TVariant CallMethod(TObject*, const TClassRef&, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "MESSAGEDLG") {
        // The range is checked on the 64-bit number, before the cast, so a value outside the
        // enumeration raises a script error instead of becoming some other message type.
        int64_t type = caller.GetVParam(1).AsInt64();
        if (type < mtWarning || type > mtCustom)
            throw EvsScriptError("MessageDlg: no message type " + std::to_string(type));
        return TVariant(int32_t { MessageDlg(VarToStr(caller.GetVParam(0)), static_cast<TMsgDlgType>(type),
                                             ButtonsArg(caller.GetVParam(2)), 0) });
    }
    if (name == "INPUTBOX")
        return TVariant(InputBox(VarToStr(caller.GetVParam(0)), VarToStr(caller.GetVParam(1)),
                                 VarToStr(caller.GetVParam(2))));
    // The dialog edits a local copy that starts as the script's text. It is written back to the
    // var argument only on confirmation, so cancelling leaves the script's variable as it was.
    if (name == "INPUTQUERY") {
        std::string value = VarToStr(caller.GetVParam(2));
        bool confirmed = InputQuery(VarToStr(caller.GetVParam(0)), VarToStr(caller.GetVParam(1)), value);
        if (confirmed)
            caller.SetVParam(2, TVariant(value));
        return TVariant(confirmed);
    }
    return TVariant(int32_t { 0 });
}

} // namespace

TvsDialogsRTTI::TvsDialogsRTTI(TvsScript& script)
{
    script.AddEnumSet("TOpenOptions",
                      "ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, ofNoValidate, "
                      "ofAllowMultiSelect,ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,"
                      "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, "
                      "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,ofEnableSizing");
    script.AddEnum("TFileEditStyle", "fsEdit, fsComboBox");
    script.AddEnumSet("TColorDialogOptions", "cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor");
    script.AddEnumSet("TFontDialogOptions",
                      "fdAnsiOnly, fdTrueTypeOnly, fdEffects,fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
                      "fdNoOEMFonts,fdNoSimulations, fdNoSizeSel, fdNoStyleSel,  fdNoVectorFonts,fdShowHelp, "
                      "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton");
    script.AddEnum("TFontDialogDevice", "fdScreen, fdPrinter, fdBoth");
    script.AddEnum("TPrintRange", "prAllPages, prSelection, prPageNums");
    script.AddEnumSet("TPrintDialogOptions",
                      "poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile");
    script.AddEnum("TMsgDlgType", "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom");
    // ButtonsArg casts the script's numbers straight to the platform's buttons, without a
    // translation table, so the values these names get must agree with the platform's bits.
    script.AddEnumSet("TMsgDlgButtons",
                      "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp");

    // The order of the parameters fixes the indexes CallMethod reads. A new function needs a
    // declaration here and a branch there, or its calls end in the final 0.
    for (const char* declaration :
         { "function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
           "function InputBox(ACaption, APrompt, ADefault: string): string",
           "function InputQuery(ACaption, APrompt: string; var Value: string): Boolean" })
        script.AddMethod(declaration, TvsCallMethodNewEvent(CallMethod), TvsSysFunctions::ctOther);
}

void vsRegisterDialogsRTTI()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The system functions keep their own flag, so this call changes nothing when they are
    // registered already.
    vsRegisterSysFunctions();
    vsRTTIModules().push_back(
        [](TvsScript& script) -> std::unique_ptr<TObject> { return std::make_unique<TvsDialogsRTTI>(script); });
}
