#pragma once

#include "platform/core/component.h"
#include "platform/gui/controls.h"
#include "platform/gui/window_proc.h"

#include <functional>
#include <vector>

class TControlHook;

// Sender, the message (which the handler may change), and whether it is
// handled: a before handler that sets it keeps the message from the
// control and from the hooks attached earlier.
using THookMessageEvent = std::function<void(TObject* Sender, TMessage& Msg, bool& Handled)>;

// Watches every message of a control owned by somebody else (typically its
// own form) before and after the control's own handling. Any number of
// hooks may watch one control; they share one procedure in its place,
// which is taken away again when the last of them leaves.
class TKitWindowHook : public TComponent {
public:
    explicit TKitWindowHook(TComponent* AOwner);
    ~TKitWindowHook() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    TWinControl* GetWinControl() const;
    void SetWinControl(TWinControl* value);

    void HookControl();
    void UnhookControl();

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DoBeforeMessage(TMessage& msg, bool& handled);
    virtual void DoAfterMessage(TMessage& msg, bool& handled);

private:
    friend class TControlHook;

    bool FActive { true };
    bool FDestroying { false };
    TWinControl* FControl { nullptr };
    TControlHook* FControlHook { nullptr };
};

// The one procedure in place of a hooked control's own, holding the window
// hooks that watch it.
class TControlHook final : public TWindowProc {
public:
    TControlHook() = default;
    ~TControlHook() override;

    TWinControl* GetControl() const { return FControl; }
    void SetControl(TWinControl* value);
    int GetHookCount() const { return static_cast<int>(FHooks.size()); }
    bool Installed() const { return FInstalled; }

    void HookObject(TKitWindowHook* hook);
    void UnhookObject(TKitWindowHook* hook);

    void WndProc(TMessage& message) override;
    void WindowGone() override;

private:
    void HookWindow();
    void UnhookWindow();
    void NotifyHooks(TMessage& message, bool& handled, bool before);

    TWinControl* FControl { nullptr };
    std::vector<TKitWindowHook*> FHooks;
    // The procedure this one replaced (null: the control's own handling).
    TWindowProc* FPrevious { nullptr };
    bool FInstalled { false };
    bool FDestroying { false };
};

// The control hook of a control: found among the existing ones or made
// (null for no control).
TControlHook* FindControlHook(TWinControl* control);
// How many control hooks exist. One left without window hooks goes once
// the loop runs.
int ControlHookCount();
