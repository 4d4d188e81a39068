#pragma once

#include "report/script/runtime/source_pos.h"

#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/variant/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TvsScript;
class TvsParamItem;

// A list that owns its objects: the base of symbols (whose items are their
// parameters), statements (their child statements) and designator steps
// (their argument expressions). An item may be nil: a set constructor keeps
// a nil between the two ends of a range.
class TvsItemList : public TObject {
public:
    TvsItemList() = default;
    ~TvsItemList() override;
    TvsItemList(const TvsItemList&) = delete;
    TvsItemList& operator=(const TvsItemList&) = delete;

    // Frees every item, first to last, and empties the list.
    virtual void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    void Add(std::unique_ptr<TObject> item) { FItems.push_back(std::move(item)); }
    // Unlinks the first entry holding item and hands it back; nothing when
    // the list does not hold it.
    std::unique_ptr<TObject> Remove(TObject* item);
    TObject* GetObject(int index) const { return FItems[static_cast<size_t>(index)].get(); }
    // Exchanges the two lists' items (a designator taking over another's steps).
    void SwapItems(TvsItemList& other) { FItems.swap(other.FItems); }

private:
    std::vector<std::unique_ptr<TObject>> FItems;
};

// The value kind of a symbol.
enum class TvsVarType : uint8_t {
    fvtInt, fvtBool, fvtFloat, fvtChar, fvtString, fvtClass, fvtArray, fvtVariant, fvtEnum, fvtConstructor
};

// Who registered a symbol: a host's object, the RTTI modules (kRttiOwnerTag)
// or nobody (0). Hosts remove their registrations by this tag.
using TvsOwnerTag = uintptr_t;
constexpr TvsOwnerTag kRttiOwnerTag = 1;
inline TvsOwnerTag OwnerTagOf(const TObject* owner) { return reinterpret_cast<TvsOwnerTag>(owner); }

// A run-time fault of a script that is not a fault of a value: it reaches
// the script's try statements as the general exception class.
class EvsScriptError : public Exception {
public:
    using Exception::Exception;
    // A compile error: the message and where in the text it was met.
    EvsScriptError(const std::string& message, TvsSourcePos position)
        : Exception(message)
        , FPosition(position)
    {
    }

    // Unknown for a run-time fault.
    const TvsSourcePos& Position() const { return FPosition; }

private:
    TvsSourcePos FPosition;
};

// Script calls nested deeper than the limits below (a recursion that does
// not end).
class EStackOverflow final : public EvsScriptError {
public:
    EStackOverflow()
        : EvsScriptError("Stack overflow in script")
    {
    }
};

// Memory ran out while a script ran (a string doubled until no allocation
// succeeds): a run-time error like any other, which the script's try
// statements catch by this class and which ends a run with its message
// rather than ending the program. What the script built before stays
// allocated, so the handler and the host have room to go on.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory()
        : Exception("Out of memory")
    {
    }
};

// A floating-point operation without a result (the square root or the
// logarithm of a negative number).
class EInvalidOp : public Exception {
public:
    EInvalidOp()
        : Exception("Invalid floating point operation")
    {
    }
};

// Nested script calls and designator evaluations go at most this deep, and
// use at most this much native stack from the outermost one, before the
// script is stopped with a catchable error instead of running the native
// stack out. The byte budget is what matters in practice: a level costs a
// few native frames (designator, procedure, statement list, statement,
// expression), under a kilobyte in an optimised build but several times
// that under AddressSanitizer; 2 MB leaves most of the 8 MB main-thread
// stack to the host and to the callbacks a script calls.
constexpr int kMaxScriptDepth = 4000;
constexpr uintptr_t kMaxScriptStackBytes = uintptr_t { 2 } << 20;

// Counts one level of script nesting on this thread for its lifetime.
// Raises EStackOverflow "Stack overflow in script" beyond kMaxScriptDepth
// levels or kMaxScriptStackBytes of stack.
// The level count and where the outermost level's frame stands on this
// thread (the stack grows down from it): every script call passes here, so
// the check is inline and only the error is not.
extern constinit thread_local int vsScriptDepth;
extern constinit thread_local uintptr_t vsScriptStackBase;
[[noreturn]] void vsScriptStackOverflow();

