/*
 * Implements a masked edit with an embedded button that can drop a pop-up window and take its
 * value back as text. The button and the click key lead through EditButtonClick to ButtonClick,
 * which opens the pop-up with PopupDropDown or closes it with PopupCloseUp. FPopupShown steers
 * these paths as well as key handling and change notification. The window's read-only flag is kept
 * apart from FReadOnly: opening can force it on, and closing recomputes it through ApplyReadOnly.
 * UpdateBtnBounds has to follow a change of size or button width, so that the text area matches
 * the button.
 */
#include "widgets/kit_combo_edit.h"

#include "platform/gdi/bitmap.h"
#include "platform/gui/desktop.h"

#include <algorithm>

namespace {

// Hosts the button inside the edit, so that the text stops short of it.
class TEditButtonHolder final : public TCustomControl {
public:
    explicit TEditButtonHolder(TComponent* AOwner)
        : TCustomControl(AOwner)
    {
    }

protected:
    // Nothing to paint: UpdateBtnBounds keeps the button as large as the holder, so it covers the
    // whole surface.
    void Paint() override {}
};

// A starting value only, the initial edit height of 21 less 4; UpdateBtnBounds derives the real
// height later.
constexpr int HolderHeight = 17;
constexpr WORD ComboKeyEnter = 13;
constexpr WORD ComboKeyEscape = 27;

}

std::unique_ptr<TBitmap> CreateEllipsisGlyph(int buttonWidth)
{
    auto bitmap = std::make_unique<TBitmap>();
    int w = std::max(1, buttonWidth - 6);
    bitmap->SetPixelFormat(pf1bit);
    bitmap->SetSize(w, 4);
    TCanvas& c = bitmap->GetCanvas();
    c.GetBrush().SetColor(clWhite);
    c.FillRect(Rect(0, 0, w, 4));
    // For a button 21 wide, w is 15, so 9 / 2 = 4 is clamped to a gap of 3 and left becomes (15 -
    // 6 - 6) / 2 = 1. The 2-pixel dots then start at 1, 6 and 11.
    int gap = std::clamp((w - 6) / 2, 1, 3);
    int left = (w - 6 - 2 * gap) / 2;
    c.GetBrush().SetColor(clBlack);
    for (int x : { left, left + gap + 2, left + 2 * gap + 4 })
        c.FillRect(Rect(x, 1, x + 2, 3));
    return bitmap;
}

TEditButton::TEditButton(TComponent* AOwner)
    : TKitSpeedButton(AOwner)
{
}

void TEditButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        auto* edit = dynamic_cast<TCustomComboEdit*>(GetOwner());
        if (edit) {
            // Must be read before the pop-up closes. By the time of the click FPopupShown is
            // false, and ButtonClick would open the pop-up again.
            SwallowClick = edit->GetPopupVisible();
            if (SwallowClick)
                edit->PopupCloseUp(edit->GetPopup(), true);
            else if (edit->GetTabStop() && edit->CanFocus() && !edit->Focused())
                edit->SetFocus();
        }
    }
    TKitSpeedButton::MouseDown(button, shift, x, y);
}

void TEditButton::Click()
{
    if (SwallowClick) {
        // The flag swallows one click only; the next one passes through unless another press sets
        // it again.
        SwallowClick = false;
        return;
    }
    TKitSpeedButton::Click();
}

TPopupWindow::TPopupWindow(TComponent* AOwner)
    : TCustomControl(AOwner)
    , FOwnerEdit(dynamic_cast<TWinControl*>(AOwner))
{
    SetVisible(false);
    if (FOwnerEdit)
        SetParent(FOwnerEdit);
    MakePopupWindow(*this);
    OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { PopupMouseUp(s, b, sh, x, y); };
}

void TPopupWindow::CloseUp(bool accept)
{
    if (OnCloseUp)
        OnCloseUp(this, accept);
}

void TPopupWindow::Show(const TPoint& origin)
{
    ShowPopupWindow(*this, origin);
}

void TPopupWindow::Hide()
{
    SetVisible(false);
}

void TPopupWindow::PopupMouseUp(TObject* Sender, TMouseButton button, TShiftState shift, int x, int y)
{
    (void)Sender;
    (void)shift;
    // The coordinates are relative to the pop-up's client area, with the right and bottom edges
    // counting as outside.
    if (button == mbLeft)
        CloseUp(x >= 0 && y >= 0 && x < GetClientWidth() && y < GetClientHeight());
}

