/*
 * Puts a panel with a speed button inside an edit and keeps both in step with the edit's size and
 * enabled state. A click on the button arrives in ButtonClick, which moves the focus before it
 * runs the handler.
 */
#include "report/output/preview/vez_combo_edit.h"

#include "platform/gui/forms.h"
#include "widgets/kit_speed_button.h"

#include <algorithm>

TvezComboEdit::TvezComboEdit(TComponent* AOwner)
    : TEdit(AOwner)
{
    FPanel = new TPanel(this);
    FPanel->SetName("ButtonPanel");
    FPanel->SetBevelOuter(bvNone);
    FPanel->SetCaption("");
    FPanel->SetParent(this);
    FButton = new TKitSpeedButton(this);
    FButton->SetName("Button");
    FButton->SetParent(FPanel);
    FButton->SetAlign(alClient);
    FButton->OnClick = [this](TObject*) { ButtonClick(); };
    SetBounds(GetLeft(), GetTop(), GetWidth(), 21);
    // Called directly so that the panel is placed even if the bounds above changed nothing.
    SizeChanged();
}

TBitmap& TvezComboEdit::GetGlyph() { return FButton->GetGlyph(); }

void TvezComboEdit::SetGlyph(TBitmap* value) { FButton->SetGlyph(value); }

void TvezComboEdit::SetButtonEnabled(bool value)
{
    FButtonEnabled = value;
    UpdateButton();
}

std::string TvezComboEdit::GetButtonHint() const { return FButton->GetHint(); }

void TvezComboEdit::SetButtonHint(const std::string& value)
{
    FButton->SetHint(value);
    FButton->SetShowHint(!value.empty());
}

void TvezComboEdit::SetEnabled(bool enabled)
{
    TEdit::SetEnabled(enabled);
    UpdateButton();
}

// The button's own flag is kept apart from the edit's state, so enabling the edit again does not
// enable a button that was switched off.
void TvezComboEdit::UpdateButton() { FButton->SetEnabled(GetEnabled() && FButtonEnabled); }

void TvezComboEdit::ButtonClick()
{
    if (CanFocus())
        SetFocus();
    if (OnButtonClick)
        OnButtonClick(this);
}

void TvezComboEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && Shift == 0)
        if (TForm* form = GetParentForm(); form && form->DialogKey(Key)) {
            // A key the form has used is cleared and goes no further; one it declines is handled
            // by the edit as usual.
            Key = 0;
            return;
        }
    TEdit::KeyDown(Key, Shift);
}

void TvezComboEdit::SizeChanged()
{
    TEdit::SizeChanged();
    if (!FPanel)
        return;
    // The button is a square inside the edit's frame at the right.
    const int w = GetWidth();
    const int h = GetHeight();
    const int side = std::max(0, h - 4);
    // At 121 × 21 the square is 17 wide and starts at 102, leaving 2 pixels to the right; the text
    // area ends at 96.
    FPanel->SetBounds(w - h + 2, 2, side, side);
    SetEditRect(Rect(0, 0, std::max(0, w - h - 4), h));
}
