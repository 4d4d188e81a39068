/*
 * Gives a script the form and control classes with the constants, enum types, methods and events
 * that go with them. Plain properties such as Caption or Left are not added here:
 * PublishControlProperties enters those in the registry, and this code adds what needs its own
 * handling, such as Parent, list selection, closing a form or its canvas. Members are added to a
 * base class where possible and reach the classes that name it as parent. The handlers get the
 * live object on each call and keep no state between calls.
 */
#include "report/script/bridges/forms_rtti.h"

#include "report/script/bridges/bridge_members.h"
#include "report/script/bridges/control_properties.h"
#include "report/script/bridges/script_events.h"

#include "platform/gui/application.h"
#include "platform/gui/control_hooks.h"
#include "platform/gui/custom_list_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/data_module.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/graphic_control.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/memo.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/scrolling_control.h"
#include "platform/gui/std_controls.h"

using namespace vs_bridge;

namespace {

// Numbers go in as plain Integer constants, types after them. A script compares these constants
// with values such as ModalResult or a key code, so they have to match what the platform itself
// uses.
void AddConstants(TvsScript& script)
{
    // Names must be unique, values need not be: crSize and crSizeAll are both -22, so a cursor
    // number cannot always be turned back into one name.
    static const struct {
        const char* Name;
        int32_t Value;
    } constants[] = {
        { "mrNone", 0 }, { "mrOk", 1 }, { "mrCancel", 2 }, { "mrAbort", 3 }, { "mrRetry", 4 }, { "mrIgnore", 5 },
        { "mrYes", 6 }, { "mrNo", 7 }, { "mrAll", 8 }, { "mrNoToAll", 9 }, { "mrYesToAll", 10 },
        { "crDefault", 0 }, { "crNone", -1 }, { "crArrow", -2 }, { "crCross", -3 }, { "crIBeam", -4 },
        { "crSize", -22 }, { "crSizeNESW", -6 }, { "crSizeNS", -7 }, { "crSizeNWSE", -8 }, { "crSizeWE", -9 },
        { "crUpArrow", -10 }, { "crHourGlass", -11 }, { "crDrag", -12 }, { "crNoDrop", -13 }, { "crHSplit", -14 },
        { "crVSplit", -15 }, { "crMultiDrag", -16 }, { "crSQLWait", -17 }, { "crNo", -18 }, { "crAppStart", -19 },
        { "crHelp", -20 }, { "crHandPoint", -21 }, { "crSizeAll", -22 },
        { "bsNone", 0 }, { "bsSingle", 1 }, { "bsSizeable", 2 }, { "bsDialog", 3 }, { "bsToolWindow", 4 },
        { "bsSizeToolWin", 5 },
        { "VK_RBUTTON", 2 }, { "VK_CANCEL", 3 }, { "VK_MBUTTON", 4 }, { "VK_BACK", 8 }, { "VK_TAB", 9 },
        { "VK_RETURN", 13 }, { "VK_SHIFT", 16 }, { "VK_CONTROL", 17 }, { "VK_MENU", 18 }, { "VK_PAUSE", 19 },
        { "VK_CAPITAL", 20 }, { "VK_ESCAPE", 27 }, { "VK_SPACE", 32 }, { "VK_PRIOR", 33 }, { "VK_NEXT", 34 },
        { "VK_END", 35 }, { "VK_HOME", 36 }, { "VK_LEFT", 37 }, { "VK_UP", 38 }, { "VK_RIGHT", 39 },
        { "VK_DOWN", 40 }, { "VK_INSERT", 45 }, { "VK_DELETE", 46 }, { "VK_HELP", 47 }, { "VK_LWIN", 91 },
        { "VK_RWIN", 92 }, { "VK_APPS", 93 },
    };
    for (const auto& c : constants)
        script.AddConst(c.Name, "Integer", TVariant(c.Value));
    // The ten digit keys of the keypad have consecutive codes, so VK_NUMPAD0 is 96 and VK_NUMPAD9
    // is 105; the operator keys in the next table carry on from 106.
    for (int i = 0; i <= 9; ++i)
        script.AddConst("VK_NUMPAD" + std::to_string(i), "Integer", TVariant(int32_t { 96 + i }));
    static const struct {
        const char* Name;
        int32_t Value;
    } keypad[] = {
        { "VK_MULTIPLY", 106 }, { "VK_ADD", 107 }, { "VK_SEPARATOR", 108 }, { "VK_SUBTRACT", 109 },
        { "VK_DECIMAL", 110 }, { "VK_DIVIDE", 111 },
    };
    for (const auto& c : keypad)
        script.AddConst(c.Name, "Integer", TVariant(c.Value));
    // Counting starts at 1, hence the base of 111: VK_F1 is 112 and VK_F12 is 123.
    for (int i = 1; i <= 12; ++i)
        script.AddConst("VK_F" + std::to_string(i), "Integer", TVariant(int32_t { 111 + i }));
    script.AddConst("VK_NUMLOCK", "Integer", TVariant(int32_t { 144 }));
    script.AddConst("VK_SCROLL", "Integer", TVariant(int32_t { 145 }));
    // The order is left, right, center, so the center is 2 and not 1.
    script.AddConst("taLeftJustify", "Integer", TVariant(int32_t { 0 }));
    script.AddConst("taRightJustify", "Integer", TVariant(int32_t { 1 }));
    script.AddConst("taCenter", "Integer", TVariant(int32_t { 2 }));

    // These types are plain integers to a script, which fits the constants above: a variable of
    // type TFormBorderStyle given bsDialog simply holds 3.
    for (const char* type : { "TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight" })
        script.AddType(type, TvsVarType::fvtInt);
    // The enum and set types below are given as names without numbers, so the order within each
    // text carries the meaning; a name put in the middle would shift the ones after it.
    script.AddEnumSet("TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble");
    script.AddEnum("TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient");
    script.AddEnum("TMouseButton", "mbLeft, mbRight, mbMiddle");
    script.AddEnumSet("TAnchors", "akLeft, akTop, akRight, akBottom");
    script.AddEnum("TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace");
    script.AddEnum("TTextLayout", "tlTop, tlCenter, tlBottom");
    script.AddEnum("TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase");
    script.AddEnum("TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth");
    script.AddEnum("TComboBoxStyle", "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable");
    script.AddEnum("TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed");
    script.AddEnum("TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable");
    script.AddEnum("TWindowState", "wsNormal, wsMinimized, wsMaximized");
    script.AddEnum("TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop");
    script.AddEnumSet("TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp");
    script.AddEnum("TPosition", "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter");
    script.AddEnum("TCloseAction", "caNone, caHide, caFree, caMinimize");
}

// Pairs the script's notify event with the platform's TNotifyEvent. Events with more parameters
// name their own pair where they are added, and the second type has to be the one the published
// event field has.
TvsEventClass NotifyClass() { return BridgeEventClass<TvsNotifyEvent, TNotifyEvent>(); }

// The list boxes scripts know as TCustomListBox: the kit's list window and
// the plain list box, two classes of the platform.
struct TListAccess {
    // ListOf sets exactly one of the two pointers, so callers test Custom and may use Plain
    // without a test when it is null.
    TCustomListBox* Custom { nullptr };
    TListBox* Plain { nullptr };
};

// Turns the instance of a script call into one of the two list classes, or raises an error that
// names the member. The function ends without a return after the last raise, so RaiseWrongClass
// must never come back to its caller.
TListAccess ListOf(TObject* instance, const TClassRef& cls, const std::string& member)
{
    if (!instance)
        RaiseNilObject(member, cls.GetName());
    if (auto* custom = dynamic_cast<TCustomListBox*>(instance))
        return { custom, nullptr };
    if (auto* plain = dynamic_cast<TListBox*>(instance))
        return { nullptr, plain };
    RaiseWrongClass(member, cls.GetName(), instance);
}

void AddControls(TvsScript& script)
{
    TvsClassVariable* control = script.AddClass(TClassRef::Of<TControl>(), "TComponent");
    // The type is given by name, since TWinControl is added to the script only further down. A
    // value written is converted to a TWinControl, as only a windowed control can hold others.
    Property<TControl>(
        *control, "Parent", "TWinControl", [](TControl& self) { return Obj(self.GetParent()); },
        [](TControl& self, const TVariant& v) { self.SetParent(VarToObjectAs<TWinControl>(v)); });
    Method<TControl>(*control, "procedure Hide", [](TControl& self, TvsMethodHelper&) {
        self.Hide();
        return NoResult();
    });
    Method<TControl>(*control, "procedure Show", [](TControl& self, TvsMethodHelper&) {
        self.Show();
        return NoResult();
    });
    Method<TControl>(*control, "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)",
                     [](TControl& self, TvsMethodHelper& c) {
                         self.SetBounds(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3));
                         return NoResult();
                     });
    // The events from here on carry the names under which PublishControlProperties published them.
    // OnClick, OnMouseUp and OnResize are fields of the control; the other four live in its input
    // hook, which is made once a handler is assigned.
    control->AddEvent("OnCanResize", BridgeEventClass<TvsCanResizeEvent, TCanResizeEvent>());
    control->AddEvent("OnClick", NotifyClass());
    control->AddEvent("OnDblClick", NotifyClass());
    control->AddEvent("OnMouseDown", BridgeEventClass<TvsMouseEvent, TMouseEvent>());
    control->AddEvent("OnMouseMove", BridgeEventClass<TvsMouseMoveEvent, TMouseMoveEvent>());
    control->AddEvent("OnMouseUp", BridgeEventClass<TvsMouseEvent, TMouseEvent>());
    control->AddEvent("OnResize", NotifyClass());

