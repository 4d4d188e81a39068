#pragma once

#include "platform/core/extended.h"
#include "platform/gui/edit_controls.h"
#include "widgets/kit_spin_button.h"

#include <memory>
#include <string>

enum TValueType { vtInt, vtFloat, vtHex };
enum TSpinButtonKind { bkStandard, bkDiagonal };

// The kit keeps its limits, steps and values in the widest floating type,
// Extended.

// The width of the standard spin control: the platform's vertical scroll
// bar, at most 15 pixels.
int SpinWidth();

// The platform's up and down arrows as the spin edit uses them: each click
// reports its arrow and the position goes back to the middle, so the arrows
// never run out. Its width is always the spin width.
class TKitUpDown final : public TUpDown {
public:
    explicit TKitUpDown(TComponent* AOwner);

    void SetBounds(int left, int top, int width, int height) override;

protected:
    void ArrowClicked(TUDBtnType button) override;

private:
    bool FChanging { false };
};

// A one-line number box with a spin control at its right edge. It holds an
// integer, a floating-point or a hexadecimal value, between MinValue and
// MaxValue unless the two are equal; the arrow keys and the spin control
// step it by Increment, characters that cannot belong to a number are
// refused with a beep, and a typed value outside the limits is brought to
// the nearest one when the box is left. Text that does not read as a number
// stands for MinValue.
class TKitSpinEdit : public TEdit {
public:
    explicit TKitSpinEdit(TComponent* AOwner);
    ~TKitSpinEdit() override;

    bool GetArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool value) { FArrowKeys = value; }
    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    TSpinButtonKind GetButtonKind() const;
    void SetButtonKind(TSpinButtonKind value);
    int GetDecimal() const { return FDecimal; }
    void SetDecimal(int value);
    bool GetEditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    Extended GetIncrement() const { return FIncrement; }
    void SetIncrement(Extended value) { FIncrement = value; }
    Extended GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(Extended value) { FMaxValue = value; }
    Extended GetMinValue() const { return FMinValue; }
    void SetMinValue(Extended value) { FMinValue = value; }
    TValueType GetValueType() const { return FValueType; }
    void SetValueType(TValueType value);
    Extended GetValue() const;
    void SetValue(Extended value);
    // Value truncated toward zero, held in the range of int.
    int GetAsInteger() const;
    void SetAsInteger(int value) { SetValue(value); }
    // True while the control itself rewrites its text (OnChange is quiet).
    bool GetChanging() const { return FChanging; }

    TKitSpinButton* GetButton() const { return FButton.get(); }
    TWinControl* GetBtnWindow() const { return FBtnWindow.get(); }
    TKitUpDown* GetUpDown() const { return FUpDown.get(); }

    // value held within the limits (unchanged while they are equal).
    Extended CheckValue(Extended value) const;
    void RecreateButton();
    void ResizeButton();
    // Keeps the text clear of the spin control.
    void SetEditRect();
    using TEdit::SetEditRect;
    int GetMinHeight() const;
    int GetTextHeight() const;
    int GetButtonWidth() const;
    void UpDownClick(TObject* Sender, TUDBtnType Button);

    virtual bool IsValidChar(char32_t Key) const;
    virtual void UpClick(TObject* Sender);
    virtual void DownClick(TObject* Sender);

    void KeyDown(WORD& Key, TShiftState Shift) override;
    // With the focus, each notch steps the value as an arrow key does.
    bool MouseWheel(TShiftState Shift, int Notches) override;
    void KeyPress(char32_t& Key) override;
    void PasteFromClipboard() override;
    void CutToClipboard() override;
    void DoEnter() override;
    void DoExit() override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetEnabled(bool enabled) override;

    TNotifyEvent OnTopClick;
    TNotifyEvent OnBottomClick;

protected:
    void Change() override;
    void FontChanged() override;

private:
    // Adds step (±Increment) to the value quietly, then fires OnChange once
    // when the text changed.
    void Step(Extended step);
    // True when the text reads as a number of the value type.
    bool ReadValue(Extended& value) const;
    void ApplyMinHeight();

    Extended FMinValue { 0 };
    Extended FMaxValue { 0 };
    Extended FIncrement { 1 };
    int FDecimal { 2 };
    bool FChanging { false };
    bool FEditorEnabled { true };
    TValueType FValueType { vtInt };
    // The buttons of the kind shown. The edit owns them, not as components:
    // they are made anew when the kind changes. The button window is
    // declared first so that the button, its child, goes before it.
    std::unique_ptr<TWinControl> FBtnWindow;
    std::unique_ptr<TKitSpinButton> FButton;
    bool FArrowKeys { true };
    TSpinButtonKind FButtonKind { bkDiagonal };
    std::unique_ptr<TKitUpDown> FUpDown;
    bool FAutoSelect { true };
    bool FDestroying { false };
};
