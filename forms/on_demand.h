#pragma once

#include <memory>
#include <utility>

// A window made for one showing and reached through its global name while
// it lives: the name points at it from construction until it is freed, also
// when an exception passes.
template<typename TWindow>
class TOnDemand final {
public:
    template<typename... TArgs>
    explicit TOnDemand(TWindow*& global, TArgs&&... args)
        : FGlobal(global)
        , FWindow(std::make_unique<TWindow>(std::forward<TArgs>(args)...))
    {
        FGlobal = FWindow.get();
    }
    ~TOnDemand()
    {
        FGlobal = nullptr;
        FWindow.reset();
    }
    TOnDemand(const TOnDemand&) = delete;
    TOnDemand& operator=(const TOnDemand&) = delete;

    TWindow* operator->() const { return FWindow.get(); }
    TWindow& operator*() const { return *FWindow; }

private:
    TWindow*& FGlobal;
    std::unique_ptr<TWindow> FWindow;
};
