/*
 * Gives every replaceable message variable its starting text from one constant table of key and
 * text pairs, and looks texts up in that table by key. The variables hold copies, so a host that
 * overwrites one leaves the table unchanged and can still get the first text back. Formatting uses
 * only the texts handed to it and touches neither the table nor the variables.
 */
#include "report/script/runtime/script_messages.h"

#include "platform/core/format.h"

#include <array>
#include <utility>

namespace {

struct TMessage {
    const char* Key;
    const char* Text;
};

// The order matters: the variables below take their texts by position, so an entry put in the
// middle shifts all that follow. The size must match too, since a missing entry would leave a null
// Key for the lookup to compare.
constexpr std::array<TMessage, 17> kMessages { {
    { "SLangNotFound", "Language '%s' not found" },
    { "SInvalidLanguage", "Invalid language definition" },
    { "SIdRedeclared", "Identifier redeclared: " },
    { "SUnknownType", "Unknown type: " },
    { "SIncompatibleTypes", "Incompatible types" },
    { "SIdUndeclared", "Undeclared identifier: " },
    { "SClassRequired", "Class type required" },
    { "SIndexRequired", "Index required" },
    { "SStringError", "Strings doesn't have properties or methods" },
    { "SClassError", "Class %s does not have a default property" },
    { "SArrayRequired", "Array type required" },
    { "SVarRequired", "Variable required" },
    { "SNotEnoughParams", "Not enough actual parameters" },
    { "STooManyParams", "Too many actual parameters" },
    { "SLeftCantAssigned", "Left side cannot be assigned to" },
    { "SForError", "For loop variable must be numeric variable" },
    { "SEventError", "Event handler must be a procedure" },
} };

} // namespace

std::string SLangNotFound = kMessages[0].Text;
std::string SInvalidLanguage = kMessages[1].Text;
std::string SIdRedeclared = kMessages[2].Text;
std::string SUnknownType = kMessages[3].Text;
std::string SIncompatibleTypes = kMessages[4].Text;
std::string SIdUndeclared = kMessages[5].Text;
std::string SClassRequired = kMessages[6].Text;
std::string SIndexRequired = kMessages[7].Text;
std::string SStringError = kMessages[8].Text;
std::string SClassError = kMessages[9].Text;
std::string SArrayRequired = kMessages[10].Text;
std::string SVarRequired = kMessages[11].Text;
std::string SNotEnoughParams = kMessages[12].Text;
std::string STooManyParams = kMessages[13].Text;
std::string SLeftCantAssigned = kMessages[14].Text;
std::string SForError = kMessages[15].Text;
std::string SEventError = kMessages[16].Text;

std::string DefaultScriptMessage(const std::string& key)
{
    // Keys are compared exactly, case included: "slangnotfound" finds nothing and gives "".
    for (const TMessage& message : kMessages)
        if (key == message.Key)
            return message.Text;
    return {};
}

std::string FormatScriptMessage(const std::string& text, const std::string& builtin, const std::string& name)
{
    // "Language '%s' not found" with the name Basic gives "Language 'Basic' not found".
    return FormatChecked(text, builtin, { TFormatArg(name) });
}
