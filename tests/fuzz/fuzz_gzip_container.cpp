// Arbitrary bytes as the engine's gzip container, as a whole zlib stream and
// through the inflating stream: each either raises its decompression error
// or gives data, and a container that is accepted gives the same data and
// name when it is written again and read back.
#include "platform/core/stream.h"
#include "report/output/pages/vez_gzip.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Load(TMemoryStream& stream, const uint8_t* data, size_t size)
{
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
}

void Container(const uint8_t* data, size_t size)
{
    TMemoryStream source;
    Load(source, data, size);
    TMemoryStream dest;
    std::string name;
    try {
        name = vezDecompressStream(source, dest);
    } catch (const EZDecompressionError&) {
        if (dest.GetSize() != 0)
            std::abort();
        return;
    }
    TMemoryStream again;
    vezCompressStream(dest, again, TvezCompressionLevel::gzFastest, name);
    again.SetPosition(0);
    TMemoryStream back;
    if (vezDecompressStream(again, back) != (name.empty() ? "1" : name) || back.Bytes() != dest.Bytes())
        std::abort();
}

void Stream(const uint8_t* data, size_t size)
{
    TMemoryStream source;
    Load(source, data, size);
    try {
        TMemoryStream dest;
        vezInflateStream(source, dest);
    } catch (const EZDecompressionError&) {
    }
    try {
        TZDecompressionStream in(source);
        char buffer[700];
        while (in.Read(buffer, sizeof buffer) > 0)
            in.Seek(13, TSeekOrigin::soCurrent);
        in.Seek(0, TSeekOrigin::soBeginning);
        in.Seek(0, TSeekOrigin::soEnd);
    } catch (const EZDecompressionError&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Container(data, size);
    Stream(data, size);
    return 0;
}
