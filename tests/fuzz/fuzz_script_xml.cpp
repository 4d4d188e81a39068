// Bytes through the script engine's XML reader: what loads must save and
// load again to the same tree, in the one-line and in the indented form.
#include "report/script/base/script_xml.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"

#include <cstdint>
#include <string>

namespace {

void Load(TvsXMLDocument& doc, const std::string& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    doc.LoadFromStream(stream);
}

std::string Save(TvsXMLDocument& doc, bool indented)
{
    TMemoryStream stream;
    doc.SetAutoIndent(indented);
    doc.SaveToStream(stream);
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TvsXMLDocument first;
    try {
        Load(first, std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        return 0; // refused as "Invalid file format"
    }
    std::string plain = Save(first, false);
    TvsXMLDocument second;
    Load(second, Save(first, true));
    if (Save(second, false) != plain)
        __builtin_trap();
    return 0;
}
