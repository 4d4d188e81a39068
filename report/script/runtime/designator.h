#pragma once

#include "report/script/runtime/script_symbols.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TvsDesignator;

// What a designator resolved only at run time keeps from its compile: it
// builds the designator once the values the path passes through are known.
// The compile route supplies it; the runtime knows nothing of its form.
class TvsLateBinding {
public:
    virtual ~TvsLateBinding() = default;
    // The designator for the script; a fault raises EvsScriptError.
    virtual std::unique_ptr<TvsDesignator> Build(TvsScript& script) = 0;
};

// One step of an access path such as a.b[c].d(e): the symbol it reaches and
// the argument expressions it passes (its items).
class TvsDesignatorItem final : public TvsItemList {
public:
    // What the step's symbol is to a walk along the path: told once, as the
    // symbol of a step never changes.
    enum class TRole : uint8_t { Member, Designator, Procedure, Helper, ArrayHelper };

    explicit TvsDesignatorItem(TvsCustomVariable* symbol, TvsSourcePos sourcePos = {});

    TvsCustomVariable* GetRef() const { return FRef; }
    TRole GetRole() const { return FRole; }
    TvsCustomVariable* GetItem(int index) const { return static_cast<TvsCustomVariable*>(GetObject(index)); }
    void AddArgument(std::unique_ptr<TvsCustomVariable> expression) { Add(std::move(expression)); }
    // What reading argument index comes down to (vsValueSource), found at
    // the first call, once the arguments are complete.
    TvsCustomVariable* GetArgumentSource(int index)
    {
        if (FSources.size() != static_cast<size_t>(Count())) [[unlikely]]
            ResolveSources();
        return FSources[static_cast<size_t>(index)];
    }
    // Where each argument is kept when reading every one of them runs
    // nothing (variables and constants); empty otherwise.
    const std::vector<const TVariant*>& GetArgumentStorage()
    {
        if (FSources.size() != static_cast<size_t>(Count())) [[unlikely]]
            ResolveSources();
        return FStorage;
    }
    // Set by the parser for a step reached through a default property or an index.
    bool GetIndexed() const { return FIndexed; }
    void SetIndexed(bool on) { FIndexed = on; }
    const TvsSourcePos& GetSourcePos() const { return FSourcePos; }

private:
    void ResolveSources();

    bool FIndexed { false };
    TRole FRole { TRole::Member };
    std::vector<TvsCustomVariable*> FSources;
    std::vector<const TVariant*> FStorage;
    TvsCustomVariable* FRef;
    TvsSourcePos FSourcePos;
};

// The compiled form of an access path. Reading walks the steps left to
// right, handing each member the value the step before produced; writing
// walks the same way and assigns at the last step.
class TvsDesignator : public TvsCustomVariable {
public:
    enum class TKind { General, Variable, StringChar, ArrayElement, Call };

    explicit TvsDesignator(TvsScript* script);
    ~TvsDesignator() override;

    TvsDesignatorItem* GetItem(int index) const { return static_cast<TvsDesignatorItem*>(GetObject(index)); }
    TvsDesignatorItem* AddStep(TvsCustomVariable* symbol, TvsSourcePos sourcePos = {});
    // Sets the kind, type and read-only flag from the last step, and which
    // fast form the path allows (DesignatorKind).
    void Finalize();
    // Takes over other's steps (other gets this one's) and its settings.
    void Borrow(TvsDesignator& other);

    TVariant GetValue() override;
    void SetValue(const TVariant& value) override;

    TKind GetDesignatorKind() const { return FDesignatorKind; }
    TvsScript* GetOwnScript() const { return FScript; }
    TvsCustomVariable* GetIndexSymbol() const { return FIndexSymbol; }
    TvsDesignatorItem* GetIndexStep() const { return FIndexStep; }

    // A member resolved only at run time: built into steps at the first
    // evaluation, once, by what the compile left.
    void SetLateBinding(std::unique_ptr<TvsLateBinding> binding);
    void CheckLateBinding();

protected:
    TVariant Walk(bool write, const TVariant& value);

private:
    TKind FDesignatorKind { TKind::General };
    TvsScript* FScript;
    TvsCustomVariable* FIndexSymbol { nullptr };
    TvsDesignatorItem* FIndexStep { nullptr };
    std::unique_ptr<TvsLateBinding> FLateBinding;
};

// Reads and writes its variable or parameter directly.
class TvsVariableDesignator final : public TvsDesignator {
public:
    using TvsDesignator::TvsDesignator;
    TVariant GetValue() override;
    void SetValue(const TVariant& value) override;
};

// A call of a script procedure or function (one step, its arguments).
class TvsCallDesignator final : public TvsDesignator {
public:
    using TvsDesignator::TvsDesignator;
    TVariant GetValue() override;

private:
    // The common call, of one argument by value, as worked out at the first
    // call: where the argument is read and where it goes (nil for a
    // read-only parameter); no source for any other call.
    void Plan();
    bool FPlanned { false };
    TvsCustomVariable* FArgumentSource { nullptr };
    TVariant* FArgumentSlot { nullptr };
};

// One character of a String variable, or of another variable or parameter
// read through the string helper (1-based, ERangeError outside it).
class TvsStringDesignator final : public TvsDesignator {
public:
    using TvsDesignator::TvsDesignator;
    TVariant GetValue() override;
    void SetValue(const TVariant& value) override;
};

// One element of an array variable, through its array helper.
class TvsArrayDesignator final : public TvsDesignator {
public:
    using TvsDesignator::TvsDesignator;
    TVariant GetValue() override;
    void SetValue(const TVariant& value) override;
    // The element where the array keeps it, its indexes evaluated as
    // SetValue evaluates them, for a change in place; nil when it cannot be
    // reached so (the variable holds no array).
    TVariant* ElementStorage();

private:
    void PrepareHelper();
    // The value of the one index of a one-dimensional element, which the
    // common a[i] reads and writes without the helper's parameters; false,
    // with the parameters prepared, when the element has more indexes.
    bool SingleIndex(TVariant& index);
};

// The designator in its fast form when Finalize found one (variable, string
// character, array element, call), else the designator itself.
std::unique_ptr<TvsDesignator> vsOptimizeDesignator(std::unique_ptr<TvsDesignator> designator);

// A set constructor such as [1, 3..5]: its items are the element
// expressions, a nil between two of them standing for a range.
class TvsSetExpression final : public TvsCustomVariable {
public:
    TvsSetExpression();

    // nil for the ".." of a range.
    void AddElement(std::unique_ptr<TvsCustomVariable> expression) { Add(std::move(expression)); }
    void AddRange() { Add(nullptr); }
    TvsCustomVariable* GetItem(int index) const { return static_cast<TvsCustomVariable*>(GetObject(index)); }

    bool Check(const TVariant& value) const;
    // The elements as a Variant array, Null for each range mark.
    TVariant GetValue() override;
};
