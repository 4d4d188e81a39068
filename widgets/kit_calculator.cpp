/*
 * Shows the calculator as a modal dialog for a component that keeps the value, memory and settings
 * between runs. Execute builds a new form each time, copies the settings into its panel, and takes
 * value and memory back only if OK closed it. The form holds the display and the menu and leaves
 * keys and arithmetic to the panel. Panel events for keys and display changes travel back through
 * the form to the component that owns it, and from there to the component's own handlers.
 */
#include "widgets/kit_calculator.h"

#include "platform/gui/actions.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/desktop.h"
#include "widgets/kit_sys_utils.h"

#include <algorithm>
#include <memory>

namespace {

const std::string DefaultTitle { "Calculator" };

// The display never shows fewer significant digits than this.
constexpr int CalculatorMinPrecision = 2;

}

TKitCalculatorForm::TKitCalculatorForm(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("KitCalculatorForm");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetCaption(ResStr(DefaultTitle));
    SetClientWidth(242);
    SetClientHeight(159);
    SetCalculatorFont(GetFont());
    // Gives the form the typed keys before the focused control, so that FormKeyPress can hand them
    // to the panel.
    SetKeyPreview(true);
    SetPosition(poScreenCenter);
    OnKeyPress = [this](TObject* sender, char32_t& key) { FormKeyPress(sender, key); };
    // The menu's shortcuts, which a menu here only shows.
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        if (key != VK_INSERT)
            return;
        // The shift state must match exactly, so Ctrl+Shift+Insert neither copies nor pastes.
        if (shift == ssCtrl)
            CopyItemClick(sender);
        else if (shift == ssShift)
            PasteItemClick(sender);
        else
            return;
        // Zero marks the key as used; it is reached only after a copy or paste.
        key = 0;
    };

    FPopupMenu = new TPopupMenu(this);
    FPopupMenu->SetName("PopupMenu");
    FPopupMenu->OnPopup = [this](TObject* sender) { PopupMenuPopup(sender); };
    FCopyItem = new TMenuItem(this);
    FCopyItem->SetName("CopyItem");
    FCopyItem->SetCaption(ResStr("&Copy"));
    FCopyItem->SetShortCut(scCtrl | VK_INSERT);
    FCopyItem->OnClick = [this](TObject* sender) { CopyItemClick(sender); };
    FPopupMenu->GetItems()->Add(FCopyItem);
    FPasteItem = new TMenuItem(this);
    FPasteItem->SetName("PasteItem");
    FPasteItem->SetCaption(ResStr("&Paste"));
    FPasteItem->SetShortCut(scShift | VK_INSERT);
    FPasteItem->OnClick = [this](TObject* sender) { PasteItemClick(sender); };
    FPopupMenu->GetItems()->Add(FPasteItem);

    FMainPanel = new TPanel(this);
    FMainPanel->SetName("MainPanel");
    FMainPanel->SetParent(this);
    FMainPanel->SetAlign(alClient);
    FMainPanel->SetBevelOuter(bvLowered);
    FMainPanel->SetParentColor(true);
    FMainPanel->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        MainPanelMouseUp(button, x, y);
    };

    FDisplayPanel = new TPanel(this);
    FDisplayPanel->SetName("DisplayPanel");
    FDisplayPanel->SetParent(FMainPanel);
    FDisplayPanel->SetBounds(6, 6, 230, 23);
    FDisplayPanel->SetBevelOuter(bvLowered);
    FDisplayPanel->SetColor(clWindow);
    FDisplayFrame = new TPanel(this);
    FDisplayFrame->SetName("DisplayFrame");
    FDisplayFrame->SetParent(FDisplayPanel);
    FDisplayFrame->SetAlign(alClient);
    FDisplayFrame->SetBevelOuter(bvNone);
    FDisplayFrame->SetBorderWidth(1);
    FDisplayFrame->SetParentColor(true);
    FDisplayLabel = new TLabel(this);
    FDisplayLabel->SetName("DisplayLabel");
    FDisplayLabel->SetParent(FDisplayFrame);
    FDisplayLabel->SetAutoSize(false);
    FDisplayLabel->SetBounds(5, 2, 217, 15);
    FDisplayLabel->SetAlignment(taRightJustify);
    // Must match the panel's initial text: SetDisplayText skips an equal text, so showing 0 in a
    // new panel would not write this label.
    FDisplayLabel->SetCaption("0");

    FCalcPanel = new TCalculatorPanel(this, clDialog);
    FCalcPanel->SetName("CalcPanel");
    FCalcPanel->SetParent(FMainPanel);
    FCalcPanel->SetAlign(alBottom);
    FCalcPanel->OnOk = [this](TObject* sender) { OkClick(sender); };
    FCalcPanel->OnCancel = [this](TObject* sender) { CancelClick(sender); };
    FCalcPanel->OnCalcKey = [this](TObject* sender, char32_t& key) { CalcKey(sender, key); };
    FCalcPanel->OnDisplayChange = [this](TObject* sender) { DisplayChange(sender); };
    FCalcPanel->SetDisplayLabel(FDisplayLabel);
}