TCustomComboEdit::TCustomComboEdit(TComponent* AOwner)
    : TCustomMaskEdit(AOwner)
{
    FButtonHolder = new TEditButtonHolder(this);
    FButtonHolder->SetParent(this);
    FButtonHolder->SetBounds(0, 0, DefaultEditButtonWidth, HolderHeight);
    FButton = new TEditButton(this);
    FButton->SetParent(FButtonHolder);
    FButton->SetBounds(0, 0, DefaultEditButtonWidth, HolderHeight);
    FButton->OnClick = [this](TObject* sender) { EditButtonClick(sender); };
    // Resizing can reach UpdateBtnBounds through SetBounds, so the holder and the button must both
    // exist by now.
    SetHeight(21);
    UpdateBtnBounds();
}

TCustomComboEdit::~TCustomComboEdit()
{
    // The button's and the pop-up's handlers capture this edit, so they are detached before the
    // base destructors run.
    FButton->OnClick = nullptr;
    if (FPopup)
        FPopup->OnCloseUp = nullptr;
}

int TCustomComboEdit::GetButtonWidth() const
{
    return FButtonHolder->GetVisible() ? FButton->GetWidth() : 0;
}

void TCustomComboEdit::SetButtonWidth(int value)
{
    value = std::max(0, value);
    // A hidden button reports width 0, so visibility is compared too. Widths 0 and 1 both mean
    // hidden.
    if (value == GetButtonWidth() && FButtonHolder->GetVisible() == (value > 1))
        return;
    // A button as wide as the edit would leave no room for the text.
    if (value >= GetClientWidth() && GetClientWidth() > 0)
        return;
    FButtonHolder->SetVisible(value > 1);
    FButton->SetWidth(value);
    UpdateBtnBounds();
    // The ellipsis is drawn to fit the button's width, so it has to be redrawn after the width
    // changes.
    RecreateGlyph();
}

void TCustomComboEdit::SetGlyph(TBitmap* value)
{
    FButton->SetGlyph(value);
    // Set directly, not through SetGlyphKind, because the bitmap is already in place and gkCustom
    // has nothing to recreate.
    FGlyphKind = gkCustom;
}

void TCustomComboEdit::SetNumGlyphs(int value)
{
    // The caller's count matters only for a custom glyph; the other kinds keep the count that
    // belongs to their own bitmap.
    switch (FGlyphKind) {
    case gkDropDown: case gkEllipsis: FButton->SetNumGlyphs(1); break;
    case gkDefault: FButton->SetNumGlyphs(FDefaultNumGlyphs); break;
    case gkCustom: FButton->SetNumGlyphs(value); break;
    }
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind value)
{
    if (value == FGlyphKind)
        return;
    FGlyphKind = value;
    RecreateGlyph();
    // The button only grows here: a bitmap 32 wide holding 2 images needs 32 / 2 + 6 = 22, which
    // widens a button of 21 but leaves one of 30 alone.
    if (value == gkDefault && !FButton->GetGlyph().Empty())
        SetButtonWidth(std::max(FButton->GetGlyph().GetWidth() / std::max(1, FButton->GetNumGlyphs()) + 6, FButton->GetWidth()));
}

void TCustomComboEdit::RecreateGlyph()
{
    switch (FGlyphKind) {
    case gkDefault: {
        // The button keeps a copy; without a bitmap its glyph is cleared.
        FButton->SetGlyph(const_cast<TBitmap*>(GetDefaultBitmap()));
        FButton->SetNumGlyphs(FDefaultNumGlyphs);
        break;
    }
    case gkDropDown:
    case gkEllipsis: {
        // The platform has no stock combo-box arrow bitmap: the drop-down
        // kind draws a small arrow of its own.
        std::unique_ptr<TBitmap> glyph = FGlyphKind == gkEllipsis ? CreateEllipsisGlyph(FButton->GetWidth()) : nullptr;
        if (!glyph) {
            glyph = std::make_unique<TBitmap>();
            glyph->SetPixelFormat(pf1bit);
            glyph->SetSize(7, 4);
            TCanvas& c = glyph->GetCanvas();
            c.GetBrush().SetColor(clWhite);
            c.FillRect(Rect(0, 0, 7, 4));
            c.GetBrush().SetColor(clBlack);
            // Each row loses a pixel on both sides, giving widths 7, 5, 3 and 1: an arrow pointing
            // down.
            for (int row = 0; row < 4; ++row)
                c.FillRect(Rect(row, row, 7 - row, row + 1));
        }
        FButton->SetGlyph(glyph.get());
        FButton->SetNumGlyphs(1);
        break;
    }
    case gkCustom:
        break;
    }
}

