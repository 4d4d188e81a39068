#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "widgets/kit_calc_panel.h"

#include <string>

class TKitCalculator;

// The calculator as a modal dialog: the display above the keypad, a
// pop-up menu to copy and paste the display.
class TKitCalculatorForm final : public TForm {
public:
    explicit TKitCalculatorForm(TComponent* AOwner);

    TCalculatorPanel* GetCalcPanel() const { return FCalcPanel; }
    TLabel* GetDisplayLabel() const { return FDisplayLabel; }
    TPanel* GetMainPanel() const { return FMainPanel; }
    TPanel* GetDisplayPanel() const { return FDisplayPanel; }
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    TMenuItem* GetCopyItem() const { return FCopyItem; }
    TMenuItem* GetPasteItem() const { return FPasteItem; }
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

    void FormKeyPress(TObject* Sender, char32_t& key);
    void CopyItemClick(TObject* Sender);
    void PasteItemClick(TObject* Sender);
    void OkClick(TObject* Sender);
    void CancelClick(TObject* Sender);
    void CalcKey(TObject* Sender, char32_t& key);
    void DisplayChange(TObject* Sender);
    void PopupMenuPopup(TObject* Sender);

private:
    TKitCalculator* OwnerCalculator() const;
    void MainPanelMouseUp(TMouseButton button, int x, int y);

    TPanel* FMainPanel { nullptr };
    TPanel* FDisplayPanel { nullptr };
    TPanel* FDisplayFrame { nullptr };
    TLabel* FDisplayLabel { nullptr };
    TCalculatorPanel* FCalcPanel { nullptr };
    TPopupMenu* FPopupMenu { nullptr };
    TMenuItem* FCopyItem { nullptr };
    TMenuItem* FPasteItem { nullptr };
    int FHelpContext { 0 };
    bool FCtl3D { true };
};

// The form with that help context (the help icon shown when it is not 0).
TKitCalculatorForm* CreateCalculatorForm(TComponent* AOwner, int helpContext);

// Runs the calculator dialog on a value; the memory is kept from one run to
// the next.
class TKitCalculator final : public TComponent {
public:
    explicit TKitCalculator(TComponent* AOwner);

    double GetValue() const { return FValue; }
    void SetValue(double value) { FValue = value; }
    double GetMemory() const { return FMemory; }
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }
    // Stored only when it differs from the default.
    bool TitleStored() const;
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value) { FCtl3D = value; }
    int GetPrecision() const { return FPrecision; }
    void SetPrecision(int value) { FPrecision = value; }
    bool GetBeepOnError() const { return FBeepOnError; }
    void SetBeepOnError(bool value) { FBeepOnError = value; }
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    // The dialog while Execute runs, else null.
    TKitCalculatorForm* GetCalculator() const { return FCalculator; }

    // Shows the dialog; true when it closed with OK.
    bool Execute();
    // The open dialog's value, else Value.
    double GetDisplay() const;

    virtual void Change();
    virtual void CalcKey(char32_t& key);
    virtual void DisplayChange();

    TNotifyEvent OnChange;
    TKeyPressEvent OnCalcKey;
    TNotifyEvent OnDisplayChange;

private:
    double FValue { 0 };
    double FMemory { 0 };
    std::string FTitle;
    bool FCtl3D { true };
    int FPrecision { 15 };
    bool FBeepOnError { true };
    int FHelpContext { 0 };
    TKitCalculatorForm* FCalculator { nullptr };
};
