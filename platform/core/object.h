#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The root of the class tree: what an event's Sender points at. An object
// that has been given a handle (object_handle.h) takes it out of the handle
// table when it is destroyed, so the handle can never reach freed memory.
class TObject {
public:
    TObject() = default;
    // A copy is another object: it gets its own handle when it needs one.
    TObject(const TObject&) { }
    TObject& operator=(const TObject&) { return *this; }
    virtual ~TObject();

private:
    friend class TObjectHandles;
    int32_t FHandle { 0 };
};

// Events are closures fired only when assigned; Sender is the object whose
// notification it is.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The readable form of a compiler's type name ("TProgressBar").
std::string DemangledName(const char* mangled);
