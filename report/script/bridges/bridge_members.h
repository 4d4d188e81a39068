#pragma once

#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"

#include "platform/core/object.h"
#include "platform/rtti/published.h"
#include "platform/variant/variant.h"
#include "platform/variant/variant_object.h"

#include <cstdint>
#include <functional>
#include <string>

// What the modules that publish the class library to scripts share: the
// object a member acts on, checked; arguments converted to the parameter's
// type; and the bookkeeping of objects a script made, which alone a script
// may free outright.

namespace vs_bridge {

// A published property of class T, without accessors yet.
template<typename T>
TPropInfo Prop(const std::string& name, const TTypeInfo& type)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = type.Kind;
    info.Type = &type;
    info.Owner = TClassRef::Of<T>();
    return info;
}

// The member's object as T. Nil raises EvsScriptError naming the member, so
// that nothing is reached through a nil reference; an object of another
// class raises it naming both classes.
[[noreturn]] void RaiseNilObject(const std::string& member, const std::string& className);
[[noreturn]] void RaiseWrongClass(const std::string& member, const std::string& wanted, const TObject* object);

template<typename T>
T& Self(TObject* instance, const TClassRef& classRef, const std::string& member)
{
    if (!instance)
        RaiseNilObject(member, classRef.GetName());
    T* typed = dynamic_cast<T*>(instance);
    if (!typed)
        RaiseWrongClass(member, classRef.GetName(), instance);
    return *typed;
}

int32_t IntArg(const TvsMethodHelper& caller, int index);
std::string StrArg(const TvsMethodHelper& caller, int index);
bool BoolArg(const TvsMethodHelper& caller, int index);
double FloatArg(const TvsMethodHelper& caller, int index);
int32_t IntValue(const TVariant& value);
bool BoolValue(const TVariant& value);
// An object argument as T: nil for nil; a freed object or one of another
// class raises EObjectHandleError.
template<typename T>
T* ObjArg(const TvsMethodHelper& caller, int index)
{
    return VarToObjectAs<T>(caller.GetVParam(index));
}
// The result of a procedure.
inline TVariant NoResult() { return TVariant(int32_t { 0 }); }
inline TVariant Obj(const TObject* object) { return VarFromObject(object); }

// Objects made by a script's constructor calls. Free deletes these, and
// components (which leave their owner by themselves); an object that
// belongs to another (a control's font, a document's root) is refused.
void NoteScriptMade(const TObject* object);
bool IsScriptMade(const TObject* object);
void ForgetScriptMade(const TObject* object);

// Registration helpers: one closure per member, each reading its own
// arguments and acting on the object the designator gives.
template<typename T, typename F>
TvsMethodHelper* Method(TvsClassVariable& cls, const std::string& declaration, F serve)
{
    return cls.AddMethod(declaration, TvsCallMethodNewEvent([serve](TObject* instance, const TClassRef& classRef,
                                                                    const std::string&, TvsMethodHelper& caller) {
        return TVariant(serve(Self<T>(instance, classRef, caller.GetName()), caller));
    }));
}

// An index property: serve gets ".GET" or ".SET" as its second argument.
template<typename T, typename F>
TvsMethodHelper* IndexProperty(TvsClassVariable& cls, const std::string& name, const std::string& indexTypes,
                               const std::string& typeName, F serve, bool readOnly, bool isDefault = false)
{
    TvsCallMethodNewEvent callback = [serve, name](TObject* instance, const TClassRef& classRef,
                                                   const std::string& fullName, TvsMethodHelper& caller) {
        bool write = fullName.size() > 4 && fullName.compare(fullName.size() - 4, 4, ".SET") == 0;
        return TVariant(serve(Self<T>(instance, classRef, name), caller, write));
    };
    if (isDefault)
        return cls.AddDefaultProperty(name, indexTypes, typeName, std::move(callback), readOnly);
    return cls.AddIndexProperty(name, indexTypes, typeName, std::move(callback), readOnly);
}

template<typename T, typename G>
TvsPropertyHelper* ReadProperty(TvsClassVariable& cls, const std::string& name, const std::string& typeName, G get)
{
    return cls.AddProperty(name, typeName, [get, name](TObject* instance, const TClassRef& classRef, const std::string&) {
        return TVariant(get(Self<T>(instance, classRef, name)));
    });
}

template<typename T, typename G, typename S>
TvsPropertyHelper* Property(TvsClassVariable& cls, const std::string& name, const std::string& typeName, G get, S set)
{
    return cls.AddProperty(
        name, typeName,
        [get, name](TObject* instance, const TClassRef& classRef, const std::string&) {
            return TVariant(get(Self<T>(instance, classRef, name)));
        },
        [set, name](TObject* instance, const TClassRef& classRef, const std::string&, const TVariant& value) {
            set(Self<T>(instance, classRef, name), value);
        });
}

// A constructor member: the instance was made already (by the class's
// factory); init completes it from the arguments.
template<typename T, typename F>
TvsMethodHelper* Constructor(TvsClassVariable& cls, const std::string& declaration, F init)
{
    return cls.AddConstructor(declaration, TvsCallMethodNewEvent([init](TObject* instance, const TClassRef& classRef,
                                                                        const std::string&, TvsMethodHelper& caller) {
        T& self = Self<T>(instance, classRef, caller.GetName());
        init(self, caller);
        NoteScriptMade(&self);
        return Obj(&self);
    }));
}

// Classes made from nothing or from the constructor's arguments.
template<typename T>
void Factory(TvsClassVariable* cls)
{
    if (cls)
        cls->SetFactory([] { return new T(); });
}

} // namespace vs_bridge
