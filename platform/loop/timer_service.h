#pragma once

#include <functional>
#include <memory>

// One repeating timer of the event loop: once started, the loop calls its
// fire function every ms milliseconds until it is stopped or started again.
// The fire function runs on the loop's thread, outside any exception
// barrier (the owner puts its own around its handler); it may stop or
// restart the ticker that called it.
class ITimerTicker {
public:
    virtual ~ITimerTicker() = default;
    virtual void Start(unsigned ms) = 0;
    virtual void Stop() = 0;
    virtual bool GetActive() const = 0;
};

// Makes the repeating timers behind TTimer. The program's is the loop's
// precise timers; tests put a service of their own in whose time moves only
// when the test says so.
class ITimerService {
public:
    virtual ~ITimerService() = default;
    virtual std::unique_ptr<ITimerTicker> NewTicker(std::function<void()> fire) = 0;
};

ITimerService& TimerService();
// Puts service in (null: the loop's again) and returns the one it replaces.
// The caller keeps ownership and keeps it alive while tickers made by it
// live.
ITimerService* SetTimerService(ITimerService* service);
