// Runs a fuzz target without libFuzzer: a fixed-seed stream of random
// inputs, each either fresh bytes, a mutation of the one before, or (given
// a folder of seed inputs) a seed, whole or mutated, so that failures
// repeat exactly. Arguments: seed, number of runs, optional seed folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    unsigned seed = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1;
    long runs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
    std::mt19937 rng(seed);
    std::vector<std::vector<uint8_t>> seeds;
    if (argc > 3) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argv[3]))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    std::vector<uint8_t> input;
    for (long i = 0; i < runs; ++i) {
        if (!seeds.empty() && rng() % 4 == 0) {
            input = seeds[rng() % seeds.size()];
        } else if (input.empty() || rng() % 4 == 0) {
            input.resize(rng() % 1200);
            // Bias towards the bytes formats give meaning to.
            static const uint8_t interesting[] = { 0x00, 0xFF, 0xF1, 0xF2, 0xF3, 0x11, 0x13, 0x2B, 0x04, 0x12 };
            for (auto& b : input)
                b = rng() % 3 == 0 ? interesting[rng() % sizeof interesting] : static_cast<uint8_t>(rng());
        } else {
            int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits && !input.empty(); ++e)
                input[rng() % input.size()] = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