void TKitCalculatorForm::SetCtl3D(bool value)
{
    FCtl3D = value;
    FDisplayPanel->SetBevelOuter(value ? bvLowered : bvNone);
    FMainPanel->SetBevelOuter(value ? bvLowered : bvNone);
    FCalcPanel->SetCtl3D(value);
}

// Null if the form was made with some other owner; key and display events then stop at the form.
TKitCalculator* TKitCalculatorForm::OwnerCalculator() const { return dynamic_cast<TKitCalculator*>(GetOwner()); }

void TKitCalculatorForm::MainPanelMouseUp(TMouseButton button, int x, int y)
{
    if (button != mbRight)
        return;
    TPoint at = ClientToScreen(*FMainPanel, TPoint { x, y });
    FPopupMenu->Popup(at.X, at.Y);
}

void TKitCalculatorForm::FormKeyPress(TObject* Sender, char32_t& key) { FCalcPanel->CalcKeyPress(Sender, key); }

void TKitCalculatorForm::CopyItemClick(TObject*) { FCalcPanel->Copy(); }

void TKitCalculatorForm::PasteItemClick(TObject*) { FCalcPanel->Paste(); }

void TKitCalculatorForm::OkClick(TObject*) { SetModalResult(mrOk); }

void TKitCalculatorForm::CancelClick(TObject*) { SetModalResult(mrCancel); }

void TKitCalculatorForm::CalcKey(TObject*, char32_t& key)
{
    if (TKitCalculator* owner = OwnerCalculator())
        owner->CalcKey(key);
}

void TKitCalculatorForm::DisplayChange(TObject*)
{
    if (TKitCalculator* owner = OwnerCalculator())
        owner->DisplayChange();
}

void TKitCalculatorForm::PopupMenuPopup(TObject*) { FPasteItem->SetEnabled(ClipboardHasText()); }

TKitCalculatorForm* CreateCalculatorForm(TComponent* AOwner, int helpContext)
{
    // Held by a smart pointer so that the form is freed if a setter throws; release then passes
    // ownership to the caller.
    auto form = std::make_unique<TKitCalculatorForm>(AOwner);
    form->SetHelpContext(helpContext);
    if (helpContext != 0)
        form->SetBorderIcons(form->GetBorderIcons() | biHelp);
    return form.release();
}

TKitCalculator::TKitCalculator(TComponent* AOwner)
    : TComponent(AOwner)
    , FTitle(ResStr(DefaultTitle))
{
}

bool TKitCalculator::TitleStored() const { return FTitle != ResStr(DefaultTitle); }

// While the dialog is open this is the number in its display, which the user may still cancel;
// otherwise it is the stored value.
double TKitCalculator::GetDisplay() const { return FCalculator ? FCalculator->GetCalcPanel()->GetDisplay() : FValue; }

void TKitCalculator::Change()
{
    if (OnChange)
        OnChange(this);
}

void TKitCalculator::CalcKey(char32_t& key)
{
    if (OnCalcKey)
        OnCalcKey(this, key);
}

void TKitCalculator::DisplayChange()
{
    if (OnDisplayChange)
        OnDisplayChange(this);
}

bool TKitCalculator::Execute()
{
    std::unique_ptr<TKitCalculatorForm> form(CreateCalculatorForm(this, FHelpContext));
    TCalculatorPanel& panel = *form->GetCalcPanel();
    form->SetCtl3D(FCtl3D);
    form->SetCaption(FTitle);
    // SetMemory only stores the number, so the M mark has to be updated separately.
    panel.SetMemory(FMemory);
    panel.UpdateMemoryLabel();
    // Has to come before SetDisplay, which formats the value with it.
    panel.SetPrecision(std::max(CalculatorMinPrecision, FPrecision));
    panel.SetBeepOnError(FBeepOnError);
    // A new panel already shows 0 in csFirst with = as its operator, so a value of 0 needs no
    // setup. For others, csFirst lets the first digit typed replace the value.
    if (FValue != 0) {
        panel.SetDisplay(FValue);
        panel.SetState(csFirst);
        panel.SetOperator(U'=');
    }
    FCalculator = form.get();
    bool ok = false;
    try {
        ok = form->ShowModal() == mrOk;
    } catch (...) {
        // The form is destroyed as the exception leaves, and GetDisplay must not follow a pointer
        // to it.
        FCalculator = nullptr;
        throw;
    }
    // Cleared before Change, so that an OnChange handler calling GetDisplay gets the new FValue.
    FCalculator = nullptr;
    if (ok) {
        FMemory = panel.GetMemory();
        double value = panel.GetDisplay();
        // Compares with the number as displayed: at a precision of 2, a stored 1/3 comes back as
        // 0.33, counts as changed and fires OnChange.
        if (value != FValue) {
            FValue = value;
            Change();
        }
    }
    return ok;
}
