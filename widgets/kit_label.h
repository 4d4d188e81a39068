#pragma once

#include "platform/gui/graphic_control.h"

#include <string>

// The side of the text the shadow falls on.
enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// Draws text in rect with the DT_ flags over a copy of it in shadowColor
// moved shadowSize pixels to shadowPos; the canvas's font colour is kept.
// rect becomes the union of both rectangles (what DT_CALCRECT asks for).
// Returns the text's height plus the shadow size, 0 for no text drawn.
int DrawShadowText(TCanvas& canvas, const std::string& text, TRect& rect, unsigned flags, int shadowSize,
    TColor shadowColor, TShadowPosition shadowPos);

// A text label drawn on its parent with a shadow, margins on both sides and
// its text aligned across and down. It can size itself to its text, frame
// its text while its FocusControl has the focus, give that control the
// focus on its accelerator (Alt with the letter after "&"), and tells when
// the mouse comes over it and leaves. Derived labels show another caption
// or font colour through GetLabelCaption and GetDefaultFontColor.
class TKitCustomLabel : public TGraphicControl {
public:
    explicit TKitCustomLabel(TComponent* AOwner);
    ~TKitCustomLabel() override;

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // The control the accelerator focuses and whose focus the frame shows;
    // the label is told when it goes.
    TWinControl* GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value);
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    TColor GetShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor value);
    int GetShadowSize() const { return FShadowSize; }
    // 0 to 255.
    void SetShadowSize(int value);
    TShadowPosition GetShadowPos() const { return FShadowPos; }
    void SetShadowPos(TShadowPosition value);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    bool GetShowFocus() const { return FShowFocus; }
    void SetShowFocus(bool value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    int GetLeftMargin() const { return FLeftMargin; }
    // Negative margins count as 0.
    void SetLeftMargin(int value);
    int GetRightMargin() const { return FRightMargin; }
    void SetRightMargin(int value);

    bool GetFocused() const { return FFocused; }
    bool GetMouseInControl() const { return FMouseInControl; }
    bool GetDragging() const { return FDragging; }

    // Sizes the label to its caption when AutoSize is on; a right-aligned
    // label keeps its right edge.
    void AdjustBounds();
    // Draws the caption into rect with the DT_ flags (measures it with
    // DT_CALCRECT; an empty caption measures as one blank line).
    void DoDrawText(TRect& rect, unsigned flags);
    // Hot when enabled, under the pointer and the program is in front.
    void UpdateTracking();

    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEntered() override;
    void MouseLeft() override;
    bool DialogChar(char32_t key) override;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    void CaptionChanged() override;
    void FontChanged() override;
    virtual TColor GetDefaultFontColor();
    virtual std::string GetLabelCaption();
    virtual void MouseEnter();
    virtual void MouseLeave();

private:
    void FocusMoved(TWinControl* focused);

    TAlignment FAlignment { taLeftJustify };
    bool FAutoSize { true };
    TWinControl* FFocusControl { nullptr };
    TTextLayout FLayout { tlTop };
    TColor FShadowColor { clBtnHighlight };
    int FShadowSize { 1 };
    TShadowPosition FShadowPos { spLeftTop };
    bool FShowAccelChar { true };
    bool FShowFocus { false };
    bool FTransparent { false };
    bool FWordWrap { false };
    int FLeftMargin { 0 };
    int FRightMargin { 0 };
    bool FFocused { false };
    bool FMouseInControl { false };
    bool FDragging { false };
    int FFocusListener { 0 };
};

// The label as forms place it.
class TKitLabel : public TKitCustomLabel {
public:
    explicit TKitLabel(TComponent* AOwner)
        : TKitCustomLabel(AOwner)
    {
    }
};
