#pragma once

#include "platform/core/exception.h"
#include "platform/core/object.h"

#include <cstdint>
#include <string>
#include <vector>

class TFiler;

// What a Notification tells: a component entered an owner, or is leaving.
enum class TOperation { opInsert, opRemove };

// The state of a component, a set of the flags below.
using TComponentState = unsigned;
// Its properties are being read (a template or a stored form).
constexpr TComponentState csLoading = 0x01;
// It is being freed.
constexpr TComponentState csDestroying = 0x02;
// It was made for a designer (CreateDesigning).
constexpr TComponentState csDesigning = 0x04;
// It was introduced by an ancestor (an inherited template or form).
constexpr TComponentState csAncestor = 0x08;

// Calling an operation that a base declares and the object's class does not
// provide.
class EAbstractError : public Exception {
public:
    EAbstractError()
        : Exception("Abstract Error")
    {
    }
};

// Names set with SetName that are no identifiers.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// A name that can serve as a script identifier and a dictionary key:
// letters (Latin, and Cyrillic as scripts allow), digits and "_", not
// starting with a digit. The empty name is allowed (a component without a
// name).
bool IsValidComponentName(const std::string& name);

// The base of objects that can copy each other's contents.
class TPersistent : public TObject {
public:
    // Copies source into this object. Source asks first (AssignTo); the
    // base raises EConvertError "Cannot assign a X to a Y" when neither side
    // knows the other.
    virtual void Assign(const TPersistent* source);
    // Tells a property stream's filer the properties the object stores
    // itself, beside its published ones (DefineProperty and
    // DefineBinaryProperty); the base defines none.
    virtual void DefineProperties(TFiler& filer);

protected:
    virtual void AssignTo(TPersistent* dest) const;
};

// The base of every component: an owner frees the components it owns, in the
// reverse order of their creation, when it is destroyed; a component freed
// earlier leaves its owner's list by itself. Components that are not owned
// by each other ask to be told when the other is freed (FreeNotification),
// so that no reference outlives what it points at.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* GetOwner() const { return FOwner; }
    const std::string& GetName() const { return FName; }
    // Raises EComponentError for a name that is no identifier; the name
    // stays as it was. (Names unique within a report are the report's
    // rule, kept by its components.)
    virtual void SetName(const std::string& name);

    int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* GetComponent(int index) const { return FComponents.at(static_cast<size_t>(index)); }
    // The owned component with this name, compared without regard to ASCII
    // case; null when there is none.
    TComponent* FindComponent(const std::string& name) const;
    // Moves a component from its owner (if any) to this one.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponentState GetComponentState() const { return FComponentState; }
    bool HasState(TComponentState flag) const { return (FComponentState & flag) != 0; }
    // The flags word given to CreateDesigning; 0 for Create.
    uint16_t GetDesignFlags() const { return FDesignFlags; }
    void SetLoading(bool loading);
    void SetAncestor(bool ancestor);
    // Called once the component's properties have been read: clears
    // csLoading. Descendants finish what depends on several properties.
    virtual void Loaded();

    // component will get Notification(this, opRemove) when this component is
    // freed, and this one when component is freed. RemoveFreeNotification
    // withdraws component's request only: two components that refer to each
    // other (a text flowing into one that flows back) stay linked while
    // either still asks, so dropping one reference never leaves the other
    // pointing at a freed component.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    int Tag { 0 };

    // Told of components inserted into or removed from the owner, and of
    // components this one asked FreeNotification of being freed, so that
    // references to them can be dropped.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    friend class TDesigningScope;

    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void NotifyAll(TComponent* component, TOperation operation);

    TComponent* FOwner { nullptr };
    std::string FName;
    std::vector<TComponent*> FComponents;
    // Counts insertions into and removals from FComponents.
    uint64_t FListChanges { 0 };
    // Everyone linked to this component by a free notification, told when
    // it is freed; and, of them, those that asked to be told.
    std::vector<TComponent*> FFreeNotifies;
    std::vector<TComponent*> FWatchers;
    TComponentState FComponentState { 0 };
    uint16_t FDesignFlags { 0 };
};

// While it lives, the next component constructed on this thread starts
// with csDesigning and these flags, before any of its constructors' bodies
// run; TClassRef::CreateDesigning makes components this way.
class TDesigningScope final {
public:
    explicit TDesigningScope(uint16_t flags);
    ~TDesigningScope();
    TDesigningScope(const TDesigningScope&) = delete;
    TDesigningScope& operator=(const TDesigningScope&) = delete;
};
