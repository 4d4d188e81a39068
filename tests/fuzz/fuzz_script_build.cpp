// Script text through the grammar walker and, when it is recognised, the
// builder of programs: the first byte picks the language, the rest is the
// text (also the text of the first units named). A failed build must come with a
// message; nothing may escape but the engine's exceptions, and the program is
// never run.
#include "report/script/front/il_parser.h"
#include "report/script/runtime/script.h"
#include "tests/fuzz/script_units.h"

#include "platform/core/exception.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kLanguages[] = { "PascalScript", "C++Script", "BasicScript", "JScript" };
    static TvsScript* system = [] {
        auto* s = new TvsScript(nullptr);
        for (const char* name : { "Integer", "Byte", "Word", "Cardinal" })
            s->AddType(name, TvsVarType::fvtInt);
        s->AddType("Boolean", TvsVarType::fvtBool);
        for (const char* name : { "Real", "Double", "Extended" })
            s->AddType(name, TvsVarType::fvtFloat);
        s->AddType("Char", TvsVarType::fvtChar);
        s->AddType("String", TvsVarType::fvtString);
        s->AddType("Variant", TvsVarType::fvtVariant);
        s->AddType("Array", TvsVarType::fvtArray);
        s->AddConst("True", "Boolean", TVariant(true));
        s->AddConst("False", "Boolean", TVariant(false));
        s->Add("__StringHelper", std::make_unique<TvsStringHelper>());
        s->Add("__ArrayHelper", std::make_unique<TvsArrayHelper>("__ArrayHelper", -1, TvsVarType::fvtVariant, ""));
        return s;
    }();
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TvsScript script(nullptr);
    script.SetParent(system);
    script.OnGetUnit = UnitsOf(text);
    TvsILParser parser(script);
    try {
        parser.SelectLanguage(kLanguages[data[0] % 4]);
        if (!parser.MakeILScript(text))
            return 0;
    } catch (const Exception&) {
        return 0;
    }
    bool ok = parser.ParseILScript();
    if (ok != script.GetErrorMsg().empty())
        __builtin_trap();
    return 0;
}
