#include "platform/loop/loop_call.h"

#include "platform/loop/event_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>

namespace {

// A posted event carries the call: Qt's event queue hands it from the
// poster's thread to the loop's under its own lock.
class TLoopCallEvent final : public QEvent {
public:
    explicit TLoopCallEvent(std::shared_ptr<TLoopCall> call)
        : QEvent(Type())
        , FCall(std::move(call))
    {
        FMade.store(true, std::memory_order_release);
    }

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // The call, read on the loop's thread. The acquire pairs with the
    // release at the making, an edge that thread checkers see: they do not
    // see the lock inside Qt's queue that really orders the two.
    TLoopCall& Call() const
    {
        (void)FMade.load(std::memory_order_acquire);
        return *FCall;
    }

private:
    std::shared_ptr<TLoopCall> FCall;
    std::atomic<bool> FMade { false };
};

}

// Lives on the loop's thread and serves the calls posted to it.
class TLoopCallReceiver final : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != TLoopCallEvent::Type())
            return QObject::event(e);
        static_cast<TLoopCallEvent*>(e)->Call().Serve();
        return true;
    }
};

TLoopCallPoster::TLoopCallPoster()
{
    EnsureEventLoop();
    FReceiver = std::make_unique<TLoopCallReceiver>();
}

TLoopCallPoster::~TLoopCallPoster()
{
    Shutdown();
}

bool TLoopCall::Cancel()
{
    std::lock_guard lock(FMutex);
    if (FState != TState::Pending)
        return false;
    FState = TState::Cancelled;
    FFn = nullptr;
    FChanged.notify_all();
    return true;
}

bool TLoopCall::Wait()
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FState == TState::Done || FState == TState::Cancelled; });
    return FState == TState::Done;
}

TLoopCall::TState TLoopCall::State() const
{
    std::lock_guard lock(FMutex);
    return FState;
}

void TLoopCall::Serve()
{
    std::function<void()> fn;
    {
        std::lock_guard lock(FMutex);
        if (FState != TState::Pending)
            return;
        FState = TState::Running;
        fn = std::move(FFn);
    }
    CallGuarded(fn);
    std::lock_guard lock(FMutex);
    FState = TState::Done;
    FChanged.notify_all();
}

std::shared_ptr<TLoopCall> TLoopCallPoster::Post(std::function<void()> fn)
{
    auto call = std::make_shared<TLoopCall>(std::move(fn));
    {
        std::lock_guard lock(FMutex);
        if (FClosed) {
            call->Cancel();
            return call;
        }
        std::erase_if(FPending, [](const std::weak_ptr<TLoopCall>& c) {
            auto live = c.lock();
            return !live || live->State() != TLoopCall::TState::Pending;
        });
        FPending.push_back(call);
    }
    QCoreApplication::postEvent(FReceiver.get(), new TLoopCallEvent(call));
    return call;
}

bool TLoopCallPoster::Call(std::function<void()> fn)
{
    if (QThread::currentThread() == FReceiver->thread()) {
        {
            std::lock_guard lock(FMutex);
            if (FClosed)
                return false;
        }
        CallGuarded(fn);
        return true;
    }
    return Post(std::move(fn))->Wait();
}

void TLoopCallPoster::Shutdown()
{
    std::vector<std::weak_ptr<TLoopCall>> pending;
    {
        std::lock_guard lock(FMutex);
        FClosed = true;
        pending.swap(FPending);
    }
    for (auto& weak : pending)
        if (auto call = weak.lock())
            call->Cancel();
}
