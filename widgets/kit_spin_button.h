#pragma once

#include "platform/gui/graphic_control.h"
#include "platform/loop/timer.h"

#include <memory>

enum TSpinButtonState { sbNotDown, sbTopDown, sbBottomDown };

// The pictures of the kit's spin arrows, as the program carries them.
constexpr char KitSpinUpResource[] = "KITSPINUP";
constexpr char KitSpinDownResource[] = "KITSPINDOWN";

// A square button split along the diagonal from its bottom-left to its
// top-right corner: the upper half steps up, the lower half down. A pressed
// half steps once, then again after a pause and at a steady pace while it
// is held; it shows pressed only while the pointer stays over it.
class TKitSpinButton final : public TGraphicControl {
public:
    explicit TKitSpinButton(TComponent* AOwner);
    ~TKitSpinButton() override;

    TSpinButtonState GetDown() const { return FDown; }
    // Repaints when it changes.
    void SetDown(TSpinButtonState value);
    // The arrows; setting none (null) brings back the kit's own.
    TBitmap& GetUpGlyph() { return *FUpGlyph; }
    void SetUpGlyph(TBitmap* value);
    TBitmap& GetDownGlyph() { return *FDownGlyph; }
    void SetDownGlyph(TBitmap* value);
    // The control that takes the focus when the button is pressed.
    TWinControl* GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value) { FFocusControl = value; }
    bool GetDragging() const { return FDragging; }
    TSpinButtonState GetLastDown() const { return FLastDown; }
    // Made on the first press; null before.
    TTimer* GetRepeatTimer() const { return FRepeatTimer.get(); }

    // The half a point of the button belongs to (sbTopDown or sbBottomDown).
    TSpinButtonState HalfAt(int x, int y) const;

    // The click events, then the pressed half comes up unless the left
    // button is still held on the button.
    void TopClick();
    void BottomClick();
    // Draws the button with no half, the upper and the lower half down.
    void DrawAllBitmap();
    void DrawBitmap(TBitmap& bitmap, TSpinButtonState state);
    // The repeat timer fired: the held half steps again.
    void TimerExpired();

    void SetEnabled(bool enabled) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    TNotifyEvent OnTopClick;
    TNotifyEvent OnBottomClick;

protected:
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void GlyphChanged();

    TSpinButtonState FDown { sbNotDown };
    std::unique_ptr<TBitmap> FUpGlyph;
    std::unique_ptr<TBitmap> FDownGlyph;
    bool FDragging { false };
    bool FNeedsRedraw { true };
    std::unique_ptr<TBitmap> FTopDownBtn;
    std::unique_ptr<TBitmap> FBottomDownBtn;
    std::unique_ptr<TTimer> FRepeatTimer;
    std::unique_ptr<TBitmap> FNotDownBtn;
    TSpinButtonState FLastDown { sbNotDown };
    TWinControl* FFocusControl { nullptr };
};