class TvsDepthGuard final {
public:
    TvsDepthGuard()
    {
        const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (vsScriptDepth == 0)
            vsScriptStackBase = here;
        const uintptr_t base = vsScriptStackBase;
        if (vsScriptDepth >= kMaxScriptDepth || (base > here && base - here > kMaxScriptStackBytes)) [[unlikely]]
            vsScriptStackOverflow();
        ++vsScriptDepth;
    }
    ~TvsDepthGuard() { --vsScriptDepth; }
    TvsDepthGuard(const TvsDepthGuard&) = delete;
    TvsDepthGuard& operator=(const TvsDepthGuard&) = delete;
};

// Every name a script can use: a value of some kind, with a list of
// parameters when it can be called or indexed. Reading (GetValue) and
// writing (SetValue) are what the interpreter runs on: reading a procedure
// runs it, reading a method calls its host, reading a designator walks its
// path.
class TvsCustomVariable : public TvsItemList {
public:
    TvsCustomVariable(const std::string& name, TvsVarType kind, const std::string& typeName);

    // Stores the value; a read-only symbol drops the write.
    virtual void SetValue(const TVariant& value);
    virtual TVariant GetValue();
    // The value storage itself: arrays are changed in place through it and
    // loops store their counter into it.
    TVariant& GetPValue() { return FValue; }

    TvsParamItem* GetParam(int index) const;
    int ParamCount() const { return Count(); }
    void AddParam(std::unique_ptr<TvsParamItem> param);
    int GetNumberOfRequiredParams() const;
    // "Integer", "Boolean", "Extended", "Char", "String", the type name of a
    // class or enumeration, "Array"; "Variant" for every other kind.
    std::string GetFullTypeName() const;

    const std::string& GetName() const { return FName; }
    void SetName(const std::string& name);
    // The name in upper case (fixed table): what host callbacks receive.
    const std::string& GetUpperName() const { return FUpperName; }
    TvsVarType GetKind() const { return FKind; }
    void SetKind(TvsVarType kind) { FKind = kind; }
    const std::string& GetTypeName() const { return FTypeName; }
    void SetTypeName(const std::string& typeName) { FTypeName = typeName; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on) { FReadOnly = on; }
    bool GetIsMacro() const { return FIsMacro; }
    void SetIsMacro(bool on) { FIsMacro = on; }
    // Cleared by a call statement on its designator: the last step's result
    // is not used.
    bool GetNeedResult() const { return FNeedResult; }
    void SetNeedResult(bool on) { FNeedResult = on; }
    // The symbol this one points to (a function's "Result", an array's
    // helper, a variable designator's variable); not owned.
    TvsCustomVariable* GetRefItem() const { return FRefItem; }
    void SetRefItem(TvsCustomVariable* item) { FRefItem = item; }
    const TvsSourcePos& GetSourcePos() const { return FSourcePos; }
    void SetSourcePos(TvsSourcePos pos) { FSourcePos = pos; }
    TvsOwnerTag GetOwnerTag() const { return FOwnerTag; }
    void SetOwnerTag(TvsOwnerTag tag) { FOwnerTag = tag; }
    // True for a symbol whose value is FValue and nothing else (a plain
    // variable or a parameter): the interpreter may then read and write
    // GetPValue() instead of calling GetValue and SetValue, after checking
    // GetReadOnly itself.
    bool GetPlainStorage() const { return FPlainStorage; }
    // True for a symbol whose value is FValue, however it is written: the
    // interpreter may read GetPValue() instead of calling GetValue, and
    // change a text there in place. Every plain one, and String variables,
    // whose writes go through SetValue, which keeps what they hold a text.
    bool GetValueStored() const { return FValueStored; }

protected:
    TVariant FValue { Null() };
    bool FPlainStorage { false };
    bool FValueStored { false };

private:
    TvsOwnerTag FOwnerTag { 0 };
    bool FIsMacro { false };
    bool FReadOnly { false };
    bool FNeedResult { true };
    std::string FName;
    std::string FUpperName;
    TvsCustomVariable* FRefItem { nullptr };
    TvsSourcePos FSourcePos;
    TvsVarType FKind { TvsVarType::fvtInt };
    std::string FTypeName;
};

