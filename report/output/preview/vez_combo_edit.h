#pragma once

#include "platform/gui/edit_controls.h"
#include "platform/gui/std_controls.h"

class TKitSpeedButton;

// A one-line edit with a small button at its right edge that runs
// OnButtonClick (a property editor's "..." button).
class TvezComboEdit final : public TEdit {
public:
    explicit TvezComboEdit(TComponent* AOwner);

    TBitmap& GetGlyph();
    void SetGlyph(TBitmap* value);
    bool GetButtonEnabled() const { return FButtonEnabled; }
    void SetButtonEnabled(bool value);
    std::string GetButtonHint() const;
    void SetButtonHint(const std::string& value);
    TKitSpeedButton& GetButton() { return *FButton; }
    TPanel& GetButtonPanel() { return *FPanel; }

    // The button clicked: the edit takes the focus, then OnButtonClick.
    void ButtonClick();
    void SetEnabled(bool enabled) override;
    // Enter and Esc go to the form first, for its default or cancel button.
    void KeyDown(WORD& Key, TShiftState Shift) override;

    TNotifyEvent OnButtonClick;

protected:
    void SizeChanged() override;

private:
    void UpdateButton();

    TPanel* FPanel { nullptr };
    TKitSpeedButton* FButton { nullptr };
    bool FButtonEnabled { true };
};
