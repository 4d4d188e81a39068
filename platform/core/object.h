#pragma once

#include <functional>

// The root of the class tree: what an event's Sender points at.
class TObject {
public:
    virtual ~TObject() = default;
};

// Events are closures fired only when assigned; Sender is the object whose
// notification it is.
using TNotifyEvent = std::function<void(TObject* Sender)>;
