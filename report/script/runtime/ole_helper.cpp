/*
 * Gathers the values of an automation member's parameters and passes them to a single dispatch
 * routine, which ends in an EvsScriptError on either path. Reads, calls and assignments differ in
 * the flags they pass and in whether they give a place for a result.
 */
#include "report/script/runtime/ole_helper.h"

#include "platform/core/format.h"

namespace {

// The status an automation call reports for a facility that is not there.
constexpr uint32_t kNotImplemented = 0x80004001u;

} // namespace

TvsOLEHelper::TvsOLEHelper(const std::string& name)
    : TvsCustomHelper(name, TvsVarType::fvtVariant, "")
{
}

TVariant TvsOLEHelper::GetValue()
{
    std::vector<TVariant> arguments;
    // Parameters are read before anything is refused, so whatever their evaluation does has
    // already happened when the error is raised.
    for (int i = 0; i < ParamCount(); ++i)
        arguments.push_back(GetParam(i)->GetValue());
    TVariant result = Null();
    if (GetNeedResult()) {
        DispatchInvoke(arguments, kMethod | kPropertyGet, &result);
        return result;
    }
    DispatchInvoke(arguments, kMethod, nullptr);
    return Null();
}

void TvsOLEHelper::SetValue(const TVariant& value)
{
    std::vector<TVariant> arguments;
    for (int i = 0; i < ParamCount(); ++i)
        arguments.push_back(GetParam(i)->GetValue());
    // The assigned value counts towards the limit: 64 parameters plus the value make 65, which is
    // refused as too many.
    arguments.push_back(value);
    DispatchInvoke(arguments, kPropertyPut, nullptr);
}

void TvsOLEHelper::DispatchInvoke(const std::vector<TVariant>& arguments, int /*flags*/, TVariant* result)
{
    if (arguments.size() > static_cast<size_t>(kMaxArguments))
        throw EvsScriptError("Too many arguments for automation member '" + GetName() + "': "
                             + std::to_string(arguments.size()) + ", at most " + std::to_string(kMaxArguments));
    if (result)
        *result = Null();
    throw EvsScriptError(Format("OLE error %.8X: ", { int64_t { kNotImplemented } }) + GetName()
                         + ": automation is not available on this system");
}

bool vsIsAutomationObject(const TVariant& /*value*/)
{
    return false;
}
