#pragma once

#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"

#include "platform/core/component.h"
#include "platform/core/object_handle.h"
#include "platform/rtti/class_ref.h"

#include <any>
#include <functional>
#include <memory>
#include <string>

// Host classes in scripts: a class symbol per registered class, holding its
// members. Every member is a helper: the designator hands it the object it
// acts on as its parent value (a handle) just before each use.

using TvsGetValueEvent = std::function<TVariant(TObject* Instance, const TClassRef& ClassType, const std::string& PropName)>;
using TvsSetValueEvent =
    std::function<void(TObject* Instance, const TClassRef& ClassType, const std::string& PropName, const TVariant& Value)>;

class TvsClassVariable;

// What reading a class name alone yields: it allocates nothing and stands
// for "an object of this class, to be made". Only a constructor member
// accepts it; any other member raises "Class type required".
class TvsConstructionToken final : public TObject {
public:
    explicit TvsConstructionToken(TvsClassVariable& cls)
        : FClass(cls)
    {
    }
    TvsClassVariable& GetClass() const { return FClass; }

private:
    TvsClassVariable& FClass;
};

// The object a member acts on: nil for Null, 0 and a freed object's handle.
// A construction token raises EvsScriptError with SClassRequired.
TObject* MemberObjectOf(const TVariant& parentValue);

// A property served by the class library's published properties or by a
// host getter and setter.
class TvsPropertyHelper final : public TvsCustomHelper {
public:
    TvsPropertyHelper(const std::string& name, TvsVarType kind, const std::string& typeName);

    TVariant GetValue() override;
    void SetValue(const TVariant& value) override;

    const TClassRef& GetClassRef() const { return FClassRef; }
    void SetClassRef(const TClassRef& classRef) { FClassRef = classRef; }
    bool GetPublished() const { return FPublished; }
    void SetPublished(bool on) { FPublished = on; }

    TvsGetValueEvent OnGetValue;
    TvsSetValueEvent OnSetValue;

private:
    TClassRef FClassRef;
    bool FPublished { false };
};

// A registered function, method, constructor or index property. Its host
// callback is called with the upper-case name; an index property's with
// ".GET" or ".SET" appended.
class TvsMethodHelper final : public TvsCustomHelper {
public:
    TvsMethodHelper(const std::string& declaration, TvsScript* script);
    ~TvsMethodHelper() override;

    // A call, or an index property's read.
    TVariant GetValue() override;
    // An index property's write; nothing for any other method.
    void SetValue(const TVariant& value) override;

    // For the caller-style callback: argument i, or for i = the parameter
    // count the value being assigned (".SET" calls). SetVParam writes
    // parameter i, which reaches the caller's variable for a var parameter.
    // An index beyond them raises ERangeError.
    TVariant GetVParam(int index) const;
    void SetVParam(int index, const TVariant& value);

    const std::string& GetCategory() const { return FCategory; }
    void SetCategory(const std::string& category) { FCategory = category; }
    const std::string& GetDescription() const { return FDescription; }
    void SetDescription(const std::string& description) { FDescription = description; }
    const std::string& GetDeclaration() const { return FDeclaration; }
    const TClassRef& GetClassRef() const { return FClassRef; }
    void SetClassRef(const TClassRef& classRef) { FClassRef = classRef; }
    bool GetIndexMethod() const { return FIndexMethod; }
    void SetIndexMethod(bool on) { FIndexMethod = on; }

    TvsCallMethodEvent OnCallMethod;
    TvsCallMethodNewEvent OnCallMethodNew;

private:
    TVariant CallHost(TObject* object, const std::string& name);
    TVariant Construct(TvsConstructionToken& token);

    std::string FCategory;
    TClassRef FClassRef;
    std::string FDescription;
    bool FIndexMethod { false };
    TVariant FSetValueHolder { Null() };
    std::string FDeclaration;
    TVariant FArgs { Null() };
};

// A component owned by a form: reachable by its name as a member.
class TvsComponentHelper final : public TvsCustomHelper {
public:
    explicit TvsComponentHelper(TComponent* component);
    // The component's handle; 0 once it is freed.
    TVariant GetValue() override;

private:
    TObjectHandle FComponentHandle { 0 };
};

// Binds an object's event to a script procedure. The event bridges of the
// class-library events derive from it; the script that assigned the handler
// owns the bridge.
class TvsCustomEvent : public TObject {
public:
    TvsCustomEvent(TObject* object, TvsProcVariable* handler)
        : FObject(object)
        , FComponentHandler(handler)
    {
    }
    // The handler to store in the object's event property: the event's
    // closure, bound to this bridge, in an any.
    virtual std::any GetMethod() = 0;
    TvsProcVariable* GetHandler() const { return FComponentHandler; }
    TObject* GetEventObject() const { return FObject; }

private:
    TObject* FObject;
    TvsProcVariable* FComponentHandler;
};

// An event type a bridge serves: how to make its bridge and its empty
// handler ("no handler" in the event property's own type).
struct TvsEventClass {
    std::function<std::unique_ptr<TvsCustomEvent>(TObject* object, TvsProcVariable* handler)> Create;
    std::function<std::any()> NoHandler;
};

// An event property: assigning a procedure's name binds the procedure,
// assigning 0 (or nil) removes the handler; reading gives "".
class TvsEventHelper final : public TvsCustomHelper {
public:
    TvsEventHelper(const std::string& name, TvsEventClass eventClass);