// A plain variable or constant (constants are read-only).
class TvsVariable : public TvsCustomVariable {
public:
    TvsVariable(const std::string& name, TvsVarType kind, const std::string& typeName)
        : TvsCustomVariable(name, kind, typeName)
    {
        FPlainStorage = true;
        FValueStored = true;
    }
};

// A type name: its value kind is what StrToVarType gives for it.
class TvsTypeVariable final : public TvsCustomVariable {
public:
    using TvsCustomVariable::TvsCustomVariable;
};

// A String variable: its value is always a String variant, whatever is
// assigned to it, so that its characters can be indexed and replaced and
// text appended to it in place.
class TvsStringVariable final : public TvsVariable {
public:
    TvsStringVariable(const std::string& name, const std::string& typeName);
    void SetValue(const TVariant& value) override;
};

// A parameter of a procedure, method or index.
class TvsParamItem final : public TvsCustomVariable {
public:
    TvsParamItem(const std::string& name, TvsVarType kind, const std::string& typeName, bool optional, bool isVar);

    const TVariant& GetDefValue() const { return FDefValue; }
    void SetDefValue(const TVariant& value) { FDefValue = value; }
    bool GetOptional() const { return FOptional; }
    void SetOptional(bool on) { FOptional = on; }
    bool GetIsVar() const { return FIsVar; }

private:
    TVariant FDefValue { Null() };
    bool FOptional { false };
    bool FIsVar { false };
};

inline TvsParamItem* TvsCustomVariable::GetParam(int index) const
{
    return static_cast<TvsParamItem*>(GetObject(index));
}

// A procedure or function written in a script. Its parameters and locals
// live in its own local script, whose parent is the script it was declared
// in; reading its value runs it.
class TvsProcVariable final : public TvsCustomVariable {
public:
    enum class TKind { Procedure, Function };

    TvsProcVariable(const std::string& name, TvsVarType kind, const std::string& typeName, TvsScript* parent,
                    TKind procKind = TKind::Function);
    ~TvsProcVariable() override;

    // Runs the procedure with the parameter values its caller gave; a
    // function gives its "Result", a procedure Null.
    TVariant GetValue() override;

    TvsScript& GetLocalScript() const { return *FLocalScript; }
    bool GetExecuting() const { return FExecuting; }
    bool GetIsFunction() const { return FIsFunction; }
    // Whether a parameter is passed by reference: its value goes back to
    // the argument after a call.
    bool GetHasVarParams() const { return FHasVarParams; }
    // Enters a parameter both as the procedure's own item and as a symbol
    // of its local script, where its statements find it.
    void AddProcParam(std::unique_ptr<TvsParamItem> param);
    // The variables and parameters of the local script: what a recursive
    // call overwrites. Plain is the storage of the plain writable ones,
    // copied in and out directly; Other are read and written through
    // GetValue and SetValue.
    struct TFrameLayout {
        std::vector<TVariant*> Plain;
        std::vector<TvsCustomVariable*> Other;
    };
    // Made again when the local table changes. An earlier layout stays
    // valid while the procedure lives: a call that began with it restores
    // through it.
    const TFrameLayout& GetFrameLayout();
    // The layout GetFrameLayout gives while the local table is at version
    // tableVersion; nil when it has to be made.
    const TFrameLayout* GetCurrentFrameLayout(uint64_t tableVersion) const
    {
        return FLayoutVersion == tableVersion && !FLayouts.empty() ? FLayouts.back().get() : nullptr;
    }

private:
    bool FExecuting { false };
    bool FIsFunction { true };
    bool FHasVarParams { false };
    std::unique_ptr<TvsScript> FLocalScript;
    std::vector<std::unique_ptr<TFrameLayout>> FLayouts;
    uint64_t FLayoutVersion { ~uint64_t { 0 } };
};

