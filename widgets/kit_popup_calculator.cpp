/*
 * Puts a calculator keypad in a drop-down window and trades its number with the edit as text.
 * SetValue parses that text and resets the keypad, KeyPress passes typed keys on, and GetValue
 * hands back the display's text. When the keypad reports a result, PanelResult closes the window
 * as accepted unless the display is in error. In the designer the keypad is not created, so the
 * methods called from outside check for it first.
 */
#include "widgets/kit_popup_calculator.h"

#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int PopupWidth = 104;
constexpr int PopupHeight = 127;
constexpr int DesignedPixelsPerInch = 96;
// The display never shows fewer significant digits than this.
constexpr int PopupMinPrecision = 2;

// A number as the edits write it: blanks around it, thousands separators
// and either "." or "," as the decimal point.
bool ReadNumber(const std::string& text, double& value)
{
    std::string plain;
    const TFormatSettings& fs = FormatSettings();
    for (size_t i = 0; i < text.size();) {
        // Skipped separators let "1,234.5" read as 1234.5 where "," groups thousands. If both
        // separators were the same text, skipping it would lose the decimal point, so that case is
        // shut out.
        if (!fs.ThousandSeparator.empty() && fs.ThousandSeparator != fs.DecimalSeparator
            && text.compare(i, fs.ThousandSeparator.size(), fs.ThousandSeparator) == 0) {
            i += fs.ThousandSeparator.size();
            continue;
        }
        if (text[i] == '.' || text[i] == ',')
            plain += fs.DecimalSeparator;
        else if (text[i] != ' ')
            plain += text[i];
        ++i;
    }
    double read = 0;
    // Infinity and not-a-number count as failures too, and value is written only on success.
    if (!TryStrToFloat(plain, read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

}

TPopupCalculator::TPopupCalculator(TComponent* AOwner)
    : TPopupWindow(AOwner)
{
    SetBounds(0, 0, PopupWidth, PopupHeight);
    SetColor(clBtnFace);
    SetCalculatorFont(GetFont());
    // In the designer FPanel stays null, which is what the null checks in the other methods are
    // for.
    if (HasState(csDesigning))
        return;
    FPanel = new TLocCalculator(this);
    FPanel->SetParent(this);
    FPanel->SetName("Panel");
    FPanel->SetAlign(alClient);
    FPanel->SetBevelOuter(bvRaised);
    FPanel->SetPrecision(15);
    FPanel->SetVisible(true);
    FPanel->OnTextChange = [this](TObject*) {
        // The edit shows the display while the pop-up is open.
        if (TWinControl* edit = GetOwnerEdit())
            edit->Invalidate();
    };
    FPanel->OnResult = [this](TObject*) { PanelResult(); };
}

void TPopupCalculator::PanelResult()
{
    // In error the window stays open, so the user can clear the error and go on.
    if (FPanel->GetState() == csError)
        return;
    FPanel->SetDisplay(FPanel->GetDisplay());
    CloseUp(true);
}

std::string TPopupCalculator::GetValue() const
{
    if (!FPanel)
        return "0";
    if (FPanel->GetState() == csError) {
        if (FPanel->GetBeepOnError())
            MessageBeep();
        return "0";
    }
    // Though the method is const, this writes to the keypad: the text returned below comes from a
    // display just set from its number.
    FPanel->SetDisplay(FPanel->GetDisplay());
    // The display may turn into its error text when its text overflows.
    if (FPanel->GetState() == csError)
        return "0";
    return FPanel->GetDisplayText();
}

void TPopupCalculator::SetValue(const std::string& value)
{
    if (!FPanel)
        return;
    double number = 0;
    // Text that cannot be read starts the calculation at 0 instead of keeping the previous number.
    if (!ReadNumber(value, number))
        number = 0;
    // An error left from the last time is over: the display shows the
    // value again.
    FPanel->SetState(csFirst);
    FPanel->SetDisplay(number);
    // Set again after SetDisplay, so the keypad ends in this state whatever that call did to it.
    FPanel->SetState(csFirst);
    FPanel->SetOperator(U'=');
}

std::string TPopupCalculator::GetPopupText() const { return FPanel ? FPanel->GetDisplayText() : std::string {}; }

void TPopupCalculator::KeyPress(char32_t& Key)
{
    // Key is passed by reference, so a change the keypad makes to it reaches the caller.
    if (FPanel && Key != 0)
        FPanel->CalcKeyPress(this, Key);
}

void TPopupCalculator::Paint()
{
    GetCanvas().GetBrush().SetColor(GetColor());
    GetCanvas().FillRect(GetClientRect());
}

TPopupCalculator* CreatePopupCalculator(TComponent* AOwner)
{
    auto* popup = new TPopupCalculator(AOwner);
    auto* owner = dynamic_cast<TControl*>(AOwner);
    int ppi = Screen->GetPixelsPerInch();
    if (owner && !owner->HasState(csDesigning) && ppi > 0 && ppi != DesignedPixelsPerInch) {
        // Multiplying before dividing keeps the integer result close: at 120 pixels per inch the
        // size is 104 * 120 / 96 = 130 by 127 * 120 / 96 = 158.
        popup->SetBounds(0, 0, PopupWidth * ppi / DesignedPixelsPerInch, PopupHeight * ppi / DesignedPixelsPerInch);
        if (TLocCalculator* panel = popup->GetPanel()) {
            panel->SetParentFont(true);
            SetCalculatorFont(panel->GetFont());
        }
    }
    return popup;
}

void SetupPopupCalculator(TPopupWindow* popup, int precision, bool beepOnError)
{
    // The cast gives null for a null pointer as well as for another kind of pop-up, so both are
    // ignored.
    auto* calculator = dynamic_cast<TPopupCalculator*>(popup);
    if (!calculator || !calculator->GetPanel())
        return;
    // A precision of 0 or below becomes 2; until this runs the keypad has the 15 set by the
    // constructor.
    calculator->GetPanel()->SetPrecision(std::max(PopupMinPrecision, precision));
    calculator->GetPanel()->SetBeepOnError(beepOnError);
}
