#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/graphic_control.h"
#include "platform/gui/menus.h"
#include "platform/loop/timer.h"
#include "widgets/kit_button_glyph.h"

#include <memory>

enum TKitDropDownMenuPos { dmpBottom, dmpRight };
// The frame's look: old, new, or new when the platform has the new look
// (it has, here).
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
// How a pop-up menu lies against the point it is shown at. The platform's
// pop-up menus open with their top left at the point (paLeft).
enum TPopupAlignment { paLeft, paRight, paCenter };

// Where a drop-down menu is shown for a button of width × height, in the
// button's client coordinates.
TPoint DropDownMenuAnchor(TKitDropDownMenuPos position, TPopupAlignment alignment, int width, int height);

// Draws the button's 3-D frame on rect and returns the inside left for the
// glyph and caption.
TRect DrawButtonFrame(TCanvas& canvas, const TRect& rect, bool pressed, bool flat, TButtonStyle style);

// A push button drawn on its parent with a glyph and a caption. It can latch
// within a group of buttons of the same parent (one down at a time), draw
// itself flat with a frame only while the mouse is over it, look
// transparent by copying its parent's picture, and repeat its click while
// held.
class TKitSpeedButton : public TGraphicControl {
public:
    explicit TKitSpeedButton(TComponent* AOwner);
    ~TKitSpeedButton() override;

    TAlignment GetAlignment() const { return FGlyph->GetAlignment(); }
    void SetAlignment(TAlignment value);
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    bool GetAllowTimer() const { return FAllowTimer; }
    void SetAllowTimer(bool value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool GetDown() const { return FDown; }
    void SetDown(bool value);
    TPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
    // The menu shown below or beside the button when it is pressed; it
    // must have the button's owner, which tells the button when it goes.
    void SetDropDownMenu(TPopupMenu* menu);
    TKitDropDownMenuPos GetMenuPosition() const { return FMenuPosition; }
    void SetMenuPosition(TKitDropDownMenuPos value) { FMenuPosition = value; }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool value);
    TBitmap& GetGlyph() { return FGlyph->GetGlyph(); }
    void SetGlyph(TBitmap* value);
    bool GetGrayedInactive() const { return FGrayedInactive; }
    void SetGrayedInactive(bool value);
    int GetInitPause() const { return FInitPause; }
    void SetInitPause(int value) { FInitPause = value; }
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int GetMargin() const { return FMargin; }
    // Values below -1 are refused with EInvalidOperation.
    void SetMargin(int value);
    bool GetMarkDropDown() const { return FMarkDropDown; }
    void SetMarkDropDown(bool value);
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    int GetNumGlyphs() const { return FGlyph->GetNumGlyphs(); }
    // Above 5 counts as 5; 0 is ignored.
    void SetNumGlyphs(int value);
    int GetRepeatInterval() const { return FRepeatInterval; }
    void SetRepeatInterval(int value) { FRepeatInterval = value; }
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int value);
    TButtonStyle GetStyle() const { return FStyle; }
    void SetStyle(TButtonStyle value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool GetWordWrap() const { return FGlyph->GetWordWrap(); }
    void SetWordWrap(bool value);

    TKitButtonState GetState() const { return FState; }
    bool GetDragging() const { return FDragging; }
    bool GetMouseInControl() const { return FMouseInControl; }
    bool GetMenuTracking() const { return FMenuTracking; }
    TTimer* GetRepeatTimer() const { return FRepeatTimer.get(); }
    TKitButtonGlyph& GetGlyphObject() { return *FGlyph; }

    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;

    // Copies ModalResult into the parent form, then the click event.
    void Click() override;
    // A click with a visible press, for use from code.
    void ButtonClick();
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseDoubleClicked(TShiftState shift, int x, int y) override;
    void MouseEntered() override;
    void MouseLeft() override;
    void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // Hot when enabled, under the pointer and the program is in front.
    void UpdateTracking();
    // Tells the other buttons of the group that this one went down.
    void UpdateExclusive();
    // Another button of the parent went down in group groupIndex.
    void ButtonPressed(int groupIndex, TKitSpeedButton* sender);
    // The repeat timer fired.
    void TimerExpired();
    // The drop-down menu's anchor in client coordinates; (0, 0) without one.
    TPoint GetDropDownMenuPos() const;
    // Shows the drop-down menu at the client point; false without a menu.
    // The menu stays open after the call; a chosen item runs its click
    // once this event's handling has finished.
    bool CheckMenuDropDown(const TPoint& pos, bool manual);
    bool CheckBtnMenuDropDown();
    // Builds the glyph image the button will show next.
    void Loaded() override;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Paint() override;
    virtual void PaintGlyph(TBitmap& image, const TRect& rect, TKitButtonState state, bool drawMark);
    virtual void MouseEnter();
    virtual void MouseLeave();
    void Notification(TComponent* component, TOperation operation) override;
    // Caption, enabled state, hint and visibility; in a group Down follows
    // the action's checked state; an empty glyph takes the action's picture.
    void ActionChanged(TAction& action) override;
    void CaptionChanged() override { Invalidate(); }
    void FontChanged() override { Invalidate(); }

private:
    // A point of the client area: the right column is outside, the row
    // below the bottom inside.
    bool Inside(int x, int y) const;
    void GlyphChanged();
    void PrebuildGlyph();

    int FGroupIndex { 0 };
    TButtonStyle FStyle { bsAutoDetect };
    std::unique_ptr<TKitButtonGlyph> FGlyph;
    TBitmap FDrawImage;
    bool FDown { false };
    bool FDragging { false };
    bool FFlat { false };
    bool FMouseInControl { false };
    bool FAllowAllUp { false };
    TButtonLayout FLayout { blGlyphTop };
    int FSpacing { 1 };
    int FMargin { -1 };
    TModalResult FModalResult { mrNone };
    bool FTransparent { false };
    bool FMarkDropDown { true };
    TPopupMenu* FDropDownMenu { nullptr };
    TKitDropDownMenuPos FMenuPosition { dmpBottom };
    bool FGrayedInactive { true };
    bool FMenuTracking { false };
    std::unique_ptr<TTimer> FRepeatTimer;
    bool FAllowTimer { false };
    int FInitPause { 500 };
    int FRepeatInterval { 100 };
    TKitButtonState FState { rbsUp };
};
