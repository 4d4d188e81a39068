// Script text through the grammar walker: the first byte picks the
// language, the rest is the text, which the first units a uses clause
// names hold again. A failure must come with a message; success with a
// program.
#include "report/script/front/il_parser.h"
#include "report/script/runtime/script.h"
#include "tests/fuzz/script_units.h"

#include "platform/core/exception.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kLanguages[] = { "PascalScript", "C++Script", "BasicScript", "JScript" };
    if (size == 0)
        return 0;
    // The script and its parser live for one input only, so that each run
    // frees what it allocated: the fuzzer then has no reason to run the
    // input a second time looking for a leak. The compiled grammars are
    // shared and kept, made by the first inputs.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TvsScript script(nullptr);
    script.OnGetUnit = UnitsOf(text);
    script.SetExtendedCharset((data[0] & 4) != 0);
    TvsILParser parser(script);
    try {
        parser.SelectLanguage(kLanguages[data[0] % 4]);
        bool ok = parser.MakeILScript(text);
        if (ok != script.GetErrorMsg().empty() || (ok && parser.GetILDocument().Root()->GetName() != "program"))
            __builtin_trap();
    } catch (const Exception&) {
        // A language line naming no registered language is refused so.
        return 0;
    }
    return 0;
}