    TvsClassVariable* winControl = script.AddClass(TClassRef::Of<TWinControl>(), "TControl");
    Method<TWinControl>(*winControl, "procedure SetFocus", [](TWinControl& self, TvsMethodHelper&) {
        self.SetFocus();
        return NoResult();
    });
    winControl->AddEvent("OnEnter", NotifyClass());
    winControl->AddEvent("OnExit", NotifyClass());
    winControl->AddEvent("OnKeyDown", BridgeEventClass<TvsKeyEvent, TKeyEvent>());
    winControl->AddEvent("OnKeyPress", BridgeEventClass<TvsKeyPressEvent, TKeyPressEvent>());
    winControl->AddEvent("OnKeyUp", BridgeEventClass<TvsKeyEvent, TKeyEvent>());

    // These classes get no members here; they are added for their place in the class tree, and
    // through it they take the methods and events of the parent named.
    script.AddClass(TClassRef::Of<TCustomControl>(), "TWinControl");
    script.AddClass(TClassRef::Of<TGraphicControl>(), "TControl");
    script.AddClass(TClassRef::Of<TGroupBox>(), "TWinControl");
    script.AddClass(TClassRef::Of<TLabel>(), "TControl");
    script.AddClass(TClassRef::Of<TEdit>(), "TWinControl");

