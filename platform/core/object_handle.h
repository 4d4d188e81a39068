#pragma once

#include "platform/core/exception.h"
#include "platform/core/object.h"

#include <cstdint>
#include <typeinfo>

// Objects travel through scripts, variants and stored references as handle
// numbers, never as addresses. An object gets its number the first time it
// is asked for and keeps it for its life; numbers are never given twice, so
// a number kept after its object was freed finds nothing instead of another
// object or freed memory. Nil is 0; every other number is positive and fits
// an Integer.
using TObjectHandle = int32_t;

// A handle that cannot be turned into the object asked for: one whose object
// was freed, a number never given, or an object of another class.
class EObjectHandleError : public Exception {
public:
    using Exception::Exception;
};

// The object's handle; 0 for nil. Raises EObjectHandleError when every
// positive Integer has been given out.
TObjectHandle HandleOfObject(const TObject* object);

// The live object of the handle; nil for 0, for a freed object's handle and
// for a number never given.
TObject* ObjectOfHandle(TObjectHandle handle);

// The object of the handle as T; nil for 0. Raises EObjectHandleError saying
// which when the object was freed, the number was never given or the object
// is not a T.
template<typename T>
T* CheckedObjectOfHandle(TObjectHandle handle);

// Handles in the table: live objects that were given one.
int ObjectHandleCount();

// The messages of CheckedObjectOfHandle, apart so that the template stays small.
[[noreturn]] void RaiseHandleNotFound(TObjectHandle handle);
[[noreturn]] void RaiseHandleWrongClass(TObjectHandle handle, const TObject* object, const std::type_info& wanted);

template<typename T>
T* CheckedObjectOfHandle(TObjectHandle handle)
{
    if (handle == 0)
        return nullptr;
    TObject* object = ObjectOfHandle(handle);
    if (!object)
        RaiseHandleNotFound(handle);
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        RaiseHandleWrongClass(handle, object, typeid(T));
    return typed;
}
