// Arbitrary bytes as an object's stored properties: once walked value by
// value, once read into an object that defines a list, a block of bytes, a
// collection and a property taking whatever type it meets.
#include "platform/core/component.h"
#include "platform/core/property_reader.h"
#include "platform/core/stream.h"

#include <cstddef>
#include <cstdint>

namespace {

void ReadAny(TReader& r)
{
    switch (r.NextValue()) {
    case TValueType::vaList:
        r.ReadListBegin();
        while (!r.EndOfList())
            ReadAny(r);
        r.ReadListEnd();
        break;
    case TValueType::vaExtended: (void)r.ReadFloat(); break;
    case TValueType::vaInt64: (void)r.ReadInt64(); break;
    case TValueType::vaInt8: case TValueType::vaInt16: case TValueType::vaInt32: (void)r.ReadInteger(); break;
    case TValueType::vaString: case TValueType::vaLString: (void)r.ReadString(); break;
    case TValueType::vaWString: (void)r.ReadWideString(); break;
    case TValueType::vaFalse: case TValueType::vaTrue: (void)r.ReadBoolean(); break;
    case TValueType::vaSet: (void)r.ReadSet(); break;
    case TValueType::vaBinary: (void)r.ReadBinary(); break;
    case TValueType::vaCollection:
        r.ReadCollection([](TReader& item, int32_t) {
            while (!item.EndOfList()) {
                (void)item.ReadStr();
                ReadAny(item);
            }
        });
        break;
    default: (void)r.ReadIdent(); break;
    }
}

class TFuzzObject final : public TPersistent {
public:
    void DefineProperties(TFiler& filer) override
    {
        filer.DefineProperty("Value", ReadAny, nullptr, false);
        filer.DefineBinaryProperty("Data", [](TStream& s) { (void)s.GetSize(); }, nullptr, false);
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    for (int pass = 0; pass < 2; ++pass) {
        stream.SetPosition(0);
        TReader reader(stream);
        try {
            TFuzzObject object;
            if (pass == 0)
                while (reader.BytesLeft() > 0)
                    reader.SkipProperty();
            else
                reader.ReadProperties(object);
        } catch (const EPropertyStreamError&) {
            // a stream that is not what it should be: refused, as it should be
        }
    }
    return 0;
}
