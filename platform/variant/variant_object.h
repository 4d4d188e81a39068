#pragma once

#include "platform/core/object_handle.h"
#include "platform/variant/variant.h"

// Objects in variants, as scripts see them: an Integer (VarType 3) holding
// the object's handle, nil being 0. The number survives casts to Integer and
// back, and two variants of one object compare equal.
TVariant VarFromObject(const TObject* object);

// The live object of a variant made by VarFromObject (or any integer
// variant): nil for 0, Empty, Null and a freed object's handle. A value of
// another type raises EVariantTypeCastError.
TObject* VarToObject(const TVariant& value);

// The object as T; nil for 0, Empty and Null. A freed object, a number that
// is no handle or an object of another class raise EObjectHandleError; a
// value of another type EVariantTypeCastError.
template<typename T>
T* VarToObjectAs(const TVariant& value);

// The handle number of an integer variant (0 for Empty and Null).
TObjectHandle VarToHandle(const TVariant& value);

template<typename T>
T* VarToObjectAs(const TVariant& value)
{
    return CheckedObjectOfHandle<T>(VarToHandle(value));
}
