#pragma once

#include <utility>

// Runs a clean-up when the scope ends, on return and on an exception
// alike: the clean-up that a catch-all would otherwise do and rethrow.
template<typename F>
class TScopeExit final {
public:
    explicit TScopeExit(F fn)
        : FFn(std::move(fn))
    {
    }
    ~TScopeExit() { FFn(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FFn;
};