    script.AddClass(TClassRef::Of<TMemo>(), "TWinControl");

    // Every combo box is made as a TComboBox.
    TvsClassVariable* customCombo = script.AddClass(TClassRef::Of<TCustomComboBox>(), "TWinControl");
    // The members are added to the TCustomComboBox entry but handled as TComboBox, the class that
    // has the calls. TComboBox itself, added afterwards, then needs no members of its own.
    Property<TComboBox>(
        *customCombo, "DroppedDown", "Boolean", [](TComboBox& self) { return self.GetDroppedDown(); },
        [](TComboBox& self, const TVariant& v) { self.SetDroppedDown(BoolValue(v)); });
    Property<TComboBox>(
        *customCombo, "ItemIndex", "Integer", [](TComboBox& self) { return int32_t { self.GetItemIndex() }; },
        [](TComboBox& self, const TVariant& v) { self.SetItemIndex(IntValue(v)); });
    customCombo->AddEvent("OnChange", NotifyClass());
    customCombo->AddEvent("OnDropDown", NotifyClass());
    customCombo->AddEvent("OnCloseUp", NotifyClass());
    script.AddClass(TClassRef::Of<TComboBox>(), "TCustomComboBox");

    script.AddClass(TClassRef::Of<TButton>(), "TWinControl");
    script.AddClass(TClassRef::Of<TCheckBox>(), "TWinControl");
    script.AddClass(TClassRef::Of<TRadioButton>(), "TWinControl");