// The base of compiled expressions (their own module derives from it).
class TvsCustomExpression : public TvsCustomVariable {
public:
    using TvsCustomVariable::TvsCustomVariable;
};

// A symbol that acts on what the previous step of a designator produced:
// the designator sets its parent symbol, that step's value and its own
// script just before each use, so one helper serves every value it meets.
class TvsCustomHelper : public TvsCustomVariable {
public:
    using TvsCustomVariable::TvsCustomVariable;

    TvsCustomVariable* GetParentRef() const { return FParentRef; }
    void SetParentRef(TvsCustomVariable* parent) { FParentRef = parent; }
    const TVariant& GetParentValue() const { return FParentValue; }
    void SetParentValue(const TVariant& value) { FParentValue = value; }
    void SetParentValue(TVariant&& value) { FParentValue = std::move(value); }
    TvsScript* GetScript() const { return FScript; }
    void SetScript(TvsScript* script) { FScript = script; }

private:
    TvsCustomVariable* FParentRef { nullptr };
    TVariant FParentValue { Null() };
    TvsScript* FScript { nullptr };
};

// Indexes a Variant array of up to three dimensions. An index outside the
// array's bounds raises ERangeError.
class TvsArrayHelper final : public TvsCustomHelper {
public:
    // dimCount -1: the generic helper, with one required and two optional
    // indexes, serving arrays of any one to three dimensions.
    TvsArrayHelper(const std::string& name, int dimCount, TvsVarType kind, const std::string& typeName);
    TVariant GetValue() override;
    void SetValue(const TVariant& value) override;
    // GetValue and SetValue of array[index] for an array of one dimension,
    // without going through the parameters: false when the array has
    // another number of dimensions.
    static bool GetElement(const TVariant& array, const TVariant& index, TVariant& value);
    static bool PutElement(TVariant& array, const TVariant& index, const TVariant& value);
    // The element the parameters index in the parent's array, where the
    // array keeps it, for a change in place; nil when there is no such
    // array. Raises ERangeError as GetValue does.
    TVariant* ElementStorage();

private:
    std::vector<int32_t> Indices(int dims) const;
};

// Indexes the characters of a string (1-based, in characters). An index
// outside 1..length raises ERangeError; so does writing an empty string
// into a character.
class TvsStringHelper final : public TvsCustomHelper {
public:
    TvsStringHelper();
    TVariant GetValue() override;
    void SetValue(const TVariant& value) override;
};

// s[index] as the string helper reads it, of any value (not a String
// read as its text).
TVariant vsCharOf(const TVariant& text, const TVariant& index);
// s[index] := value on a variable whose value is stored (a String or any
// other variable, a parameter): a text changed where the variable keeps it,
// any other value read as its text and the changed text assigned. A
// read-only variable is left as it is.
void vsPutChar(TvsCustomVariable& variable, const TVariant& index, const TVariant& value);

// Integer conversion of an index, a bound or a count from a script value:
// floats round half to even; NaN and values beyond Int32 raise the variant
// conversion error.
int32_t ScriptIndexOf(const TVariant& value);

// What the symbol's argument values keep of their last call let go: a host
// method or a script procedure reads them only while it runs, and a text
// or array kept there would make the caller's next change in place of that
// value copy it whole. Every call passes here: numbers cost a test each.
void vsLetGo(TVariant& value);
inline void vsReleaseArgument(TVariant& value)
{
    const TVarType type = value.GetVarType();
    if (type == varString || (type & varArray) != 0) [[unlikely]]
        vsLetGo(value);
}
inline void vsReleaseArguments(TvsCustomVariable& symbol)
{
    const int count = symbol.ParamCount();
    for (int i = 0; i < count; ++i)
        vsReleaseArgument(symbol.GetParam(i)->GetPValue());
}
