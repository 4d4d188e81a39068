// Bytes through the script object's SetILCode with the system functions and
// the dialogs registered, as intermediate code read back from a file: names
// must be declared when the input's length is even (as in PascalScript) and
// need not be when it is odd (as in JScript). SetILCode must answer with a
// message exactly when it fails; nothing may escape but the engine's
// exceptions, and the program is never run.
#include "report/script/runtime/script.h"
#include "report/script/system/dialogs_rtti.h"
#include "tests/support/fake_dialogs.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TScriptedDialogs* dialogs = new TScriptedDialogs;
    static TvsScript* system = [] {
        vsRegisterDialogsRTTI();
        auto* s = new TvsScript(nullptr);
        s->AddRTTI();
        return s;
    }();
    dialogs->Boxes.clear();
    dialogs->MessageDlgs.clear();
    dialogs->Inputs.clear();
    TvsScript script(nullptr);
    script.SetParent(system);
    script.SetSyntaxType(size % 2 == 0 ? "PascalScript" : "JScript");
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    bool ok = false;
    try {
        ok = script.SetILCode(stream);
    } catch (const Exception&) {
        // An error of a function called while the program builds.
        return 0;
    }
    if (ok != script.GetErrorMsg().empty())
        __builtin_trap();
    return 0;
}
