#pragma once

#include "platform/core/exception.h"

#include <mutex>
#include <string>

// A lock that the thread holding it may enter again: a template read inside
// the lock may free a page that takes the same lock.
class TCriticalSection final {
public:
    void Enter() { FMutex.lock(); }
    bool TryEnter() { return FMutex.try_lock(); }
    void Leave() { FMutex.unlock(); }

private:
    std::recursive_mutex FMutex;
};

// Holds a critical section for its scope.
class TCriticalSectionLock final {
public:
    explicit TCriticalSectionLock(TCriticalSection& section)
        : FSection(section)
    {
        FSection.Enter();
    }
    ~TCriticalSectionLock() { FSection.Leave(); }
    TCriticalSectionLock(const TCriticalSectionLock&) = delete;
    TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

private:
    TCriticalSection& FSection;
};

// Marks a routine that must not run again while it runs, such as a shared
// layout whose state a nested call would overwrite halfway.
class TReentryFlag final {
public:
    explicit TReentryFlag(std::string name)
        : FName(std::move(name))
    {
    }

    bool Busy() const { return FBusy; }
    const std::string& Name() const { return FName; }

private:
    friend class TReentryGuard;
    std::string FName;
    bool FBusy { false };
};

// Sets the flag for its scope; raises EInvalidOperation naming the routine
// when the flag is already set, and then leaves it as it was.
class TReentryGuard final {
public:
    explicit TReentryGuard(TReentryFlag& flag)
        : FFlag(flag)
    {
        if (FFlag.FBusy)
            throw EInvalidOperation(FFlag.FName + " was entered again while it runs");
        FFlag.FBusy = true;
    }
    ~TReentryGuard() { FFlag.FBusy = false; }
    TReentryGuard(const TReentryGuard&) = delete;
    TReentryGuard& operator=(const TReentryGuard&) = delete;

private:
    TReentryFlag& FFlag;
};
