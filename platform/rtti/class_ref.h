#pragma once

#include "platform/core/component.h"

#include <cstdint>
#include <string>
#include <typeindex>

// A class as a value, as the kit passes it around: "a form class", "a
// control class". It names the class, tells whether an object is of it (or
// of a class derived from it), whether another class derives from it, and,
// for components, makes one.
class TClassRef final {
public:
    TClassRef() = default;

    template<typename T>
    static TClassRef Of();

    bool IsNull() const { return FIsInstance == nullptr; }
    // The class's name as the program declares it ("TProgressBar").
    std::string GetName() const;
    // The object is of this class or of one derived from it; false for null.
    bool IsInstance(const TObject* object) const { return object && FIsInstance && FIsInstance(object); }
    // This class is other or derives from it.
    bool InheritsFrom(const TClassRef& other) const;
    // Makes a component of the class owned by owner; null for classes that
    // are not components or cannot be made from an owner alone.
    TComponent* Create(TComponent* owner) const { return FCreate ? FCreate(owner) : nullptr; }
    // The second constructor of components: the component starts with
    // csDesigning and the flags word (GetDesignFlags) before its
    // constructors' bodies run. Null as Create.
    TComponent* CreateDesigning(TComponent* owner, uint16_t flags) const;
    // A component class (which alone may be made from a template element).
    bool IsComponentClass() const { return FIsComponent; }
    bool CanCreate() const { return FCreate != nullptr; }
    std::type_index GetTypeIndex() const { return FType; }

    bool operator==(const TClassRef& other) const { return FType == other.FType; }

private:
    std::type_index FType { typeid(void) };
    bool (*FIsInstance)(const TObject*) { nullptr };
    // Derivation is asked of the language itself: a pointer to the class is
    // thrown and the other class tries to catch it as a pointer to itself,
    // which succeeds exactly for public bases.
    void (*FThrow)() { nullptr };
    bool (*FCatches)(void (*thrower)()) { nullptr };
    TComponent* (*FCreate)(TComponent*) { nullptr };
    bool FIsComponent { false };
};

// The name of the object's own class; empty for null.
std::string ClassNameOf(const TObject* object);

// Classes entered by name, so that a stored class name (a list of open
// windows) can be turned back into a class. Entering a name again replaces
// it; names compare without regard to ASCII case.
void RegisterClass(const TClassRef& classRef);
void UnRegisterClass(const TClassRef& classRef);
// The null class when none of that name is entered.
TClassRef FindClass(const std::string& name);
// Registered is not enough to be made from a template element: frames,
// highlights and style items are registered and read as sub-objects only.
// The class of that name when it is a component class that can be made
// from an owner; the null class otherwise.
TClassRef FindElementClass(const std::string& name);

template<typename T>
TClassRef TClassRef::Of()
{
    TClassRef ref;
    ref.FType = std::type_index(typeid(T));
    ref.FIsInstance = [](const TObject* object) { return dynamic_cast<const T*>(object) != nullptr; };
    ref.FThrow = [] { throw static_cast<T*>(nullptr); };
    ref.FCatches = [](void (*thrower)()) {
        try {
            thrower();
        } catch (T*) {
            return true;
        } catch (...) {
            return false;
        }
        return false;
    };
    ref.FIsComponent = std::is_base_of_v<TComponent, T>;
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>
                  && !std::is_abstract_v<T>)
        ref.FCreate = [](TComponent* owner) -> TComponent* { return new T(owner); };
    return ref;
}
