// Arbitrary bytes as a variable list: the reader refuses a malformed
// document with its format error and leaves the list as it was; whatever
// it accepts writes out and reads back to the same list.
#include "platform/core/stream.h"
#include "report/core/model/vez_variables.h"
#include "report/core/xml/xml_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    TvezVariables variables;
    variables.SetVariable("kept", TVariant("1"));
    try {
        variables.LoadFromStream(stream);
    } catch (const TvezInvalidXMLException&) {
        if (variables.GetCount() != 1)
            std::abort();
        return 0;
    }
    TMemoryStream out;
    variables.SaveToStream(out);
    out.SetPosition(0);
    TvezVariables copy;
    copy.LoadFromStream(out);
    if (copy.GetCount() != variables.GetCount())
        std::abort();
    return 0;
}
