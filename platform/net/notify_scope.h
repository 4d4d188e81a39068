#pragma once

#include <QSocketNotifier>

#include <memory>

// What a socket object shares with the notifications on their way to it: a
// handler may free the object whose notification called it, so the
// notification code checks Alive after each handler, and the object hands
// its notifiers to the loop instead of deleting one that is still emitting.
struct TNotifyState {
    bool Alive { true };
    int Depth { 0 };
};

class TNotifyScope final {
public:
    explicit TNotifyScope(std::shared_ptr<TNotifyState> state)
        : FState(std::move(state))
    {
        ++FState->Depth;
    }
    ~TNotifyScope() { --FState->Depth; }
    TNotifyScope(const TNotifyScope&) = delete;
    TNotifyScope& operator=(const TNotifyScope&) = delete;

    bool Alive() const { return FState->Alive; }

private:
    std::shared_ptr<TNotifyState> FState;
};

inline void DisposeNotifier(QSocketNotifier*& notifier, const TNotifyState& state)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    if (state.Depth > 0)
        notifier->deleteLater();
    else
        delete notifier;
    notifier = nullptr;
}