    TvsClassVariable* customList = script.AddClass(TClassRef::Of<TCustomListBox>(), "TWinControl");
    // Added with raw handlers instead of the Property template, because the template casts to one
    // class and an instance here may be either of two. ListOf sorts that out on each read and
    // write.
    customList->AddProperty(
        "ItemIndex", "Integer",
        [](TObject* instance, const TClassRef& cls, const std::string&) {
            TListAccess list = ListOf(instance, cls, "ItemIndex");
            return TVariant(int32_t { list.Custom ? list.Custom->GetItemIndex() : list.Plain->GetItemIndex() });
        },
        [](TObject* instance, const TClassRef& cls, const std::string&, const TVariant& v) {
            TListAccess list = ListOf(instance, cls, "ItemIndex");
            if (list.Custom)
                list.Custom->SetItemIndex(IntValue(v));
            else
                list.Plain->SetItemIndex(IntValue(v));
        });
    // There is no write handler, so the count is read-only. For a plain list box it follows from
    // the index: -1 gives 0, and 0 or more gives 1.
    customList->AddProperty("SelCount", "Integer", [](TObject* instance, const TClassRef& cls, const std::string&) {
        TListAccess list = ListOf(instance, cls, "SelCount");
        // A plain list box selects one item at most.
        return TVariant(int32_t { list.Custom ? list.Custom->GetSelCount() : list.Plain->GetItemIndex() >= 0 ? 1 : 0 });
    });
    // One handler serves both reading and writing. Argument 0 is the index; argument 1, the new
    // value, is looked at only on a write.
    customList->AddIndexProperty(
        "Selected", "Integer", "Boolean",
        TvsCallMethodNewEvent([](TObject* instance, const TClassRef& cls, const std::string& fullName,
                                 TvsMethodHelper& c) {
            TListAccess list = ListOf(instance, cls, "Selected");
            // A write is told by a full name that ends in ".SET". The length test comes first
            // because size() is unsigned and subtracting 4 from a shorter length would wrap round.
            // For "Selected.SET", 12 characters long, the comparison starts at position 8.
            const bool write = fullName.size() > 4 && fullName.compare(fullName.size() - 4, 4, ".SET") == 0;
            const int index = IntArg(c, 0);
            const int count = list.Custom ? list.Custom->GetCount() : list.Plain->GetItems().GetCount();
            // Checked for both kinds of list before either is used. Without it, Selected[-1] on a
            // plain list with nothing selected would read as true, since its ItemIndex is -1 as
            // well.
            if (index < 0 || index >= count)
                throw EListError("List index out of bounds (" + std::to_string(index) + ")");
            if (list.Custom) {
                // Only an answer of exactly 1 counts as selected; anything else GetSel may return
                // reads as False.
                if (!write)
                    return TVariant(list.Custom->GetSel(index) == 1);
                list.Custom->SetSel(index, BoolArg(c, 1));
                return NoResult();
            }
            if (!write)
                return TVariant(list.Plain->GetItemIndex() == index);
            // A plain list box has a single selection, so True moves it here and the item selected
            // before loses it. False clears it only if this very item has it: with item 2
            // selected, writing False to item 1 changes nothing, and writing False to item 2 sets
            // ItemIndex to -1.
            if (BoolArg(c, 1))
                list.Plain->SetItemIndex(index);
            else if (list.Plain->GetItemIndex() == index)
                list.Plain->SetItemIndex(-1);
            return NoResult();
        }),
        false);
    script.AddClass(TClassRef::Of<TListBox>(), "TCustomListBox");

    // A scroll bar belongs to its control: scripts reach it through the
    // control's VertScrollBar and make none of their own.
    script.AddClass(TClassRef::Of<TControlScrollBar>(), "TPersistent");
    script.AddClass(TClassRef::Of<TScrollingWinControl>(), "TWinControl");
    script.AddClass(TClassRef::Of<TScrollBox>(), "TScrollingWinControl");

