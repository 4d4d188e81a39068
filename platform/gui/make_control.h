#pragma once

#include "platform/gui/controls.h"

#include <string>

// A new control of type T that owner frees, named name (the object name of
// its window, which the translation and tests find it by) and shown in
// parent. Windows build their controls through this, then set what is their
// own.
template<typename T>
T* MakeControl(TComponent* owner, TWinControl* parent, const std::string& name)
{
    auto* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    return control;
}

// The same, placed at left, top with its width and height.
template<typename T>
T* MakeControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
    int height)
{
    T* control = MakeControl<T>(owner, parent, name);
    control->SetBounds(left, top, width, height);
    return control;
}
