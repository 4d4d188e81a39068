#pragma once

#include "report/core/model/vez_component.h"

#include <memory>
#include <string>

class TControl;
class TClassRef;
class TControlInputHook;
class TWinControl;

// A control of a report's dialog page: it wraps a platform control (a
// button, an edit, a list ...) that a concrete control class creates and
// hands to InitControl. The wrapper's bounds, visibility, font, caption,
// colour, enabled state, hint and tab stop are the control's, and the
// control's events run the report's script procedures named below, with
// the wrapper as their sender. The control lives on the form of the
// wrapper's parent (a dialog page), in a container control's window, or,
// while the wrapper has no such parent (a template being read), on the
// hidden parent form.
class TvezDialogControl : public TvezReportComponent {
public:
    explicit TvezDialogControl(TComponent* AOwner);
    ~TvezDialogControl() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDialogControl; }

    // Takes control (owned from now on), connects its events and places it.
    void InitControl(std::unique_ptr<TControl> control);
    TControl* GetControl() const { return FControl; }

    void SetParent(TvezComponent* parent) override;
    void SetLeft(Extended value) override;
    void SetTop(Extended value) override;
    void SetWidth(Extended value) override;
    void SetHeight(Extended value) override;
    void SetParentFont(bool value) override;
    void SetVisible(bool value) override;
    // A control that shows its name as its caption keeps doing so.
    void SetName(const std::string& name) override;
    // The class name without "Tvez" and "Control".
    std::string GetNameStem() const override;

    // The control's picture at (AbsLeft, AbsTop); scale and offset do not
    // apply.
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;

    std::string GetCaption() const;
    void SetCaption(const std::string& value);
    TColor GetColor() const;
    void SetColor(TColor value);
    bool GetEnabled() const;
    void SetEnabled(bool value);
    std::string GetHint() const;
    void SetHint(const std::string& value);
    // Only a windowed control takes the focus with Tab; another is always
    // a tab stop and ignores the setting.
    bool GetTabStop() const;
    void SetTabStop(bool value);

    // Script procedure names.
    std::string OnClick;
    std::string OnDblClick;
    std::string OnEnter;
    std::string OnExit;
    std::string OnKeyDown;
    std::string OnKeyPress;
    std::string OnKeyUp;
    std::string OnMouseDown;
    std::string OnMouseMove;
    std::string OnMouseUp;

    void Notification(TComponent* component, TOperation operation) override;

protected:
    void FontChanged() override;
    // Controls whose caption starts as their name (buttons, labels, check
    // boxes) say so.
    virtual bool ShowsNameAsCaption() const { return false; }

private:
    // The window the control goes into for the current parent.
    TWinControl* PlatformParent() const;
    void ConnectEvents();
    void Notify(const std::string& procedure);
    void KeyEvent(const std::string& procedure, unsigned short& key, unsigned shift);
    void KeyPressEvent(char32_t& key);
    void MouseEvent(const std::string& procedure, int button, unsigned shift, int x, int y);
    void MouseMoveEvent(unsigned shift, int x, int y);

    // Owned; released when something else frees it first (a container
    // window going with its children).
    TControl* FControl { nullptr };
    std::unique_ptr<TControlInputHook> FHook;
};

// The hidden form that holds dialog controls without a dialog page, made
// on first use (the application must exist by then).
TForm* vezParentForm();
// Shut-down: detaches every control still on the hidden form and frees it,
// before the application goes. A later use makes a new one.
void vezFreeParentForm();
// Asks the hidden form, from the event loop, to make (or give up) the
// window of a control that moves between dialog pages.
constexpr unsigned vezCreateControlHandle = 1025;
constexpr unsigned vezDestroyControlHandle = 1026;

// A key's events as a dialog control or page hands them to the report's
// script procedure: (sender, Key, Shift) and (sender, Key as a one-character
// text), each taking back the key the procedure left; 0 (no key) for one it
// emptied or put out of range. Nothing without a report or a procedure.
void vezScriptKeyEvent(TvezComponent& sender, const std::string& procedure, unsigned short& key, unsigned shift);
void vezScriptKeyPressEvent(TvezComponent& sender, const std::string& procedure, char32_t& key);

// Publishes the dialog controls' properties; once.
void vezRegisterDialogControlClasses();

// What the concrete controls publish beside the base's properties, each
// as it needs: Caption, Color and TabStop, and the names of the script
// procedures its events run (OnClick, OnDblClick ... OnMouseUp).
namespace vezPublishControl {

void Caption(const TClassRef& owner);
void Color(const TClassRef& owner);
void TabStop(const TClassRef& owner);
void Events(const TClassRef& owner);

}
