#pragma once

#include "platform/gui/combo_owner_draw.h"
#include "platform/gui/control_hooks.h"
#include "platform/gui/list_controls.h"

#include <memory>

// How a flat combo box is drawn at a moment: the border active (highlight
// colour) or normal, and the button normal (0), hot (1) or pressed (2).
struct TvezComboLook {
    bool Active { false };
    int ButtonState { 0 };
    bool operator==(const TvezComboLook&) const = default;
};

// An editable drop-down drawn flat: a thin frame that lights up and a
// narrow button at the right, both reacting to the focus, the mouse and the
// open list. ListWidth sets the width of the list (0: the box's), and the
// list is as high as the items it shows at once.
class TvezCustomComboBox : public TComboBox {
public:
    explicit TvezCustomComboBox(TComponent* AOwner);
    ~TvezCustomComboBox() override;

    int GetListWidth() const { return FListWidth; }
    void SetListWidth(int value) { FListWidth = value; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    int GetItemHeight() const { return FItemHeight; }
    int GetButtonWidth() const { return FButtonWidth; }
    // min(DropDownCount, items) × item height + 2, or one item's height + 2
    // for an empty list.
    int GetListHeight() const;
    // The last list did not fit below the box and opened upwards.
    bool GetDropsUp() const { return FDropsUp; }
    // What the frame and button show now.
    TvezComboLook GetLook() const;
    // Draws item index of the list in rect: the highlight behind a
    // selected item, its text in one line after a small gap.
    virtual void DrawItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state);

    void SetEnabled(bool enabled) override;
    void DoEnter() override;
    void DoExit() override;
    void WidgetDroppedDown() override;
    void WidgetClosedUp() override;
    void WidgetListPlaced(TRect& bounds) override;

protected:
    void FontChanged() override;
    // The edit part keeps inside the frame, right of the image and left of
    // the button.
    void SizeChanged() override;
    // The picture of item index in rect at the left of the edit area; here
    // the window colour when there is room for one.
    virtual void DrawImage(TCanvas& canvas, int index, const TRect& rect);
    // The height of one line in the box's font.
    int TextHeight();
    // Every item of the list is this high.
    void SetItemHeight(int value);
    void SetImageWidth(int value);
    int GetImageWidth() const { return FImageWidth; }

    void PaintBorder(TCanvas& canvas, bool active);
    void PaintButton(TCanvas& canvas, int state);
    void PaintButtonGlyph(TCanvas& canvas, int x, int y, TColor color);
    void PaintDisabled(TCanvas& canvas);

    int FItemHeight { 0 };

private:
    void Painted();
    // The mouse came or went: a box that is not busy otherwise shows it.
    void HoverChanged(bool hovered);
    void PlaceEditPart();
    TPoint ArrowPos() const;

    std::unique_ptr<TControlInputHook> FHook;
    int FListWidth { 0 };
    bool FReadOnly { false };
    bool FHovered { false };
    bool FDropsUp { false };
    bool FListOpen { false };
    int FButtonWidth { 11 };
    int FImageWidth { 0 };
};

class TvezComboBox final : public TvezCustomComboBox {
public:
    explicit TvezComboBox(TComponent* AOwner)
        : TvezCustomComboBox(AOwner)
    {
    }
};
