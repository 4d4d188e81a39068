#pragma once

#include "platform/core/exception.h"
#include "platform/gui/actions.h"
#include "platform/gui/controls.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/mask_edit.h"
#include "widgets/kit_speed_button.h"

#include <functional>
#include <memory>
#include <string>

class TCustomComboEdit;

enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TPopupAlign { epaRight, epaLeft };
using TCloseUpEvent = std::function<void(TObject* Sender, bool Accept)>;

class EComboEditError : public Exception {
public:
    using Exception::Exception;
};

// Alt + Down arrow.
constexpr TShortCut DefaultClickKey = scAlt + 0x28;
constexpr int DefaultEditButtonWidth = 21;

// The button at the right edge of a combo edit.
class TEditButton final : public TKitSpeedButton {
public:
    explicit TEditButton(TComponent* AOwner);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;

    // Set when a press on the button closed an open pop-up, so that the
    // click that follows does not open it again.
    bool SwallowClick { false };
};

// The base of the windows that drop from a combo edit. It floats over the
// form and never takes the focus: the edit keeps the keys and passes on the
// ones the pop-up handles. Values travel as text; "" is no value.
class TPopupWindow : public TCustomControl {
public:
    explicit TPopupWindow(TComponent* AOwner);

    virtual std::string GetValue() const = 0;
    virtual void SetValue(const std::string& value) = 0;
    // Fires OnCloseUp(self, accept).
    virtual void CloseUp(bool accept);
    // What the edit shows while the pop-up is open; empty here.
    virtual std::string GetPopupText() const { return {}; }
    void Show(const TPoint& origin);
    void Hide();
    // Its own OnMouseUp: a left release inside accepts, outside discards.
    void PopupMouseUp(TObject* Sender, TMouseButton button, TShiftState shift, int x, int y);
    TWinControl* GetOwnerEdit() const { return FOwnerEdit; }

    TCloseUpEvent OnCloseUp;

private:
    TWinControl* FOwnerEdit { nullptr };
};

// A one-line masked edit with a button at its right edge and, in
// descendants, a pop-up that drops below it when the button or ClickKey is
// pressed.
class TCustomComboEdit : public TCustomMaskEdit {
public:
    explicit TCustomComboEdit(TComponent* AOwner);
    ~TCustomComboEdit() override;

    TEditButton* GetButton() const { return FButton; }
    TWinControl* GetButtonHolder() const { return FButtonHolder; }
    int GetButtonWidth() const;
    void SetButtonWidth(int value);
    std::string GetButtonHint() const { return FButton->GetHint(); }
    void SetButtonHint(const std::string& value) { FButton->SetHint(value); }
    TBitmap& GetGlyph() { return FButton->GetGlyph(); }
    void SetGlyph(TBitmap* value);
    int GetNumGlyphs() const { return FButton->GetNumGlyphs(); }
    void SetNumGlyphs(int value);
    TGlyphKind GetGlyphKind() const { return FGlyphKind; }
    void SetGlyphKind(TGlyphKind value);
    TShortCut GetClickKey() const { return FClickKey; }
    void SetClickKey(TShortCut value) { FClickKey = value; }
    bool GetDirectInput() const { return FDirectInput; }
    void SetDirectInput(bool value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    TPopupAlign GetPopupAlign() const { return FPopupAlign; }
    void SetPopupAlign(TPopupAlign value) { FPopupAlign = value; }
    bool GetPopupVisible() const { return FPopup && FPopupShown; }
    TPopupWindow* GetPopup() const { return FPopup; }
    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    bool GetButtonIgnoresReadOnly() const { return FButtonIgnoresReadOnly; }
    void SetButtonIgnoresReadOnly(bool value) { FButtonIgnoresReadOnly = value; }

    // The button, ClickKey or code: OnButtonClick, then the pop-up drops
    // down or closes accepting its value. Nothing while read-only.
    void EditButtonClick(TObject* Sender);
    void DoClick() { EditButtonClick(this); }
    virtual void ButtonClick();
    virtual void PopupDropDown(bool disableEdit);
    void PopupCloseUp(TObject* Sender, bool accept);
    // Where the pop-up of size w × h goes for an edit whose top left is at
    // origin on a screen of the given size.
    TPoint PopupOrigin(const TPoint& origin, int w, int h, const TRect& screen) const;
    void SelectAll();
    // The edit may change its value: not read-only here; a data-aware edit
    // asks its record into edit state.
    virtual bool EditCanModify() { return !FReadOnly; }
    int GetTextHeight();
    int GetMinHeight();

    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void PasteFromClipboard() override;
    void CutToClipboard() override;
    // Entering by the keyboard selects the whole text (with AutoSelect), so
    // that typing replaces it; a click places the caret where it lands.
    void DoEnter() override;
    void DoExit() override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetEnabled(bool enabled) override;

    TNotifyEvent OnButtonClick;

protected:
    // The descendant's own glyph (gkDefault); null for none.
    virtual const TBitmap* GetDefaultBitmap() const { return nullptr; }
    virtual void ShowPopup(const TPoint& origin) { FPopup->Show(origin); }
    virtual void HidePopup() { FPopup->Hide(); }
    virtual bool AcceptPopup(std::string& value) { (void)value; return true; }
    virtual void AcceptValue(const std::string& value);
    virtual void SetPopupValue(const std::string& value);
    virtual std::string GetPopupValue() const;
    virtual void PopupChange() {}
    void Change() override;
    // A descendant that makes a pop-up hands it over here; the edit owns it.
    void SetPopup(TPopupWindow* popup);
    void UpdateBtnBounds();
    void RecreateGlyph();
    // The window takes typing unless this says no: read-only or no direct
    // input here; a data-aware edit also while its record is not edited.
    virtual bool WindowReadOnly() const { return FReadOnly || !FDirectInput; }
    void ApplyReadOnly();

    int FDefaultNumGlyphs { 1 };

private:

    TWinControl* FButtonHolder { nullptr };
    TEditButton* FButton { nullptr };
    TPopupWindow* FPopup { nullptr };
    TShortCut FClickKey { DefaultClickKey };
    bool FReadOnly { false };
    bool FDirectInput { true };
    bool FButtonIgnoresReadOnly { false };
    bool FAutoSelect { true };
    bool FPopupShown { false };
    TPopupAlign FPopupAlign { epaRight };
    TGlyphKind FGlyphKind { gkCustom };
};

class TComboEdit final : public TCustomComboEdit {
public:
    explicit TComboEdit(TComponent* AOwner)
        : TCustomComboEdit(AOwner)
    {
    }
};

// The three dots of the gkEllipsis button, for a button of buttonWidth.
std::unique_ptr<TBitmap> CreateEllipsisGlyph(int buttonWidth);
