// Arbitrary bytes as a configuration file read both ways the loader reads
// one: held whole, and from a source handing out small pieces cut at
// random points, as a file is read a piece at a time over a new
// configuration. Each block goes through the readers the loader calls, in
// its order: the cards over new cards where their ids allow, else checked
// and read again, then every other block and the check for bytes after the
// last. Both ways must end alike: the same blocks to the same positions,
// the same refusal, the same configuration written back. A source may end
// before the size it told, as a file cut short while it is read: then the
// pieces may only stop sooner, refused as a file cut short.
//
// The input: a flag byte as fuzz_vsk's (bit 0 puts a valid header of
// version bit 1 before the bytes), bit 2 ends the source early; the file.
// The seeds are fuzz_vsk's.
#include "config/file_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The cards a new configuration would hold, fewer: enough for the reading
// over them to succeed or stop part way.
constexpr uint32_t NewCards = 8;
// The most a piece holds beyond what the reader asks for.
constexpr size_t MaxExtra = 24;

// The bytes a piece at a time, each piece fresh memory and the one before
// it freed, so that a reader keeping a view of an old piece reads freed
// memory, which the sanitizer reports.
class TPieceSource final : public TVskSource {
public:
    TPieceSource(std::string_view bytes, size_t available, uint64_t seed)
        : FBytes(bytes)
        , FAvailable(available)
        , FState(seed | 1)
    {
    }
    size_t Size() const override { return FBytes.size(); }
    size_t SizeNow() const override { return FAvailable; }
    std::string_view Fetch(size_t offset, size_t need) override
    {
        const size_t end = std::min(FAvailable, offset + need + Next() % (MaxExtra + 1));
        const size_t size = end > offset ? end - offset : 0;
        FPiece = std::make_unique<char[]>(size + 1);
        std::copy_n(FBytes.data() + std::min(offset, FBytes.size()), size, FPiece.get());
        return { FPiece.get(), size };
    }

private:
    uint64_t Next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return FState;
    }

    std::string_view FBytes;
    size_t FAvailable;
    uint64_t FState;
    std::unique_ptr<char[]> FPiece;
};

// One block read as the loader reads it: its position after, or why not.
template <typename TRead>
bool Step(std::vector<std::string>& steps, TVskReader& reader, const char* name, TRead read)
{
    reader.SetContext({ "Fuzz", name, {} });
    try {
        read();
    } catch (const EVskFormatError& e) {
        steps.push_back(std::string(name) + " refused: " + e.Message());
        return false;
    }
    steps.push_back(std::string(name) + " to " + std::to_string(reader.Position()));
    return true;
}

// What reading the file with the reader came to, a step at a time, and the
// configuration written back when it was read whole.
std::vector<std::string> ReadFile(TVskReader& reader)
{
    std::vector<std::string> steps;
    char header[12] {};
    if (!Step(steps, reader, "header", [&] {
            for (size_t i = 0; i < std::min(reader.Size(), sizeof header); ++i)
                header[i] = static_cast<char>(reader.GetByte());
        }))
        return steps;
    const uint8_t version = static_cast<uint8_t>(header[VskMagicSize]);
    if (std::string_view(header, VskMagicSize) != VskMagic || version > 1 || reader.Size() < sizeof header) {
        steps.push_back("not read");
        return steps;
    }
    reader.SetExactBlocks(true);
    TCache<TCardsCacheItem> cards(btCards);
    for (uint32_t id = 1; id <= NewCards; ++id)
        cards.Add(TCardsCacheItem(id));
    TCache<TReadersCacheItem> readers(btReaders);
    TCache<TTZCacheItem> zones(btTimeZones);
    TCache<THolidaysCacheItem> holidays(btHolidays);
    TCache<TIVCacheItem> links(btLinks);
    TControllerItem controller;
    TReaderMode modes;
    TCache<TOperatorsCacheItem> operators(btOperators);
    const size_t cardsAt = reader.Position();
    bool over = true;
    if (!Step(steps, reader, "cards over new ones", [&] { over = cards.LoadOver(&reader); }))
        return steps;
    if (!over) {
        reader.Seek(cardsAt);
        if (!Step(steps, reader, "cards checked", [&] { cards.Check(&reader); }))
            return steps;
        reader.Seek(cardsAt);
        if (!Step(steps, reader, "cards read again", [&] { cards.Load(&reader); }))
            return steps;
    }
    if (!Step(steps, reader, "readers", [&] { readers.Load(&reader); })
        || !Step(steps, reader, "time zones", [&] { zones.Load(&reader); })
        || !Step(steps, reader, "holidays", [&] { holidays.Load(&reader); })
        || !Step(steps, reader, "links", [&] { links.Load(&reader); })
        || !Step(steps, reader, "controller", [&] { controller.Load(&reader); })
        || !Step(steps, reader, "reader modes", [&] { modes.Load(&reader); })
        || (version == 1 && !Step(steps, reader, "operators", [&] { operators.Load(&reader); })))
        return steps;
    steps.push_back("ends at " + std::to_string(std::max(reader.Size(), reader.SizeNow())));
    TVskWriter written;
    cards.Save(&written);
    readers.Save(&written);
    zones.Save(&written);
    holidays.Save(&written);
    links.Save(&written);
    controller.Save(&written);
    modes.Save(&written);
    operators.Save(&written);
    steps.push_back(written.TakeBytes());
    return steps;
}

uint64_t Hash(const uint8_t* data, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        bytes = std::string(VskMagic, VskMagicSize) + static_cast<char>((data[0] >> 1) & 1) + bytes;
    const uint64_t seed = Hash(data, size);
    const bool cut = (data[0] & 4) != 0;
    const size_t available = cut ? seed % (bytes.size() + 1) : bytes.size();

    TVskReader whole(bytes);
    const std::vector<std::string> wholeSteps = ReadFile(whole);
    TPieceSource source(bytes, available, seed);
    TVskReader pieces(source);
    const std::vector<std::string> pieceSteps = ReadFile(pieces);

    // Alike step for step, except that pieces cut short may stop sooner,
    // at a step refused for the file's end.
    const size_t last = pieceSteps.size() - 1;
    if (pieceSteps.size() > wholeSteps.size())
        __builtin_trap();
    for (size_t i = 0; i < last; ++i)
        if (pieceSteps[i] != wholeSteps[i])
            __builtin_trap();
    if (pieceSteps[last] != wholeSteps[last]
        && !(available < bytes.size() && pieceSteps[last].find("файл обрывается") != std::string::npos))
        __builtin_trap();
    if (pieceSteps[last] == wholeSteps[last] && pieceSteps.size() != wholeSteps.size())
        __builtin_trap();
    return 0;
}
