#pragma once

#include "platform/core/component.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/key_codes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TWinControl;
class TForm;
class TAction;
class TActionLink;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The edges of its parent a control keeps its distance to when the parent
// is resized: left and top keep it in place, right or bottom move it (or,
// with left or top too, stretch it).
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

// The mouse pointer over a control.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHandPoint = -21;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A mouse button released over the control, in client coordinates.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// Whether a press with the left button starts dragging the control by
// itself (dmAutomatic) or only when the program calls BeginDrag.
enum TDragMode { dmManual, dmAutomatic };
// Source is dragged over the control at (X, Y), its client coordinates: set
// Accept to take a drop there (it starts true).
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, bool& Accept)>;
// Source was dropped on the control at (X, Y).
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
// A drag of the control ended: Target took the drop at (X, Y), its client
// coordinates, or Target is null (and X, Y are 0) when nothing took it.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// The mouse moved over the control to (X, Y), its client coordinates.
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// The control is about to take the new size: the handler may change it, or
// clear Resize to keep the old one.
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// A typed character (backspace is 8, Enter 13): the handler may replace it,
// or set it to 0 to drop it.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;

// The base of everything placed on a form. A control is a TComponent (its
// Owner frees it) shown inside its Parent; a parent frees the controls it
// holds when it goes, and a control freed earlier leaves its parent by
// itself. Its Name is the object name of its window, so that tests and the
// translation find it. Every notification reaches its handler through the
// exception barrier.
class TControl : public TComponent {
public:
    friend class TWidgetAccess;

    ~TControl() override;

    void SetName(const std::string& name) override;

    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    void SetLeft(int left) { SetBounds(left, FTop, FWidth, FHeight); }
    void SetTop(int top) { SetBounds(FLeft, top, FWidth, FHeight); }
    void SetWidth(int width) { SetBounds(FLeft, FTop, width, FHeight); }
    void SetHeight(int height) { SetBounds(FLeft, FTop, FWidth, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    // Right and bottom brought back into the int range where the bounds
    // reach beyond it.
    TRect GetBoundsRect() const { return Rect(FLeft, FTop, ClampedSum(FLeft, FWidth), ClampedSum(FTop, FHeight)); }
    virtual int GetClientWidth() const { return FWidth; }
    virtual int GetClientHeight() const { return FHeight; }
    TRect GetClientRect() const { return Rect(0, 0, GetClientWidth(), GetClientHeight()); }

    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign align);
    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent.
    bool IsShowing() const;
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool enabled);
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    // Text and Caption are one property under two names.
    const std::string& GetText() const { return GetCaption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    // Changing the font in any way stops it following the parent's.
    TFont& GetFont() { return FFont; }
    void SetFont(const TFont& font) { FFont.Assign(font); }
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    // Setting a colour stops it following the parent's.
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& hint);
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool show);
    // Anchors are measured when the bounds or the parent are set: size a
    // container before placing anchored controls in it.
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors anchors);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor cursor);

    // The action whose caption, enabled state, hint and visibility the
    // control shows; a click runs the action unless OnClick is assigned.
    TAction* GetAction() const;
    void SetAction(TAction* action);

    // Asks for a repaint from the event loop; Repaint paints at once.
    void Invalidate();
    void Repaint();
    // Runs the click event as a user's click would.
    virtual void Click();
    // Alt with a character was typed on the control's form and no control
    // took it yet: true when this control answers to it (its accelerator).
    virtual bool DialogChar(char32_t key) { (void)key; return false; }

    // The form this control sits on, top-level (null when none).
    TForm* GetParentForm() const;
    // This control as a form, null for any other control: the floors below
    // the forms hold one only by pointer (platform/gui/README.md).
    virtual TForm* AsForm() { return nullptr; }

    TDragMode GetDragMode() const { return FDragMode; }
    void SetDragMode(TDragMode mode) { FDragMode = mode; }
    // Starts dragging the control while the left button is held: at once
    // when immediate, otherwise once the mouse has moved more than
    // threshold pixels (-1: the platform's distance) from where it was.
    // Until the button is released the mouse belongs to the drag; Escape or
    // another button cancels it. Ignored while another drag goes on.
    void BeginDrag(bool immediate, int threshold = -1);
    // True from BeginDrag until the drag ends, moved far enough or not.
    bool Dragging() const;
    // Ends this control's drag: dropped where the mouse is, or canceled.
    void EndDrag(bool drop);

    TNotifyEvent OnClick;
    TNotifyEvent OnResize;
    // After the click a release makes, if it makes one.
    TMouseEvent OnMouseUp;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    // Called by the window for every mouse button released over it.
    void WidgetMouseReleased(TMouseButton button, TShiftState shift, int x, int y);

    // The control a window shows, null for windows of no control.
    static TControl* FromWidget(const QWidget* widget);

    // Called by the window on the platform's events: the window was resized
    // from outside (a form by the user), or wants painting.
    virtual void WidgetResized();
    virtual void WidgetPainted() {}