    // Every form is made as a TForm.
    TvsClassVariable* form = script.AddClass(TClassRef::Of<TCustomForm>(), "TScrollingWinControl");
    Method<TForm>(*form, "procedure Close", [](TForm& self, TvsMethodHelper&) {
        // A handler closing its own form: the close happens once it returned.
        if (InScriptEvent()) {
            // The deferred call keeps a handle and not the pointer, because the form may be freed
            // before the call runs. In that case the lookup gives null and nothing is closed.
            // InScriptEvent does not ask whose event is running, so a form closed from another
            // control's handler is deferred too, and the script goes on with the form still open.
            TObjectHandle handle = HandleOfObject(&self);
            PostDeferred([handle] {
                if (auto* f = dynamic_cast<TForm*>(ObjectOfHandle(handle)))
                    f->Close();
            });
        } else {
            self.Close();
        }
        return NoResult();
    });
    Method<TForm>(*form, "procedure Hide", [](TForm& self, TvsMethodHelper&) {
        self.Hide();
        return NoResult();
    });
    Method<TForm>(*form, "procedure Show", [](TForm& self, TvsMethodHelper&) {
        self.Show();
        return NoResult();
    });
    // Shown through the dialog service, as every modal window of the
    // program is: a test answers it without a real modal loop.
    Method<TForm>(*form, "function ShowModal: Integer",
                  [](TForm& self, TvsMethodHelper&) { return int32_t { ShowModalForm(self) }; });
    // A form's modal result is an Integer here, so a script can write mrOk or read the answer and
    // compare it with the mr constants.
    Property<TForm>(
        *form, "ModalResult", "Integer", [](TForm& self) { return int32_t { self.GetModalResult() }; },
        [](TForm& self, const TVariant& v) { self.SetModalResult(IntValue(v)); });
    // The form's canvas draws on its window while OnPaint runs.
    ReadProperty<TForm>(*form, "Canvas", "TCanvas",
                        [](TForm& self) { return Obj(&InputHookOf(self).GetCanvas()); });
    // OnActivate, OnDeactivate and OnPaint are kept in the form's input hook, the same hook that
    // supplies Canvas above; the other six are fields of the form itself.
    form->AddEvent("OnActivate", NotifyClass());
    form->AddEvent("OnClose", BridgeEventClass<TvsCloseEvent, TCloseEvent>());
    form->AddEvent("OnCloseQuery", BridgeEventClass<TvsCloseQueryEvent, TCloseQueryEvent>());
    form->AddEvent("OnCreate", NotifyClass());
    form->AddEvent("OnDestroy", NotifyClass());
    form->AddEvent("OnDeactivate", NotifyClass());
    form->AddEvent("OnHide", NotifyClass());
    form->AddEvent("OnPaint", NotifyClass());
    form->AddEvent("OnShow", NotifyClass());
    script.AddClass(TClassRef::Of<TForm>(), "TCustomForm");

    script.AddClass(TClassRef::Of<TDataModule>(), "TComponent");

    // The methods below act on the running program. TApplication is added as a class even when no
    // Application object exists yet.
    TvsClassVariable* application = script.AddClass(TClassRef::Of<TApplication>(), "TComponent");
    Method<TApplication>(*application, "procedure Minimize", [](TApplication& self, TvsMethodHelper&) {
        // Minimizing works through the main form's window state; before a main form exists the
        // call does nothing and raises no error. Restore follows the same rule.
        if (TForm* main = self.GetMainForm())
            main->SetWindowState(wsMinimized);
        return NoResult();
    });
    Method<TApplication>(*application, "procedure ProcessMessages", [](TApplication& self, TvsMethodHelper&) {
        self.ProcessMessages();
        return NoResult();
    });
    Method<TApplication>(*application, "procedure Restore", [](TApplication& self, TvsMethodHelper&) {
        if (TForm* main = self.GetMainForm())
            main->SetWindowState(wsNormal);
        return NoResult();
    });
    ReadProperty<TApplication>(*application, "ExeName", "String", [](TApplication& self) { return self.GetExeName(); });
    // The object is added as it is at this moment. A script set up while Application is null gets
    // the class but no variable of that name, and setting Application later does not add one.
    if (Application)
        script.AddObject("Application", Application);
}

} // namespace

namespace vs_iformsrtti {

// Everything is done in the constructor, in the order registry, constants and types, then classes.
// Only the first step is shared between scripts and skips itself when repeated; the other two
// write into the script passed in and must run for each one.
TFunctions::TFunctions(TvsScript& script)
{
    PublishControlProperties();
    AddConstants(script);
    AddControls(script);
}

} // namespace vs_iformsrtti
