/*
 * Watches file descriptors and runs timers in two ways, both passing callbacks to the invoke
 * function. The loop reactor leaves the waiting to Qt notifiers and timers, whose signals go
 * through Dispatch. The thread reactor keeps watches and timers in maps under FLock; a change to
 * them is followed by a byte in a pipe, and its thread rebuilds the poll list from the maps each
 * round. FLock is released before a callback runs, so the callback may add or drop watches and
 * timers itself.
 */
#include "tools/simulator/sim_reactor.h"

#include "platform/loop/event_loop.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// On the program's event loop: socket notifiers and single-shot timers.
class TLoopReactor final : public TSimReactor {
public:
    explicit TLoopReactor(TInvoke invoke)
        : FInvoke(std::move(invoke))
    {
        EnsureEventLoop();
    }

    void Watch(int fd, TCallback onReadable) override { Set(FRead, fd, QSocketNotifier::Read, std::move(onReadable)); }
    void WatchWrite(int fd, TCallback onWritable) override { Set(FWrite, fd, QSocketNotifier::Write, std::move(onWritable)); }

    void Unwatch(int fd) override
    {
        Drop(FRead, fd);
        Drop(FWrite, fd);
    }

    void After(int ms, TCallback fn) override
    {
        // FContext as the context object cancels the timer when the reactor is destroyed, so the
        // captured this is not used afterwards.
        QTimer::singleShot(ms, &FContext, [this, fn = std::move(fn)] { Dispatch(fn); });
    }

    bool Threaded() const override { return false; }
    void Stop() override { }

private:
    using TMap = std::map<int, std::unique_ptr<QSocketNotifier>>;

    void Set(TMap& map, int fd, QSocketNotifier::Type type, TCallback cb)
    {
        // The old notifier goes first, as Qt expects one of a type per descriptor. With a null
        // callback this is all that happens, which is how WatchWrite stops.
        Drop(map, fd);
        if (!cb)
            return;
        auto n = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(n.get(), &QSocketNotifier::activated, &FContext, [this, cb = std::move(cb)] { Dispatch(cb); });
        map[fd] = std::move(n);
    }

    // A notifier may be dropped from its own signal; it is disabled at once
    // and freed only when no callback is running.
    void Drop(TMap& map, int fd)
    {
        auto it = map.find(fd);
        if (it == map.end())
            return;
        it->second->setEnabled(false);
        FGraveyard.push_back(std::move(it->second));
        map.erase(it);
    }

    void Dispatch(const TCallback& cb)
    {
        // Dropped notifiers are freed at the next outermost call. At a greater depth, as when a
        // callback runs the event loop, a notifier in the list may still be emitting further up
        // the stack.
        if (FDepth == 0)
            FGraveyard.clear();
        ++FDepth;
        FInvoke(cb);
        --FDepth;
    }

    TInvoke FInvoke;
    QObject FContext;
    TMap FRead;
    TMap FWrite;
    std::vector<std::unique_ptr<QSocketNotifier>> FGraveyard;
    int FDepth { 0 };
};

// A thread of its own around poll(); a pipe wakes it when the watch list
// changes from another thread or when it must stop.
class TThreadReactor final : public TSimReactor {
public:
    explicit TThreadReactor(TInvoke invoke)
        : FInvoke(std::move(invoke))
    {
        // Neither end may block: the drain loop in Run ends when read fails on an empty pipe, and
        // Wake is called with FLock held.
        if (pipe2(FWake, O_NONBLOCK | O_CLOEXEC) != 0)
            FWake[0] = FWake[1] = -1;
        FThread = std::thread([this] { Run(); });
    }

    ~TThreadReactor() override
    {
        // The thread has to end before the pipe is closed, as Run polls and reads it.
        Stop();
        close(FWake[0]);
        close(FWake[1]);
    }

    void Stop() override
    {
        // The flag is set before the wake-up, so the woken thread sees it. A second call finds no
        // thread to join. A call from a callback would make the thread join itself.
        FStop = true;
        Wake();
        if (FThread.joinable())
            FThread.join();
    }

    void Watch(int fd, TCallback onReadable) override
    {
        std::lock_guard<std::mutex> g(FLock);
        FRead[fd] = { std::move(onReadable) };
        Wake();
    }

