#pragma once

#include "platform/gui/std_controls.h"
#include "platform/gui/window_proc.h"

#include <memory>
#include <vector>

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;

// Where a form appears each time it is shown.
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// Whether a form's own window stays above the other windows (fsStayOnTop)
// or takes its turn like any other (fsNormal).
enum TFormStyle { fsNormal, fsStayOnTop };

// Where a window is in each of its states, as the program stores it. The
// window system here places minimised and maximised windows itself, so the
// flags and the minimised and maximised positions are kept as given, for
// those who store and read them back.
struct TWindowPlacement {
    unsigned Flags { 0 };
    // SW_HIDE (0) when the window is hidden, SW_SHOWMINIMIZED (2),
    // SW_SHOWMAXIMIZED (3), else SW_SHOWNORMAL (1).
    int ShowCmd { 0 };
    TPoint MinPosition { -1, -1 };
    TPoint MaxPosition { -1, -1 };
    // The bounds in the normal state.
    TRect NormalPosition;
};

// Limits of a form's size; 0 leaves that side free.
struct TSizeConstraints {
    int MinWidth { 0 };
    int MinHeight { 0 };
    int MaxWidth { 0 };
    int MaxHeight { 0 };
};

// What every form is, for code that takes any form (scripts name it); a
// form is made as a TForm.
class TCustomForm : public TScrollingWinControl {
protected:
    TCustomForm(TComponent* AOwner, QWidget* widget)
        : TScrollingWinControl(AOwner, widget)
    {
    }
};

// A window. Forms are built in code: the constructor of a form places its
// controls, assigns its handlers and then calls FinishCreate, which runs
// OnCreate. A form is either a window of its own or, docked into a control
// of another form (ManualDock), shown and hidden there.
//
// Width and Height are the client size: the window manager's frame lies
// outside it.
//
// A form is what its buttons give their ModalResult to, and the window
// whose size limits its window procedure is asked for: the controls below
// reach it through those two interfaces alone.
class TForm : public TCustomForm, public IModalResultTarget, public ISizeLimitedWindow {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    void SetVisible(bool visible) override;
    // Shows the form as the only window taking input and returns when its
    // ModalResult is set and it may close: the result. Throws when the form
    // is visible or docked.
    TModalResult ShowModal();
    bool IsModal() const { return FModal; }
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult result) override { FModalResult = result; }
    // Asks OnCloseQuery, runs OnClose and does what it says: hide (the
    // default), minimise, free or nothing. A modal form's Close sets
    // ModalResult to mrCancel and its loop closes it; closing the main form
    // ends the application.
    void Close();
    bool CloseQuery();
    // Frees the form once the handler that asks it has returned.
    void Release();

    void ManualDock(TWinControl* host);
    TWinControl* GetHostDockSite() const { return GetParent(); }
    void SetParent(TWinControl* parent) override;
    TForm* AsForm() override { return this; }
    bool InitMinMaxInfo(TMinMaxInfo& info) const override;

    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle style);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition position) { FPosition = position; }
    const TSizeConstraints& GetConstraints() const { return FConstraints; }
    void SetConstraints(const TSizeConstraints& constraints);
    void SetClientWidth(int width) { SetWidth(width); }
    void SetClientHeight(int height) { SetHeight(height); }
    void SetIcon(TBitmap& icon);
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool preview) { FKeyPreview = preview; }
    void SetBounds(int left, int top, int width, int height) override;

    // A hidden form takes its state when it is shown.
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState state);
    TWindowPlacement GetPlacement() const;
    // Puts the form at its normal bounds; its state is left as it is.
    void SetPlacement(const TWindowPlacement& placement);

    // The enabled, showing button of this form (docked forms included) that
    // answers Enter or Esc; null when there is none.
    TButton* FindDefaultButton() const;
    TButton* FindCancelButton() const;

    // Called by the window: the window system changed its state.
    void WidgetStateChanged();
    // Called by the window: a key no control took; true when the form used it.
    bool WidgetKeyPressed(WORD key, TShiftState shift);
    // Called by the application for every key before the control with the
    // focus: Alt with the character a key types, a letter of any alphabet,
    // a digit or a sign, is offered to the form's showing controls as their
    // accelerator; true when one took it.
    bool AcceleratorPressed(char32_t typed, TShiftState shift);
    // Enter or Esc handed over by a control: the default or cancel button
    // acts. True when one did.
    bool DialogKey(WORD key);
    // Called by the application for every key, before the control with the
    // focus, when KeyPreview is set; true when a handler cleared the key.
    bool PreviewKey(WORD& key, TShiftState shift);
    // The same for the character a key types (OnKeyPress).
    bool PreviewKeyPress(char32_t& key);

    // The control with the focus when the form is active (the one to get
    // it when the form is shown); null when none of its controls has it.
    TWinControl* GetActiveControl() const;
    void SetActiveControl(TWinControl* control);

    TNotifyEvent OnCreate;
    // Fired first thing when the form is destroyed, while it is whole.
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TKeyEvent OnKeyDown;
    // The character each key types (Enter 13, Esc 27, Backspace 8, Ctrl+C
    // 3), seen first when KeyPreview is set.
    TKeyPressEvent OnKeyPress;

protected:
    void FinishCreate();
    void CaptionChanged() override;
    void PlaceWidget() override;
    void UpdateWidgetVisibility() override;

private:
    void ApplyWindowFlags();
    void ApplyPosition();
    bool CloseModal();
    TButton* FindButton(bool wantDefault) const;

    TFormBorderStyle FBorderStyle { bsSizeable };
    TBorderIcons FBorderIcons { biSystemMenu | biMinimize | biMaximize };
    TFormStyle FFormStyle { fsNormal };
    TPosition FPosition { poDesigned };
    TSizeConstraints FConstraints;
    TWindowState FWindowState { wsNormal };
    // The bounds to come back to from another state.
    TRect FNormalBounds;
    unsigned FPlacementFlags { 0 };
    TPoint FMinPosition { -1, -1 };
    TPoint FMaxPosition { -1, -1 };
    bool FKeyPreview { false };
    bool FModal { false };
    TModalResult FModalResult { mrNone };
    TCloseAction FModalCloseAction { caHide };
    // Cleared by the destructor: a modal loop notices that its form is gone.
    std::shared_ptr<bool> FAlive { std::make_shared<bool>(true) };
};

// Every form that exists, in the order they were made (the screen lists
// them, platform/gui/screen.h).
const std::vector<TForm*>& AllForms();