void TCustomComboEdit::ApplyReadOnly()
{
    TEdit::SetReadOnly(WindowReadOnly());
}

void TCustomComboEdit::SetDirectInput(bool value)
{
    FDirectInput = value;
    ApplyReadOnly();
}

void TCustomComboEdit::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    ApplyReadOnly();
}

void TCustomComboEdit::EditButtonClick(TObject* Sender)
{
    (void)Sender;
    // FButtonIgnoresReadOnly lets OnButtonClick fire on a read-only edit, but PopupDropDown still
    // refuses to open the pop-up.
    if (!FReadOnly || FButtonIgnoresReadOnly)
        ButtonClick();
}

void TCustomComboEdit::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
    // Tested after the handler has run, so a pop-up set, opened or closed by OnButtonClick is seen
    // in its new state.
    if (FPopup) {
        if (FPopupShown)
            PopupCloseUp(FPopup, true);
        else
            PopupDropDown(true);
    }
}

TPoint TCustomComboEdit::PopupOrigin(const TPoint& origin, int w, int h, const TRect& screen) const
{
    int y = origin.Y + GetHeight();
    // With the edit's top at 580, its height 21 and the screen's bottom at 600, a pop-up 150 high
    // would end at 751, so it goes above the edit, at 430.
    if (y + h > screen.Bottom)
        y = origin.Y - h;
    int x;
    if (FPopupAlign == epaRight) {
        x = origin.X + GetWidth() - w;
        if (x < screen.Left)
            x = origin.X;
    } else {
        x = origin.X;
        if (origin.X + w > screen.Right)
            x = origin.X + GetWidth() - w;
    }
    if (x < screen.Left)
        x = screen.Left;
    // The right edge is checked last and wins: a pop-up wider than the screen overhangs on the
    // left.
    if (x + w > screen.Right)
        x = screen.Right - w;
    return TPoint { x, y };
}

void TCustomComboEdit::PopupDropDown(bool disableEdit)
{
    if (!FPopup || FReadOnly || FPopupShown)
        return;
    TPoint origin = ClientToScreen(*this, TPoint { 0, 0 });
    TPoint at = PopupOrigin(origin, FPopup->GetWidth(), FPopup->GetHeight(), ScreenWorkArea());
    SetPopupValue(GetText());
    // Focus moves before FPopupShown is set, so the focus handlers still see a closed pop-up.
    if (CanFocus())
        SetFocus();
    ShowPopup(at);
    FPopupShown = true;
    // Changes the window's flag only. FReadOnly keeps its value, so EditCanModify can still allow
    // the chosen value on closing.
    if (disableEdit)
        TEdit::SetReadOnly(true);
}

void TCustomComboEdit::PopupCloseUp(TObject* Sender, bool accept)
{
    (void)Sender;
    if (!FPopup || !FPopupShown)
        return;
    // Fetched before hiding, so the result does not depend on what HidePopup does to the pop-up.
    std::string value = GetPopupValue();
    HidePopup();
    // Shown or not, the pop-up counts as closed from here on, even when
    // taking the value throws.
    struct TClosed {
        bool& Shown;
        // Runs on leaving the function, by return or by exception. Until then GetPopupVisible
        // stays true, and a Change raised while the value is stored goes to PopupChange.
        ~TClosed() { Shown = false; }
    } closed { FPopupShown };
    // Taking the focus raises nothing here: CanFocus has checked what would
    // refuse it, and the focus handlers it runs have their own barrier.
    if (CanFocus())
        SetFocus();
    // Undoes the read-only state that PopupDropDown may have forced on the window.
    ApplyReadOnly();
    Invalidate();
    // The order matters: AcceptPopup may alter or veto the value, and EditCanModify, which can
    // have side effects in a descendant, is asked only once the value is wanted.
    if (accept && AcceptPopup(value) && EditCanModify()) {
        AcceptValue(value);
        if (Focused())
            TEdit::SelectAll();
    }
}