    void WatchWrite(int fd, TCallback onWritable) override
    {
        std::lock_guard<std::mutex> g(FLock);
        if (onWritable)
            FWrite[fd] = { std::move(onWritable) };
        else
            FWrite.erase(fd);
        Wake();
    }

    void Unwatch(int fd) override
    {
        std::lock_guard<std::mutex> g(FLock);
        FRead.erase(fd);
        FWrite.erase(fd);
        Wake();
    }

    void After(int ms, TCallback fn) override
    {
        std::lock_guard<std::mutex> g(FLock);
        // The deadline is the key, so the first entry is the next one due. The wake-up makes a
        // sleeping poll take a nearer deadline into account.
        FTimers.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), std::move(fn));
        Wake();
    }

    bool Threaded() const override { return true; }

private:
    struct TWatch {
        TCallback Callback;
    };
    using TClock = std::chrono::steady_clock;

    void Wake()
    {
        char b = 1;
        if (FWake[1] >= 0 && write(FWake[1], &b, 1) < 0) {
            // A full pipe already holds a wake-up.
        }
    }

    void Run()
    {
        while (!FStop) {
            std::vector<pollfd> fds { { FWake[0], POLLIN, 0 } };
            int timeout = -1;
            {
                std::lock_guard<std::mutex> g(FLock);
                for (auto& [fd, w] : FRead)
                    fds.push_back({ fd, POLLIN, 0 });
                for (auto& [fd, w] : FWrite)
                    fds.push_back({ fd, POLLOUT, 0 });
                if (!FTimers.empty()) {
                    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FTimers.begin()->first - TClock::now()).count();
                    // The cast cuts off the fraction, so 1 ms is added: with 2.7 ms left poll
                    // waits 3 and not 2, which would wake it before the timer is due.
                    timeout = left < 0 ? 0 : static_cast<int>(left) + 1;
                }
            }
            if (poll(fds.data(), fds.size(), timeout) < 0)
                continue;
            char drain[64];
            // The pipe is emptied before the callbacks run, so a wake-up they cause stays in it
            // and ends the next poll.
            while (read(FWake[0], drain, sizeof drain) > 0) {
            }
            for (size_t i = 1; i < fds.size() && !FStop; ++i) {
                // A hang-up or error also sets revents without being asked for, and so reaches the
                // callback.
                if (fds[i].revents == 0)
                    continue;
                bool write = fds[i].events == POLLOUT;
                TWatch w;
                {
                    // The watch may have been dropped by an earlier callback
                    // of this round; a descriptor number reused in the same
                    // round gets a spurious call, which finds nothing to read.
                    std::lock_guard<std::mutex> g(FLock);
                    auto& map = write ? FWrite : FRead;
                    auto it = map.find(fds[i].fd);
                    if (it == map.end())
                        continue;
                    // A copy is taken so that a callback which unwatches its own descriptor does
                    // not destroy the function being run.
                    w = it->second;
                }
                FInvoke(w.Callback);
            }
            RunDueTimers();
        }
    }

    void RunDueTimers()
    {
        for (;;) {
            TCallback fn;
            {
                std::lock_guard<std::mutex> g(FLock);
                if (FTimers.empty() || FTimers.begin()->first > TClock::now())
                    return;
                // The timer leaves the map before it runs, so fn may add others; one that is
                // already due is run in this same loop.
                fn = std::move(FTimers.begin()->second);
                FTimers.erase(FTimers.begin());
            }
            if (FStop)
                return;
            FInvoke(fn);
        }
    }

    TInvoke FInvoke;
    std::mutex FLock;
    std::map<int, TWatch> FRead;
    std::map<int, TWatch> FWrite;
    std::multimap<TClock::time_point, TCallback> FTimers;
    int FWake[2] { -1, -1 };
    std::atomic<bool> FStop { false };
    std::thread FThread;
};

}

std::unique_ptr<TSimReactor> MakeLoopReactor(TSimReactor::TInvoke invoke)
{
    return std::make_unique<TLoopReactor>(std::move(invoke));
}

std::unique_ptr<TSimReactor> MakeThreadReactor(TSimReactor::TInvoke invoke)
{
    return std::make_unique<TThreadReactor>(std::move(invoke));
}
