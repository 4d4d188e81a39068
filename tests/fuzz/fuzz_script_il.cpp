// Script text through the grammar walker: the first byte picks the
// language, the rest is the text. Every unit a uses clause names is the
// text itself, so units nest without a file being opened. A failure must
// come with a message; success with a program.
#include "report/script/front/il_parser.h"
#include "report/script/runtime/script.h"

#include "platform/core/exception.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kLanguages[] = { "PascalScript", "C++Script", "BasicScript", "JScript" };
    static std::string text;
    static TvsScript* script = [] {
        auto* s = new TvsScript(nullptr);
        s->OnGetUnit = [](TvsScript&, const std::string&, std::string& unitText) { unitText = text; };
        return s;
    }();
    static TvsILParser* parser = new TvsILParser(*script);
    if (size == 0)
        return 0;
    text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    script->SetExtendedCharset((data[0] & 4) != 0);
    try {
        parser->SelectLanguage(kLanguages[data[0] % 4]);
        bool ok = parser->MakeILScript(text);
        if (ok != script->GetErrorMsg().empty() || (ok && parser->GetILDocument().Root()->GetName() != "program"))
            __builtin_trap();
    } catch (const Exception&) {
        // A language line naming no registered language is refused so.
        return 0;
    }
    return 0;
}