void TCustomComboEdit::AcceptValue(const std::string& value)
{
    // Choosing the value already shown leaves the modified flag untouched.
    if (GetText() == value)
        return;
    SetText(value);
    SetModified(true);
}

void TCustomComboEdit::SetPopupValue(const std::string& value)
{
    if (FPopup)
        FPopup->SetValue(value);
}

std::string TCustomComboEdit::GetPopupValue() const
{
    return FPopup ? FPopup->GetValue() : std::string {};
}

void TCustomComboEdit::SetPopup(TPopupWindow* popup)
{
    FPopup = popup;
    if (FPopup)
        FPopup->OnCloseUp = [this](TObject* sender, bool accept) { PopupCloseUp(sender, accept); };
}

void TCustomComboEdit::Change()
{
    if (GetPopupVisible())
        PopupChange();
    else
        TCustomMaskEdit::Change();
}

void TCustomComboEdit::DoEnter()
{
    // A held left button means the focus came from a click, whose caret position a selection would
    // override.
    if (FAutoSelect && !LeftButtonHeld())
        SelectAll();
    TCustomMaskEdit::DoEnter();
}

void TCustomComboEdit::SelectAll()
{
    if (FDirectInput)
        TEdit::SelectAll();
}

int TCustomComboEdit::GetTextHeight()
{
    // A font height may be negative, so its size is taken: -11 gives 11 + 3 = 14, and GetMinHeight
    // then returns 19.
    return std::max(1, GetFont().GetHeight() < 0 ? -GetFont().GetHeight() : GetFont().GetHeight()) + 3;
}

int TCustomComboEdit::GetMinHeight()
{
    return GetTextHeight() + 4 + 1;
}

void TCustomComboEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomMaskEdit::KeyDown(Key, Shift);
    // The base class goes first and may consume the key by zeroing it. With the button hidden the
    // width is 0 and the click key does nothing.
    if (Key != 0 && ShortCut(Key, Shift) == FClickKey && GetButtonWidth() > 0) {
        EditButtonClick(this);
        Key = 0;
    }
}

void TCustomComboEdit::KeyPress(char32_t& Key)
{
    if ((Key == ComboKeyEnter || Key == ComboKeyEscape) && GetPopupVisible()) {
        PopupCloseUp(FPopup, Key == ComboKeyEnter);
        // Zeroed so that the key which closed the pop-up is not handled again as ordinary input.
        Key = 0;
        return;
    }
    TCustomMaskEdit::KeyPress(Key);
}

void TCustomComboEdit::PasteFromClipboard()
{
    if (FDirectInput && !FReadOnly)
        TCustomMaskEdit::PasteFromClipboard();
}

void TCustomComboEdit::CutToClipboard()
{
    if (FDirectInput && !FReadOnly)
        TCustomMaskEdit::CutToClipboard();
}

void TCustomComboEdit::DoExit()
{
    // The pop-up closes even when the mask then refuses the text.
    PopupCloseUp(FPopup, false);
    TCustomMaskEdit::DoExit();
}

void TCustomComboEdit::SetBounds(int left, int top, int width, int height)
{
    TCustomMaskEdit::SetBounds(left, top, width, height);
    if (FButtonHolder)
        UpdateBtnBounds();
}

void TCustomComboEdit::SetEnabled(bool enabled)
{
    TCustomMaskEdit::SetEnabled(enabled);
    if (FButton)
        FButton->SetEnabled(enabled);
}

void TCustomComboEdit::UpdateBtnBounds()
{
    // Inside the single 3-D border of the new look.
    int bw = FButton->GetWidth();
    // An edit 121 wide and 21 high with a button of 21 puts the holder at 121 - 21 - 4 = 96, with
    // height 17.
    FButtonHolder->SetBounds(GetWidth() - bw - 4, 0, bw, std::max(0, GetHeight() - 4));
    FButton->SetHeight(FButtonHolder->GetHeight());
    // A hidden button gives its width back to the text.
    TEdit::SetEditRect(Rect(0, 0, std::max(0, GetClientWidth() - (FButtonHolder->GetVisible() ? bw : 0) - 2), GetClientHeight() + 1));
}
