#pragma once

#include <functional>
#include <memory>

// What drives the simulator's file descriptors and timers. Two kinds: one
// on the program's event loop (the same thread as the configurator's code
// under test, which then pumps the loop), and one with a thread of its own
// (for clients that block). Every callback runs through the invoke function
// given at creation, which takes the simulator's lock and keeps exceptions
// in.
class TSimReactor {
public:
    using TCallback = std::function<void()>;
    using TInvoke = std::function<void(const TCallback&)>;

    virtual ~TSimReactor() = default;

    // onReadable runs whenever fd has bytes (or end of file) to read.
    virtual void Watch(int fd, TCallback onReadable) = 0;
    // onWritable runs whenever fd takes bytes; null stops watching that.
    virtual void WatchWrite(int fd, TCallback onWritable) = 0;
    // Forgets fd, read and write side; safe from inside its own callback.
    virtual void Unwatch(int fd) = 0;
    // Runs fn once after ms milliseconds.
    virtual void After(int ms, TCallback fn) = 0;
    // True when the reactor runs a thread of its own.
    virtual bool Threaded() const = 0;
    // Ends the reactor's thread (when it has one); no callback runs after
    // it returns. Must be called without the simulator's lock held.
    virtual void Stop() = 0;
};

std::unique_ptr<TSimReactor> MakeLoopReactor(TSimReactor::TInvoke invoke);
std::unique_ptr<TSimReactor> MakeThreadReactor(TSimReactor::TInvoke invoke);