protected:
    // widget becomes this control's window; the control deletes it.
    TControl(TComponent* AOwner, QWidget* widget);
    // The window that shows this control; others reach it through
    // platform/gui/widget_access.h.
    QWidget* GetWidget() const { return FWidget; }
    virtual void CaptionChanged() {}
    virtual void ColorChanged();
    virtual void FontChanged();
    // Moves the window to the control's bounds.
    virtual void PlaceWidget();
    // Shows or hides the window as Visible and the parent say.
    virtual void UpdateWidgetVisibility();
    // The size changed: OnResize (a container realigns first).
    virtual void SizeChanged();
    // Sets the bounds without asking the parent to realign (alignment itself
    // uses it).
    void SetBoundsQuiet(int left, int top, int width, int height);
    void StoreSize(int width, int height);
    // Takes a caption the window already shows (the user typed it), without
    // CaptionChanged.
    void StoreCaption(const std::string& caption) { FCaption = caption; }
    // The linked action changed (or was just linked): show its state. The
    // base shows caption, enabled state, hint and visibility.
    virtual void ActionChanged(TAction& action);
    // The parent's font or colour changed; adopted when following it.
    void AdoptParentFont();
    void AdoptParentColor();
    // A drag of this control ended with nothing taking the drop (released
    // where no control accepts it, released before it moved far enough, or
    // canceled); OnEndDrag follows.
    virtual void DragCanceled() {}

private:
    friend class TWinControl;
    friend class TDragState;
    void MeasureAnchors();
    // The parent's client size changed: anchored controls follow.
    void ApplyAnchors();

    QWidget* FWidget { nullptr };
    TWinControl* FParent { nullptr };
    int FLeft { 0 };
    int FTop { 0 };
    int FWidth { 0 };
    int FHeight { 0 };
    TAlign FAlign { alNone };
    bool FVisible { true };
    bool FEnabled { true };
    std::string FCaption;
    TFont FFont;
    TColor FColor { clBtnFace };
    std::string FHint;
    bool FShowHint { false };
    bool FParentFont { true };
    bool FParentColor { false };
    // Set while a parent's font or colour is being taken.
    bool FAdopting { false };
    TAnchors FAnchors { akLeft | akTop };
    // Distances to the parent's right and bottom edges when last placed.
    int FRightGap { 0 };
    int FBottomGap { 0 };
    TCursor FCursor { crDefault };
    TDragMode FDragMode { dmManual };
    std::unique_ptr<TActionLink> FActionLink;
};

// A control that holds other controls and lays out the aligned ones: top
// and bottom ones first, in the order of their positions, then left and
// right ones in what remains, then the client-aligned one in the rest.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    int GetControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* GetControl(int index) const { return FControls.at(static_cast<size_t>(index)); }
    // True for this control and for every control within it, at any depth.
    bool ContainsControl(const TControl* control) const;
    void SetFocus();
    bool Focused() const;
    // Showing and enabled, with every parent: a click or SetFocus can take
    // the focus there.
    bool CanFocus() const;
    // The place in the parent's Tab order, 0 first; -1 without a parent.
    int GetTabOrder() const;
    void SetTabOrder(int order);
    // Whether Tab stops here; a mouse click focuses it either way.
    bool GetTabStop() const;
    void SetTabStop(bool value);

    // The focus came to this control from another of its window, or left
    // it for another; switching windows fires neither.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // The focus came or went as OnEnter and OnExit say; these fire them.
    virtual void DoEnter();
    virtual void DoExit();

    virtual void AlignControls();
    // True for containers whose extent follows every child (a scroll box).
    virtual bool TracksChildBounds() const { return false; }
    // Where aligned children go, in client coordinates.
    virtual TRect GetAlignRect() const { return GetClientRect(); }
    // The window children are placed in.
    virtual QWidget* GetClientWidget() const { return GetWidget(); }

protected:
    TWinControl(TComponent* AOwner, QWidget* widget);
    void SizeChanged() override;
    // A child left (it was freed, or moved to another parent).
    virtual void ControlRemoved(TControl* control) { (void)control; }

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void ApplyTabOrder();

    std::vector<TControl*> FControls;
    // The windowed children in Tab order.
    std::vector<TWinControl*> FTabList;
    bool FAligning { false };
};

// Told of every move of the input focus between the program's controls:
// the control that has it now (null for a window of no control).
using TFocusListener = std::function<void(TWinControl* focused)>;
// Returns the listener's number for RemoveFocusListener.
int AddFocusListener(TFocusListener listener);
void RemoveFocusListener(int id);

// A control that paints itself on its Canvas in Paint.
class TCustomControl : public TWinControl {
public:
    TCanvas& GetCanvas() { return FCanvas; }
    // Paints the control into bitmap, which takes the control's size; the
    // bitmap's pixel format is the colour depth the painting sees.
    void PaintTo(TBitmap& bitmap);
    void WidgetPainted() override;

protected:
    explicit TCustomControl(TComponent* AOwner);
    virtual void Paint() = 0;

private:
    void PaintOn(TCanvas& canvas);

    TCanvas FCanvas;
};
