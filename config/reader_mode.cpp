/*
 * Keeps one mode byte for each of four readers and moves all four at once, to and from the
 * controller or the file. Unlike the cached items it is a whole block by itself, so Save and Load
 * handle the block header as well as the data.
 */
#include "config/reader_mode.h"

#include <algorithm>

// Reader-modes block (one record, version 0): the mode bytes of readers 0
// to 3. Other versions read nothing (a whole file refuses them).

namespace {

constexpr uint8_t ReaderModesVersion = 0;
constexpr uint32_t ReaderModesSize = 4;

// Runs before FModes is touched, so a bad index neither reads nor writes outside the array. The
// accessor's name and the index go into the message: index 4 ends it with "[4]!".
void CheckIndex(const char* accessor, int n)
{
    if (n < 0 || n > 3)
        throw Exception(std::string("Не существует индекса в TReaderMode::") + accessor + "[" + std::to_string(n) + "]!");
}

}

TReaderMode::TReaderMode(uint8_t typeId)
    : TBase(typeId)
{
}

uint8_t TReaderMode::GetReaderMode(int n) const
{
    CheckIndex("GetReaderMode", n);
    return FModes[n];
}

void TReaderMode::SetReaderMode(int n, uint8_t mode)
{
    CheckIndex("SetReaderMode", n);
    FModes[n] = mode;
}

TVeskRdrModes TReaderMode::GetRdrModes() const
{
    TVeskRdrModes modes;
    std::copy(std::begin(FModes), std::end(FModes), modes.Modes);
    return modes;
}

void TReaderMode::SetFromController(const TVeskRdrModes& modes)
{
    std::copy(std::begin(modes.Modes), std::end(modes.Modes), FModes);
}

std::unique_ptr<TVeskRequest> TReaderMode::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetRdrModes(addr, GetRdrModes());
    return request;
}

std::unique_ptr<TVeskRequest> TReaderMode::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->GetRdrModes(addr);
    return request;
}

void TReaderMode::Save(TVskWriter* stream) const
{
    if (!stream)
        return;
    size_t sizeAt = WriteBlockHeader(*stream, GetTypeId(), ReaderModesVersion, 1);
    // The length is known beforehand, so the size field is filled in at once, at the place
    // WriteBlockHeader returned. It must equal the bytes put below, one for each mode.
    stream->PatchLong(sizeAt, ReaderModesSize);
    for (uint8_t mode : FModes)
        stream->PutByte(mode);
}

void TReaderMode::Load(TVskReader* stream)
{
    if (!stream)
        return;
    TVskBlockHeader header;
    // The block here is not this object's own; the modes stay as they were.
    if (!ReadBlockHeader(*stream, GetTypeId(), header))
        return;
    // Reading is held to this block's end, and the earlier limit is kept in outer for EndBlock.
    size_t outer = stream->LimitTo(stream->Position() + header.Size);
    if (header.Version == ReaderModesVersion)
        for (uint8_t& mode : FModes)
            mode = stream->GetByte();
    // The last argument tells EndBlock whether the modes were read or the block's version was
    // another one.
    EndBlock(*stream, header, outer, header.Version == ReaderModesVersion);
}
