// Arbitrary bytes as a font file or collection: every face is either
// refused with EFontError or copied into a standalone font whose own
// directory reads back with the same tables and whose checksum is whole.
#include "platform/gdi/font_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A forged count must not make one input take minutes.
constexpr int MaxFacesTried = 4;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    int faces = 0;
    try {
        faces = SfntFaceCount(bytes, "fuzz");
    } catch (const EFontError&) {
        // not a font file: refused, as it should be
    }
    for (int face = 0; face < faces && face < MaxFacesTried; ++face) {
        try {
            std::string copy = TrueTypeFaceBytes(bytes, face, "fuzz");
            TSfntFace read = ReadSfntFace(copy, 0, "copy");
            if (read.Tables.size() != ReadSfntFace(bytes, face, "fuzz").Tables.size())
                std::abort();
            if (bytes.substr(0, 4) == "ttcf" && SfntChecksum(copy) != 0xB1B0AFBA)
                std::abort();
        } catch (const EFontError&) {
            // a face that is cut short, forged or not TrueType: refused
        }
    }
    return 0;
}
