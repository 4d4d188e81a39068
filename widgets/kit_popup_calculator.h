#pragma once

#include "widgets/kit_calc_panel.h"
#include "widgets/kit_combo_edit.h"

#include <string>

// The keypad that drops from a calculator edit. Its value travels as the
// number's text; "" (no value) and a text that is no number start it at 0.
// Enter, "=" and "%" close it accepting the result, unless the display
// shows "Error": an error is never delivered as a value.
class TPopupCalculator final : public TPopupWindow {
public:
    explicit TPopupCalculator(TComponent* AOwner);

    // The display's number; in error a beep and "0".
    std::string GetValue() const override;
    // Starts a new calculation on value: the next digit replaces it.
    void SetValue(const std::string& value) override;
    // The display, shown by the edit while the pop-up is open.
    std::string GetPopupText() const override;
    // A key the edit forwards.
    void KeyPress(char32_t& Key);

    TLocCalculator* GetPanel() const { return FPanel; }

protected:
    void Paint() override;

private:
    void PanelResult();

    TLocCalculator* FPanel { nullptr };
};

TPopupCalculator* CreatePopupCalculator(TComponent* AOwner);
// Precision (at least 2) and BeepOnError of a pop-up calculator's keypad;
// nothing for another pop-up.
void SetupPopupCalculator(TPopupWindow* popup, int precision, bool beepOnError);
