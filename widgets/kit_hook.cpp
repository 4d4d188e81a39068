#include "widgets/kit_hook.h"

#include "platform/loop/event_loop.h"

#include <algorithm>
#include <memory>

namespace {

// Every control hook of the program. It lives as long as the program, so
// that no hook outlives the list it is released through.
std::vector<std::unique_ptr<TControlHook>>& HookList()
{
    static auto* list = new std::vector<std::unique_ptr<TControlHook>>;
    return *list;
}

bool InList(const TControlHook* hook)
{
    const auto& list = HookList();
    return std::any_of(list.begin(), list.end(), [&](const auto& h) { return h.get() == hook; });
}

// A control hook left without window hooks is freed from the loop, never
// inside the message or notification that emptied it.
void ReleaseLater(TControlHook* hook)
{
    PostDeferred([hook] {
        if (!InList(hook) || hook->GetHookCount() > 0)
            return;
        auto& list = HookList();
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& h) { return h.get() == hook; });
        std::unique_ptr<TControlHook> gone = std::move(*it);
        list.erase(it);
    });
}

} // namespace

TControlHook* FindControlHook(TWinControl* control)
{
    if (!control)
        return nullptr;
    for (const auto& hook : HookList())
        if (hook->GetControl() == control)
            return hook.get();
    auto hook = std::make_unique<TControlHook>();
    hook->SetControl(control);
    HookList().push_back(std::move(hook));
    return HookList().back().get();
}

int ControlHookCount()
{
    return static_cast<int>(HookList().size());
}

// --- TKitWindowHook ---------------------------------------------------------

TKitWindowHook::TKitWindowHook(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TKitWindowHook::~TKitWindowHook()
{
    FDestroying = true;
    SetActive(false);
    SetWinControl(nullptr);
}

void TKitWindowHook::SetActive(bool value)
{
    if (value)
        HookControl();
    else
        UnhookControl();
}

void TKitWindowHook::HookControl()
{
    if (FControl && !FDestroying)
        FindControlHook(FControl)->HookObject(this);
    FActive = true;
}

void TKitWindowHook::UnhookControl()
{
    if (FControlHook)
        FControlHook->UnhookObject(this);
    FActive = false;
}

TWinControl* TKitWindowHook::GetWinControl() const
{
    return FControlHook ? FControlHook->GetControl() : FControl;
}

void TKitWindowHook::SetWinControl(TWinControl* value)
{
    if (value == GetWinControl())
        return;
    bool wasActive = FActive;
    UnhookControl();
    FControl = value;
    if (wasActive)
        HookControl();
}

void TKitWindowHook::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component && (component == FControl || component == GetOwner()))
        SetWinControl(nullptr);
}

void TKitWindowHook::DoBeforeMessage(TMessage& msg, bool& handled)
{
    if (BeforeMessage)
        BeforeMessage(this, msg, handled);
}

void TKitWindowHook::DoAfterMessage(TMessage& msg, bool& handled)
{
    if (AfterMessage)
        AfterMessage(this, msg, handled);
}

// --- TControlHook -----------------------------------------------------------

TControlHook::~TControlHook()
{
    FDestroying = true;
    auto& list = HookList();
    for (auto& h : list)
        if (h.get() == this)
            (void)h.release();
    std::erase_if(list, [](const auto& h) { return !h; });
    while (!FHooks.empty())
        UnhookObject(FHooks.back());
    if (FInstalled && FControl && GetWindowProc(*FControl) == this)
        SetWindowProc(*FControl, FPrevious);
}

void TControlHook::SetControl(TWinControl* value)
{
    if (value == FControl)
        return;
    UnhookWindow();
    FControl = value;
    if (!FHooks.empty())
        HookWindow();
}

void TControlHook::HookObject(TKitWindowHook* hook)
{
    if (std::find(FHooks.begin(), FHooks.end(), hook) == FHooks.end()) {
        FHooks.push_back(hook);
        hook->FControlHook = this;
        SetControl(hook->FControl);
    }
    HookWindow();
}

void TControlHook::UnhookObject(TKitWindowHook* hook)
{
    hook->FControlHook = nullptr;
    std::erase(FHooks, hook);
    if (FHooks.empty()) {
        UnhookWindow();
        if (!FDestroying)
            ReleaseLater(this);
    }
}

void TControlHook::HookWindow()
{
    if (!FControl || FDestroying || GetWindowProc(*FControl) == this)
        return;
    FPrevious = GetWindowProc(*FControl);
    FInstalled = true;
    SetWindowProc(*FControl, this);
}

void TControlHook::UnhookWindow()
{
    if (FControl && FInstalled && GetWindowProc(*FControl) == this)
        SetWindowProc(*FControl, FPrevious);
    FPrevious = nullptr;
    FInstalled = false;
}

void TControlHook::WndProc(TMessage& message)
{
    if (!FControl)
        return;
    // A before handler may detach every hook, which takes this procedure
    // out and forgets the one it replaced: the message still goes on to
    // that one.
    TWindowProc* previous = FPrevious;
    bool handled = false;
    if (message.Msg != WM_QUIT)
        NotifyHooks(message, handled, true);
    if (handled && message.Msg != WM_DESTROY)
        return;
    // A handler freed the control itself: nothing is left to handle it.
    if (!FControl)
        return;
    try {
        if (previous)
            previous->WndProc(message);
        else
            CallDefaultWindowProc(*FControl, message);
    } catch (...) {
        NotifyHooks(message, handled, false);
        throw;
    }
    NotifyHooks(message, handled, false);
}

void TControlHook::NotifyHooks(TMessage& message, bool& handled, bool before)
{
    if (FHooks.empty() || !FControl || FDestroying)
        return;
    // A handler may detach hooks (its own included): walk a copy and skip
    // those that have left meanwhile.
    std::vector<TKitWindowHook*> hooks = FHooks;
    for (auto it = hooks.rbegin(); it != hooks.rend() && !handled; ++it) {
        TKitWindowHook* hook = *it;
        if (std::find(FHooks.begin(), FHooks.end(), hook) == FHooks.end())
            continue;
        CallGuarded([&] {
            if (before)
                hook->DoBeforeMessage(message, handled);
            else
                hook->DoAfterMessage(message, handled);
        });
    }
}

// The control is being freed: its hooks watch nothing from now on, and this
// control hook goes once the loop runs.
void TControlHook::WindowGone()
{
    for (TKitWindowHook* hook : FHooks) {
        hook->FControlHook = nullptr;
        hook->FControl = nullptr;
    }
    FHooks.clear();
    FControl = nullptr;
    FPrevious = nullptr;
    FInstalled = false;
    ReleaseLater(this);
}
