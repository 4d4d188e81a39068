// Arbitrary bytes through the configuration file loader: as they come, and
// behind a valid file header of version 0 or 1 so that the blocks are read.
// The seeds (seeds/fuzz_vsk, made by seeds/make_vsk_seeds.py) are small
// files of every block layout and the damaged headers a file is refused for.
#include "config/file_data.h"

#include <memory>
#include <string>

// The largest file a configuration makes: every card holder's name at its
// 255 bytes. Longer inputs teach nothing more and slow every run.
constexpr size_t MaxInput = 12 + 10 + CardCount * (25 + 255) + 4096;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFileData* fileData = new TFileData(nullptr);
    if (size == 0 || size > MaxInput)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        bytes = std::string(VskMagic, VskMagicSize) + static_cast<char>((data[0] >> 1) & 1) + bytes;
    fileData->LoadFromBytes(bytes, "fuzz.vsk");
    return 0;
}
