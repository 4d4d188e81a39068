#pragma once

#include "report/script/runtime/script_symbols.h"

#include <string>
#include <vector>

// A member of an automation object, known only by its name: the builder
// makes one for every member step that follows such an object, with one
// Variant parameter per argument written in the source. The designator hands
// it the object as its parent value and the arguments as its parameters.
//
// This system has no automation runtime: every use raises EvsScriptError
// "OLE error 80004001: <member>: ..." which a script's try statement
// catches like any other run-time error.
class TvsOLEHelper final : public TvsCustomHelper {
public:
    explicit TvsOLEHelper(const std::string& name);

    // A read or a call; a call whose result is not used asks for none.
    TVariant GetValue() override;
    // An assignment to the member: the value goes last.
    void SetValue(const TVariant& value) override;

    // Dispatch flags of a call.
    static constexpr int kMethod = 1;
    static constexpr int kPropertyGet = 2;
    static constexpr int kPropertyPut = 4;
    // Argument lists are at most this long; a longer one is refused.
    static constexpr int kMaxArguments = 64;

    // Calls the member with the arguments; result is nil when none is asked for.
    void DispatchInvoke(const std::vector<TVariant>& arguments, int flags, TVariant* result);
};

// Whether the value is an automation object. Variants of this system hold
// none, so every value answers false.
bool vsIsAutomationObject(const TVariant& value);
