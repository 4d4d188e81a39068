// Script text through the script object's Compile with the system functions
// and the dialogs registered: the first byte picks the language, the rest is
// the text (also the text of the first units named). Compile must answer with a
// message exactly when it fails; nothing may escape but the engine's
// exceptions, and the program is never run (constant expressions are
// evaluated while it builds, so boxes go to a recording double).
#include "report/script/runtime/script.h"
#include "report/script/system/dialogs_rtti.h"
#include "tests/fuzz/script_units.h"
#include "tests/support/fake_dialogs.h"

#include "platform/core/exception.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kLanguages[] = { "PascalScript", "C++Script", "BasicScript", "JScript" };
    static TScriptedDialogs* dialogs = new TScriptedDialogs;
    static TvsScript* system = [] {
        vsRegisterDialogsRTTI();
        auto* s = new TvsScript(nullptr);
        s->AddRTTI();
        return s;
    }();
    if (size == 0)
        return 0;
    dialogs->Boxes.clear();
    dialogs->MessageDlgs.clear();
    dialogs->Inputs.clear();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TvsScript script(nullptr);
    script.SetParent(system);
    script.SetExtendedCharset((data[0] & 4) != 0);
    script.SetSyntaxType(kLanguages[data[0] % 4]);
    script.OnGetUnit = UnitsOf(text);
    script.GetLines().SetText(text);
    bool ok = false;
    try {
        ok = script.Compile();
    } catch (const Exception&) {
        // A language line naming no registered language is refused so; an
        // error of a function called at compile time ends the compile so.
        return 0;
    }
    if (ok != script.GetErrorMsg().empty())
        __builtin_trap();
    return 0;
}
