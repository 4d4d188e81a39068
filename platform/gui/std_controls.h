#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/scrolling_control.h"

class QLabel;
class QPushButton;
class QScrollArea;
class TScrollBox;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// Border of a window: forms use every value, other controls none or single.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

// What a button's click gives its ModalResult to: the form the button sits
// on (platform/gui/forms.h, on the floor above the standard controls).
class IModalResultTarget {
public:
    virtual ~IModalResultTarget() = default;
    virtual void SetModalResult(TModalResult result) = 0;
};

// A container with bevels, a border and a one-line caption, painted by
// itself. Aligned children go inside the bevels and the border.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);

    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut bevel);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut bevel);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int width);
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int width);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);

    TRect GetAlignRect() const override;

protected:
    void Paint() override;
    void CaptionChanged() override { Invalidate(); }
    // The outer bevel, the border and the inner bevel on r, which shrinks
    // by each.
    void PaintFrame(TRect& r);
    // The caption in one line, vertically centred in r, placed by
    // Alignment.
    void PaintCaption(const TRect& r);

private:
    void Changed();

    TBevelCut FBevelOuter { bvRaised };
    TBevelCut FBevelInner { bvNone };
    int FBevelWidth { 1 };
    int FBorderWidth { 0 };
    TAlignment FAlignment { taCenter };
};

// One line of text, by default as wide as its text. With WordWrap the
// text breaks into lines at the label's width, and AutoSize fits only the
// height. A transparent label shows what lies below it.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool wordWrap);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool transparent);

protected:
    void CaptionChanged() override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    void AdjustSize();
    QLabel* Label() const;

    bool FAutoSize { true };
    TAlignment FAlignment { taLeftJustify };
    bool FWordWrap { false };
    bool FTransparent { false };
};

// A push button. A click sets the form's ModalResult to the button's (which
// ends a modal form's loop) and then runs OnClick. The Default button
// answers Enter on its form and the Cancel button Esc.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);

    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult result) { FModalResult = result; }

    void Click() override;

protected:
    void CaptionChanged() override;
    // A push button draws its caption in the system's button text colour,
    // whatever its font's colour, as the system's own buttons do: a light
    // colour on the light button face would read as disabled.
    void FontChanged() override;

private:
    bool FDefault { false };
    bool FCancel { false };
    TModalResult FModalResult { mrNone };
};

// A box that scrolls what it holds vertically; top-aligned children stack
// down it and the range grows with them.
class TScrollBox : public TScrollingWinControl {
public:
    explicit TScrollBox(TComponent* AOwner);

    QScrollArea* ScrollArea() const override { return Area(); }
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);

    QWidget* GetClientWidget() const override;
    TRect GetAlignRect() const override;
    void AlignControls() override;
    bool TracksChildBounds() const override { return true; }
    int GetClientWidth() const override;
    int GetClientHeight() const override;

    QScrollArea* Area() const;

protected:
    void ColorChanged() override;

private:
    // The height the children need.
    int ContentHeight() const;

    QWidget* FContent { nullptr };
    TBorderStyle FBorderStyle { bsSingle };
};

// A group of controls designed once and placed many times (one item of a
// list of settings), inside a form or a scroll box.
class TFrame : public TWinControl {
public:
    explicit TFrame(TComponent* AOwner);
};
