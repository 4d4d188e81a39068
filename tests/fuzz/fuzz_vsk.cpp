// Arbitrary bytes through the configuration file loader: as they come, and
// behind a valid file header of version 0 or 1 so that the blocks are read.
#include "config/file_data.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFileData* fileData = new TFileData(nullptr);
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        bytes = std::string(VskMagic, VskMagicSize) + static_cast<char>((data[0] >> 1) & 1) + bytes;
    fileData->LoadFromBytes(bytes, "fuzz.vsk");
    return 0;
}