    TVariant GetValue() override { return TVariant(std::string()); }
    void SetValue(const TVariant& value) override;

    const TClassRef& GetClassRef() const { return FClassRef; }
    void SetClassRef(const TClassRef& classRef) { FClassRef = classRef; }

private:
    TClassRef FClassRef;
    TvsEventClass FEventClass;
};

// A host class as scripts see it. Reading the class name with one argument
// is a cast (the argument passes unchanged); alone it gives the class's
// construction token. Members are found by name in the class, then through
// the ancestor names.
class TvsClassVariable final : public TvsCustomVariable {
public:
    // Makes an object of the class for a constructor; the default makes a
    // component without an owner through the class reference.
    using TFactory = std::function<TObject*()>;
    // Makes an object of the class from the arguments of the constructor
    // member called (a file stream needs its file name before it exists).
    using TArgFactory = std::function<TObject*(TvsMethodHelper& constructor)>;

    TvsClassVariable(const TClassRef& classRef, const std::string& ancestorName);
    ~TvsClassVariable() override;

    TVariant GetValue() override;

    // "constructor Create(AOwner: TComponent)" becomes a function of the
    // same name and parameters whose result type is "Constructor".
    TvsMethodHelper* AddConstructor(const std::string& declaration, TvsCallMethodNewEvent callback);
    TvsMethodHelper* AddConstructor(const std::string& declaration, TvsCallMethodEvent callback);
    TvsMethodHelper* AddMethod(const std::string& declaration, TvsCallMethodNewEvent callback);
    TvsMethodHelper* AddMethod(const std::string& declaration, TvsCallMethodEvent callback);
    TvsEventHelper* AddEvent(const std::string& name, TvsEventClass eventClass);
    TvsPropertyHelper* AddProperty(const std::string& name, const std::string& typeName, TvsGetValueEvent getter,
                                   TvsSetValueEvent setter = nullptr);
    // indexTypes is comma text ("Integer" or "String, Integer").
    template<typename Callback>
    TvsMethodHelper* AddIndexProperty(const std::string& name, const std::string& indexTypes,
                                      const std::string& typeName, Callback callback, bool readOnly = false);
    template<typename Callback>
    TvsMethodHelper* AddDefaultProperty(const std::string& name, const std::string& indexTypes,
                                        const std::string& typeName, Callback callback, bool readOnly = false);
    TvsComponentHelper* AddComponent(TComponent* component);
    void AddPublishedProperties(const TClassRef& classRef);

    // The member of that name (ASCII letters compared without case) here
    // or in an ancestor; nil when none.
    TvsCustomVariable* Find(const std::string& name) const;
    // This class is base or descends from it: in the language, or through
    // the ancestor names it was registered with (the class tree scripts are
    // given, where a class may stand over another class of the platform).
    bool DescendsFrom(const TvsClassVariable& base) const;
    int GetMembersCount() const { return FMembers.Count(); }
    TvsCustomVariable* GetMembers(int index) const;

    const std::string& GetAncestorName() const { return FAncestorName; }
    const TClassRef& GetClassRef() const { return FClassRef; }
    TvsMethodHelper* GetDefProperty() const { return FDefProperty; }
    void SetDefProperty(TvsMethodHelper* member) { FDefProperty = member; }
    TvsScript* GetScript() const { return FScript; }
    void SetScript(TvsScript* script) { FScript = script; }
    void SetFactory(TFactory factory) { FFactory = std::move(factory); }
    void SetArgFactory(TArgFactory factory) { FArgFactory = std::move(factory); }
    // A new object of the class; EvsScriptError "Class type required" naming
    // the class when it cannot make one.
    TObject* MakeInstance() const;
    TObject* MakeInstance(TvsMethodHelper& constructor) const;

private:
    static std::string IndexDeclaration(const std::string& name, const std::string& indexTypes,
                                        const std::string& typeName);
    static std::string ConstructorDeclaration(const std::string& declaration);
    TvsMethodHelper* AppendMethod(std::unique_ptr<TvsMethodHelper> method);
    TvsCustomVariable* FindMember(const std::string& name, int depth) const;

    std::string FAncestorName;
    TClassRef FClassRef;
    TvsMethodHelper* FDefProperty { nullptr };
    TvsItemList FMembers;
    TvsScript* FScript { nullptr };
    TFactory FFactory;
    TArgFactory FArgFactory;
    std::unique_ptr<TvsConstructionToken> FToken;
};

template<typename Callback>
TvsMethodHelper* TvsClassVariable::AddIndexProperty(const std::string& name, const std::string& indexTypes,
                                                    const std::string& typeName, Callback callback, bool readOnly)
{
    TvsMethodHelper* method = AddMethod(IndexDeclaration(name, indexTypes, typeName), std::move(callback));
    method->SetReadOnly(readOnly);
    method->SetIndexMethod(true);
    return method;
}

template<typename Callback>
TvsMethodHelper* TvsClassVariable::AddDefaultProperty(const std::string& name, const std::string& indexTypes,
                                                      const std::string& typeName, Callback callback, bool readOnly)
{
    TvsMethodHelper* method = AddIndexProperty(name, indexTypes, typeName, std::move(callback), readOnly);
    FDefProperty = method;
    return method;
}
