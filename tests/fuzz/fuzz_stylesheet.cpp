// Arbitrary bytes as a variable list, a style set and a style sheet: each
// reader refuses a malformed document with its format error and leaves
// what it held as it was; whatever it accepts writes out and reads back to
// as many items.
#include "platform/core/stream.h"
#include "report/core/model/vez_styles.h"
#include "report/core/model/vez_variables.h"
#include "report/core/xml/xml_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template<typename T>
int CountOf(const T& list)
{
    return list.GetCount();
}

int CountOf(const TvezStyleSheet& sheet) { return sheet.Count(); }

// Loads the bytes into list, which holds one item before; what loads is
// written and read back.
template<typename T>
void Check(const uint8_t* data, size_t size, T& list, T& copy)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    try {
        list.LoadFromStream(stream);
    } catch (const TvezInvalidXMLException&) {
        if (CountOf(list) != 1)
            std::abort();
        return;
    }
    TMemoryStream out;
    list.SaveToStream(out);
    out.SetPosition(0);
    copy.LoadFromStream(out);
    if (CountOf(copy) != CountOf(list))
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TvezVariables variables;
    variables.SetVariable("kept", TVariant("1"));
    TvezVariables variablesCopy;
    Check(data, size, variables, variablesCopy);
    TvezStyles styles;
    styles.Add()->SetName("kept");
    TvezStyles stylesCopy;
    Check(data, size, styles, stylesCopy);
    TvezStyleSheet sheet;
    sheet.Add();
    TvezStyleSheet sheetCopy;
    Check(data, size, sheet, sheetCopy);
    return 0;
}
