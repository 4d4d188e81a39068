/*
 * Turns what a script passes, a variant argument or an object reference, into what a C++ member
 * needs, and raises EvsScriptError where the object will not do. The argument readers fetch a
 * parameter by its zero-based index and hand it to the value converters, which read Null and Empty
 * as zero or false. A process-wide set of handles records which objects scripts constructed.
 */
#include "report/script/bridges/bridge_members.h"

#include "report/script/runtime/script_symbols.h"

#include "platform/core/object_handle.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_ops.h"

#include <cmath>
#include <limits>
#include <unordered_set>

namespace vs_bridge {

void RaiseNilObject(const std::string& member, const std::string& className)
{
    throw EvsScriptError(className + "." + member + " called on a nil object");
}

void RaiseWrongClass(const std::string& member, const std::string& wanted, const TObject* object)
{
    throw EvsScriptError(wanted + "." + member + " called on an object of class " + ClassNameOf(object));
}

// Calls itself for each element of an array, so an element may itself be an array: [1, [4, 8]]
// gives 1 | 4 | 8 = 13, and an empty array gives 0.
int32_t IntValue(const TVariant& value)
{
    if (VarIsNull(value) || VarIsEmpty(value))
        return 0;
    // A set written as its elements ([mbYes, mbNo]) is the union of their bits.
    if (VarIsArray(value)) {
        int32_t bits = 0;
        for (int32_t i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i)
            bits |= IntValue(VarArrayGet(value, { i }));
        return bits;
    }
    if (VarType(value) == varBoolean)
        return value.AsBoolean() ? 1 : 0;
    return ScriptIndexOf(value);
}

bool BoolValue(const TVariant& value)
{
    if (VarIsNull(value) || VarIsEmpty(value))
        return false;
    if (VarType(value) == varBoolean)
        return value.AsBoolean();
    // Whatever is neither empty nor Boolean is compared with zero, so 2 and -1 are both true.
    return !VarCmp(value, TVariant(int32_t { 0 }), TVarCmp::opEq);
}

int32_t IntArg(const TvsMethodHelper& caller, int index) { return IntValue(caller.GetVParam(index)); }

std::string StrArg(const TvsMethodHelper& caller, int index) { return VarToStr(caller.GetVParam(index)); }

bool BoolArg(const TvsMethodHelper& caller, int index) { return BoolValue(caller.GetVParam(index)); }

double FloatArg(const TvsMethodHelper& caller, int index)
{
    TVariant value = caller.GetVParam(index);
    if (VarIsNull(value) || VarIsEmpty(value))
        return 0;
    return value.AsDouble();
}

namespace {

// Handles are never given twice, so a handle kept after its object went
// cannot come to mean another object.
std::unordered_set<TObjectHandle>& ScriptMade()
{
    static std::unordered_set<TObjectHandle> made;
    return made;
}

} // namespace

// Noting an object twice changes nothing, since the set holds a handle once.
void NoteScriptMade(const TObject* object) { ScriptMade().insert(HandleOfObject(object)); }

bool IsScriptMade(const TObject* object) { return ScriptMade().count(HandleOfObject(object)) > 0; }

void ForgetScriptMade(const TObject* object) { ScriptMade().erase(HandleOfObject(object)); }

} // namespace vs_bridge
